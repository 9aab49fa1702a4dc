#include "app/HostSession.h"

#include <cstdlib>
#include <filesystem>

#include "app/HostApplication.h"
#include "app/PluginLibrary.h"
#include "app/modules/BillModule.h"
#include "app/modules/CoefficientModule.h"
#include "app/modules/CostSumModule.h"
#include "app/modules/NewProjectWizardModule.h"
#include "app/modules/PriceSumModule.h"
#include "app/modules/ProjectGroupModule.h"
#include "app/modules/RegionModule.h"
#include "app/modules/WizardModule.h"
#include "host/BaseInfo.h"
#include "host/ChangeLog.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/Utils.h"
#include "intf/FrameworkLink.h"
#include "intf/IntfBaseInfo.h"

namespace fs = std::filesystem;

// The call is logged before the base class handles it, so the entry stands whatever the handling
// does. DocumentChanged keeps the same order.
void THostDocRegistry::SetDocumentFlag(int flag) {
    Log.Add(TCallLog::DocumentRegistry, "SetDocumentFlag", std::to_string(flag));
    TDocRegistry::SetDocumentFlag(flag);
}

void THostDocRegistry::DocumentChanged(int code) {
    Log.Add(TCallLog::DocumentRegistry, "DocumentChanged", std::to_string(code));
    TDocRegistry::DocumentChanged(code);
}

// Only EDocumentConflict leads to another try; any other exception leaves at once. Conflicts on
// tries 1 and 2 go round the loop, and the one on try 3 is rethrown to the caller. Since attempt
// runs from its start each time, it must open its own session and carry nothing over from the
// refused one.
int RetryOnConflict(const std::function<int()>& attempt) {
    constexpr int kTries = 3;
    for (int done = 1;; ++done) {
        try {
            return attempt();
        } catch (const EDocumentConflict&) {
            if (done == kTries) throw;
        }
    }
}

// Both separators are refused on every platform, so "a/b" and "a\b" fail alike, while "..a" passes
// because only the exact names "." and ".." are special. An embedded NUL is refused because C file
// calls would end the name there.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// Opens the table if it is not open yet. A missing table, a missing record and a stored empty
// value all give "", so callers cannot tell them apart.
std::string THostSession::ReadHostKey(TIoModule& document, const std::string& key) {
    TIoTable* table = document.GetIoTable(TTableClass::ExtraValue);
    if (!table || (!table->IsOpen() && !table->Open())) return {};
    auto* record = dynamic_cast<TExtraValue*>(table->FindObject(key));
    return record ? record->Value : std::string();
}

void THostSession::WriteHostKey(TIoModule& document, const std::string& key,
                                const std::string& value) {
    TIoTable* table = document.GetIoTable(TTableClass::ExtraValue);
    if (!table || (!table->IsOpen() && !table->Open()))
        throw EHostError("the document has no table of extra values");
    // Looks for the key first, so writing it again changes the existing record instead of adding a
    // second one.
    auto* record = dynamic_cast<TExtraValue*>(table->FindObject(key));
    if (!record) record = dynamic_cast<TExtraValue*>(table->NewObject(key));
    if (!record) throw EHostError("cannot store " + key + " in the document");
    record->Value = value;
    record->Save(0);
}

// The noForms switch is shared by the whole program, so it is set only while the module is made;
// the guard's destructor puts the earlier value back even when creation throws. The type check
// here is what lets callers use their own cast to TIntfBaseInfo without testing it.
std::unique_ptr<TIntfMod> THostSession::createModule(TPluginLibrary& library) {
    struct NoForms {
        bool was = FrameworkLink().noForms;
        explicit NoForms(bool now) { FrameworkLink().noForms = now; }
        ~NoForms() { FrameworkLink().noForms = was; }
    } noForms(Windowless);
    std::unique_ptr<TIntfMod> module = library.CreateModule();
    if (!dynamic_cast<TIntfBaseInfo*>(module.get()))
        throw EPluginError("module " + std::to_string(module->ModuleID) +
                           " is no basic-information module");
    return module;
}

