// The stand-in host modules answer what the basic-information module relies on, over
// tables of a real document; the last group runs the real plug-in against them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/HostSession.h"
#include "app/PluginLibrary.h"
#include "app/ReadOnlyWindow.h"
#include "app/modules/BillModule.h"
#include "app/modules/CallLog.h"
#include "app/modules/CoefficientModule.h"
#include "app/modules/CostBreakdown.h"
#include "app/modules/CostSumModule.h"
#include "app/modules/NewProjectWizardModule.h"
#include "app/modules/PriceSumModule.h"
#include "app/modules/ProjectGroupModule.h"
#include "app/modules/RegionModule.h"
#include "app/modules/WizardModule.h"
#include "host/IoModule.h"
#include "host/MemTree.h"
#include "host/Utils.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "platform/TreeList.h"
#include "tests/support/TempDir.h"

namespace {

// The environment variable wins over the path fixed at build time. An empty variable counts as
// unset, and the null check must come first because getenv returns null for a missing name.
std::string binDir() {
    const char* dir = std::getenv("BASEINFO_BIN_DIR");
    return dir && *dir ? dir : BASEINFO_BIN_DIR;
}

// One row as it is copied field by field into a TBQItem. A PARENTID of "-1" marks a top-level row;
// a SEQ orders rows that share a parent.
struct BillRow {
    const char* ID;
    const char* PARENTID;
    int SEQ;
    int Kind;
    const char* Code;
    double Total;
};

// A unit-project document with the given bill, in a temporary folder.
class BillDocument {
public:
    // Creates the document and stores the rows in the order given, not in tree order. That lets a
    // test show that the order it reads back was worked out by the module.
    explicit BillDocument(const std::vector<BillRow>& rows, const std::string& name = "Unit.db") {
        Data = TIoModule::OpenDocument(Dir.File(name), true);
        TIoTable* table = Data->GetIoTable(TTableClass::BQItem);
        for (const BillRow& row : rows) {
            auto* item = dynamic_cast<TBQItem*>(table->NewObject(""));
            item->ID = row.ID;
            item->PARENTID = row.PARENTID;
            item->SEQ = row.SEQ;
            item->Kind = row.Kind;
            item->Code = row.Code;
            item->Total = row.Total;
            // Newly added rows are stored with 0 here; the price test stores a change to an
            // existing row with 2.
            item->Save(0);
        }
    }
    // The record belongs to the table inside Data, so the pointer must not be used after Data is
    // reset. Callers dereference the result unchecked and therefore pass only ids that are in the
    // bill.
    TBQItem* item(const std::string& id) {
        return dynamic_cast<TBQItem*>(Data->GetIoTable(TTableClass::BQItem)->FindObject(id));
    }
    // Declared before Data on purpose of order: members are destroyed in reverse, so the document
    // is closed before its folder goes away.
    testsupport::TTempDir Dir;
    std::unique_ptr<TIoModule> Data;
};

// The codes of a tree, depth first, with the level in front ("1:A").
void outline(const TIoMemNode& node, int level, std::vector<std::string>& out) {
    // Starts at the children, so the node passed in is not listed itself. Results are appended to
    // out, which the caller has to hand over empty.
    for (int i = 0; i < node.GetCount(); ++i) {
        const TIoMemNode* child = node.GetItem(i);
        // Stays "?" when a node carries neither of the two record types or no record, since
        // dynamic_cast then yields null. Such a node shows up in the comparison instead of being
        // dropped.
        std::string code = "?";
        if (auto* item = dynamic_cast<const TBQItem*>(child->Data)) code = item->Code;
        if (auto* project = dynamic_cast<const TProject*>(child->Data)) code = project->Code;
        out.push_back(std::to_string(level) + ":" + code);
        outline(*child, level + 1, out);
    }
}

// A bill of three levels stored out of order, with an orphan and a fee line.
const std::vector<BillRow> kBill = {
    {"S2", "C1", 2, 2, "101-2", 300},  {"C1", "-1", 1, 1, "100", 0},
    {"S1", "C1", 1, 1, "101", 0},      {"I1", "S1", 1, 2, "101-1-a", 100},
    {"I2", "S1", 2, 2, "101-1-b", 50}, {"F1", "-1", 3, 3, "GF", 40},
    {"C2", "-1", 2, 1, "200", 0},      {"I3", "C2", 1, 2, "202-1", 1000},
    {"X1", "GONE", 4, 3, "SJ", 10},    {"F2", "-1", 5, 3, "AQFHWMSG", 20},
    {"F3", "-1", 6, 3, "ZZZ", 5},
};

}  // namespace

