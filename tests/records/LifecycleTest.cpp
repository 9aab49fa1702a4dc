// The document lifecycle and the links to the other host modules.
#include <fstream>

#include "records/DocumentPassword.h"
#include "records/TemplateFile.h"
#include "shared/AppFuncs.h"
#include "tests/records/RecordsFixture.h"

using namespace recordstest;

namespace {

// The lists come as lines of name=value. LoadInfo turns them into pick lists of bare names:
// "清单A.qdk=1" and "清单B=2" become "清单A\清单B", and "定额.2018.dek=x" becomes "定额.2018", so just the
// last extension goes and a dot inside the name stays.
class FakeWizard : public TIntfWizardMod {
public:
    FakeWizard() { ModuleID = GetModuleID(); }
    void GetBillLibraries(std::string& lines) override { lines = "清单A.qdk=1\r\n清单B=2\r\n"; }
    void GetQuotaLibraries(std::string& lines) override { lines = "定额.2018.dek=x"; }
    void GetDescriptionTemplates(std::string& lines) override { lines = ""; }
};

// Answers for code DQLB in group 1 and gives an empty text for any other pair, so a region comes
// through only if the manager asks with exactly that code and group.
class FakeGroupInfo : public TIntfBaseInfo {
public:
    FakeGroupInfo() { ModuleID = GetModuleID(); }
    std::string GetGroupValue(const std::string& code, int32_t group) override {
        return code == "DQLB" && group == 1 ? Region : "";
    }
    // Read at the moment of the query, so a test may set it after the module is registered.
    std::string Region;
};

class LifecycleTest : public RecordsTest {
protected:
    // The base goes first, since it opens the document and builds Man. The application folder is
    // then the test's temporary one, which is how the relative "Conf/..." names written by
    // WriteTemplate are found by LoadInfo.
    void SetUp() override {
        RecordsTest::SetUp();
        SetAppDir(Dir.Path.string());
        Registry.Modules = {&Wizard, &Catalogues};
    }
    // Registry belongs to the base class and outlives Wizard and Catalogues, so its list of their
    // addresses is emptied before they go.
    void TearDown() override {
        RecordsTest::TearDown();
        Registry.Modules.clear();
    }
    // Writes the items as a template file below the application folder, replacing a file already
    // there. The ASSERT leaves just this helper when the save fails; the calling test goes on and
    // fails at its own checks.
    void WriteTemplate(const std::string& relative, const std::vector<Item>& items) {
        std::vector<std::unique_ptr<TBaseInfo>> records;
        for (const Item& item : items) records.push_back(TemplateRecord(item));
        // Borrowed pointers: `records` owns the items and has to live until WriteTemplateRecords
        // is done.
        std::vector<const TBaseInfo*> list;
        for (const auto& r : records) list.push_back(r.get());
        TMemoryStream stream;
        WriteTemplateRecords(stream, list);
        std::filesystem::create_directories(std::filesystem::path(Dir / relative).parent_path());
        ASSERT_TRUE(stream.SaveToFile(Dir / relative));
    }
    // With the default group of -1 an item is found by its code whatever its group: C("YSMC")
    // reads the item the templates put in group 1. Checks that pass a group pin that down as well.
    std::string C(const std::string& code, int32_t group = -1) {
        return Man->ReadContent(code, group);
    }

