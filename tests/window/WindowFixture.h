#pragma once
// The window over a real records manager and a real document: an owner module, tree
// managers that record what reaches them, and the application folder in a temporary folder
// (for the marker files).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/AsButtons.h"
#include "description/RichEditFrm.h"
#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/Utils.h"
#include "indicators/TechNormMan.h"
#include "intf/IntfBaseInfo.h"
#include "platform/Dialogs.h"
#include "platform/HostDialogs.h"
#include "records/InfoMan.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/FakeHostModules.h"
#include "tests/support/RecordingManagers.h"
#include "tests/support/TempDir.h"
#include "tree/InfoTreeMan.h"
#include "window/BaseInfoFrm.h"
#include "window/MessageDlg.h"

namespace windowtest {

using Log = std::vector<std::string>;

using InfoModule = testsupport::FakeInfoModule;

// Records the calls that reach a tree manager, with the caption of the button it was handed.
class RecordingTreeMan : public testsupport::RecordingTreeMan {
public:
    using testsupport::RecordingTreeMan::RecordingTreeMan;
    components::TAsSpeedButton* Button = nullptr;

protected:
    std::string ButtonText(platform::TControl* button) override {
        Button = dynamic_cast<components::TAsSpeedButton*>(button);
        return Button ? Button->Caption() : std::string("none");
    }
};

class RecordingDescriptionForm : public DescriptionFormIntf {
public:
    explicit RecordingDescriptionForm(Log& log) : Calls(log) {}
    void SetInfoTable(TBaseInfoTable* table) override {
        Calls.push_back(table ? "description.SetInfoTable" : "description.SetInfoTable(none)");
    }
    void ShowInSheet(platform::TWinControl* sheet) override {
        Sheet = sheet;
        Calls.push_back("description.ShowInSheet(" + (Sheet ? Sheet->name() : "none") + ")");
    }
    void OpenDescription() override { Calls.push_back("description.OpenDescription"); }
    Log& Calls;
    platform::TWinControl* Sheet = nullptr;
};

// The window's factories as the module passes them, with recording managers.
inline InfoManFactories RecordingFactories(Log& log) {
    InfoManFactories f = testsupport::RecordingManagerFactories<RecordingTreeMan>(log);
    f.CreateDescriptionForm = [&log]() -> std::unique_ptr<DescriptionFormIntf> {
        return std::make_unique<RecordingDescriptionForm>(log);
    };
    AddWindowCalls(f, nullptr);
    return f;
}

// The form over a real document; the application folder is a temporary folder.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::installHostDialogs();
        platform::dialogs::reset();
        SavedAppDir = GetAppDir();
        SetAppDir(Dir.Path());
    }
    void TearDown() override {
        // As the module does: the records manager first, the window last.
        Man.reset();
        Form.reset();
        Owner.UnitProject = nullptr;
        Document.reset();
        platform::dialogs::reset();
        SetAppDir(SavedAppDir);
    }

    // Opens a document with these items and a records manager over it.
    void OpenDocument(const std::vector<testsupport::TItemRow>& items, bool withManagers = true) {
        Document = testsupport::TDocumentBuilder(Dir.File("Unit.db")).Items(items).Open();
        Owner.UnitProject = Document.get();
        Man = std::make_unique<TInfoMan>(
            &Owner, withManagers ? RecordingFactories(Calls) : InfoManFactories{});
        Man->Table = Document->BaseInfoTable();
        Man->Table->Open();
    }
    // Creates the window as the module does: without owner, then Module set.
    void CreateForm(bool withModule = true) {
        Form = std::make_unique<TBaseInfoForm>();
        if (withModule) Form->Module = &Owner;
        Form->ModuleInfoMan = [this](TIntfMod*) { return Man.get(); };
    }
    void ShowForm() {
        Form->show();
        Form->hide();
    }
    // The window with the real tree and indicator managers over the document, bound to its
    // tree lists as the module binds them.
    void OpenWithManagers(const std::vector<testsupport::TItemRow>& items) {
        CreateForm();
        Document = testsupport::TDocumentBuilder(Dir.File("Unit.db")).Items(items).Open();
        Owner.UnitProject = Document.get();
        InfoManFactories f;
        f.CreateTreeMan = [](TInfoMan& owner) -> std::unique_ptr<InfoTreeManIntf> {
            return std::make_unique<TInfoTreeMan>(&owner);
        };
        f.CreateTechNormMan = [](TInfoMan&) -> std::unique_ptr<TechNormManIntf> {
            return std::make_unique<TTechNormMan>();
        };
        f.CreateDescriptionForm = &TRichEditForm::Create;
        AddWindowCalls(f, Form.get());
        Man = std::make_unique<TInfoMan>(&Owner, f);
        Man->Table = Document->BaseInfoTable();
        Man->Table->Open();
        const struct {
            InfoTreeManIntf* man;
            platform::TTreeList* tree;
            int32_t group;
        } binds[] = {{Man->BudgetTreeMan.get(), Form->tlBudgetInfo, 1},
                     {Man->AttrTreeMan.get(), Form->tlAttrInfo, 2},
                     {Man->CalcTreeMan.get(), Form->tlCalcInfo, 3},
                     {Man->FilingTreeMan.get(), Form->tlOnlineFiling, 8}};
        for (const auto& b : binds) {
            auto& tree = dynamic_cast<TInfoTreeMan&>(*b.man);
            tree.BindTree(b.tree);
            tree.OnChanged = nullptr;
            tree.SetGroupNo(b.group);
        }
        TBaseInfoForm* form = Form.get();
        Man->BudgetTreeMan->OnChanged = [form](TChangeSender) { form->RefreshTitle(nullptr); };
        dynamic_cast<TTechNormMan&>(*Man->TechNormMan).BindTree(Form->tlTechNorm);
        for (const auto& b : binds) b.man->LoadFromOwner();
        ShowForm();
    }
    // The item as stored in the document.
    TBaseInfo* Stored(const std::string& code) {
        TBaseInfoTable& t = *Man->Table;
        t.MoveFirst();
        while (!t.Eof()) {
            auto* r = dynamic_cast<TBaseInfo*>(t.GetCurObject());
            if (r->Code == code) return r;
            t.MoveNext();
        }
        return nullptr;
    }
    RecordingTreeMan& Tree(const std::unique_ptr<InfoTreeManIntf>& t) {
        return dynamic_cast<RecordingTreeMan&>(*t);
    }
    std::vector<std::string> CallsFrom(size_t from) const {
        return {Calls.begin() + static_cast<long>(from), Calls.end()};
    }
    // The calls of a page change, without the row refreshes of the recomputed totals.
    std::vector<std::string> PageCallsFrom(size_t from) const {
        std::vector<std::string> calls;
        for (const auto& call : CallsFrom(from))
            if (call.find("RefreshNodeByCode") == std::string::npos) calls.push_back(call);
        return calls;
    }

    testsupport::TTempDir Dir;
    std::string SavedAppDir;
    Log Calls;
    std::unique_ptr<TIoModule> Document;
    InfoModule Owner;
    std::unique_ptr<TInfoMan> Man;
    std::unique_ptr<TBaseInfoForm> Form;
};

}  // namespace windowtest