// Reads the tree of kBill, where S2 is stored ahead of both its parent C1 and its sibling S1.
TEST(BillModule, ItemTreeFollowsParentAndSequence) {
    BillDocument doc(kBill);
    TCallLog log;
    TBillModule bill(log, doc.Data.get());
    EXPECT_EQ(bill.ModuleID, 120);
    TIoMemNode* root = bill.GetItemTree();
    ASSERT_NE(root, nullptr);
    // The root is no item of the table, and no TProject: the indicators list items.
    EXPECT_NE(dynamic_cast<TBQItem*>(root->Data), nullptr);
    EXPECT_EQ(dynamic_cast<TProject*>(root->Data), nullptr);
    std::vector<std::string> codes;
    outline(*root, 0, codes);
    // Siblings follow SEQ: 101 has 1 and comes before 101-2 with 2, although it was stored later.
    // The orphan X1 names a parent that does not exist and is put on the top level, where its SEQ
    // of 4 places SJ between GF (3) and AQFHWMSG (5).
    const std::vector<std::string> expected = {"0:100",   "1:101",      "2:101-1-a", "2:101-1-b",
                                               "1:101-2", "0:200",      "1:202-1",   "0:GF",
                                               "0:SJ",    "0:AQFHWMSG", "0:ZZZ"};
    EXPECT_EQ(codes, expected);
    // Nodes carry the table's own records, so what the module saves reaches the document.
    EXPECT_EQ(root->GetItem(0)->Data, doc.item("C1"));
    // A caller that kept the root from the first call can go on using it after a second one.
    EXPECT_EQ(bill.GetItemTree(), root) << "the root stays the same object";
}

// Each call has to leave two traces: an entry in the log and a change in the module or the
// document.
TEST(BillModule, RegionClassAndRecalculationAreRecordedAndDone) {
    BillDocument doc(kBill);
    TCallLog log;
    TBillModule bill(log, doc.Data.get());
    bill.SetRegionClass(2);
    bill.RecalculateAll("", true, 0);
    EXPECT_EQ(bill.RegionClass, 2);
    EXPECT_TRUE(log.Has(120, "SetRegionClass", "2"));
    // The log keeps arguments as one text: strings in quotes, the rest bare, joined by a comma and
    // a blank.
    EXPECT_TRUE(log.Has(120, "RecalculateAll", "\"\", true, 0"));
    // Totals are summed from the bottom up over the stored zeros: S1 is 100 + 50 = 150, C1 is that
    // 150 + 300 = 450, and C2 takes the 1000 of its single item.
    EXPECT_EQ(doc.item("S1")->Total, 150);
    EXPECT_EQ(doc.item("C1")->Total, 450);
    EXPECT_EQ(doc.item("C2")->Total, 1000);
    // Stored, not only changed in memory.
    doc.Data.reset();
    // The first document has been closed by now, so this one reads from the file. The folder still
    // exists because doc.Dir lives until the end of the test, but doc.item() can no longer be
    // called.
    auto reopened = TIoModule::OpenDocument(doc.Dir.File("Unit.db"));
    TIoTable* table = reopened->GetIoTable(TTableClass::BQItem);
    table->Open();
    EXPECT_EQ(dynamic_cast<TBQItem*>(table->FindObject("C1"))->Total, 450);
}

