// The readable source form of template files, and the sample templates built from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "records/InfoMan.h"
#include "records/TemplateFile.h"
#include "tools/datatool/TemplateText.h"

namespace {

// Joins the compared fields in a fixed order, so that one EXPECT_EQ covers a whole record and a
// failure prints both sides in full.
std::string FieldsOf(const TBaseInfo& r) {
    return r.ID + "|" + r.PARENTID + "|" + std::to_string(r.SEQ) + "|" + r.Code + "|" +
           std::to_string(r.GroupNo) + "|" + r.Name + "|" + r.Content + "|" +
           std::to_string(r.Kind) + "|" + r.ExtValue + "|" + r.Blob.AsString() + "|" + r.Unit +
           "|" + r.RECORDID + "|" + std::to_string(r.Flag);
}

// A file that cannot be opened gives an empty string here, so callers have to notice missing
// content themselves.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TemplateText, FormatThenParseGivesEveryFieldBack) {
    std::vector<std::unique_ptr<TBaseInfo>> records;
    // Each record is allocated on its own, so the references returned here stay valid when the
    // vector grows.
    auto add = [&]() -> TBaseInfo& {
        records.push_back(std::make_unique<TBaseInfo>());
        return *records.back();
    };
    TBaseInfo& plain = add();
    plain.ID = "B0101";
    plain.PARENTID = "B0100";
    plain.SEQ = 3;
    plain.Code = "DQLB";
    plain.GroupNo = 1;
    plain.Name = "地区类别";
    plain.Content = "一类地区";
    plain.Kind = 2;
    plain.ExtValue = "一类地区\\二类地区\\三类地区\\四类地区";
    plain.Unit = "m2";
    plain.RECORDID = "Record1";
    plain.Flag = -7;
    // Values that would be lost or misread if written bare: blanks at the ends, quotes, line
    // breaks, a leading '#', and bytes that are not valid UTF-8. The blob also holds a zero byte,
    // which a null-terminated copy would stop at.
    TBaseInfo& odd = add();
    odd.PARENTID = "";  // differs from the default
    odd.Name = "  blanks around  ";
    odd.Content = "\"quoted\" = \\ line\r\nnext\ttab";
    odd.ExtValue = "#not a comment";
    odd.Blob.SetBytes({'{', '\\', 'r', 't', 'f', 0, 0xFF, 0xC3, '\n', 0x7F});
    odd.Unit = "\xE5\xB7";  // a cut character
    add();                  // all defaults

