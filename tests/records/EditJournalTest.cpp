/*
 * Makes edits through the manager Man, undoes and redoes them, and compares the records in memory,
 * the document opened afresh and the calls that fake modules log. The object from EditStep holds a
 * step of the history open for as long as it lives, and saves made meanwhile belong to that step;
 * a StoreEdit on its own makes a step too. The tests also cover nested steps, the loss of redo and
 * history, and a change over the bill's table.
 */
#include "host/ChangeLog.h"
#include "tests/records/RecordsFixture.h"

using namespace recordstest;

namespace {

// An edit as the tree makes it: the record takes the new content, then is stored with the
// reactions of its code, in one step of the history.
void EditItem(TInfoMan& man, TBaseInfo& record, const std::string& content) {
    // The copy has to be taken before the content changes: it tells StoreEdit the previous value,
    // which OnInfoChanged then reports.
    TBaseInfo before;
    before.Assign(record);
    record.Content = content;
    man.StoreEdit(*man.BudgetTreeMan, record, &before);
}

class EditJournalTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // A skip in the base class returns from its own SetUp alone, so without this check the
        // code below would still run.
        if (IsSkipped()) return;
        Add({.Code = "GCMC", .Group = 1, .Content = "某高速公路", .Name = "工程名称", .Id = "A1"});
        TBaseInfo* withBlob = Add({.Code = "BZXX", .Group = 0, .Id = "A2", .Kind = 3});
        const std::string rtf("{\\rtf1 说明\0\x01}", 13);
        withBlob->Blob.SetBytes(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        withBlob->Unit = "段";
        withBlob->Flag = 5;
        // Saved outside any step: the records made here must leave nothing in the journal, since
        // the first test expects CanUndo to be false after one undo.
        withBlob->Save(0);
        Add({.Code = "DQLB", .Group = 1, .Content = "一类地区", .Id = "A3", .Seq = 2});
        Add({.Code = "X1", .Group = 2, .Content = "甲", .Id = "B1", .ParentId = "A1", .Seq = 1});
        Add({.Code = "X2", .Group = 2, .Content = "乙", .Id = "B2", .ParentId = "A1", .Seq = 2});
    }
    // Gives the first match, or null. The tests look a record up again at each use instead of
    // keeping a pointer over a deletion or an undo, and they dereference the result, so the code
    // must exist.
    TBaseInfo* Find(const std::string& code) {
        auto found = FindAll(Table(), code);
        return found.empty() ? nullptr : found.front();
    }
    // The stored document as a reader that opens it again sees it, sorted by ID.
    std::vector<std::string> Stored() {
        auto again = TIoModule::OpenDocument(DocumentName);
        auto rows = FullSnapshot(*again->BaseInfoTable());
        // Sorting takes a row's position in the table out of the comparison; the case of the moved
        // row still differs, through its SEQ values.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// Each kind of change, undone, gives every field of every touched record back, stored as
// it was; redone, it gives the edited state again.
TEST_P(EditJournalTest, UndoAndRedoRestoreEveryKindOfChange) {
    struct Case {
        const char* What;
        std::function<void()> Change;
    };
    const Case cases[] = {
        {"content", [this] { EditItem(*Man, *Find("GCMC"), "新名称"); }},
        {"every field of a record with a blob",
         [this] {
             auto step = Man->EditStep("编辑");
             TBaseInfo* r = Find("BZXX");
             r->Blob.SetBytes({'{', 'x'});
             r->Flag = 0;
             r->Unit.clear();
             r->Kind = 1;
             r->Save(2);
         }},
        {"a row added",
         [this] {
             auto step = Man->EditStep("添加");
             Add({.Code = "NEW", .Group = 1, .Content = "新", .Id = "C1"});
         }},
        {"a row deleted with its children",
         [this] {
             auto step = Man->EditStep("删除");
             for (const char* code : {"X1", "X2", "GCMC"}) Table().DeleteObject(Find(code), 0);
         }},
        {"a row moved",
         [this] {
             auto step = Man->EditStep("下移");
             // The rows trade SEQ 1 and 2, so undoing one save alone would leave both with the
             // same SEQ.
             Find("X1")->SEQ = 2;
             Find("X2")->SEQ = 1;
             Find("X1")->Save(2);
             Find("X2")->Save(2);
         }},
        {"many records of a template",
         [this] {
             auto step = Man->EditStep("应用模板");
             Table().DeleteObject(Find("X2"), 0);
             Find("X1")->Name = "特征";
             Find("X1")->Save(2);
             Add({.Code = "X3", .Group = 2, .Id = "B3"});
             Add({.Code = "X4", .Group = 2, .Id = "B4"});
         }},
    };
    // The cases share one document, so each must leave the records as it found them and the
    // journal empty for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const auto before = Stored();
        const auto beforeInMemory = FullSnapshot(Table());
        c.Change();
        const auto after = Stored();
        // A case that changed nothing would pass the checks below without testing anything.
        ASSERT_NE(after, before);
        ASSERT_TRUE(Man->Journal.CanUndo());

        EXPECT_TRUE(Man->Undo());
        EXPECT_EQ(Stored(), before);
        auto memory = FullSnapshot(Table());
        auto expected = beforeInMemory;
        std::sort(memory.begin(), memory.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(memory, expected) << "the table's records hold what is stored";
        // Nothing left to undo shows that the whole change was one step.
        EXPECT_FALSE(Man->Journal.CanUndo());

        EXPECT_TRUE(Man->Redo());
        EXPECT_EQ(Stored(), after);
        EXPECT_FALSE(Man->Journal.CanRedo());
        // A redone step must be undoable again. This undo leaves it open to redo, which Clear then
        // drops.
        EXPECT_TRUE(Man->Undo());
        EXPECT_EQ(Stored(), before);
        Man->Journal.Clear();
    }
}

// One user action is one step, however many records and nested steps it has; a step that
// changes nothing leaves no trace.
TEST_P(EditJournalTest, OneActionIsOneStep) {
    {
        // The steps of the two edits nest in this one and add to it; the label stays the outer
        // one's.
        auto outer = Man->EditStep("应用模板");
        EditItem(*Man, *Find("GCMC"), "一");
        EditItem(*Man, *Find("X1"), "二");
    }
    { auto nothing = Man->EditStep("编辑"); }
    EXPECT_EQ(Man->Journal.StepCount(), 1u);
    EXPECT_EQ(Man->Journal.UndoLabel(), "应用模板");
    Man->Undo();
    EXPECT_EQ(Find("GCMC")->Content, "某高速公路");
    EXPECT_EQ(Find("X1")->Content, "甲");
}

// A new edit after an undo drops what could be redone; loading the document again forgets
// the history.
TEST_P(EditJournalTest, NewEditDropsRedoAndReloadClears) {
    // The content goes 某高速公路, 一, 二, and the undo returns it to 一. The edit to 三 then replaces the
    // undone step to 二, so two steps remain: two undos lead to 一 and 某高速公路, and a third returns
    // false.
    EditItem(*Man, *Find("GCMC"), "一");
    EditItem(*Man, *Find("GCMC"), "二");
    Man->Undo();
    EXPECT_TRUE(Man->Journal.CanRedo());
    EditItem(*Man, *Find("GCMC"), "三");
    EXPECT_FALSE(Man->Journal.CanRedo());
    EXPECT_FALSE(Man->Redo());
    Man->Undo();
    EXPECT_EQ(Find("GCMC")->Content, "一");
    Man->Undo();
    EXPECT_EQ(Find("GCMC")->Content, "某高速公路");
    EXPECT_FALSE(Man->Undo());

    EditItem(*Man, *Find("GCMC"), "四");
    ASSERT_TRUE(Man->Journal.CanUndo());
    // The edit to 四 was stored when made, so the reload keeps its value though it can no longer be
    // undone.
    Man->LoadInfo();
    EXPECT_FALSE(Man->Journal.CanUndo());
    EXPECT_EQ(Man->GetValue("GCMC"), "四");
}

// An undo sends the host modules what the edit sent them, for the restored values, and
// shows the rows again; it does not apply the type template or rewrite other items.
TEST_P(EditJournalTest, UndoResendsTheFollowUps) {
    FakeCostSumMod costSum(Calls);
    FakeBillMod bill(Calls);
    FakePriceSumMod priceSum(Calls);
    FakeProjectGroupMod group(Calls);
    TDocRegistry groupRegistry;
    groupRegistry.Modules = {&group};
    Registry.Modules = {&costSum, &priceSum, &bill};
    Man->Module150 = &costSum;
    Owner.OnInfoChanged = [this](TIntfMod*, const std::string& code, const std::string& previous,
                                 const std::string& current) {
        Calls.push_back("info(" + code + "," + previous + "," + current + ")");
    };
    Add({.Code = "WJFBJJYJ", .Group = 1, .Content = "1", .Id = "F1"});
    Add({.Code = "GCLX", .Group = 1, .Content = "公路", .Id = "F2"});
    Add({.Code = "JZMJ", .Group = 1, .Content = "100", .Id = "F3"});
    struct Case {
        std::string Code, New;
        Log Expected;  // of the undo, after the trees reload
        std::string RedoSends;
    };
    // The undo passes the edited value as previous and the restored one as current: WJFBJJYJ goes
    // from 1 to 2, and its undo reports info(WJFBJJYJ,2,1). DQLB sends its text and a class
    // number, 1 for 一类地区, then has the prices recalculated, with no info call.
    const Case cases[] = {
        {"DQLB",
         "二类地区",
         {"150.SetRegionText(一类地区)", "120.SetRegionClass(1)", "135.PriceItemChanged",
          "120.RecalculateAll(,true,0)"},
         "150.SetRegionText(二类地区)"},
        {"WJFBJJYJ",
         "2",
         {"150.FeeItemChanged(true)", "150.RefreshCosts", "info(WJFBJJYJ,2,1)"},
         "info(WJFBJJYJ,1,2)"},
        {"GCLX", "房建", {"info(GCLX,房建,公路)"}, "info(GCLX,公路,房建)"},
        {"JZMJ",
         "250",
         {"101.SetBuildingSize(2," + DocumentBase() + ",100)", "info(JZMJ,250,100)"},
         "101.SetBuildingSize(2," + DocumentBase() + ",250)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        // The building size goes to module 101 of the project group, so that case alone runs with
        // a group registry.
        Registry.GroupRegistry = c.Code == "JZMJ" ? &groupRegistry : nullptr;
        EditItem(*Man, *Find(c.Code), c.New);
        Calls.clear();
        ASSERT_TRUE(Man->Undo());
        Log expected = {"budget.Reload", "attr.Reload", "calc.Reload", "filing.Reload"};
        expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
        // The whole list must match: the four trees reload before the modules hear of the restored
        // value, and nothing further is sent.
        EXPECT_EQ(Calls, expected);
        Calls.clear();
        ASSERT_TRUE(Man->Redo());
        EXPECT_NE(std::find(Calls.begin(), Calls.end(), c.RedoSends), Calls.end()) << "redo";
        EXPECT_EQ(Find(c.Code)->Content, c.New);
        Man->Undo();
    }
    Registry.GroupRegistry = nullptr;
    Registry.Modules.clear();
}

// "应用全部" writes the index texts of the bill's items: one step, undone item by item, and
// the indicator rows are built again.
TEST_P(EditJournalTest, ApplyToAllIsOneStepOverTheBill) {
    // Takes the place of the index manager: it writes the given text and a semicolon to the rows
    // of the bill and logs Rebuild. It keeps references, so the table and the log must outlive it.
    struct WritingTechNorm : TechNormManIntf {
        WritingTechNorm(TIoTable& bill, Log& log) : Bill(bill), Calls(log) {}
        void SetSourceRoot(TIoMemNode*) override {}
        void Rebuild() override { Calls.push_back("technorm.Rebuild"); }
        void ApplyIndexToAll(const std::string& index) override {
            for (Bill.MoveFirst(); !Bill.Eof(); Bill.MoveNext()) {
                auto* item = dynamic_cast<TBQItem*>(Bill.GetCurObject());
                item->IndexText = index + ";";
                item->Save(2);
            }
        }
        TIoTable& Bill;
        Log& Calls;
    };
    TIoTable& bill = *Document->GetIoTable(TTableClass::BQItem);
    for (const char* id : {"Q1", "Q2", "Q3"}) {
        auto* item = dynamic_cast<TBQItem*>(bill.NewObject(""));
        item->ID = id;
        item->Kind = 1;
        // Q2 alone starts with a value, so an undo that gave the rows one common text would be
        // noticed.
        item->IndexText = std::string(id) == "Q2" ? "1.05;0.98" : "";
        item->Save(0);
    }
    Man->TechNormMan = std::make_unique<WritingTechNorm>(bill, Calls);
    auto texts = [&] {
        std::vector<std::string> list;
        for (bill.MoveFirst(); !bill.Eof(); bill.MoveNext())
            list.push_back(dynamic_cast<TBQItem*>(bill.GetCurObject())->IndexText);
        return list;
    };
    const auto before = texts();
    Man->ApplyCurrentIndex("1.1");
    EXPECT_EQ(texts(), (std::vector<std::string>{"1.1;", "1.1;", "1.1;"}));
    EXPECT_EQ(Man->Journal.StepCount(), 1u);
    // The log has each row's indices before and after, as 应用全部 wrote them, and the undo.
    const auto logged = [&](const char* origin) {
        std::vector<std::string> rows;
        // Group -1 picks the entries of the bill's rows. They are listed as ID, content before and
        // content after, as in Q2:1.05;0.98>1.1;
        for (const TChangeEntry& e : ReadChanges(*Document, {}))
            if (e.Origin == origin && e.Group == -1)
                rows.push_back(e.ItemId + ":" + e.ContentBefore + ">" + e.ContentAfter);
        return rows;
    };
    // The latest change comes first: the rows were written from Q1 to Q3.
    EXPECT_EQ(logged("apply all"),
              (std::vector<std::string>{"Q3:>1.1;", "Q2:1.05;0.98>1.1;", "Q1:>1.1;"}));
    Calls.clear();
    ASSERT_TRUE(Man->Undo());
    EXPECT_EQ(texts(), before);
    EXPECT_EQ(logged("undo").size(), 3u);
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "technorm.Rebuild"), Calls.end());
    ASSERT_TRUE(Man->Redo());
    EXPECT_EQ(texts(), (std::vector<std::string>{"1.1;", "1.1;", "1.1;"}));
}

RECORDS_ON_BOTH_STORES(EditJournalTest);

}  // namespace