// Both modules work on the same document and log, so a change made through one table record has to
// reach the price summary as well as the cost tree.
TEST(CostModules, PriceSummaryAndCostTreeComeFromTheBill) {
    BillDocument doc(kBill);
    TCallLog log;
    TPriceSumModule prices(log, doc.Data.get());
    TCostSumModule costs(log, doc.Data.get());

    TPriceSumTree* summary = prices.GetPriceSumTree();
    ASSERT_NE(summary, nullptr);
    struct Case {
        const char* Code;
        double Amount;
    };
    // QDF: the priced chapters; fee lines by their code; an unknown fee code is "QTF".
    const Case cases[] = {{"QDF", 1450}, {"GF", 40},  {"SJ", 10}, {"AQFHWMSG", 20},
                          {"QTCSF", 0},  {"QSF", 20}, {"QTF", 5}, {"ZZJ", 1525}};
    // QDF is the sum of the Kind 2 rows, 300 + 100 + 50 + 1000 = 1450; the chapter rows still hold
    // 0 because this test does not recalculate. ZZJ is 1450 + 40 + 10 + 20 + 5 = 1525. QSF shows
    // the same 20 as AQFHWMSG, and the total counts it once.
    for (const Case& c : cases) {
        double amount = 0;
        EXPECT_TRUE(summary->FindCode(c.Code, amount)) << c.Code;
        EXPECT_DOUBLE_EQ(amount, c.Amount) << c.Code;
    }
    // For a code the summary lacks, FindCode returns false and leaves the output argument as it
    // was.
    double untouched = 0;
    EXPECT_FALSE(summary->FindCode("RGF", untouched));
    EXPECT_EQ(untouched, 0);

    // A changed item shows after the module is told, in the same summary object.
    doc.item("I3")->Total = 2000;
    doc.item("I3")->Save(2);
    prices.PriceItemChanged();
    // The result of the next FindCode is not checked, but a failed lookup would leave this 0 and
    // fail the comparison with 2450, which is 1450 plus the 1000 added to I3.
    double qdf = 0;
    summary->FindCode("QDF", qdf);
    EXPECT_DOUBLE_EQ(qdf, 2450);
    EXPECT_EQ(prices.GetPriceSumTree(), summary);

    // The cost data's third field is the cost tree; RefreshNodeList fills both levels.
    TCostData* data = costs.GetCostData(0);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->CalcTree, nullptr);
    // Has to run before the nodes are read: it is this call that builds the levels walked below.
    data->CalcTree->RefreshNodeList();
    std::map<std::string, double> lines;
    // A stack of nodes still to visit. The visiting order does not matter, because the amounts are
    // collected by code.
    std::vector<const TIoMemNode*> pending;
    for (int i = 0; i < data->CalcTree->GetCount(); ++i)
        pending.push_back(data->CalcTree->GetItem(i));
    while (!pending.empty()) {
        const TIoMemNode* node = pending.back();
        pending.pop_back();
        auto* line = dynamic_cast<const TCalcItem*>(node->Data);
        ASSERT_NE(line, nullptr);
        // Two nodes with the same code would fall together here and make the size check below
        // fail.
        lines[line->Code] = line->Amount;
        for (int i = 0; i < node->GetCount(); ++i) pending.push_back(node->GetItem(i));
    }
    // Must stay ahead of the lookups that follow: operator[] on a map inserts a missing key with 0
    // and would change the size.
    EXPECT_EQ(lines.size(), TCostBreakdown::Lines().size());
    // The earlier total of 1525 plus the 1000 by which I3 was raised.
    EXPECT_DOUBLE_EQ(lines["ZZJ"], 2525);
    EXPECT_DOUBLE_EQ(lines["AQFHWMSG"], 20);
    EXPECT_EQ(data->CalcTree->GetCount(), 1) << "one total on top";

    EXPECT_TRUE(log.Has(135, "GetPriceSumTree", ""));
    EXPECT_TRUE(log.Has(135, "PriceItemChanged", ""));
    EXPECT_TRUE(log.Has(150, "GetCostData", "0"));
}