    // Answers an empty text to a query the test gave no answer for, and notes the query in Asked.
    FakeNewProjectWizard Wizard;
    FakeWizard Catalogues;
};

TEST_P(LifecycleTest, LoadInfoOfANewUnitProject) {
    // The three items cover three cases: an empty one that a wizard answer fills, a GUID whose
    // template text must give way to a generated one, and WJQDK, which receives a pick list in
    // ExtValue.
    WriteTemplate("Conf/BaseInfo/Info.Data",
                  {{.Code = "YSMC", .Group = 1, .Id = "t1"},
                   {.Code = "GUID", .Group = 1, .Content = "template", .Id = "t2"},
                   {.Code = "WJQDK", .Group = 1, .Id = "t3"}});
    // The keys are the wizard's query numbers, not an order of asking. Query 1 ends in YSMC, 2 in
    // YSBH, 17 in GCLX, 13 in BZZT and 14 in DQLB.
    Wizard.Answers = {{1, "新工程"},      {2, "2024-01"},
                      {11, "  "},         {17, "公路工程"},
                      {10, "2024-3-5"},   {3, "清单A"},
                      {4, "定额B"},       {18, "Q1"},
                      {19, "D1"},         {9, "公路工程预算与结算"},
                      {5, "说明A@说明B"}, {8, "补充"},
                      {7, "清单计价"},    {13, "投标"},
                      {14, "二类地区"}};
    Registry.Existing = false;
    // SetUp has already opened the table; cleared here, so LoadInfo has to fetch it from the
    // owner's document itself.
    Man->Table = nullptr;
    ASSERT_TRUE(Man->LoadInfo());
    EXPECT_FALSE(Man->GroupMode);
    EXPECT_EQ(C("YSMC"), "新工程");
    EXPECT_EQ(C("YSBH"), "2024-01");
    EXPECT_TRUE(FindAll(Table(), "PWD").empty());  // a blank password is not stored
    EXPECT_EQ(C("GCLX"), "公路工程");
    // Month and day are padded to two digits: "2024-3-5" is stored as 2024年03月05日.
    EXPECT_EQ(C("WJCJSJ", 1), "2024年03月05日");
    EXPECT_EQ(C("WJQDKID", 1), "Q1");
    EXPECT_EQ(C("YSLB"), "预算");  // the earlier category of the list wins
    // The answer "说明A@说明B" is split at the @: the first part goes to WJBZMB and BZXMMB, the second
    // to WJBZMB2.
    EXPECT_EQ(C("WJBZMB"), "说明A");
    EXPECT_EQ(C("WJBZMB2"), "说明B");
    EXPECT_EQ(C("BZXMMB"), "说明A");
    EXPECT_EQ(C("BZZT"), "投标");
    EXPECT_EQ(C("DQLB", 1), "二类地区");
    EXPECT_EQ(FindAll(Table(), "GUID").size(), 1u);
    // The generated value differs from run to run, so its length is compared with that of another
    // generated one.
    EXPECT_EQ(C("GUID").size(), GenLiteGUID().size());  // a stand-alone project: generated
    EXPECT_EQ(FindAll(Table(), "WJQDK").at(0)->ExtValue, "清单A\\清单B");
    EXPECT_EQ(FindAll(Table(), "WJDEK").at(0)->ExtValue, "定额.2018");
    // The whole log is compared, so this fixes the order of the four trees and also that the load
    // calls nothing else on the fakes.
    EXPECT_EQ(CallsFrom(0), (Log{"budget.LoadFromOwner", "attr.LoadFromOwner", "calc.LoadFromOwner",
                                 "filing.LoadFromOwner"}));
}

TEST_P(LifecycleTest, LoadInfoOfAnExistingDocumentAsksOnlyForTheKind) {
    WriteTemplate("Conf/BaseInfo/Info.Data", {{.Code = "YSMC", .Group = 1, .Id = "t1"}});
    // With the project type already stored, query 17 is not needed. The next test stores no type
    // and gets it from that query.
    Add({.Code = "GCLX", .Group = 1, .Content = "公路工程"});
    Registry.Existing = true;
    ASSERT_TRUE(Man->LoadInfo());
    EXPECT_EQ(Wizard.Asked, (std::vector<int>{15}));
    EXPECT_EQ(FindAll(Table(), "YSMC").size(), 1u);
}

// Both template files exist, so the missing YSMC shows that the type's template takes the place of
// the general one instead of being added to it. The answer has blanks around it and still matches
// the key in the ini file, so it is trimmed before the lookup.
TEST_P(LifecycleTest, TypeTemplateIsChosenByTheProjectType) {
    // An ofstream creates no folders, and this write comes before WriteTemplate would make "Conf".
    std::filesystem::create_directories(Dir.Path / "Conf");
    std::ofstream(Dir / "Conf/GlobalOption.Ini") << "[基本信息模板]\n桥梁工程=Conf/Bridge.Data\n";
    WriteTemplate("Conf/Bridge.Data", {{.Code = "QLZC", .Group = 2, .Id = "b1"}});
    WriteTemplate("Conf/BaseInfo/Info.Data", {{.Code = "YSMC", .Group = 1, .Id = "t1"}});
    Wizard.Answers = {{17, " 桥梁工程 "}};
    Registry.Existing = true;
    ASSERT_TRUE(Man->LoadInfo());
    EXPECT_EQ(FindAll(Table(), "QLZC").size(), 1u);
    EXPECT_TRUE(FindAll(Table(), "YSMC").empty());
}

// Opened again as the host opens a document: the file read anew by a fresh records manager.
TEST_P(LifecycleTest, ReopeningTakesTheTemplateAndTheDocumentFlagEachTime) {
    WriteTemplate("Conf/BaseInfo/Info.Data", {{.Code = "YSMC", .Group = 1, .Id = "t1"},
                                              {.Code = "DQLB", .Group = 1, .Id = "t2"}});
    Registry.Existing = true;
    ASSERT_TRUE(Man->LoadInfo());
    // The user's own value; each reopening below must keep it although the template is merged
    // again.
    Man->WriteContent("YSMC", "我的工程", 1);
    const auto reopen = [&] {
        // The order matters: the manager works on the document's table and goes first, then the
        // owner lets go of the document, and only then is it destroyed.
        Man.reset();
        Owner.UnitProject = nullptr;
        Document.reset();
        Document = TIoModule::OpenDocument(DocumentName);
        Owner.UnitProject = Document.get();
        Man = std::make_unique<TInfoMan>(&Owner, FakeFactories(Calls));
        // A value no case expects, so a load that sets no flag cannot pass on what an earlier
        // opening left.
        Registry.DocumentFlag = -99;
        EXPECT_TRUE(Man->LoadInfo());
        std::vector<std::string> codes;
        for (Table().MoveFirst(); !Table().Eof(); Table().MoveNext())
            codes.push_back(dynamic_cast<TBaseInfo*>(Table().GetCurObject())->Code);
        return codes;
    };
    const struct {
        const char* Flag;  // stored before the opening; nullptr: left as the last one left it
        // Items added to the template by this case. They stay in `shape`, so BZZT from the third
        // case is still in the template for the fourth and fifth.
        std::vector<Item> Template;
        std::vector<std::string> Codes;
        int Passed;
    } cases[] = {
        // In the template's shape, a flag to pass: it is passed, and reset in the file.
        {"5", {}, {"YSMC", "DQLB"}, 5},
        {nullptr, {}, {"YSMC", "DQLB"}, 0},
        // A template item the document lacks arrives, and stays.
        {nullptr, {{.Code = "BZZT", .Group = 1, .Id = "t3"}}, {"YSMC", "DQLB", "BZZT"}, 0},
        {"-2", {}, {"YSMC", "DQLB", "BZZT"}, -2},
        {nullptr, {}, {"YSMC", "DQLB", "BZZT"}, 0},
    };
    std::vector<Item> shape = {{.Code = "YSMC", .Group = 1, .Id = "t1"},
                               {.Code = "DQLB", .Group = 1, .Id = "t2"}};
    for (const auto& c : cases) {
        if (c.Flag) {
            TExtraValue* extra = Man->FindExtraValue("7E3AE9AA981B4B61", false, true);
            extra->Value = c.Flag;
            // Saved at once, because the reopening reads the document anew and would not see a
            // value held only in memory.
            extra->Save(0);
        }
        shape.insert(shape.end(), c.Template.begin(), c.Template.end());
        WriteTemplate("Conf/BaseInfo/Info.Data", shape);
        // The pick lists of the first opening made their items, behind the template's.
        std::vector<std::string> codes = c.Codes;
        // In the third case BZZT is new while these three are already stored, yet it is expected
        // ahead of them: the merge puts template items first.
        codes.insert(codes.end(), {"WJQDK", "WJDEK", "WJBZMB"});
        EXPECT_EQ(reopen(), codes) << (c.Flag ? c.Flag : "-");
        EXPECT_EQ(Registry.DocumentFlag, c.Passed) << (c.Flag ? c.Flag : "-");
        EXPECT_EQ(C("YSMC", 1), "我的工程");
    }
}

TEST_P(LifecycleTest, LoadInfoWithoutDataModuleFails) {
    Owner.UnitProject = nullptr;
    EXPECT_FALSE(Man->LoadInfo());
    // SetUp had set the table, so a failed load also drops the one held before.
    EXPECT_EQ(Man->Table, nullptr);
    EXPECT_TRUE(Calls.empty());
    Owner.UnitProject = Document.get();
}

TEST_P(LifecycleTest, SingleDescriptionTemplateAndGuidInsideAProjectGroup) {
    TDocRegistry groupRegistry;
    Registry.GroupRegistry = &groupRegistry;
    Registry.Existing = false;
    // The template answer has no @, so only WJBZMB is written: BZXMMB reads empty and the old
    // WJBZMB2 is left alone. A creation date that cannot be read falls back to today's.
    Wizard.Answers = {{5, "说明A"}, {10, "not a date"}};
    Add({.Code = "WJBZMB2", .Content = "旧"});
    ASSERT_TRUE(Man->InitNewDocument(true));
    EXPECT_EQ(C("WJBZMB"), "说明A");
    EXPECT_EQ(C("BZXMMB"), "");
    EXPECT_EQ(C("WJBZMB2"), "旧");
    EXPECT_EQ(C("GUID"), DocumentBase());  // the document's own name
    EXPECT_EQ(C("WJCJSJ", 1), TodayItemDate());
    // An identifier the document has already stays.
    Man->WriteContent("GUID", "G-1", -1);
    ASSERT_TRUE(Man->InitNewDocument(true));
    EXPECT_EQ(C("GUID"), "G-1");
    // groupRegistry is a local of the test and is gone before TearDown runs, so the fixture's
    // registry must not keep its address.
    Registry.GroupRegistry = nullptr;
}

TEST_P(LifecycleTest, TheDocumentPasswordIsStoredOnlyAsASaltedHash) {
    Registry.Existing = false;
    Wizard.Answers = {{11, "s3cret"}};
    ASSERT_TRUE(Man->InitNewDocument(true));
    const std::string stored = C("PWD");
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    // rfind from position 0 tests for a prefix: "$y$" marks a yescrypt hash in the crypt format.
    EXPECT_EQ(stored.rfind("$y$", 0), 0u) << stored;
    EXPECT_TRUE(DocumentPasswordMatches("s3cret", stored));
    // Near misses: nothing, one letter short, a trailing blank, other case. The password is
    // compared exactly, without trimming or case folding.
    for (const char* other : {"", "s3cre", "s3cret ", "S3CRET"})
        EXPECT_FALSE(DocumentPasswordMatches(other, stored)) << other;
    EXPECT_FALSE(DocumentPasswordMatches("s3cret", "s3cret"));  // a clear text is no hash
    // Hashing the same password twice gives two texts, so a password can be checked only through
    // DocumentPasswordMatches, not by comparing hashes.
    EXPECT_NE(HashDocumentPassword("s3cret"), stored);          // salted
}

TEST_P(LifecycleTest, RegionClassFromTheProjectGroup) {
    TDocRegistry groupRegistry;
    FakeGroupInfo groupInfo;
    FakeBillMod bill(Calls);
    FakeRegionMod region(Calls);
    groupRegistry.Modules = {&groupInfo};
    Registry.GroupRegistry = &groupRegistry;
    Registry.Modules = {&bill, &region};
    // The document starts with another region than the group's, so the first refresh has a real
    // change to pass on, and 二类地区 reaches both modules as class 2.
    Add({.Code = "DQLB", .Group = 1, .Content = "一类地区"});

    groupInfo.Region = "二类地区";
    Man->RefreshRegionClass(true);
    EXPECT_EQ(C("DQLB", 1), "二类地区");
    EXPECT_EQ(Registry.LastChange, -2);
    // Searched for instead of comparing the whole log, so other calls of the refresh do not matter
    // here.
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "120.SetRegionClass(2)"), Calls.end());
    EXPECT_NE(std::find(Calls.begin(), Calls.end(), "122.SetRegionClass(2)"), Calls.end());

    Calls.clear();
    Man->RefreshRegionClass(true);  // equal texts: only written
    EXPECT_EQ(std::count_if(Calls.begin(), Calls.end(),
                            [](const std::string& c) {
                                return c.find("SetRegionClass") != std::string::npos;
                            }),
              0);
    Registry.GroupRegistry = nullptr;
}

