/*
 * Drives the trees through simulated user actions and lets a test compare what reached the rows,
 * the records, the file and the other modules. SetUp builds the window once per test; Load then
 * puts a fresh document and manager behind it and may be called again. It has to run before the
 * helpers that go through Man, such as Budget, Table and Find. The fake modules and the change
 * handlers append to one shared Calls list, so the order of calls across modules can be checked.
 * Find gives the live record, while Stored shows what was really written to the file.
 */
#pragma once
// The four information trees as the window lays them out, a real document, a real records
// manager whose factory creates the tree managers, a stand-in for the window's date and flag
// panels, and recording host modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "components/AsPanel.h"
#include "host/BaseInfo.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "intf/Registry.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/FakeHostModules.h"
#include "tests/support/TempDir.h"
#include "tree/InfoTreeMan.h"

namespace treetest {

using platform::TColumnKind;
using platform::TTreeList;
using platform::TTreeListNode;
using testsupport::CallLog;
using testsupport::TItemRow;

// The columns of an information tree in the window's order; the calculation tree has its
// button column at 11.
inline TTreeList* MakeInfoTree(platform::TWinControl* parent, bool calculation) {
    auto* tree = new TTreeList(parent);
    tree->setBounds(0, 0, 900, 400);
    // The positions matter, as tests and popup bindings use the indexes: 6 is the pick list, 7 the
    // content, 10 the date popup and 12 the flag popup.
    std::vector<TColumnKind> kinds = {
        TColumnKind::Plain, TColumnKind::Plain, TColumnKind::Memo,     TColumnKind::Plain,
        TColumnKind::Plain, TColumnKind::Plain, TColumnKind::PickList, TColumnKind::Wrapper,
        TColumnKind::Plain, TColumnKind::Plain, TColumnKind::Popup,    TColumnKind::Plain,
        TColumnKind::Popup};
    if (calculation) kinds.insert(kinds.begin() + 11, TColumnKind::Button);
    static const char* const captions[] = {"序号",     "名称",     "引用内容", "扩展值",   "组别",
                                           "编辑类型", "下拉列",   "内容",     "计量单位", "代号",
                                           "",         "备案信息", "检测标记"};
    for (size_t i = 0; i < kinds.size(); ++i) {
        platform::TTreeListColumn* c = tree->createColumn(kinds[i]);
        // Past the inserted column the captions lag by one: column 12 takes caption 11 and column
        // 13 takes caption 12. For column 11 the index just stays in range, since its caption is
        // left empty.
        const size_t captionIndex = calculation && i >= 11 ? (i == 11 ? 12 : i - 1) : i;
        c->setCaption(calculation && i == 11 ? std::string() : captions[captionIndex]);
        if (kinds[i] == TColumnKind::PickList) c->dropDownRows = 12;
    }
    return tree;
}

// The budget tree's region class, picked from a list and standing at "一类地区".
inline TItemRow RegionItem(const std::string& choices = "一类地区\\二类地区") {
    return {.Code = "DQLB", .Content = "一类地区", .SEQ = 1, .Kind = 2, .ExtValue = choices};
}

// A table whose database refuses to be read or changed, as a locked document does.
class LockedTable : public TBaseInfoTable {
public:
    // Made without a document behind it; the two overrides throw before any storage is needed.
    LockedTable() : TBaseInfoTable(nullptr) {}
    int GetRecordCount() override { throw EHostError("database is locked"); }
    bool DeleteObject(TIoObject*, int) override { throw EHostError("database is locked"); }
};

// The window's side of the flag panel: three check boxes and a confirmed tag.
struct FakeFlagPanel {
    bool ZB = false, TB = false, FSBA = false;
    int Tag = 0;
    TTreeList* FlagTree = nullptr;
    int Opened = 0;