// Picks takes the place of a user's choice in a dialog, so the callback route can be run without a
// window.
TEST(CostModules, ScriptedPickHandsTheChosenLinesToTheCallback) {
    BillDocument doc(kBill);
    TCallLog log;
    TCostSumModule costs(log, doc.Data.get());
    costs.Picks = {"GF", "NOSUCH", "QDF"};
    // The fields are in the order of the callback's arguments, since the lambda fills the struct
    // by position. Text2 and Text4 are taken along but not compared.
    struct Picked {
        int32_t Number;
        std::string Code, Name, Text2, Content, Text4;
    };
    std::vector<Picked> picked;
    costs.PickCostLines(
        [](void* context, int32_t number, const std::string& code, const std::string& t1,
           const std::string& t2, const std::string& t3, const std::string& t4) {
            // The lambda captures nothing, so the list reaches it through the context pointer. The
            // cast must name exactly the type whose address is passed as the second argument of
            // PickCostLines.
            static_cast<std::vector<Picked>*>(context)->push_back({number, code, t1, t2, t3, t4});
        },
        &picked);
    ASSERT_EQ(picked.size(), 2u) << "a code the summary lacks is not offered";
    // Numbering starts at 1, and the lines arrive in the order of Picks, not in that of the
    // summary.
    EXPECT_EQ(picked[0].Number, 1);
    EXPECT_EQ(picked[0].Code, "GF");
    EXPECT_EQ(picked[0].Name, "规费");
    // Amounts arrive as text, without decimals when there are none.
    EXPECT_EQ(picked[0].Content, "40");
    EXPECT_EQ(picked[1].Code, "QDF");
    EXPECT_EQ(picked[1].Content, "1450");
    costs.PickCostLines(nullptr, nullptr);  // no callback, nothing to call
    // Both calls are recorded, including the one without a callback.
    EXPECT_EQ(log.Of(150).size(), 2u);
}

