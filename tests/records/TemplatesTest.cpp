// Item templates: the template choice, reading and writing template files (also hostile
// ones), and applying a template whole (insertion, merge) or to one group, all or nothing.
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>

#include "host/HostError.h"
#include "records/TemplateFile.h"
#include "tests/records/RecordsFixture.h"

using namespace recordstest;

namespace {

// Creates the parent folders first because an ofstream opens no file in a folder that doesn't
// exist. Binary mode keeps line ends and NUL bytes exactly as given, an existing file is
// overwritten, and the stream closes on return, so the bytes are on file before the manager reads
// them.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Builds the file form with the same writer the product uses. The list only borrows the records,
// which stay owned by the caller's vector until the stream is written.
std::string TemplateBytes(const std::vector<std::unique_ptr<TBaseInfo>>& records) {
    std::vector<const TBaseInfo*> list;
    for (const auto& r : records) list.push_back(r.get());
    TMemoryStream stream;
    WriteTemplateRecords(stream, list);
    return stream.AsString();
}

// Gives the four bytes of a count or a text length for hand-made files: Int32(5) is 05 00 00 00.
// Int32(0) alone is a whole template file with no records.
std::string Int32(int32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);  // little-endian machine, as the file form
    return bytes;
}

class TemplatesTest : public RecordsTest {
protected:
    // Makes the test's own folder the application folder, so that Conf/GlobalOption.Ini and the
    // relative paths in it are looked up among the files a test writes.
    void SetUp() override {
        RecordsTest::SetUp();
        SetAppDir(Dir.Path.string());
    }
    // Puts records straight into the manager's list without a file. The former records are
    // destroyed with the clear, so a pointer into the old list must not be used after this call.
    void UseTemplate(const std::vector<Item>& items) {
        Man->TemplateList.clear();
        for (const Item& item : items) Man->TemplateList.push_back(TemplateRecord(item));
    }
    std::string SaveTemplate(const std::vector<Item>& items, const std::string& name = "t.Data") {
        std::vector<std::unique_ptr<TBaseInfo>> records;
        for (const Item& item : items) records.push_back(TemplateRecord(item));
        WriteFile(Dir / name, TemplateBytes(records));
        return Dir / name;
    }
    // The group is part of the question because one code may stand in several groups: JZMJ can be
    // a budget item in group 1 and a characteristic in group 2.
    std::string Content(const std::string& code, int32_t group) {
        return Man->ReadContent(code, group);
    }
};

// --- Template choice.

TEST_P(TemplatesTest, FindTypeTemplateReadsTheIniOfTheInstallation) {
    EXPECT_EQ(Man->FindTypeTemplate("公路工程"), "");  // no ini file
    // The paths come with backslashes and with slashes, and both must lead to the same folder. The
    // key beginning with 项目 is the one for a project group.
    WriteFile(Dir / "Conf/GlobalOption.Ini",
              "[基本信息模板]\n公路工程=Conf\\BaseInfo\\Road.Data\n项目公路工程=Conf/BaseInfo/"
              "RoadGroup.Data\n桥梁工程=Conf/BaseInfo/Missing.Data\n空=\n");
    WriteFile(Dir / "Conf/BaseInfo/Road.Data", Int32(0));
    WriteFile(Dir / "Conf/BaseInfo/RoadGroup.Data", Int32(0));
    EXPECT_EQ(Man->FindTypeTemplate("公路工程"), Dir / "Conf/BaseInfo/Road.Data");
    EXPECT_EQ(Man->FindTypeTemplate("桥梁工程"), "");  // the file it names is missing
    EXPECT_EQ(Man->FindTypeTemplate("隧道工程"), "");  // no such key
    EXPECT_EQ(Man->FindTypeTemplate("空"), "");        // a value naming no file
    EXPECT_EQ(Man->FindTypeTemplate(""), "");
    // In group mode the key looked up gets 项目 in front, so 公路工程 is read from 项目公路工程 and leads to
    // RoadGroup.Data instead of Road.Data.
    Man->GroupMode = true;
    EXPECT_EQ(Man->FindTypeTemplate("公路工程"), Dir / "Conf/BaseInfo/RoadGroup.Data");
}

TEST_P(TemplatesTest, FindTypeTemplateCopesWithOddIniFiles) {
    // The template file exists in every case, so an empty result can only come from the way the
    // ini text was read.
    WriteFile(Dir / "Conf/BaseInfo/Road.Data", Int32(0));
    // GBK bytes of "[基本信息模板]" and "公路工程", with CR LF line ends.
    const std::string gbk =
        "[\xBB\xF9\xB1\xBE\xD0\xC5\xCF\xA2\xC4\xA3\xB0\xE5]\r\n\xB9\xAB\xC2\xB7\xB9\xA4\xB3\xCC="
        "Conf/BaseInfo/Road.Data\r\n";
    // The binary text is given with its length, 7, because it starts with a NUL: built from the
    // literal alone, the string would end there and merely repeat the empty case.
    const struct {
        const char* Name;
        std::string Text;
        bool Found;
    } cases[] = {
        {"utf-8 with BOM", "\xEF\xBB\xBF[基本信息模板]\n公路工程=Conf/BaseInfo/Road.Data\n", true},
        {"gbk", gbk, true},
        {"other section", "[模板]\n公路工程=Conf/BaseInfo/Road.Data\n", false},
        {"empty", "", false},
        {"binary", std::string("\0\xFF\xFE[\x01=\n", 7), false},
    };
    for (const auto& c : cases) {
        WriteFile(Dir / "Conf/GlobalOption.Ini", c.Text);
        // Found is the opposite of an empty path, hence the negation. The name tells which ini
        // text failed, as the loop goes on after a failed expectation.
        EXPECT_EQ(Man->FindTypeTemplate("公路工程").empty(), !c.Found) << c.Name;
    }
}

// --- Reading and writing template files.