// The text has to match exactly: 二类地区 gives 2, but with a trailing blank it gives 0, as an empty
// text does. The 0 is still sent to the module.
TEST_P(LifecycleTest, RegionNumbers) {
    FakeBillMod bill(Calls);
    Registry.Modules = {&bill};
    const struct {
        const char* Text;
        int Number;
    } cases[] = {{"一类地区", 1}, {"二类地区", 2}, {"三类地区", 3},
                 {"四类地区", 4}, {"", 0},         {"二类地区 ", 0}};
    for (const auto& c : cases) {
        Calls.clear();
        Man->SetRegionNumber(c.Text);
        EXPECT_EQ(Calls, (Log{"120.SetRegionClass(" + std::to_string(c.Number) + ")"})) << c.Text;
    }
}

// One log over a series of calls, compared as a whole, so the calls that must send nothing are
// checked too: the item YSMC, which is no building size, and the empty region text.
TEST_P(LifecycleTest, FollowUpsOfTreeEdits) {
    TDocRegistry groupRegistry;
    FakeProjectGroupMod group(Calls);
    FakeCostSumMod costSum(Calls);
    FakePriceSumMod priceSum(Calls);
    FakeBillMod bill(Calls);
    groupRegistry.Modules = {&group};
    Registry.GroupRegistry = &groupRegistry;
    Registry.Modules = {&costSum, &priceSum, &bill};

    // Blanks and lower case in the code do not matter: " jzmj " is sent as size kind 2 with its
    // content 12, while JZGMDW is sent as kind 1 with the unit.
    TBaseInfo* size = Add({.Code = " jzmj ", .Group = 2, .Content = "12"});
    Man->SendBuildingSize(size);
    TBaseInfo* unit = Add({.Code = "JZGMDW", .Group = 2, .Content = "km"});
    Man->SendBuildingSize(unit);
    Man->SendBuildingSize(Add({.Code = "YSMC"}));
    Man->NotifyCostsChanged();
    Man->SetRegionText("");
    Man->SetRegionText("三类地区");
    Man->NotifyPriceInputs();
    // The picked line goes on to the calc tree: PickCalcItems first asks module 150 for the picks,
    // then adds each to the tree as an item.
    costSum.Picks = {{"RGF", "人工费", "", "100", ""}};
    Man->PickCalcItems();
    const std::string known = DocumentBase();
    EXPECT_EQ(Calls, (Log{"101.SetBuildingSize(2," + known + ",12)",
                          "101.SetBuildingSize(1," + known + ",km)", "150.RefreshCosts",
                          "150.SetRegionText(三类地区)", "135.PriceItemChanged",
                          "120.RecalculateAll(,true,0)", "150.PickCostLines",
                          "calc.AddCalcItem(7,RGF,人工费,,100,)"}));
    Registry.GroupRegistry = nullptr;
}

