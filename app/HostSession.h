#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/modules/CallLog.h"
#include "host/IoModule.h"
#include "intf/Registry.h"

class TPluginLibrary;
class TIntfBaseInfo;
class TIntfMod;
class TProjectGroupModule;
class TBillModule;
class TRegionModule;
class TPriceSumModule;
class TCoefficientModule;
class TCostSumModule;
class TWizardModule;
class TNewProjectWizardModule;

// Extra values the host keeps in a document for itself.
namespace HostKey {
// "unit" or "group".
constexpr const char* DocumentKind = "Host.DocumentKind";
// The name of the enclosing project group's document: a file in the same folder, or on a
// server the document of that name in the same database.
constexpr const char* ProjectGroup = "Host.ProjectGroup";
}  // namespace HostKey

// The document registry of the reference host: what the module reports to the
// document reaches the call log too.
class THostDocRegistry : public TDocRegistry {
public:
    explicit THostDocRegistry(TCallLog& log) : Log(log) {}
    void SetDocumentFlag(int flag) override;
    void DocumentChanged(int code) override;

private:
    TCallLog& Log;
};

struct TSessionOptions {
    bool NewDocument = false;                  // the document was created just now
    std::map<int, std::string> WizardAnswers;  // the new-project wizard's answers
    // Read only: the documents are read as they stand and nothing is written to them.
    bool ReadOnly = false;
    // For a window, which stays open long: read-only documents, once read, are kept in
    // memory, so the session does not hold back other programs' writes from the file.
    bool Window = false;
    // For a command that shows nothing (get, set, check, list, open): the modules are made
    // without their windows, so the trees are neither filled nor fitted; what a save does
    // through a tree (the calculation rows' refresh) it does on the items the tree would show.
    bool Windowless = false;
    // How long a write waits for another program's write to end.
    int WaitMs = TIoModule::kDefaultWaitMs;
    // A command's write: the document is held while the session lives and refused (with
    // EDocumentHeld) while a window holds it (TIoModule::OpenAndHold). Not for read only.
    bool Hold = false;
    // The session is one transaction of the document (and of its group's, where the group is
    // written): what the openings write (the template's application) and the command's
    // change are stored together by Commit(), and nothing of them when the session ends
    // without it. Another program's write
    // waits meanwhile (a file), so what the session reads stays what the document holds.
    bool OneTransaction = false;
    // Where the project group the document names is looked for, beside this name instead of
    // the document's own (a document built elsewhere for a place it is moved to).
    std::string GroupBeside;
    // What the session's changes are logged as (ChangeOrigin); a window's are cell edits.
    std::string Origin;
};

// One open document with the basic-information module and the stand-ins of the other
// host modules, registered as a host registers them. A unit project whose document
// names its project group also gets the group: its document, module 101 over it and a
// basic-information module of its own, in the group's registry.
class THostSession {
public:
    // Opens an existing document and runs InitModule and OpenModule. Throws EHostError
    // for a document that cannot be opened, EPluginError for an unusable plug-in.
    THostSession(TPluginLibrary& library, const std::string& documentPath,
                 TSessionOptions options = {});
    ~THostSession();
    THostSession(const THostSession&) = delete;
    THostSession& operator=(const THostSession&) = delete;

    TIntfBaseInfo& Module() { return *BaseInfo; }
    TIoModule& Document() { return *Data; }
    TCallLog& Log() { return Calls; }
    bool IsProjectGroup() const { return GroupDocumentKind; }
    bool IsReadOnly() const { return Data->IsReadOnly(); }

    // The enclosing project group, when the document has one and it could be opened.
    TIntfBaseInfo* GroupModule() { return GroupBaseInfo; }
    TIoModule* GroupDocument() { return GroupData.get(); }
    // Why a named project group was not opened; empty otherwise.
    const std::string& GroupNote() const { return Note; }

    bool InitResult = false;
    bool OpenResult = false;

    // Stand-ins (none where the document's kind has no such module).
    TProjectGroupModule* ProjectGroupStandIn() { return ProjectGroupMod.get(); }
    TBillModule* BillStandIn() { return BillMod.get(); }
    TRegionModule* RegionStandIn() { return RegionMod.get(); }
    TPriceSumModule* PriceSumStandIn() { return PriceSumMod.get(); }
    TCoefficientModule* CoefficientStandIn() { return CoefficientMod.get(); }
    TCostSumModule* CostSumStandIn() { return CostSumMod.get(); }

    // The module's SaveModule, as the host calls it before it saves; the records are
    // stored as they change, so nothing else remains to be written.
    void Save();
    // Stores what the session wrote, when it is one transaction (see TSessionOptions).
    void Commit();
    // CloseModule of the document's module, then of the group's; once.
    void Close();
    // Reads the document again as its store holds it now (another user changed it): the
    // tables read their rows again and the module opens the document anew, so its trees,
    // title and undo history start from what is stored; then the window shows its page.
    void Reload();
    // Connects the documents on a server again after their connection was lost; false when
    // no server answers. Reload after, since others may have written meanwhile.
    bool Reconnect();

    // Reads a host key of a document ("" when absent).
    static std::string ReadHostKey(TIoModule& document, const std::string& key);
    static void WriteHostKey(TIoModule& document, const std::string& key, const std::string& value);

private:
    void openGroup(TPluginLibrary& library, const std::string& besideName, int waitMs);
    std::unique_ptr<TIntfMod> createModule(TPluginLibrary& library);

    // Declared in the order they must outlive each other: modules go first.
    std::unique_ptr<TIoModule> Data;
    std::unique_ptr<TIoModule> GroupData;
    TCallLog Calls;
    TAppRegistry AppRegistry;
    TAppRegistry GroupAppRegistry;  // without the new-project wizard: it answers for this document
    THostDocRegistry DocRegistry{Calls};
    THostDocRegistry GroupRegistry{Calls};
    std::unique_ptr<TProjectGroupModule> ProjectGroupMod;
    std::unique_ptr<TProjectGroupModule> GroupProjectGroupMod;
    std::unique_ptr<TBillModule> BillMod;
    std::unique_ptr<TRegionModule> RegionMod;
    std::unique_ptr<TPriceSumModule> PriceSumMod;
    std::unique_ptr<TCoefficientModule> CoefficientMod;
    std::unique_ptr<TCostSumModule> CostSumMod;
    std::unique_ptr<TWizardModule> WizardMod;
    std::unique_ptr<TNewProjectWizardModule> NewProjectWizardMod;
    std::unique_ptr<TIntfMod> GroupModuleObject;
    std::unique_ptr<TIntfMod> ModuleObject;
    TIntfBaseInfo* GroupBaseInfo = nullptr;
    TIntfBaseInfo* BaseInfo = nullptr;
    bool GroupDocumentKind = false;
    bool Windowless = false;
    bool Closed = false;
    bool OwnTransaction = false;    // open, and to be committed by Commit()
    std::string Origin;             // of the session's changes
    bool GroupTransaction = false;  // the same in the group's document
    std::string Note;
};

// Runs a command's whole session (opening, change, commit) anew when another user's change
// between its read and its write refused the write (a document on a server), a few times;
// nothing was overwritten by the refused attempt.
int RetryOnConflict(const std::function<int()>& attempt);

// A project group's name as a unit document names it: a plain name in the unit's folder
// (or database), never a path, so a document cannot make the host open files elsewhere.
bool IsPlainFileName(const std::string& name);