TEST_P(TemplatesTest, LoadTemplateFileReadsEveryField) {
    std::vector<std::unique_ptr<TBaseInfo>> records;
    records.push_back(TemplateRecord({.Code = "DQLB",
                                      .Group = 1,
                                      .Content = "一类地区",
                                      .Name = "地区类别",
                                      .Flag = 1,
                                      .RecordId = "Record3",
                                      .Id = "A1",
                                      .ParentId = "A0",
                                      .Seq = 4,
                                      .Ext = "一类地区\\二类地区",
                                      .Kind = 2}));
    records[0]->Unit = "m2";
    // The bytes include 0 and 255, so a blob cut at a NUL or converted as text would come back
    // different.
    records[0]->Blob.SetBytes({0, 1, 2, 255});
    // A second, nearly bare record checks that reading the first one ends exactly where the next
    // begins. One field read too long or too short would shift everything after it.
    records.push_back(TemplateRecord({.Code = "GUID"}));
    WriteFile(Dir / "t.Data", TemplateBytes(records));

    ASSERT_TRUE(Man->LoadTemplateFile(Dir / "t.Data"));
    ASSERT_EQ(Man->TemplateList.size(), 2u);
    const TBaseInfo& r = *Man->TemplateList[0];
    EXPECT_EQ(r.ID, "A1");
    EXPECT_EQ(r.PARENTID, "A0");
    EXPECT_EQ(r.SEQ, 4);
    EXPECT_EQ(r.Code, "DQLB");
    EXPECT_EQ(r.GroupNo, 1);
    EXPECT_EQ(r.Name, "地区类别");
    EXPECT_EQ(r.Content, "一类地区");
    EXPECT_EQ(r.Kind, 2);
    EXPECT_EQ(r.ExtValue, "一类地区\\二类地区");
    EXPECT_EQ(r.Blob.Bytes(), (std::vector<uint8_t>{0, 1, 2, 255}));
    EXPECT_EQ(r.Unit, "m2");
    EXPECT_EQ(r.RECORDID, "Record3");
    EXPECT_EQ(r.Flag, 1);
    // A loaded record belongs to no table yet. It is a pattern that applying the template works
    // from.
    EXPECT_TRUE(r.Detached());
    EXPECT_EQ(r.State(), osFromFile);
}

TEST_P(TemplatesTest, MissingOrEmptyFilesKeepTheList) {
    UseTemplate({{.Code = "KEEP"}});
    // A file of no bytes has not even a count, so it is refused like a missing one and the list
    // stays. A file whose count is 0 is accepted and empties the list, as the loop below shows.
    WriteFile(Dir / "empty.Data", "");
    EXPECT_FALSE(Man->LoadTemplateFile(Dir / "missing.Data"));
    EXPECT_FALSE(Man->LoadTemplateFile(Dir / "empty.Data"));
    EXPECT_FALSE(Man->LoadTemplateFile(Dir.Path.string()));  // a folder
    ASSERT_EQ(Man->TemplateList.size(), 1u);
    EXPECT_EQ(Man->TemplateList[0]->Code, "KEEP");

    // A count of 0 or less is a valid file without records.
    for (int32_t count : {0, -1, INT_MIN}) {
        WriteFile(Dir / "none.Data", Int32(count));
        EXPECT_TRUE(Man->LoadTemplateFile(Dir / "none.Data")) << count;
        EXPECT_TRUE(Man->TemplateList.empty()) << count;
    }
}

TEST_P(TemplatesTest, FilesClaimingMoreThanTheyHoldStopWithAnErrorAfterWhatWasRead) {
    std::vector<std::unique_ptr<TBaseInfo>> two;
    two.push_back(TemplateRecord({.Code = "A", .Name = "甲"}));
    two.push_back(TemplateRecord({.Code = "B", .Name = "乙"}));
    const std::string good = TemplateBytes(two);
    // Drops the four bytes of the count, which leaves the two records intact for the cases that
    // put a false count in front of them.
    const std::string body = good.substr(4);
    // Kept is the number of whole records before the fault. With the last 3 bytes cut, record A is
    // complete and B is not, so 1 stays. The last case takes half of the body as record A, which
    // holds only because both records have the same size: codes of one byte and names of three
    // bytes each in UTF-8. A change to one record's texts must keep that balance.
    const struct {
        const char* Name;
        std::string Bytes;
        size_t Kept;
    } cases[] = {
        {"count beyond the records", Int32(5) + body, 2},
        {"huge count", Int32(INT_MAX) + body, 2},
        {"second record cut", good.substr(0, good.size() - 3), 1},
        {"count cut", good.substr(0, 2), 0},
        {"huge text length", Int32(1) + Int32(INT_MAX) + "abc", 0},
        {"negative text length", Int32(1) + Int32(-8) + "abcdefgh", 0},
        {"huge length in the second record",
         Int32(2) + body.substr(0, body.size() / 2) + Int32(0x7FFFFFF0) + std::string(64, 'x'), 1},
    };
    for (const auto& c : cases) {
        // The list is filled afresh for each case, so a case that keeps 0 records also proves that
        // the old list is gone once reading has started, unlike with a missing or empty file.
        UseTemplate({{.Code = "OLD"}});
        WriteFile(Dir / "bad.Data", c.Bytes);
        EXPECT_THROW(Man->LoadTemplateFile(Dir / "bad.Data"), EStreamError) << c.Name;
        // Stops the test on a wrong size, because the next check reads the first record and would
        // otherwise reach into an empty list.
        ASSERT_EQ(Man->TemplateList.size(), c.Kept) << c.Name;
        if (c.Kept > 0) {
            EXPECT_EQ(Man->TemplateList[0]->Code, "A") << c.Name;
        }
    }
}

TEST_P(TemplatesTest, RandomBytesNeverCrash) {
    // The seed is fixed, so every run makes the same 300 files and a failure can be repeated.
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 1 to 97 and start over: round 96 gives 97 bytes, round 97 gives 1
        // again. There is never an empty file here.
        std::string bytes(1 + round % 97, '\0');
        for (char& b : bytes) {
            // The unsigned arithmetic wraps at 32 bits by definition. The byte is taken from the
            // top because the low bits of such a generator repeat after short cycles.
            seed = seed * 1103515245u + 12345u;
            b = static_cast<char>(seed >> 24);
        }
        WriteFile(Dir / "random.Data", bytes);
        // An EStreamError is a proper answer to random bytes, and so is a normal return, since a
        // count of 0 or less can turn up by chance. Another exception escapes the handler and
        // fails the test.
        try {
            Man->LoadTemplateFile(Dir / "random.Data");
        } catch (const EStreamError&) {
        }
    }
}