// The rows are stored with a unit first and the group second, so neither the tree nor the section
// lookup can lean on the storage order.
TEST(ProjectGroupModule, ProjectsSectionsAndBuildingSize) {
    testsupport::TTempDir dir;
    auto data = TIoModule::OpenDocument(dir.File("Group.db"), true);
    TIoTable* table = data->GetIoTable(TTableClass::Project);
    struct Row {
        const char* ID;
        const char* PARENTID;
        int SEQ, Kind;
        const char* Code;
        const char* Name;
    };
    const Row rows[] = {
        {"U2", "B2", 1, 6, "Two", "二号单位工程"}, {"G", "-1", 1, 0, "G", "项目"},
        {"B1", "G", 1, 5, "B1", "第一合同段"},     {"B2", "G", 2, 5, "B2", "第二合同段"},
        {"U1", "B1", 1, 6, "One", "一号单位工程"},
    };
    for (const Row& r : rows) {
        auto* p = dynamic_cast<TProject*>(table->NewObject(""));
        p->ID = r.ID;
        p->PARENTID = r.PARENTID;
        p->SEQ = r.SEQ;
        p->Kind = r.Kind;
        p->Code = r.Code;
        p->Name = r.Name;
        // Only the group row gets a cost. The 1000 read from the root below can therefore come
        // from no other row.
        p->TotalCost = r.Kind == 0 ? 1000 : 0;
        p->Save(0);
    }
    TCallLog log;
    TProjectGroupModule group(log, data.get());

    // Unlike the bill, where the top rows hang below a root of its own, the group row G is itself
    // the root here. That is why the sections B1 and B2 appear on level 0.
    TIoMemNode* root = group.GetProjectTree();
    ASSERT_NE(root, nullptr);
    auto* summary = dynamic_cast<TProject*>(root->Data);
    ASSERT_NE(summary, nullptr) << "the root carries the group's summary";
    EXPECT_EQ(summary->TotalCost, 1000);
    std::vector<std::string> codes;
    outline(*root, 0, codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"0:B1", "1:One", "0:B2", "1:Two"}));

    struct Case {
        const char* Doc;
        const char* Content;
    };
    // The document is looked up by the Code of its row, and the content is the name of the section
    // above it: "Two" is U2 with parent B2. An unknown document gets an empty content but still
    // the full list of choices.
    for (const Case& c : {Case{"One", "第一合同段"}, Case{"Two", "第二合同段"}, Case{"None", ""}}) {
        // Filled beforehand so that an output the module does not write would be noticed.
        std::string content = "old", choices = "old";
        group.GetDocSectionInfo(c.Doc, content, choices);
        EXPECT_EQ(content, c.Content) << c.Doc;
        EXPECT_EQ(choices, "第一合同段\n第二合同段") << c.Doc;
    }

    // The first argument selects the field: 1 sets the Unit, 2 sets the Quantity.
    group.SetBuildingSize(1, "Two", "km");
    // The blanks around the number are dropped when it is converted, while the log keeps the text
    // as it was passed.
    group.SetBuildingSize(2, "Two", " 12.5 ");
    // No row has this code, so there is nothing to change, yet the call is still recorded.
    group.SetBuildingSize(2, "None", "3");
    auto* two = dynamic_cast<TProject*>(table->FindObject("U2"));
    EXPECT_EQ(two->Unit, "km");
    // 12.5 has an exact binary form, so comparing with == is enough; the same goes for the 1.25 of
    // the next test.
    EXPECT_EQ(two->Quantity, 12.5);
    EXPECT_TRUE(log.Has(101, "SetBuildingSize", "2, \"Two\", \" 12.5 \""));
    EXPECT_TRUE(log.Has(101, "SetBuildingSize", "2, \"None\", \"3\""));
}

// These two modules need no document: they store the value they receive and write it to the shared
// log.
TEST(DependentModules, KeepAndRecordWhatTheyAreGiven) {
    TCallLog log;
    TRegionModule region(log);
    TCoefficientModule coefficient(log);
    EXPECT_EQ(region.ModuleID, 122);
    EXPECT_EQ(coefficient.ModuleID, 140);
    region.SetRegionClass(4);
    coefficient.SetCoefficient(1.25);
    EXPECT_EQ(region.RegionClass, 4);
    EXPECT_EQ(coefficient.Coefficient, 1.25);
    // Compares the whole log, so the order across modules counts and an extra record would fail.
    const std::vector<TCallRecord> expected = {{122, "SetRegionClass", "4"},
                                               {140, "SetCoefficient", "1.25"}};
    EXPECT_EQ(log.Records(), expected);
    EXPECT_EQ(log.Text(),
              "module 122 received SetRegionClass(4)\nmodule 140 received SetCoefficient(1.25)\n");
}