    std::vector<const TBaseInfo*> list;
    // The list only borrows the records, so the vector that owns them has to outlive it.
    for (const auto& r : records) list.push_back(r.get());
    const std::string text = FormatTemplateText(list);
    const auto parsed = ParseTemplateText(text);
    // Fatal, because the loop below indexes parsed by the positions of records.
    ASSERT_EQ(parsed.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(FieldsOf(*parsed[i]), FieldsOf(*records[i])) << text;
    // Plain values stay readable, backslashes included.
    EXPECT_NE(text.find("ExtValue = 一类地区\\二类地区\\三类地区\\四类地区\n"), std::string::npos);
}

TEST(TemplateText, ParseAcceptsCommentsBlankLinesCrLfAndAnyLetterCase) {
    // The bare value "  YSMC  " loses the blanks around it, while the quoted name keeps its own.
    // The second block is empty and still yields a record, with default values.
    const auto records = ParseTemplateText(
        "\xEF\xBB\xBF# comment\r\n; another\r\n\r\n[Item]\r\n  code =  YSMC  \r\nGROUPNO=1\r\n"
        "name = \"  名称 \"\r\n[item]\r\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->Code, "YSMC");
    EXPECT_EQ(records[0]->GroupNo, 1);
    EXPECT_EQ(records[0]->Name, "  名称 ");
    // The text sets no PARENTID, so this is the default of a new record.
    EXPECT_EQ(records[0]->PARENTID, "-1");
    EXPECT_EQ(records[1]->Code, "");
    EXPECT_TRUE(ParseTemplateText("").empty());
}

TEST(TemplateText, ParseErrorsNameTheLine) {
    const struct {
        const char* Text;
        int Line;
    } cases[] = {
        {"Code = A\n", 1},                    // before the first block
        {"[item]\nColour = red\n", 2},        // unknown field
        {"[item]\nCode = A\ncode = B\n", 3},  // twice
        {"[item]\n\nSEQ = 1.5\n", 3},         // not a whole number
        {"[item]\nFlag = 99999999999\n", 2},  // does not fit
        {"[item]\nKind =\n", 2},              // empty number
        {"[item]\nName = \"open\n", 2},       // no closing quote
        {"[item]\nName = \"a\\q\"\n", 2},     // unknown escape
        {"[item]\nName = \"\\x4\"\n", 2},     // short hex
        {"[item]\nName = \"a\" b\n", 2},      // text after the quote
        {"[record]\n", 1},                    // unknown block
        {"[item]\njust text\n", 2},           // no "="
    };
    for (const auto& c : cases) {
        try {
            ParseTemplateText(c.Text);
            // Reached only when the parser did not throw. The failure is recorded without ending
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.Text;
        } catch (const TemplateTextError& e) {
            EXPECT_EQ(e.Line, c.Line) << c.Text << " -> " << e.what();
        }
    }
}

// The sample installation's templates, from their sources and as built.
TEST(SampleTemplates, SourcesParseAndMatchTheBuiltFiles) {
    const std::string binDir = BASEINFO_BIN_DIR;  // the build's library and host folder
    for (const std::string name : {"Info", "GroupInfo"}) {
        const auto source = ParseTemplateText(
            ReadFile(std::string(SAMPLE_TEMPLATE_DIR) + "/" + name + ".Data.txt"));
        // A source that could not be read parses to zero records and would match an empty built
        // file; the lower limit rules that out.
        ASSERT_GT(source.size(), 20u) << name;
        TInfoMan man(nullptr);
        ASSERT_TRUE(man.LoadTemplateFile(binDir + "/Conf/BaseInfo/" + name + ".Data")) << name;
        // Equal counts are required first, since the loop indexes both lists with the same
        // position. The order of the records is therefore part of what is compared.
        ASSERT_EQ(man.TemplateList.size(), source.size()) << name;
        for (size_t i = 0; i < source.size(); ++i)
            EXPECT_EQ(FieldsOf(*man.TemplateList[i]), FieldsOf(*source[i])) << name;
    }
}

TEST(SampleTemplates, UnitTemplateHoldsTheItemsTheModuleWorksWith) {
    const auto records =
        ParseTemplateText(ReadFile(std::string(SAMPLE_TEMPLATE_DIR) + "/Info.Data.txt"));
    std::map<std::string, const TBaseInfo*> byCode;
    std::map<std::string, int> ids;
    int filing = 0;
    for (const auto& r : records) {
        // emplace keeps the first record of a repeated code. Records without a code stay out of
        // this map, but their IDs are still counted below.
        if (!r->Code.empty()) byCode.emplace(r->Code, r.get());
        ++ids[r->ID];
        // rfind with position 0 tests for a prefix, so "Record1" counts and an empty RECORDID does
        // not.
        if (r->RECORDID.rfind("Record", 0) == 0) ++filing;
    }
    for (const auto& [id, count] : ids) EXPECT_EQ(count, 1) << "duplicate ID " << id;
    // Indexing the map with an unknown code would insert a null pointer, so the presence of this
    // one is asserted before its fields are read.
    ASSERT_TRUE(byCode.count("DQLB"));
    EXPECT_EQ(byCode["DQLB"]->ExtValue, "一类地区\\二类地区\\三类地区\\四类地区");
    EXPECT_EQ(byCode["DQLB"]->Kind, 2);
    EXPECT_EQ(byCode["BZZT"]->ExtValue, "标底\\招标\\投标");
    EXPECT_EQ(byCode["WJCJSJ"]->Kind, 4);
    for (const char* code :
         {"YSMC", "YSBH", "GCLX", "JZMJ", "JZGMDW", "ZZJ", "ZZJDX", "GUID", "BZXX", "GCJSJ",
          "JSJJZB", "OrgTotal", "Total", "ControlPrice", "GLCCSBZ"})
        EXPECT_TRUE(byCode.count(code)) << code;
    EXPECT_EQ(byCode["ZZJ"]->GroupNo, 3);
    EXPECT_EQ(byCode["JZMJ"]->GroupNo, 2);
    // Single bits are tested, so others may be set as well: a Flag of 3 would pass both this check
    // and the next.
    EXPECT_NE(byCode["ZBR"]->Flag & 1, 0);
    EXPECT_NE(byCode["TBR"]->Flag & 2, 0);
    // Counts the records whose RECORDID starts with "Record"; a lower limit leaves room for more.
    EXPECT_GE(filing, 5);
}

}  // namespace
