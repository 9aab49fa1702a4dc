// The three header lines and the dates of a new document.
#include <chrono>
#include <ctime>

#include "shared/AppFuncs.h"
#include "tests/records/RecordsFixture.h"

using namespace recordstest;

namespace {

// Runs the title lines and the date stamping against items that each test stores itself. Where a
// test loops over cases it empties the table first, because leftover items would show up in the
// next line.
class TitleTest : public RecordsTest {
protected:
    // Only adds, all in group 1, so a caller that reuses the table has to clear it beforehand. The
    // map hands over its entries sorted by code, not in the order a case lists them.
    void Set(const std::map<std::string, std::string>& items) {
        for (const auto& [code, content] : items)
            Add({.Code = code, .Group = 1, .Content = content});
    }
};

// Name and number are cut after 40 characters, not bytes: 39 digits plus 工程 make 41, so 工 stays
// although it takes three bytes in UTF-8, and 程 becomes "...". A date keeps only its 年月日 part, so
// a time is dropped, and a date written as 2009-05-19 yields nothing.
TEST_P(TitleTest, TitleLineExamples) {
    const std::string name41(41, 'N');
    const struct {
        std::map<std::string, std::string> Items;
        std::string Line;
    } cases[] = {
        {{{"YSMC", "XXX公路单位工程"},
          {"YSBH", "090515"},
          {"WJCJSJ", "2009年05月15日"},
          {"WJXGSJ", "2009年05月19日"}},
         "XXX公路单位工程 [090515],2009年05月15日 创建, 2009年05月19日 修改   "},
        {{{"YSMC", "XXX公路单位工程"}, {"WJXGSJ", "2009年05月19日"}},
         "XXX公路单位工程 2009年05月19日 修改   "},
        {{}, ""},
        {{{"YSMC", name41}}, std::string(40, 'N') + "... "},
        {{{"YSBH", std::string(39, '1') + "工程"}}, "[" + std::string(39, '1') + "工...],"},
        {{{"WJXGSJ", "2009年05月19日 10:30:00"}}, "2009年05月19日 修改   "},
        {{{"WJXGSJ", "2009-05-19"}, {"WJCJSJ", "2009-05-15"}}, ""},
    };
    for (const auto& c : cases) {
        Table().DeleteWhere("1 = 1");
        Set(c.Items);
        EXPECT_EQ(Man->GetTitleLine(1), c.Line);
    }
}

// The content of WJFBJJYJ decides about WJQDK: with M定额 the stored L is left out, with 清单计价 it
// comes just before Q. With no item to show, 执行 is dropped too and only the label remains.
TEST_P(TitleTest, ConfigLineExamples) {
    const struct {
        std::map<std::string, std::string> Items;
        std::string Line;
    } cases[] = {
        {{}, "成果文件配置："},
        {{{"DQLB", "一类地区"}}, "成果文件配置：执行  一类地区"},
        {{{"WJJJYJZY", "B"}, {"WJFBJJYJ", "M定额"}, {"WJDEK", "Q"}, {"DQLB", "R"}, {"WJQDK", "L"}},
         "成果文件配置：执行  B M定额 Q(主要的) R"},
        {{{"WJJJYJZY", "B"}, {"WJFBJJYJ", "清单计价"}, {"WJQDK", "L"}, {"WJDEK", "Q"}},
         "成果文件配置：执行  B 清单计价 L Q(主要的)"},
    };
    for (const auto& c : cases) {
        Table().DeleteWhere("1 = 1");
        Set(c.Items);
        EXPECT_EQ(Man->GetTitleLine(2), c.Line);
    }
    // The region class counts only in group 1.
    Table().DeleteWhere("1 = 1");
    Add({.Code = "DQLB", .Group = 2, .Content = "二类地区"});
    EXPECT_EQ(Man->GetTitleLine(2), "成果文件配置：");
}

// The status picks one of three trios of items. 招标 and 投标 have their own; 标底, an empty status and
// an unknown one all use the third.
TEST_P(TitleTest, CompileLineFollowsTheStatus) {
    const std::map<std::string, std::string> all = {
        {"ZBR", "招P"},    {"ZBBZR", "招C"}, {"ZBZSBH", "招N"},  {"TBR", "投P"},    {"BJY", "投C"},
        {"TBZSBH", "投N"}, {"BZDW", "底P"},  {"ZJZXBZR", "底C"}, {"ZJZSBH", "底N"},
    };
    const struct {
        const char* Status;
        const char* Line;
    } cases[] = {
        {"招标", "成果文件编制：招P 招C 资格证书编号：招N"},
        {"投标", "成果文件编制：投P 投C 资格证书编号：投N"},
        {"标底", "成果文件编制：底P 底C 资格证书编号：底N"},
        {"", "成果文件编制：底P 底C 资格证书编号：底N"},
        {"其他", "成果文件编制：底P 底C 资格证书编号：底N"},
    };
    Set(all);
    TBaseInfo* status = Add({.Code = "BZZT", .Group = 1});
    for (const auto& c : cases) {
        status->Content = c.Status;
        status->Save(2);
        EXPECT_EQ(Man->GetTitleLine(3), c.Line) << c.Status;
    }
    Table().DeleteWhere("1 = 1");
    // Without TBR and BJY nothing takes their place, so the space before the certificate label
    // directly follows the colon.
    Set({{"BZZT", "投标"}, {"TBZSBH", "N"}});
    EXPECT_EQ(Man->GetTitleLine(3), "成果文件编制： 资格证书编号：N");
    Table().DeleteWhere("1 = 1");
    EXPECT_EQ(Man->GetTitleLine(3), "成果文件编制：");
}

TEST_P(TitleTest, OtherLineNumbersAndNoTableGiveNothing) {
    Set({{"YSMC", "名称"}});
    EXPECT_EQ(Man->GetTitleLine(0), "");
    EXPECT_EQ(Man->GetTitleLine(4), "");
    Man->Table = nullptr;
    EXPECT_EQ(Man->GetTitleLine(1), "");
    EXPECT_EQ(Man->GetTitleLine(2), "");
}

// The second title already shows the dates, so stamping has to happen before the line is built.
TEST_P(TitleTest, NewDocumentIsStampedWithTheDatesOfItsFile) {
    Set({{"YSMC", "工程"}});
    EXPECT_EQ(Man->BuildTitle(false), "工程 ");
    EXPECT_EQ(Man->DBFileName, Document->GetDBFile());
    EXPECT_EQ(Man->ReadContent("WJCJSJ", -1), "");  // only a new document is stamped

    const std::string today = TodayItemDate();
    EXPECT_EQ(Man->BuildTitle(true), "工程 " + today + " 创建, " + today + " 修改   ");
    EXPECT_EQ(Man->ReadContent("WJCJSJ", -1), today);
    EXPECT_EQ(Man->ReadContent("WJXGSJ", -1), today);
}

// Day zero is 1899-12-30, the start of the TDateTime count.
TEST_P(TitleTest, DatesOfAMissingFileAreDayZero) {
    // Without a data module the file name stays as it was.
    Man->DBFileName = Dir / "gone.db";
    Owner.UnitProject = nullptr;
    Man->BuildTitle(true);
    EXPECT_EQ(Man->DBFileName, Dir / "gone.db");
    EXPECT_EQ(Man->ReadContent("WJCJSJ", -1), "1899年12月30日");
    EXPECT_EQ(Man->ReadContent("WJXGSJ", -1), "1899年12月30日");
    Owner.UnitProject = Document.get();
}

TEST_P(TitleTest, ProjectGroupFileIsTheDocumentFile) {
    auto group = TIoModule::OpenDocument(Docs.Name("Group"), true);
    Owner.ProjectGroup = group.get();
    Man->BuildTitle(false);
    EXPECT_EQ(Man->DBFileName, group->GetDBFile());
    // The group is a local object that ends with this test, so the owner must not keep its
    // pointer.
    Owner.ProjectGroup = nullptr;
}

RECORDS_ON_BOTH_STORES(TitleTest);

}  // namespace