// Covers both sources of wizard data: catalogues read from the sections of an INI file, and
// answers given as a map from query number to text.
TEST(Wizards, CataloguesAndNewProjectAnswers) {
    testsupport::TTempDir dir;
    const std::string ini = dir.Write("Wizard.Ini",
                                      "[清单库]\nA清单.qdk=Lib\\A.qdk\nB清单=Lib\\B.qdk\n"
                                      "[编制说明模板]\n说明.rtf=T\\说明.rtf\n");
    TCallLog log;
    TWizardModule wizard(log, ini);
    // This file is not created, so the module has to cope with a missing INI and return empty
    // catalogues.
    TWizardModule missing(log, dir.File("None.Ini"));
    std::string lines = "old";
    wizard.GetBillLibraries(lines);
    // Entries keep their order and their keys, with or without an extension. Each ends in CR LF,
    // the last one included, although the file was written with bare line feeds.
    EXPECT_EQ(lines, "A清单.qdk=Lib\\A.qdk\r\nB清单=Lib\\B.qdk\r\n");
    wizard.GetQuotaLibraries(lines);
    EXPECT_EQ(lines, "") << "a missing section is an empty catalogue";
    wizard.GetDescriptionTemplates(lines);
    EXPECT_EQ(lines, "说明.rtf=T\\说明.rtf\r\n");
    missing.GetBillLibraries(lines);
    EXPECT_EQ(lines, "");

    TNewProjectWizardModule answers(log, {{1, "名称"}, {12, " 42 "}, {17, "公路工程"}});
    EXPECT_EQ(answers.ModuleID, 10103);
    std::string text = "old";
    answers.Query1(text);
    EXPECT_EQ(text, "名称");
    answers.Query17(text);
    EXPECT_EQ(text, "公路工程");
    // The text still holds the previous answer here; a query without an entry must clear it.
    answers.Query20(text);
    EXPECT_EQ(text, "") << "a query without answer";
    // This query returns a number: " 42 " is read without its blanks, and a text such as "many"
    // gives 0.
    EXPECT_EQ(answers.Query12(), 42);
    TNewProjectWizardModule none(log, {{12, "many"}});
    EXPECT_EQ(none.Query12(), 0);
    EXPECT_TRUE(log.Has(10103, "Query17", ""));
}

// The real plug-in, found beside the host, on documents with the stand-ins.
class PluginWithStandIns : public ::testing::Test {
protected:
    // Without the plug-in the tests are skipped, not failed. The skip leaves SetUp at once and the
    // test body does not run, so Library may stay null.
    void SetUp() override {
        const std::string plugin = binDir() + "/" + TPluginLibrary::FileName;
        if (!std::filesystem::exists(plugin)) GTEST_SKIP() << "no plug-in at " << plugin;
        // Has to precede the loading and the sessions, which then work with the files beside the
        // plug-in.
        SetAppDir(binDir());
        Library = std::make_unique<TPluginLibrary>(plugin);
    }
    // The application folder is set for the whole process, so it is put back for the tests that
    // follow. This also runs after a skip.
    void TearDown() override { SetAppDir(GetExeDir()); }

    // A unit project in a project group whose region class is region.
    std::string makeGroupAndUnit(const std::string& region) {
        // Builds the chain G, S, U: the group row, one section and one unit project below it.
        auto group = TIoModule::OpenDocument(Dir.File("Group.db"), true);
        THostSession::WriteHostKey(*group, HostKey::DocumentKind, "group");
        TIoTable* projects = group->GetIoTable(TTableClass::Project);
        auto* root = dynamic_cast<TProject*>(projects->NewObject(""));
        root->ID = "G";
        root->PARENTID = "-1";
        root->Save(0);
        auto* section = dynamic_cast<TProject*>(projects->NewObject(""));
        section->ID = "S";
        section->PARENTID = "G";
        section->Kind = ProjectKind::Section;
        section->Name = "第一合同段";
        section->Save(0);
        auto* unit = dynamic_cast<TProject*>(projects->NewObject(""));
        unit->ID = "U";
        unit->PARENTID = "S";
        unit->Kind = ProjectKind::Unit;
        // Must equal the file name of the unit document without its extension, for that is the
        // name under which the module looks up its section.
        unit->Code = "Unit";
        unit->Save(0);
        group->BaseInfoTable()->SetInfo("GCLX", "公路工程");
        group->BaseInfoTable()->SetInfo("DQLB", 1, region);
        // Closes the group file before a session opens it again by name. The unit document is
        // closed the same way when the function returns.
        group.reset();

        auto unitDoc = TIoModule::OpenDocument(Dir.File("Unit.db"), true);
        // The group is stored as a bare file name and is found in the folder of the unit document.
        THostSession::WriteHostKey(*unitDoc, HostKey::ProjectGroup, "Group.db");
        unitDoc->BaseInfoTable()->SetInfo("GCLX", "公路工程");
        return Dir.File("Unit.db");
    }