TEST_P(LifecycleTest, SelectTollStandardChangesOnlyTheRow) {
    TBaseInfo* toll = Add({.Code = "GLCCSBZ",
                           .Group = 2,
                           .Content = "旧",
                           .Ext = "一类地区 A标准\\二类地区B标准\\三类地区"});
    // The fake tree has to be told which item the code's row stands for.
    Fake(Man->AttrTreeMan).CodeIndex["GLCCSBZ"] = toll;
    Man->SelectTollStandard("二类地区");
    // The first list entry that carries the region is put into three cells of the row, 2, 7 and 6
    // in this order. The item keeps its content, as checked below.
    EXPECT_EQ(Calls, (Log{"attr.SetCodeRowCell(GLCCSBZ,2,二类地区B标准)",
                          "attr.SetCodeRowCell(GLCCSBZ,7,二类地区B标准)",
                          "attr.SetCodeRowCell(GLCCSBZ,6,二类地区B标准)"}));
    EXPECT_EQ(toll->Content, "旧");
    Calls.clear();
    Man->SelectTollStandard("一类地区");  // the platform's list splitting also splits at blanks
    // The entry "一类地区 A标准" falls apart at its blank, so the match is the bare region and the
    // standard's name is lost from the cell.
    EXPECT_EQ(Calls.at(0), "attr.SetCodeRowCell(GLCCSBZ,2,一类地区)");
    Calls.clear();
    // A blank region and one missing from the list both leave the row untouched.
    Man->SelectTollStandard(" ");
    Man->SelectTollStandard("五类地区");
    EXPECT_TRUE(Calls.empty());
}