THostSession::THostSession(TPluginLibrary& library, const std::string& documentPath,
                           TSessionOptions options)
    : Windowless(options.Windowless) {
    // ReadOnly wins over Hold when both are set, and a read-only opening takes no wait time.
    Data = options.ReadOnly ? TIoModule::OpenForReading(documentPath)
           : options.Hold   ? TIoModule::OpenAndHold(documentPath, options.WaitMs)
                            : TIoModule::OpenDocument(documentPath, false, options.WaitMs);
    Origin = !options.Origin.empty() ? options.Origin
             : options.Window        ? std::string(ChangeOrigin::CellEdit)
                                     : std::string(ChangeOrigin::Other);
    Data->SetChangeOrigin(Origin);
    // Begun before the first read: the rows the session reads are read under its lock. A
    // failed construction rolls it back with the document.
    if (options.OneTransaction && !Data->IsReadOnly()) {
        Data->StartTransaction();
        // Commit() and the destructor go by this flag; a read-only session leaves it false and
        // both pass the document by.
        OwnTransaction = true;
    }
    // Any value other than "group", a missing key included, makes this a unit document.
    GroupDocumentKind = ReadHostKey(*Data, HostKey::DocumentKind) == "group";
    PrepareHostApplication();

    DocRegistry.AppRegistry = &AppRegistry;
    DocRegistry.FilePath = Data->GetDBFile();
    DocRegistry.Existing = !options.NewDocument;

    WizardMod = std::make_unique<TWizardModule>(Calls, ParsePath("$AppDir/Conf/Wizard.Ini"));
    NewProjectWizardMod =
        std::make_unique<TNewProjectWizardModule>(Calls, std::move(options.WizardAnswers));
    AppRegistry.Modules = {WizardMod.get(), NewProjectWizardMod.get()};

    if (GroupDocumentKind) {
        ProjectGroupMod = std::make_unique<TProjectGroupModule>(Calls, Data.get());
        DocRegistry.Modules.push_back(ProjectGroupMod.get());
    } else {
        BillMod = std::make_unique<TBillModule>(Calls, Data.get());
        RegionMod = std::make_unique<TRegionModule>(Calls);
        PriceSumMod = std::make_unique<TPriceSumModule>(Calls, Data.get());
        CoefficientMod = std::make_unique<TCoefficientModule>(Calls);
        CostSumMod = std::make_unique<TCostSumModule>(Calls, Data.get());
        DocRegistry.Modules.insert(DocRegistry.Modules.end(),
                                   {BillMod.get(), RegionMod.get(), PriceSumMod.get(),
                                    CoefficientMod.get(), CostSumMod.get()});
        // The group is opened before the unit's module exists, so DocRegistry already leads to it
        // when InitModule and OpenModule run.
        openGroup(library, options.GroupBeside.empty() ? Data->GetDBFile() : options.GroupBeside,
                  options.WaitMs);
    }

    ModuleObject = createModule(library);
    BaseInfo = dynamic_cast<TIntfBaseInfo*>(ModuleObject.get());
    DocRegistry.Modules.insert(DocRegistry.Modules.begin(), ModuleObject.get());
    ModuleObject->AppRegistry = &AppRegistry;
    ModuleObject->DocRegistry = &DocRegistry;
    if (GroupDocumentKind)
        BaseInfo->SetProjectGroup(Data.get());
    else
        BaseInfo->SetUnitProject(Data.get());
    // A false result is kept for the caller to look at and does not stop the construction.
    InitResult = ModuleObject->InitModule();
    OpenResult = ModuleObject->OpenModule();
    if (options.Window) {
        Data->LetGoOfFile();
        if (GroupData) GroupData->LetGoOfFile();
    }
}