TEST_P(TemplatesTest, SaveTemplateFileWritesDescriptionThenTheTrees) {
    // Without items there is nothing to save: the call says so by its result and must not leave an
    // empty file behind.
    EXPECT_FALSE(Man->SaveTemplateFile(Dir / "none.Data"));  // no items
    EXPECT_FALSE(std::filesystem::exists(Dir / "none.Data"));

    // The items are added as B1, A1, F1, D1 but expected as D1, B1, A1, F1, so the order in the
    // file cannot simply be that of the table.
    TBaseInfo* budget = Add({.Code = "YSMC", .Group = 1, .Content = "名称", .Id = "B1"});
    TBaseInfo* attr = Add({.Code = "JZMJ", .Group = 2, .Content = "12", .Id = "A1"});
    TBaseInfo* filing = Add({.Code = "BAJSDW", .RecordId = "Record1", .Id = "F1"});
    TBaseInfo* description = Add({.Code = "BZXX", .Id = "D1"});
    description->Blob.SetBytes({'{', '\\', 'r', 't', 'f', '}'});
    description->Save(2);
    // The fakes hand these items over as the content of their trees. They are set in another order
    // than the file's, which shows that saving itself puts budget before characteristics before
    // filing. The description is in none of them and has to be found separately.
    Fake(Man->AttrTreeMan).Collected = {attr};
    Fake(Man->BudgetTreeMan).Collected = {budget};
    Fake(Man->FilingTreeMan).Collected = {filing};

    ASSERT_TRUE(Man->SaveTemplateFile(Dir / "saved.Data"));
    ASSERT_TRUE(Man->LoadTemplateFile(Dir / "saved.Data"));
    std::vector<std::string> order;
    for (const auto& r : Man->TemplateList) order.push_back(r->ID + ":" + r->Content);
    EXPECT_EQ(order, (std::vector<std::string>{"D1:", "B1:名称", "A1:12", "F1:"}));
    EXPECT_EQ(Man->TemplateList[0]->Blob.AsString(), "{\\rtf}");

    // Saving doesn't create the folder, and reports the failure by its result rather than by an
    // exception.
    EXPECT_FALSE(Man->SaveTemplateFile(Dir / "no-such-folder/saved.Data"));
}

// --- Whole application.

TEST_P(TemplatesTest, EmptyTableReceivesEveryTemplateItemWithAnEmptyGuid) {
    // 120 items and the GUID item make the 121 records expected below. The groups go round 1, 2,
    // 3.
    std::vector<Item> items;
    for (int i = 0; i < 120; ++i)
        items.push_back({.Code = "C" + std::to_string(i),
                         .Group = 1 + i % 3,
                         .Content = "v" + std::to_string(i),
                         .Id = "T" + std::to_string(i)});
    items.push_back({.Code = "GUID", .Group = 1, .Content = "template-guid", .Id = "G"});
    UseTemplate(items);
    Man->ApplyTemplateList(true, 0);
    EXPECT_EQ(Table().GetRecordCount(), 121);
    // Item 7 has group 1 + 7 % 3 = 2, so its value must be found there.
    EXPECT_EQ(Content("C7", 2), "v7");
    // The value template-guid must not reach the document, otherwise all documents made from one
    // template would share it.
    EXPECT_EQ(FindAll(Table(), "GUID").at(0)->Content, "");
    // The template records stay with the manager; the table holds copies.
    EXPECT_EQ(Man->TemplateList.size(), 121u);
    // Position 7 of the list is item C7, as the items were added in order. Different addresses
    // prove that the table got an object of its own.
    EXPECT_NE(FindAll(Table(), "C7").at(0), Man->TemplateList[7].get());
}