TEST_P(LifecycleTest, SectionOfTheProjectFromTheProjectGroup) {
    TDocRegistry groupRegistry;
    FakeProjectGroupMod group(Calls);
    group.SectionContent = "第二标段";
    group.SectionChoices = "第一标段\r\n第二标段\r\n";
    groupRegistry.Modules = {&group};
    Registry.GroupRegistry = &groupRegistry;
    // The group knows the project by its own name, never by a folder or a connection.
    const struct {
        // A file path loses its folder, with either kind of slash, and its last extension, so
        // "路基.v2.db" gives "路基.v2". A server address gives its `document` parameter, wherever it
        // stands in the query, percent-decoded and otherwise whole: "a%2Fb" becomes "a/b" and is
        // not cut at the slash, nor is ".v2" taken off.
        const char* Path;
        const char* Known;
    } cases[] = {
        {"/data/工程/路基.db", "路基"},
        {"C:\\工程\\路基.v2.db", "路基.v2"},
        {"postgresql://engineer@db.example/costs?document=%E8%B7%AF%E5%9F%BA", "路基"},
        {"postgresql://db.example:5433/costs?sslmode=require&document=G312%20改建.v2",
         "G312 改建.v2"},
        {"postgres:///costs?host=/run/pg.sock/x&document=a%2Fb&port=5432", "a/b"},
    };
    for (const auto& c : cases) {
        Calls.clear();
        // Just the registered path changes; the open document stays the same.
        Registry.FilePath = c.Path;
        Man->RefreshBD();
        EXPECT_EQ(Calls, (Log{std::string("101.GetDocSectionInfo(") + c.Known + ")",
                              "budget.RefreshNodeByCode(BD)"}))
            << c.Path;
    }
    // The test adds no BD item, so the refresh has made it. The choices come as lines and are
    // stored joined by backslashes; the line break at the end adds no empty choice.
    EXPECT_EQ(FindAll(Table(), "BD").at(0)->Content, "第二标段");
    EXPECT_EQ(FindAll(Table(), "BD").at(0)->ExtValue, "第一标段\\第二标段");
    Registry.GroupRegistry = nullptr;
}