    testsupport::TTempDir Dir;
    // Sessions are built on *Library and are locals of the test bodies, so they are gone before
    // the fixture unloads the library.
    std::unique_ptr<TPluginLibrary> Library;
};

// Unit and group start with different region classes, so the refresh has something to take over.
// The second refresh finds them equal.
TEST_F(PluginWithStandIns, RegionClassOfTheGroupReachesModules120And122) {
    const std::string unit = makeGroupAndUnit("二类地区");
    THostSession session(*Library, unit);
    ASSERT_TRUE(session.OpenResult);
    ASSERT_NE(session.GroupModule(), nullptr) << session.GroupNote();
    EXPECT_EQ(session.Module().GetGroupValue("DQLB", 1), "一类地区") << "the template's default";
    session.Module().RefreshRegionClass();
    EXPECT_EQ(session.Module().GetGroupValue("DQLB", 1), "二类地区");
    EXPECT_EQ(session.BillStandIn()->RegionClass, 2);
    EXPECT_EQ(session.RegionStandIn()->RegionClass, 2);
    // The order is part of the check: first the bill module, then the region module, and the
    // document notice last.
    const std::vector<TCallRecord> expected = {
        {120, "SetRegionClass", "2"},
        {122, "SetRegionClass", "2"},
        {TCallLog::DocumentRegistry, "DocumentChanged", "-2"}};
    const auto& calls = session.Log().Records();
    // Opening the session records calls of its own, so only the last three are compared. Stepping
    // back three from the end needs at least that many records, hence the ASSERT.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<TCallRecord>(calls.end() - 3, calls.end()), expected);

    // Equal texts: the item is written, nothing is passed on.
    const size_t before = session.Log().Records().size();
    // The size was copied beforehand; calls is a reference to the live log and would grow along
    // with it.
    session.Module().RefreshRegionClass();
    EXPECT_EQ(session.Log().Records().size(), before);
}

// Follows values from three sources into one new document: the wizard's answers, the project group
// and the template.
TEST_F(PluginWithStandIns, NewDocumentIsFilledFromWizardCataloguesAndGroup) {
    const std::string unit = makeGroupAndUnit("一类地区");
    TSessionOptions options;
    options.NewDocument = true;
    // The keys are the numbers of the wizard's queries, and their order in the list has no
    // meaning.
    options.WizardAnswers = {{1, "新单位工程"}, {9, "公路工程预算与结算"},
                             {14, "三类地区"},  {5, "甲@乙"},
                             {15, "公路"},      {17, "公路工程"}};
    THostSession session(*Library, unit, options);
    ASSERT_TRUE(session.OpenResult);
    TIntfBaseInfo& module = session.Module();
    EXPECT_EQ(module.GetValue("YSMC"), "新单位工程");
    // Derived, not copied: answer 9 names both budget and settlement, and the value stored is the
    // budget.
    EXPECT_EQ(module.GetValue("YSLB"), "预算");
    // The wizard's answer 14 wins over the class stored in the group, which is the first one here.
    EXPECT_EQ(module.GetGroupValue("DQLB", 1), "三类地区");
    // Answer 5 is one text that is split at the "@" into two items.
    EXPECT_EQ(module.GetValue("WJBZMB"), "甲");
    EXPECT_EQ(module.GetValue("WJBZMB2"), "乙");
    EXPECT_EQ(module.GetValue("GUID"), "Unit") << "a unit project of a group takes its file name";
    EXPECT_EQ(module.GetValue("BD"), "第一合同段") << "from module 101 of the group";
    EXPECT_EQ(module.GetValue("QualityPromise"), "合格") << "from the template";

    // The pick lists come from the catalogues of the installation's wizard INI.
    TBaseInfoTable* table = session.Document().BaseInfoTable();
    // Locate makes the row it finds the current one, and the next line reads that row. If it
    // failed, the wrong object would be examined, so the test stops here.
    ASSERT_TRUE(table->Locate("Code", TFieldValue{std::string("WJBZMB")}));
    EXPECT_EQ(dynamic_cast<TBaseInfo*>(table->GetCurObject())->ExtValue, "公路工程编制说明");
    EXPECT_TRUE(session.Log().Has(101, "GetDocSectionInfo", "\"Unit\""));
    EXPECT_TRUE(session.Log().Has(10101, "GetBillLibraries", ""));
}