TEST_P(TemplatesTest, DocumentFlagIsPassedOnceAndReset) {
    // The stored text is read as a number, and text that is no number counts as 0.
    const struct {
        const char* Stored;  // nullptr: no extra value
        int Passed;
    } cases[] = {{"3", 3}, {"-1", -1}, {"abc", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        if (c.Stored) {
            TExtraValue* extra = Man->FindExtraValue("7E3AE9AA981B4B61", false, true);
            extra->Value = c.Stored;
            extra->Save(0);
        }
        // No case passes -99, so the value shows whether the registry was given a flag at all.
        Registry.DocumentFlag = -99;
        UseTemplate({{.Code = "YSMC", .Group = 1}});
        Man->ApplyTemplateList(true, 0);
        EXPECT_EQ(Registry.DocumentFlag, c.Passed) << (c.Stored ? c.Stored : "none");
        if (c.Stored) {
            // The flag is used up by the application: the stored value becomes 0, so the next
            // application doesn't pass the old one again.
            EXPECT_EQ(Man->FindExtraValue("7E3AE9AA981B4B61", false, false)->Value, "0");
        }
    }
    // A project group passes no flag.
    Man->GroupMode = true;
    Registry.DocumentFlag = -99;
    Man->ApplyTemplateList(true, 0);
    EXPECT_EQ(Registry.DocumentFlag, -99);
}

TEST_P(TemplatesTest, MergeTakesTheTemplateShapeAndKeepsTheValues) {
    // The document has items the template knows, one it doesn't, a characteristic and a
    // description with a blob. Each takes a different way through the merge below.
    Add({.Code = "YSMC", .Group = 1, .Content = "我的工程", .Id = "old1", .Ext = "旧表"});
    Add({.Code = "OLDONLY", .Group = 1, .Content = "留下", .Id = "old2"});
    Add({.Code = "JZMJ", .Group = 2, .Content = "15", .Id = "oldA"});
    TBaseInfo* description = Add({.Code = "BZXX", .Id = "oldD"});
    description->Blob.SetBytes({'r', 't', 'f'});
    description->Save(2);
    UseTemplate({
        {.Code = "YSMC", .Group = 1, .Content = "默认", .Name = "预算名称", .Id = "T1"},
        {.Code = "YSBH", .Group = 1, .Content = "001", .Name = "预算编号", .Id = "T2"},
        {.Code = "GLDJ", .Group = 2, .Content = "高速公路", .Id = "TA"},
        {.Code = "BZXX", .Name = "编制说明", .Id = "TD"},
    });
    Man->ApplyTemplateList(true, 0);

    auto ysmc = FindAll(Table(), "YSMC");
    // Exactly one row may remain: the template's record replaces the document's item and takes
    // over its value, so the two must not stand side by side.
    ASSERT_EQ(ysmc.size(), 1u);
    EXPECT_EQ(ysmc[0]->ID, "T1");  // the template's structure
    EXPECT_EQ(ysmc[0]->Name, "预算名称");
    EXPECT_EQ(ysmc[0]->Content, "我的工程");  // the document's value
    EXPECT_EQ(ysmc[0]->ExtValue, "旧表");
    EXPECT_EQ(Content("YSBH", 1), "001");
    EXPECT_EQ(Content("OLDONLY", 1), "留下");  // unknown to the template, kept
    EXPECT_EQ(Content("JZMJ", 2), "15");       // characteristics untouched
    // The document already has a characteristic, JZMJ, so the template's group 2 is left out as a
    // whole, not compared item by item.
    EXPECT_TRUE(FindAll(Table(), "GLDJ").empty());
    // The blob counts as a value of the document too. The template's own description has none and
    // must not wipe it.
    EXPECT_EQ(FindAll(Table(), "BZXX").at(0)->Blob.AsString(), "rtf");
}

TEST_P(TemplatesTest, MergeMatchesTemplateItemsByIdThenByCodeAndName) {
    // This one item keeps the template's group 2 out, so that only the handling of repeated items
    // in group 1 shows in the result.
    Add({.Code = "JZMJ", .Group = 2, .Content = "3"});  // only characteristics
    UseTemplate({{.Code = "YSMC", .Group = 1, .Name = "名称", .Id = "T1"},
                 {.Code = "YSMC", .Group = 1, .Name = "名称", .Id = "T2"},  // same code and name
                 {.Code = "X", .Group = 1, .Name = "甲", .Id = "T1"},       // same id
                 {.Code = "GLDJ", .Group = 2, .Id = "TA"}});
    Man->ApplyTemplateList(true, 0);
    // The first YSMC goes in. The second has another id but the same code and name, and X has a
    // new code but the id T1, so both are dropped. GLDJ stays out because of JZMJ. The rows read
    // code, group, content and record id.
    EXPECT_EQ(Snapshot(Table()), (std::vector<std::string>{"JZMJ|2|3|", "YSMC|1||"}));
}

TEST_P(TemplatesTest, DocumentWithoutCharacteristicsGetsTheTemplates) {
    // With no item of group 2 in the document, the template's characteristics are inserted, while
    // the value of group 1 is still kept.
    Add({.Code = "YSMC", .Group = 1, .Content = "名称"});
    UseTemplate(
        {{.Code = "YSMC", .Group = 1, .Id = "T1"}, {.Code = "GLDJ", .Group = 2, .Id = "TA"}});
    Man->ApplyTemplateList(true, 0);
    EXPECT_EQ(FindAll(Table(), "GLDJ").size(), 1u);
    EXPECT_EQ(Content("YSMC", 1), "名称");
}

TEST_P(TemplatesTest, MergeKeepsRowsWithoutCode) {
    // Headings of the template and two rows the user added, none of them with a code.
    Add({.Group = 2, .Name = "工程特征", .Id = "A0"});
    Add({.Group = 1, .Name = "基本信息", .Id = "B0"});
    Add({.Group = 1, .Content = "用户甲", .Name = "自加1", .Id = "U1", .ParentId = "B0"});
    Add({.Group = 1, .Content = "用户乙", .Name = "自加2", .Id = "U2", .ParentId = "B0"});
    UseTemplate({{.Group = 1, .Name = "基本信息", .Id = "B0"},
                 {.Group = 2, .Name = "工程特征", .Id = "A0"},
                 {.Code = "YSMC", .Group = 1, .Name = "预算名称", .Id = "B1", .ParentId = "B0"}});
    Man->ApplyTemplateList(true, 0);
    std::vector<std::string> rows;
    ForEachItem(Table(), [&](const TBaseInfo& r) {
        rows.push_back(r.ID + "|" + r.PARENTID + "|" + r.Name + "|" + r.Content);
    });
    // Only the rows and their parents matter here, not their order, so they are sorted before the
    // comparison.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows,
              (std::vector<std::string>{"A0|-1|工程特征|", "B0|-1|基本信息|", "B1|B0|预算名称|",
                                        "U1|B0|自加1|用户甲", "U2|B0|自加2|用户乙"}));
}

// --- Group replacement.

TEST_P(TemplatesTest, ReplacingCharacteristicsCarriesSharedCodesOver) {
    // The code is in small letters here and in capitals in the template: the value 99 must cross
    // over all the same.
    Add({.Code = "jzmj", .Group = 2, .Content = "99", .Id = "a1"});
    Add({.Code = "GONE", .Group = 2, .Content = "x", .Id = "a2"});
    Add({.Code = "JZMJ", .Group = 1, .Content = "budget", .Id = "b1"});
    UseTemplate({{.Code = "JZMJ", .Group = 2, .Content = "0", .Id = "t1"},
                 {.Code = "NEW", .Group = 2, .Content = "默认", .Id = "t2"},
                 {.Code = "YSMC", .Group = 1, .Id = "t3"}});
    Man->ApplyTemplateList(false, 2);
    // GONE is dropped because the template's group 2 doesn't have it, and NEW comes with its
    // default. The template's YSMC is ignored and the JZMJ of group 1 stays as it is, since only
    // group 2 was asked for.
    EXPECT_EQ(Snapshot(Table()),
              (std::vector<std::string>{"JZMJ|1|budget|", "JZMJ|2|99|", "NEW|2|默认|"}));
}