TEST_P(LifecycleTest, PrepareSaveStampsTheModificationDate) {
    // With a file that does not exist no date is stamped.
    Man->DBFileName = Dir / "not-yet.db";
    EXPECT_FALSE(Man->PrepareSave());
    EXPECT_TRUE(FindAll(Table(), "WJXGSJ").empty());
    Man->DBFileName = Document->GetDBFile();
    // False here too, although the date is now written: the result does not tell whether the stamp
    // was made.
    EXPECT_FALSE(Man->PrepareSave());
    EXPECT_FALSE(C("WJXGSJ").empty());
    EXPECT_EQ(CallsFrom(0), (Log{"calc.Reload", "calc.RefreshCalcContents", "calc.Reload",
                                 "calc.RefreshCalcContents"}));
}

TEST_P(LifecycleTest, PageRefreshesRunTheirStepsInOrder) {
    FakePriceSumMod priceSum(Calls);
    // Appended, so the wizard and the catalogues of SetUp stay registered.
    Registry.Modules.push_back(&priceSum);
    Add({.Code = "ZZJ", .Group = 3, .Content = "20000"});
    Add({.Code = "JZMJ", .Group = 2, .Content = "4"});
    Add({.Code = "JZGMDW", .Group = 2, .Content = "m2"});
    // These two start empty and are filled by the first refresh: JSJJZB is ZZJ divided by JZMJ,
    // 20000 / 4 = 5000.00, followed by 元/ and the unit from JZGMDW.
    Add({.Code = "JSJJZB", .Group = 1});
    Add({.Code = "GCJSJ", .Group = 1});
    // Both callbacks write into the log of the fakes, so their place among the tree calls is
    // checked as well.
    Man->BudgetTreeMan->OnChanged = [this](TChangeSender) { Calls.push_back("title"); };
    Owner.OnInfoChanged = [this](TIntfMod*, const std::string& code, const std::string& previous,
                                 const std::string& current) {
        Calls.push_back("info(" + code + "," + previous + "," + current + ")");
    };
    // What SetValue of a code shows: the rows of the four trees, then the title.
    const auto set = [](const std::string& code) {
        Log calls;
        for (const char* tree : {"budget", "attr", "calc", "filing"})
            calls.push_back(std::string(tree) + ".RefreshNodeByCode(" + code + ")");
        calls.push_back("title");
        return calls;
    };
    const auto join = [](std::initializer_list<Log> parts) {
        Log all;
        for (const Log& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };

    Man->RefreshPage(0);
    // The two computed rows are refreshed before the totals are set, and the title and the unit's
    // info come last.
    EXPECT_EQ(CallsFrom(0),
              join({{"135.GetPriceSumTree", "calc.RefreshCalcContents",
                     "budget.RefreshNodeByCode(JSJJZB)", "budget.RefreshNodeByCode(GCJSJ)"},
                    set("Total"),
                    set("ControlPrice"),
                    set("OrgTotal"),
                    {"title", "info(JZGMDW,,m2)"}}));
    EXPECT_EQ(C("JSJJZB", 1), "5000.00元/m2");
    EXPECT_EQ(C("GCJSJ", 1), "2");

    Calls.clear();
    Man->ShowBudgetPage(nullptr);
    // Unlike RefreshPage(0), showing the page neither fetches the price tree nor sets
    // ControlPrice; it reloads the tree and sets its caption instead, and sends no info.
    EXPECT_EQ(CallsFrom(0),
              join({{"budget.RefreshNodeByCode(JSJJZB)", "budget.RefreshNodeByCode(GCJSJ)"},
                    set("Total"),
                    set("OrgTotal"),
                    {"budget.Reload", "budget.SetBandCaption", "title"}}));

    Calls.clear();
    Man->ShowCalcPage(nullptr);
    Man->RefreshPage(3);
    Man->RefreshPage(4);
    EXPECT_EQ(
        CallsFrom(0),
        (Log{"135.RefreshPriceSum()", "calc.RefreshCalcContents", "calc.SetBandCaption",
             "calc.Reload", "135.RefreshPriceSum()", "calc.RefreshCalcContents", "info(JZGMDW,,m2)",
             "technorm.SetSourceRoot(none)", "technorm.Rebuild", "info(JZGMDW,,m2)"}));
}

TEST_P(LifecycleTest, MarkClosedAndPageActivation) {
    Man->MarkClosed();
    EXPECT_TRUE(Man->BudgetTreeMan->Closed());
    EXPECT_TRUE(Man->FilingTreeMan->Closed());
    // Drops what closing may have logged, so the check below sees only the page calls.
    Calls.clear();
    Man->ShowAttrPage(nullptr);
    Man->ShowFilingPage(nullptr);
    Man->RefreshTechNorm();
    // The two pages differ in order: attr reloads before its caption is set, filing after.
    EXPECT_EQ(Calls, (Log{"attr.Reload", "attr.SetBandCaption", "filing.SetBandCaption",
                          "filing.Reload", "technorm.SetSourceRoot(none)", "technorm.Rebuild"}));
}

}  // namespace