    void Begin(TTreeList* tree) {
        if (!tree) return;
        FlagTree = tree;
        // Cleared on each opening, so that an earlier confirmation does not count for an editor
        // closed without a button.
        Tag = 0;
        ++Opened;
        TBaseInfo* record = NodeRecord(tree->focusedNode());
        // A row without a record still counts as opened, but the boxes keep their last state.
        if (!record) return;
        ZB = record->Flag & 1;
        TB = record->Flag & 2;
        FSBA = record->Flag & 4;
    }
    void End(TTreeList* tree, bool& accept) {
        if (!tree) return;
        TTreeListNode* node = tree->focusedNode();
        // Without a confirmation, or on a row without a record, accept keeps the value the caller
        // gave it.
        if (TBaseInfo* record = NodeRecord(node); Tag == 1 && record) {
            // The boxes are the bits 1, 2 and 4, as Begin reads them: ZB and FSBA ticked give 5.
            record->Flag = (ZB ? 1 : 0) + (TB ? 2 : 0) + (FSBA ? 4 : 0);
            node->setText(InfoColumn::Flag, std::to_string(record->Flag));
            accept = true;
        }
        FlagTree = nullptr;
    }
    // The panel's buttons: set the tag, then close the tree's editor.
    void Click(bool ok) {
        if (!FlagTree) return;
        // The tag has to be set before the editor closes, because End reads it during the closing.
        Tag = ok ? 1 : 0;
        FlagTree->closeEditor();
    }
};

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt widgets need an application object, so this comes before the form.
        platform::TApplication::ensureQtApp();
        Form = std::make_unique<platform::TForm>();
        Form->setBounds(0, 0, 1000, 700);
        BudgetTree = MakeInfoTree(Form.get(), false);
        AttrTree = MakeInfoTree(Form.get(), false);
        CalcTree = MakeInfoTree(Form.get(), true);
        FilingTree = MakeInfoTree(Form.get(), false);
        CalendarPanel = new components::TAsPanel(Form.get());
        CalendarPanel->setBounds(0, 0, 268, 173);
        Calendar = new platform::TMonthCalendar(CalendarPanel);
        Calendar->setBounds(0, 0, 267, 143);
        CalendarPanel->hide();
        FlagPanel = new platform::TPanel(Form.get());
        FlagPanel->setBounds(0, 0, 100, 97);
        FlagPanel->hide();
        // The budget and filing trees share one calendar panel; the attribute and calculation
        // trees get none.
        for (TTreeList* t : {BudgetTree, FilingTree}) t->column(10)->popupControl = CalendarPanel;
        for (TTreeList* t : {BudgetTree, AttrTree, FilingTree})
            t->column(12)->popupControl = FlagPanel;
        Registry.FilePath = Dir.File("Unit.db");
        Owner.DocRegistry = &Registry;
        Registry.Modules = {&Bill, &Region, &PriceSum, &CostSum, &Coefficient};
    }

    void TearDown() override {
        // The manager goes while the trees, the owner and the document it works with still exist.
        Man.reset();
        Owner.UnitProject = nullptr;
        Owner.ProjectGroup = nullptr;
        Owner.DocRegistry = nullptr;
        Form.reset();
    }

    // A document with these items, opened, with the manager bound and the trees loaded.
    void Load(const std::vector<TItemRow>& items) {
        // The manager uses the document's table, so it goes first. The old document is then closed
        // before the builder makes a new one at the same path; assigning directly would build the
        // new one while the old was still open.
        Man.reset();
        Document.reset();
        Document = testsupport::TDocumentBuilder(Dir.File("Unit.db")).Items(items).Open();
        Owner.UnitProject = Document.get();
        InfoManFactories factories;
        factories.CreateTreeMan = CreateInfoTreeMan;
        factories.BeginFlagEdit = [this](TTreeList* t) { Flags.Begin(t); };
        factories.EndFlagEdit = [this](TTreeList* t, bool& accept) { Flags.End(t, accept); };
        Man = std::make_unique<TInfoMan>(&Owner, std::move(factories));
        Man->Module150 = &CostSum;
        Man->Module140 = &Coefficient;
        // As the module binds them.
        ASSERT_TRUE(BindInfoTree(Man->BudgetTreeMan.get(), BudgetTree, 1,
                                 [this](TChangeSender) { Calls.push_back("OnChanged"); }));
        // The numbers 1 to 3 are the items' groups, while 8 binds the filing tree, which goes by
        // RECORDID. The change handler is given to the budget tree alone, so an OnChanged in the
        // log comes from there. A failed ASSERT leaves Load but not the test that called it.
        ASSERT_TRUE(BindInfoTree(Man->AttrTreeMan.get(), AttrTree, 2));
        ASSERT_TRUE(BindInfoTree(Man->CalcTreeMan.get(), CalcTree, 3));
        ASSERT_TRUE(BindInfoTree(Man->FilingTreeMan.get(), FilingTree, 8));
        Owner.OnInfoChanged = [this](TIntfMod*, const std::string& code, const std::string& old,
                                     const std::string& now) {
            Calls.push_back("OnInfoChanged(" + code + "," + old + "," + now + ")");
        };
        // The table has to be set and open before LoadFromOwner fills the trees from it.
        Man->Table = Document->BaseInfoTable();
        Man->Table->Open();
        for (TInfoTreeMan* m : {&Budget(), &Attr(), &Calc(), &Filing()}) m->LoadFromOwner();
    }

    // The cast holds because CreateInfoTreeMan is the factory given in Load. The reference ends
    // with the next Load.
    TInfoTreeMan& Budget() { return static_cast<TInfoTreeMan&>(*Man->BudgetTreeMan); }
    TInfoTreeMan& Attr() { return static_cast<TInfoTreeMan&>(*Man->AttrTreeMan); }
    TInfoTreeMan& Calc() { return static_cast<TInfoTreeMan&>(*Man->CalcTreeMan); }
    TInfoTreeMan& Filing() { return static_cast<TInfoTreeMan&>(*Man->FilingTreeMan); }
    TBaseInfoTable& Table() { return *Man->Table; }

    TBaseInfo* Find(const std::string& code) {
        // The search moves the table's own cursor and returns the first match in table order, or
        // null. The record belongs to the table, so the pointer ends with its deletion or the next
        // Load.
        Table().MoveFirst();
        while (!Table().Eof()) {
            auto* r = dynamic_cast<TBaseInfo*>(Table().GetCurObject());
            if (r && r->Code == code) return r;
            Table().MoveNext();
        }
        return nullptr;
    }
    // The row showing the item with that code (first one, depth first).
    static TTreeListNode* Row(TTreeList* tree, const std::string& code) {
        TTreeListNode* found = nullptr;
        // A std::function, since the lambda has to call itself by name.
        const std::function<void(TTreeListNode*)> visit = [&](TTreeListNode* n) {
            if (found) return;
            if (n->text(InfoColumn::Code) == code) {
                found = n;
                return;
            }
            for (int i = 0; i < n->count(); ++i) visit(n->item(i));
        };
        for (int i = 0; i < tree->count(); ++i) visit(tree->item(i));
        return found;
    }
    // The tree as "code(child,child)" texts, top level joined by spaces.
    static std::string Shape(TTreeList* tree, int column = InfoColumn::Code) {
        const std::function<std::string(TTreeListNode*)> text = [&](TTreeListNode* n) {
            std::string s = n->text(column);
            // A with the children A1 and A2, followed by B, gives "A(A1,A2) B"; an empty tree
            // gives an empty text.
            if (n->hasChildren()) {
                s += "(";
                for (int i = 0; i < n->count(); ++i) s += (i ? "," : "") + text(n->item(i));
                s += ")";
            }
            return s;
        };
        std::string s;
        for (int i = 0; i < tree->count(); ++i) s += (i ? " " : "") + text(tree->item(i));
        return s;
    }
    // The item as stored in the document file, read through a second connection.
    std::vector<std::string> Stored(const std::string& code) {
        auto again = TIoModule::OpenDocument(Dir.File("Unit.db"));
        TBaseInfoTable* t = again->BaseInfoTable();
        t->Open();
        // One text per matching record, so duplicates show up, and an empty list means that
        // nothing was stored under the code.
        std::vector<std::string> found;
        for (t->MoveFirst(); !t->Eof(); t->MoveNext()) {
            auto* r = dynamic_cast<TBaseInfo*>(t->GetCurObject());
            if (r->Code == code)
                found.push_back(r->Content + "|" + std::to_string(r->SEQ) + "|" + r->PARENTID +
                                "|" + std::to_string(r->GroupNo) + "|" + std::to_string(r->Kind) +
                                "|" + std::to_string(r->Flag));
        }
        return found;
    }
    bool Called(const std::string& call) const {
        // Looks for the exact text anywhere in the log; tests that care about order compare Calls
        // itself.
        return std::find(Calls.begin(), Calls.end(), call) != Calls.end();
    }
    // User actions: click the content cell, type, leave the cell (the multi-line editor
    // takes Enter as a line break).
    static void TypeContent(TTreeList* tree, TTreeListNode* node, const std::string& text) {
        tree->clickCell(node, InfoColumn::Content);
        // Replaces the whole text of the editor, where typeText adds to it.
        tree->setEditText(text);
        tree->closeEditor();
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // document whose file lies in it. Calls likewise comes before the fakes that are built on it.
    testsupport::TTempDir Dir;
    CallLog Calls;
    testsupport::FakeBillMod Bill{Calls};
    testsupport::FakeRegionMod Region{Calls};
    testsupport::FakePriceSumMod PriceSum{Calls};
    testsupport::FakeCostSumMod CostSum{Calls};
    testsupport::FakeCoefficientMod Coefficient{Calls};
    TDocRegistry Registry;
    testsupport::FakeInfoModule Owner;
    std::unique_ptr<TIoModule> Document;
    std::unique_ptr<TInfoMan> Man;
    std::unique_ptr<platform::TForm> Form;
    // The form is the parent of these controls, so the pointers are not to be used after
    // Form.reset().
    TTreeList* BudgetTree = nullptr;
    TTreeList* AttrTree = nullptr;
    TTreeList* CalcTree = nullptr;
    TTreeList* FilingTree = nullptr;
    platform::TWinControl* CalendarPanel = nullptr;
    platform::TMonthCalendar* Calendar = nullptr;
    platform::TPanel* FlagPanel = nullptr;
    FakeFlagPanel Flags;
};

}  // namespace treetest