// The group must be a plain file name beside the unit. Names with a folder part and a name without
// a file end alike: no group module and a note that says why, while the unit itself still opens.
TEST_F(PluginWithStandIns, GroupNamedWithAPathIsNotOpened) {
    makeGroupAndUnit("二类地区");
    for (const char* name : {"../Group.db", "/etc/passwd", "sub\\Group.db", "Missing.db"}) {
        {
            // The inner block closes the document again before the session opens the same file.
            auto doc = TIoModule::OpenDocument(Dir.File("Unit.db"));
            THostSession::WriteHostKey(*doc, HostKey::ProjectGroup, name);
        }
        THostSession session(*Library, Dir.File("Unit.db"));
        EXPECT_EQ(session.GroupModule(), nullptr) << name;
        EXPECT_FALSE(session.GroupNote().empty()) << name;
        EXPECT_TRUE(session.OpenResult) << name;
    }
}

// Compares the bytes of the file before and after a session that shows the form, tries to edit,
// changes a value and saves.
TEST_F(PluginWithStandIns, AReadOnlyWindowOpensNoEditorAndWritesNothing) {
    const std::string unit = makeGroupAndUnit("二类地区");
    { THostSession(*Library, unit).Close(); }  // the template applied once, for writing
    const std::string before = testsupport::TTempDir::Read(unit);
    {
        TSessionOptions options;
        options.ReadOnly = true;
        THostSession session(*Library, unit, options);
        ASSERT_TRUE(session.IsReadOnly());
        TIntfForm* form = session.Module().Form;
        ASSERT_NE(form, nullptr);
        form->show();
        session.Module().RefreshView();
        auto* tree = dynamic_cast<platform::TTreeList*>(form->findControl("tlBudgetInfo"));
        ASSERT_NE(tree, nullptr);
        ASSERT_GT(tree->count(), 0);
        platform::TTreeListNode* node =
            tree->item(0)->count() > 0 ? tree->item(0)->item(0) : tree->item(0);
        // The click is made before the form is locked, to prove that this cell does open an
        // editor. Otherwise the checks after KeepReadOnly could pass for a cell that is not
        // editable at all.
        tree->clickCell(node, 7);
        EXPECT_TRUE(tree->editing()) << "a window for writing opens the editor";
        // The session's ReadOnly option alone does not lock the form, as the open editor above
        // shows; this call does.
        KeepReadOnly(*form);
        EXPECT_FALSE(tree->editing()) << "the open editor is closed";
        EXPECT_NE(form->caption().find("（只读）"), std::string::npos) << form->caption();
        tree->clickCell(node, 7);
        EXPECT_FALSE(tree->editing());
        EXPECT_FALSE(tree->showEditor());
        // What the session changes stays in memory.
        EXPECT_TRUE(session.Module().SetValue("BZDW", "只在内存里"));
        // Saving and closing explicitly gives the session every occasion to write before the file
        // is read again.
        session.Save();
        session.Close();
    }
    // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message.
    EXPECT_TRUE(testsupport::TTempDir::Read(unit) == before) << "the read-only window wrote";
}