namespace {

// The answer to query 15 decides: for 市政 the old list is left as it is, for 公路 it is rebuilt, and
// with no library to read that leaves it empty.
TEST_P(LifecycleTest, TollPickListOnlyForHighwaysAndEmptiedWithoutTheLibrary) {
    // The test executable's folder holds no toll library.
    TBaseInfo* toll = Add({.Code = "GLCCSBZ", .Group = 2, .Ext = "旧\\列表"});
    Wizard.Answers = {{15, "市政"}};
    Man->FillTollAreaCodes();
    EXPECT_EQ(toll->ExtValue, "旧\\列表");
    Wizard.Answers = {{15, "公路"}};
    Man->FillTollAreaCodes();
    EXPECT_EQ(toll->ExtValue, "");
}

// The window shows the load as long work: announced with its steps, each step told as the
// work comes to it, and ended when the load returns, also when it fails.
class RecordingLongWork : public TLongWork {
public:
    explicit RecordingLongWork(Log& log) : Calls(log) {}
    // Logged from the destructor, so the end shows up on whichever path LoadInfo returns and
    // releases the object.
    ~RecordingLongWork() override { Calls.push_back("busy.end"); }
    void Step(int done) override { Calls.push_back("busy.step(" + std::to_string(done) + ")"); }
    // The same log the fake trees write to, which lets the test check the steps against the loads
    // between them.
    Log& Calls;
};

TEST_P(LifecycleTest, LoadInfoIsLongWorkOfSevenSteps) {
    for (const bool withDocument : {true, false}) {
        InfoManFactories f = FakeFactories(Calls);
        f.BeginLongWork = [this](const std::string& caption,
                                 int steps) -> std::unique_ptr<TLongWork> {
            Calls.push_back("busy(" + caption + "," + std::to_string(steps) + ")");
            return std::make_unique<RecordingLongWork>(Calls);
        };
        // A new manager, since the factories are handed over when it is built.
        Man = std::make_unique<TInfoMan>(&Owner, std::move(f));
        Owner.UnitProject = withDocument ? Document.get() : nullptr;
        // Cleared after the manager is built, so only calls of the load are counted.
        Calls.clear();
        EXPECT_EQ(Man->LoadInfo(), withDocument);
        std::vector<std::string> busy;
        // Keeps the long-work entries and the tree loads; whatever else the load logs is of no
        // interest here.
        for (const std::string& call : Calls)
            if (call.rfind("busy", 0) == 0 || call.find("LoadFromOwner") != std::string::npos)
                busy.push_back(call);
        // Three steps come before the first tree, then one after each of the four: 3 + 4 = 7, the
        // number announced. Without a document the work is announced and ended with no step
        // between.
        const std::vector<std::string> expected =
            withDocument ? std::vector<std::string>{"busy(正在打开文档…,7)",
                                                    "busy.step(1)",
                                                    "busy.step(2)",
                                                    "busy.step(3)",
                                                    "budget.LoadFromOwner",
                                                    "busy.step(4)",
                                                    "attr.LoadFromOwner",
                                                    "busy.step(5)",
                                                    "calc.LoadFromOwner",
                                                    "busy.step(6)",
                                                    "filing.LoadFromOwner",
                                                    "busy.step(7)",
                                                    "busy.end"}
                         : std::vector<std::string>{"busy(正在打开文档…,7)", "busy.end"};
        EXPECT_EQ(busy, expected) << withDocument;
    }
    Owner.UnitProject = Document.get();
}

// Parameterized tests do not run until the suite is instantiated with its stores.
RECORDS_ON_BOTH_STORES(LifecycleTest);

}  // namespace