TEST_P(TemplatesTest, ReplacingFilingItems) {
    // Filing items carry group 0 but are replaced by asking for 8. Items of other groups take part
    // through their record id, as b1 does.
    Add({.Code = "BAJSDW", .Group = 0, .Content = "某公司", .RecordId = "Record3", .Id = "f1"});
    Add({.Code = "BAOLD", .Group = 0, .Content = "旧", .RecordId = "Record4", .Id = "f2"});
    Add({.Code = "YSMC", .Group = 1, .Content = "名称", .RecordId = " Record1 ", .Id = "b1"});
    Add({.Code = "YSBH", .Group = 1, .Content = "编号", .Id = "b2"});
    UseTemplate(
        {{.Code = "BAJSDW", .Group = 0, .Name = "建设单位", .RecordId = "Record3", .Id = "f1"},
         {.Code = "YSMC", .Group = 1, .Content = "模板", .RecordId = "Record7", .Id = "t1"},
         {.Code = "YSBH",
          .Group = 1,
          .Content = "模板编号",
          .RecordId = "Record8",
          .Id = "t2",
          .Kind = 1},
         {.Code = "JZMJ", .Group = 2, .Content = "5", .RecordId = "Record9", .Id = "t3"},
         {.Code = "PLAIN", .Group = 1, .Id = "t4"}});
    Man->ApplyTemplateList(false, 8);
    // YSMC and YSBH stay with their own values and take Record7 and Record8 from the template.
    // BAOLD leaves, as the template doesn't know it. JZMJ is missing in the document but has a
    // record id, so it comes in as a filing item of group 0. PLAIN has no record id and stays out.
    EXPECT_EQ(Snapshot(Table()),
              (std::vector<std::string>{"YSMC|1|名称|Record7", "YSBH|1|编号|Record8",
                                        "BAJSDW|0|某公司|Record3", "JZMJ|0|5|Record9"}));
    // The filing item came from the template, its value from the document.
    EXPECT_EQ(FindAll(Table(), "BAJSDW").at(0)->Name, "建设单位");
}

TEST_P(TemplatesTest, TakenIdentifiersAreRenewedAndChildrenFollow) {
    // This item is in group 1 and survives the replacement of group 2, so its id P is still taken
    // when the template brings its own P.
    Add({.Code = "OLD", .Group = 1, .Id = "P"});
    UseTemplate({{.Code = "HEAD", .Group = 2, .Id = "P"},
                 {.Code = "CHILD", .Group = 2, .Id = "C", .ParentId = "P"},
                 {.Code = "OTHER", .Group = 2, .Id = "O", .ParentId = "X"}});
    Man->ApplyTemplateList(false, 2);
    TBaseInfo* head = FindAll(Table(), "HEAD").at(0);
    EXPECT_NE(head->ID, "P");
    EXPECT_FALSE(head->ID.empty());
    // The child must point to the renewed id. Left at P, it would hang under OLD, an item of
    // another group.
    EXPECT_EQ(FindAll(Table(), "CHILD").at(0)->PARENTID, head->ID);
    // No template record has the id X, so there is nothing to follow and the parent stays as
    // written.
    EXPECT_EQ(FindAll(Table(), "OTHER").at(0)->PARENTID, "X");
    EXPECT_EQ(FindAll(Table(), "OLD").at(0)->ID, "P");
}

TEST_P(TemplatesTest, ApplyTypeTemplateReplacesTheCharacteristics) {
    WriteFile(Dir / "Conf/GlobalOption.Ini",
              "[基本信息模板]\n桥梁工程=Conf/BaseInfo/Bridge.Data\n");
    std::vector<std::unique_ptr<TBaseInfo>> bridge;
    bridge.push_back(TemplateRecord({.Code = "QLZC", .Group = 2, .Id = "q1"}));
    bridge.push_back(TemplateRecord({.Code = "JZMJ", .Group = 2, .Id = "q2"}));
    WriteFile(Dir / "Conf/BaseInfo/Bridge.Data", TemplateBytes(bridge));
    Add({.Code = "JZMJ", .Group = 2, .Content = "8"});
    Add({.Code = "GLDJ", .Group = 2, .Content = "高速公路"});

    // Neither an unknown type nor one of blanks may touch the items: clearing the old
    // characteristics before a template is found would lose them.
    Man->ApplyTypeTemplate("隧道工程");  // no template: nothing changes
    Man->ApplyTypeTemplate("  ");
    EXPECT_EQ(Snapshot(Table()).size(), 2u);
    Man->ApplyTypeTemplate("桥梁工程");
    // The new rows stand in the template's order, QLZC before JZMJ. JZMJ keeps its 8 and GLDJ is
    // gone.
    EXPECT_EQ(Snapshot(Table()), (std::vector<std::string>{"QLZC|2||", "JZMJ|2|8|"}));
}

// --- All or nothing.