// Every early return leaves GroupData null and the unit opens without its group; all but the
// first, where no group is named, give the reason in Note. Errors from opening a group that was
// found are not caught here and end the session's construction.
void THostSession::openGroup(TPluginLibrary& library, const std::string& besideName, int waitMs) {
    const std::string name = ReadHostKey(*Data, HostKey::ProjectGroup);
    if (name.empty()) return;
    if (!IsPlainFileName(name)) {
        Note = "project group \"" + name + "\" is not a plain name of a document beside this one";
        return;
    }
    // A file beside the unit's file, or the document of that name in the unit's database.
    const std::string group = TIoModule::NameBeside(besideName, name);
    const bool onServer = TIoModule::IsServerName(group);
    std::error_code ec;
    bool found = false;
    try {
        // With ec the file check returns false on an error instead of throwing, so an unreadable
        // path is reported as not found.
        found = onServer ? TIoModule::DocumentExists(group) : fs::is_regular_file(group, ec);
    } catch (const EHostError& e) {  // a name the server cannot take
        Note = std::string("project group: ") + e.what();
        return;
    }
    if (!found) {
        Note = "project group " + (onServer ? "\"" + name + "\" (" + group + ")" : group) +
               " not found";
        return;
    }
    // The group is read as the unit is; a group this program may not write is still read.
    if (!Data->IsReadOnly() && TIoModule::CanWrite(group)) {
        // Reached only when the unit itself is writable, so a read-only session never opens its
        // group for writing.
        GroupData = TIoModule::OpenDocument(group, false, waitMs);
        GroupData->SetChangeOrigin(Origin);
        // What the group's opening writes is the session's too.
        if (OwnTransaction) {
            GroupData->StartTransaction();
            GroupTransaction = true;
        }
    } else {
        GroupData = TIoModule::OpenForReading(group);
    }
    GroupAppRegistry.Modules = {WizardMod.get()};
    GroupRegistry.AppRegistry = &GroupAppRegistry;
    GroupRegistry.FilePath = GroupData->GetDBFile();
    GroupProjectGroupMod = std::make_unique<TProjectGroupModule>(Calls, GroupData.get());
    GroupModuleObject = createModule(library);
    GroupBaseInfo = dynamic_cast<TIntfBaseInfo*>(GroupModuleObject.get());
    GroupRegistry.Modules = {GroupModuleObject.get(), GroupProjectGroupMod.get()};
    GroupModuleObject->AppRegistry = &GroupAppRegistry;
    GroupModuleObject->DocRegistry = &GroupRegistry;
    GroupBaseInfo->SetProjectGroup(GroupData.get());
    GroupModuleObject->InitModule();
    GroupModuleObject->OpenModule();
    // Linked last, so the unit's module meets a group whose own module has already been opened.
    DocRegistry.GroupRegistry = &GroupRegistry;
}

void THostSession::Save() {
    // What the module's save writes (the modification date, totals) follows the changes made.
    TChangeOriginScope followUp(Data.get(), ChangeOrigin::FollowUp);
    TChangeOriginScope groupFollowUp(GroupData.get(), ChangeOrigin::FollowUp);
    if (ModuleObject) ModuleObject->SaveModule();
}

// Each flag is cleared before its commit, so the destructor does not roll back a document whose
// commit was tried, and a second call does nothing. If the first commit throws, the group's flag
// is still set and its changes are rolled back.
void THostSession::Commit() {
    if (OwnTransaction) {
        OwnTransaction = false;
        Data->Commit();
    }
    if (GroupTransaction) {
        GroupTransaction = false;
        GroupData->Commit();
    }
}

void THostSession::Reload() {
    if (Closed || !ModuleObject) return;
    // The group's items too: the unit shows some of them and writes its region class there.
    for (TIoModule* document : {Data.get(), GroupData.get()}) {
        if (!document) continue;
        // Only tables already open are read again, and this comes before OpenModule so that the
        // module builds on fresh rows.
        for (TTableClass tableClass : {TTableClass::BaseInfo, TTableClass::ExtraValue,
                                       TTableClass::BQItem, TTableClass::Project})
            if (TIoTable* table = document->GetIoTable(tableClass); table && table->IsOpen())
                table->Reload();
    }
    OpenResult = ModuleObject->OpenModule();
    ModuleObject->RefreshView();
}

bool THostSession::Reconnect() {
    // The group is tried only after the unit's document has connected.
    return Data->Reconnect() && (!GroupData || GroupData->Reconnect());
}

void THostSession::Close() {
    if (Closed) return;
    // Set before the calls, so the destructor does not close the modules again if one of them
    // throws; Reload() does nothing from here on.
    Closed = true;
    if (ModuleObject) ModuleObject->CloseModule();
    if (GroupModuleObject) GroupModuleObject->CloseModule();
}

THostSession::~THostSession() {
    try {
        // Closing comes before the rollback, so anything CloseModule writes inside the open
        // transaction is undone with the rest.
        Close();
    } catch (...) {
        // A destructor must not throw; the document keeps what was stored.
    }
    // Not committed: nothing of the session is stored (the document rolls back what is
    // open when it goes).
    for (auto [open, document] :
         {std::pair{&OwnTransaction, Data.get()}, std::pair{&GroupTransaction, GroupData.get()}}) {
        if (!*open) continue;
        *open = false;
        try {
            document->Rollback();
        } catch (...) {
        }
    }
    ModuleObject.reset();
    GroupModuleObject.reset();
}