// A second program's connection to a file: tells when anyone committed a change.
class TOtherProgram {
public:
    explicit TOtherProgram(const std::string& path) { sqlite3_open(path.c_str(), &Db); }
    ~TOtherProgram() { sqlite3_close(Db); }
    // SQLite changes this number for a connection when another connection commits, not for its own
    // commits. Numbers can therefore be compared only when they come from the same connection. The
    // statement is finalized each time, so no read stays open on the file between calls.
    int64_t DataVersion() {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(Db, "PRAGMA data_version", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const int64_t version = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return version;
    }

private:
    sqlite3* Db = nullptr;
};

class TemplateAtomicityTest : public TemplatesTest {
protected:
    // Makes the store refuse to store an item with the code "BOOM".
    void InjectFailure() {
        // Both stores refuse inserts and updates, since an item may reach the store either way.
        // PostgreSQL takes one trigger for both, SQLite needs one for each. They differ in effect:
        // RAISE(ABORT) undoes only the failed statement and leaves the transaction open, while on
        // the server the whole transaction is lost. An item BOOM that a test wants to have stored
        // must be added before this call.
        if (OnServer()) {
            Docs.RunSql(DocumentName,
                        "CREATE FUNCTION boom() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                        "IF NEW.Code = 'BOOM' THEN RAISE EXCEPTION 'injected'; END IF; "
                        "RETURN NEW; END $$;"
                        "CREATE TRIGGER boom BEFORE INSERT OR UPDATE ON BaseInfo "
                        "FOR EACH ROW EXECUTE FUNCTION boom()");
            return;
        }
        Docs.RunSql(DocumentName,
                    "CREATE TRIGGER boom_insert BEFORE INSERT ON BaseInfo WHEN NEW.Code = 'BOOM' "
                    "BEGIN SELECT RAISE(ABORT, 'injected'); END;"
                    "CREATE TRIGGER boom_update BEFORE UPDATE ON BaseInfo WHEN NEW.Code = 'BOOM' "
                    "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
    }
    // Four items spread over groups 1, 2 and 0, so that a merge and each group replacement find
    // something to change.
    void Populate() {
        Add({.Code = "YSMC", .Group = 1, .Content = "我的工程", .Id = "d1"});
        Add({.Code = "DQLB", .Group = 1, .Content = "二类地区", .Id = "d2"});
        Add({.Code = "JZMJ", .Group = 2, .Content = "12", .Id = "d3"});
        Add({.Code = "BAJSDW", .Group = 0, .Content = "某公司", .RecordId = "Record1", .Id = "d4"});
    }
    // What a fresh connection reads from the store, in the form of FullSnapshot.
    std::vector<std::string> Stored() {
        // The columns must stay in the order that FullSnapshot uses, as the two lists are compared
        // directly. Numbers are cast to text for the same reason, and RowNo gives the order of the
        // document.
        return Docs.ReadRows(DocumentName,
                             "SELECT ID, PARENTID, CAST(SEQ AS TEXT), Code, CAST(GroupNo AS TEXT), "
                             "Name, Content, CAST(Kind AS TEXT), ExtValue, Blob, Unit, RECORDID, "
                             "CAST(Flag AS TEXT) FROM BaseInfo ORDER BY RowNo");
    }
    // Changes whenever anyone commits a write of the document's items or extra values.
    std::string WriteMark() {
        // On a file the watcher is opened at the first call and kept, because a new connection
        // would start a count that cannot be compared with the earlier one.
        if (!OnServer()) {
            // The file's count of commits by others, as one connection sees them.
            if (!Watcher) Watcher = std::make_unique<TOtherProgram>(DocumentName);
            return std::to_string(Watcher->DataVersion());
        }
        // An update raises a RowVersion, an insert raises the count. With 4 rows of version 1 and
        // a highest RowNo of 4 the first number is 12, and one update makes it 13. The coalesce
        // calls are needed because sum and max of an empty table are NULL, which would make the
        // whole sum NULL.
        return Docs
            .ReadRows(DocumentName,
                      "SELECT CAST((SELECT count(*) + coalesce(sum(RowVersion), 0) + "
                      "coalesce(max(RowNo), 0) FROM BaseInfo) AS TEXT), CAST((SELECT count(*) + "
                      "coalesce(sum(RowVersion), 0) + coalesce(max(RowNo), 0) FROM ExtraValue) "
                      "AS TEXT)")
            .at(0);
    }
    std::unique_ptr<TOtherProgram> Watcher;
};

TEST_P(TemplateAtomicityTest, AnErrorHalfWayLeavesTheDocumentAsItWas) {
    Populate();
    InjectFailure();
    // Both sides are remembered: undoing the transaction restores the rows in the store, but the
    // objects in memory have to be put back as well.
    const auto before = FullSnapshot(Table());
    const auto storedBefore = Stored();
    const struct {
        const char* Name;
        bool Whole;
        int32_t Group;
    } cases[] = {
        {"merge", true, 0}, {"group 1", false, 1}, {"group 2", false, 2}, {"filing", false, 8}};
    for (const auto& c : cases) {
        // BOOM stands behind other records, so work has been done when the error comes. Its group
        // is chosen so that each case really takes it: 0 for filing, 1 for the merge, otherwise
        // the group asked for. In another group it would be skipped and nothing would fail.
        UseTemplate({{.Code = "YSMC", .Group = 1, .Id = "t1"},
                     {.Code = "A", .Group = 1, .RecordId = "Record2", .Id = "t2"},
                     {.Code = "B", .Group = 2, .RecordId = "Record3", .Id = "t3"},
                     {.Code = "BOOM",
                      .Group = c.Group == 8 ? 0 : (c.Whole ? 1 : c.Group),
                      .RecordId = "Record4",
                      .Id = "t4"},
                     {.Code = "C", .Group = 1, .Id = "t5"}});
        EXPECT_THROW(Man->ApplyTemplateList(c.Whole, c.Group), EHostError) << c.Name;
        EXPECT_EQ(FullSnapshot(Table()), before) << c.Name;
        EXPECT_EQ(Stored(), storedBefore) << c.Name;
        // A transaction left open would swallow the next case and everything saved later.
        EXPECT_FALSE(Document->InTransaction()) << c.Name;
    }
    // The document is usable afterwards.
    UseTemplate({{.Code = "YSBH", .Group = 1, .Id = "t9"}});
    Man->ApplyTemplateList(true, 0);
    EXPECT_EQ(Content("YSMC", 1), "我的工程");
    EXPECT_EQ(FindAll(Table(), "YSBH").size(), 1u);
}

TEST_P(TemplateAtomicityTest, AnErrorWhileRemovingOldItemsIsAnnouncedAndTheReplacementGoesOn) {
    // The item is stored before the trigger exists. It isn't in the template, so the replacement
    // tries to change its record id, and that update is the one refused.
    Add({.Code = "BOOM", .Group = 1, .Content = "值", .RecordId = "Record5", .Id = "b1"});
    InjectFailure();
    const auto before = FullSnapshot(Table());
    UseTemplate({{.Code = "BAJSDW", .Group = 0, .Name = "建设单位", .RecordId = "Record3"}});
    // The two stores part here because of what a failed statement does to the transaction it runs
    // in.
    if (OnServer()) {
        // The server takes no more of a transaction once a statement of it failed: the
        // replacement cannot go on and the document stays as it was, saying why.
        try {
            // Reaching the next line means that no exception came, which is a failure on the
            // server.
            Man->ApplyTemplateList(false, 8);
            ADD_FAILURE() << "the replacement went on after the server refused a change";
        } catch (const EHostError& error) {
            EXPECT_NE(std::string(error.what()).find("an earlier change"), std::string::npos)
                << error.what();
        }
        // The message about the old items has already been shown when the later refusal ends the
        // replacement.
        EXPECT_EQ(Calls, (Log{"ShowMessage(_DelOldData)"}));
        EXPECT_EQ(FullSnapshot(Table()), before);
        EXPECT_EQ(Stored(), before);
        EXPECT_FALSE(Document->InTransaction());
        return;
    }
    // On a file only the refused statement is undone, so the same transaction still takes the new
    // filing item and is committed.
    Man->ApplyTemplateList(false, 8);
    EXPECT_EQ(Calls, (Log{"ShowMessage(_DelOldData)"}));
    ASSERT_EQ(FindAll(Table(), "BAJSDW").size(), 1u);
    EXPECT_EQ(FindAll(Table(), "BAJSDW")[0]->RECORDID, "Record3");
    EXPECT_EQ(Content("BOOM", 1), "值");
    // The item whose change the database refused shows what the document holds.
    EXPECT_EQ(FindAll(Table(), "BOOM").at(0)->RECORDID, "Record5");
    EXPECT_EQ(Stored(), FullSnapshot(Table()));
    EXPECT_FALSE(Document->InTransaction());
}

TEST_P(TemplateAtomicityTest, InsertionIntoAnEmptyTableIsAllOrNothing) {
    InjectFailure();
    // A has already been inserted when BOOM fails, so an empty table afterwards proves that A was
    // taken out again, in memory and in the store.
    UseTemplate(
        {{.Code = "A", .Group = 1}, {.Code = "BOOM", .Group = 1}, {.Code = "C", .Group = 1}});
    EXPECT_THROW(Man->ApplyTemplateList(true, 0), EHostError);
    EXPECT_EQ(Table().GetRecordCount(), 0);
    EXPECT_TRUE(Stored().empty());
}

// --- Another program on the same document.

TEST_P(TemplateAtomicityTest, AMergeThatLeavesTheDocumentAsItIsWritesNothing) {
    Populate();
    Add({.Code = "OWN", .Group = 1, .Content = "用户的", .Id = "d5"});  // unknown to the template
    // A flag other than 0 makes the first application write its reset. In the later rounds it is
    // already 0 and must not be written again, or the mark would change.
    TExtraValue* flag = Man->FindExtraValue("7E3AE9AA981B4B61", false, true);
    flag->Value = "2";
    flag->Save(0);
    UseTemplate({{.Code = "YSMC", .Group = 1, .Content = "默认", .Name = "预算名称", .Id = "t1"},
                 {.Code = "YSBH", .Group = 1, .Content = "001", .Id = "t2"},
                 {.Code = "GLDJ", .Group = 2, .Id = "t3"}});
    // The mark is taken after all the preparing writes, so a change can only come from the
    // application itself.
    std::string version = WriteMark();
    Man->ApplyTemplateList(true, 0);  // the document takes the template's shape
    EXPECT_NE(WriteMark(), version);
    const auto shaped = Stored();

    // Once in the template's shape, applying the same template again changes nothing.
    for (int round = 0; round < 3; ++round) {
        version = WriteMark();
        Man->ApplyTemplateList(true, 0);
        EXPECT_EQ(WriteMark(), version) << "round " << round;
        EXPECT_EQ(Stored(), shaped);
        EXPECT_EQ(Registry.DocumentFlag, 0);
    }
    EXPECT_EQ(Content("YSMC", 1), "我的工程");
    EXPECT_EQ(Content("OWN", 1), "用户的");

    // A template that differs is applied.
    UseTemplate({{.Code = "YSMC", .Group = 1, .Content = "默认", .Name = "新名称", .Id = "t1"}});
    // Only the name of YSMC differs from the document, and that is enough for a write. The version
    // compared is that of the last round, which wrote nothing.
    Man->ApplyTemplateList(true, 0);
    EXPECT_NE(WriteMark(), version);
    EXPECT_EQ(FindAll(Table(), "YSMC").at(0)->Name, "新名称");
    EXPECT_EQ(Content("YSMC", 1), "我的工程");
}

TEST_P(TemplateAtomicityTest, TheItemsThatStayAreTheSameObjectsInTheMergedOrder) {
    // The characteristics come first after the merge: every other item moves behind them.
    TBaseInfo* first = Add({.Code = "YSMC", .Group = 1, .Content = "我的工程", .Id = "d1"});
    TBaseInfo* jzmj = Add({.Code = "JZMJ", .Group = 2, .Content = "12", .Id = "d2"});
    TBaseInfo* own = Add({.Code = "OWN", .Group = 1, .Content = "用户的", .Id = "d3"});
    TBaseInfo* twice = Add({.Code = "OWN", .Group = 3, .Content = "后来的", .Id = "d4"});
    TBaseInfo* filing =
        Add({.Code = "BAJSDW", .Group = 0, .Content = "某公司", .RecordId = "Record1", .Id = "d5"});
    UseTemplate({{.Code = "YSMC", .Group = 1, .Content = "默认", .Id = "t1"},
                 {.Code = "YSBH", .Group = 1, .Content = "001", .Id = "t2"}});
    Man->ApplyTemplateList(true, 0);

    std::vector<std::string> order;
    for (Table().MoveFirst(); !Table().Eof(); Table().MoveNext())
        order.push_back(static_cast<TBaseInfo*>(Table().GetCurObject())->ID);
    // d2 is the characteristic, t1 and t2 are the template's records, d3 and d5 are the rest in
    // their old order. d1 gave its value to t1. d4 gave its value to d3, although its group is 3
    // and not 1: the code decides here.
    EXPECT_EQ(order, (std::vector<std::string>{"d2", "t1", "t2", "d3", "d5"}));
    // The address is compared, not just the content, because code holding a pointer to an item
    // that stays must still hold the live one after the merge.
    EXPECT_EQ(Table().FindObject("d2"), jzmj);
    EXPECT_EQ(Table().FindObject("d3"), own);
    EXPECT_EQ(Table().FindObject("d5"), filing);
    EXPECT_FALSE(own->Detached());
    // The later item of the same code carried its value over and left; the item of the
    // template's code left for the template's record, which took the value.
    EXPECT_EQ(own->Content, "后来的");
    // Items that left are still asked for their state here, so the objects must outlive their
    // removal from the table.
    EXPECT_TRUE(twice->Detached());
    EXPECT_TRUE(first->Detached());
    EXPECT_EQ(Content("YSMC", 1), "我的工程");
    EXPECT_EQ(Stored(), FullSnapshot(Table()));
    // Applied again, it finds the document in its shape and writes nothing.
    const std::string version = WriteMark();
    Man->ApplyTemplateList(true, 0);
    EXPECT_EQ(WriteMark(), version);
}

// Characteristics among more items that stay: the characteristics and the template's records
// take the new keys in front (on a file; the server moves the items behind them instead), and
// the order is the same either way.
TEST_P(TemplateAtomicityTest, TheFewerRowsTakeNewKeysAndTheOrderIsTheMergedOne) {
    // Of the ten items, c1 and c2 move to the front with the new t2 and t1, which makes four rows.
    // Five items stay, and o2, o7 and o8 leave after giving their values to t2, o5 and c2.
    std::vector<TBaseInfo*> stay;
    stay.push_back(Add({.Code = "O1", .Group = 1, .Id = "o1"}));
    TBaseInfo* c1 = Add({.Code = "C1", .Group = 2, .Content = "1", .Id = "c1"});
    TBaseInfo* carried = Add({.Code = "O2", .Group = 1, .Content = "我的", .Id = "o2"});
    stay.push_back(Add({.Code = "O3", .Group = 3, .Id = "o3"}));
    TBaseInfo* c2 = Add({.Code = "C2", .Group = 2, .Content = "2", .Id = "c2"});
    stay.push_back(Add({.Code = "O4", .Group = 0, .Id = "o4"}));
    stay.push_back(Add({.Code = "O5", .Group = 1, .Id = "o5"}));
    stay.push_back(Add({.Code = "O6", .Group = 1, .Id = "o6"}));
    TBaseInfo* later = Add({.Code = "O5", .Group = 1, .Content = "后来的", .Id = "o7"});
    // A later item of a characteristic's code gives the characteristic its value.
    TBaseInfo* toAttribute = Add({.Code = "C2", .Group = 1, .Content = "给特征的", .Id = "o8"});
    // The keys before the merge are kept, to show later that on a file these rows were not
    // renumbered.
    std::vector<int64_t> keys;
    for (TBaseInfo* item : stay) keys.push_back(item->RowId());
    UseTemplate({{.Code = "O2", .Group = 1, .Content = "默认", .Name = "二", .Id = "t2"},
                 {.Code = "T1", .Group = 1, .Content = "新", .Id = "t1"}});
    Man->ApplyTemplateList(true, 0);

    const auto walk = [&] {
        std::vector<std::string> order;
        for (Table().MoveFirst(); !Table().Eof(); Table().MoveNext())
            order.push_back(static_cast<TBaseInfo*>(Table().GetCurObject())->ID);
        return order;
    };
    EXPECT_EQ(walk(),
              (std::vector<std::string>{"c1", "c2", "t2", "t1", "o1", "o3", "o4", "o5", "o6"}));
    EXPECT_EQ(Table().FindObject("c1"), c1);
    EXPECT_EQ(Table().FindObject("c2"), c2);
    for (TBaseInfo* item : stay) EXPECT_EQ(Table().FindObject(item->ID), item) << item->ID;
    // On the server it is these items that get new keys, so equal keys can be expected only on a
    // file.
    if (!OnServer()) {
        for (size_t k = 0; k < stay.size(); ++k) EXPECT_EQ(stay[k]->RowId(), keys[k]);
    }
    EXPECT_TRUE(carried->Detached());
    EXPECT_EQ(Content("O2", 1), "我的");
    // An item that stays took the value of a later one of its code, which left.
    EXPECT_TRUE(later->Detached());
    // Position 3 of the list is o5, after o1, o3 and o4. Its value came from o7.
    EXPECT_EQ(stay[3]->Content, "后来的");
    EXPECT_TRUE(toAttribute->Detached());
    EXPECT_EQ(c2->Content, "给特征的");
    EXPECT_EQ(Content("T1", 1), "新");
    EXPECT_EQ(Stored(), FullSnapshot(Table()));
    const std::string version = WriteMark();
    Man->ApplyTemplateList(true, 0);
    EXPECT_EQ(WriteMark(), version);
    // A new item comes after the others, also once the items that stay are gone (on a file
    // the highest key is then -1, and 0 is no key).
    for (TBaseInfo* item : stay) ASSERT_TRUE(Table().DeleteObject(item, 0));
    auto* added = static_cast<TBaseInfo*>(Table().NewObject(""));
    added->ID = "n1";
    ASSERT_TRUE(added->Save(0));
    // One more than -1 would be 0, so the step has to pass over it while the new key still sorts
    // behind that of t1.
    EXPECT_NE(added->RowId(), 0);
    EXPECT_GT(added->RowId(), Table().FindObject("t1")->RowId());
    EXPECT_EQ(walk(), (std::vector<std::string>{"c1", "c2", "t2", "t1", "n1"}));
    EXPECT_EQ(Stored(), FullSnapshot(Table()));
}

TEST_P(TemplateAtomicityTest, TheMergeReadsWhatAnotherProgramCommittedSinceTheTableWasRead) {
    Populate();
    UseTemplate({{.Code = "YSMC", .Group = 1, .Id = "t1"},
                 {.Code = "DQLB", .Group = 1, .Id = "t2"},
                 {.Code = "YSBH", .Group = 1, .Id = "t3"}});
    // Asking for the count makes the table hold the four rows now. Otherwise it might first read
    // them after the foreign write, and the merge would have nothing stale to overcome.
    ASSERT_EQ(Table().GetRecordCount(), 4);  // read before the other program writes
    // Another program writes as the store's programs do: on a server each write raises the
    // row's version.
    Docs.RunSql(DocumentName, std::string("UPDATE BaseInfo SET Content = '他的工程'") +
                                  (OnServer() ? ", RowVersion = RowVersion + 1" : "") +
                                  " WHERE Code = 'YSMC';"
                                  "INSERT INTO BaseInfo (ID, PARENTID, Code, GroupNo, Content) "
                                  "VALUES ('o1', '-1', 'THEIRS', 1, '新加的')");
    // The merge has to read again before it carries values over: with the rows in memory it would
    // write 我的工程 over the other program's value and not know of THEIRS.
    Man->ApplyTemplateList(true, 0);
    EXPECT_EQ(Content("YSMC", 1), "他的工程");
    EXPECT_EQ(Content("THEIRS", 1), "新加的");
    EXPECT_EQ(Content("DQLB", 1), "二类地区");
    EXPECT_EQ(Stored(), FullSnapshot(Table()));
}

// Tests written with TEST_P run only for a suite that is instantiated. The derived class is a
// suite of its own, so it needs its own line, and it doesn't repeat the tests of its base.
RECORDS_ON_BOTH_STORES(TemplatesTest);
RECORDS_ON_BOTH_STORES(TemplateAtomicityTest);

}  // namespace
