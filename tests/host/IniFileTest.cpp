// Reading INI files.
#include <gtest/gtest.h>

#include "host/IniFile.h"
#include "tests/support/TempDir.h"

using testsupport::TTempDir;

namespace {

// The tests write small INI files into a temporary folder, load each with TIniFile and check what
// the read calls return. They cover name lookup, integer parsing with the caller's default, and
// text encodings. A file that can't be found is no error here: Loaded() turns false and the reads
// give their defaults.
TEST(IniFileTest, NamesMatchInAnyLetterCase) {
    TTempDir dir;
    // CRLF and LF endings are mixed, and [110] appears twice, so save=3 after [Other] has to join
    // the keys of the first [110] block.
    std::string path = dir.Write("ModIndex.INI",
                                 "; order numbers\n[110]\r\nInit = 5\r\nOPEN=7\nname=\"quoted\"\n"
                                 "path=a=b\n# comment\n[Other]\ninit=1\n[110]\nsave=3\n");
    TIniFile ini(path);
    EXPECT_TRUE(ini.Loaded());
    EXPECT_TRUE(ini.SectionExists("110"));
    EXPECT_TRUE(ini.SectionExists("other"));
    EXPECT_FALSE(ini.SectionExists("111"));
    EXPECT_EQ(ini.ReadInteger("110", "init", 0), 5);
    EXPECT_EQ(ini.ReadInteger("110", "open", 0), 7);
    EXPECT_EQ(ini.ReadInteger("110", "SAVE", 0), 3);
    EXPECT_EQ(ini.ReadInteger("110", "close", -1), -1);
    EXPECT_EQ(ini.ReadString("110", "NAME", ""), "quoted");
    EXPECT_EQ(ini.ReadString("110", "path", ""), "a=b");
    EXPECT_EQ(ini.ReadSection("110"),
              (std::vector<std::string>{"Init", "OPEN", "name", "path", "save"}));
    EXPECT_TRUE(ini.ReadSection("none").empty());
}

TEST(IniFileTest, IntegersOrTheDefault) {
    TTempDir dir;
    // Only a whole value that fits an int counts: 0x10 gives 16 and $1F gives 31, but 99999999999
    // overflows and "1 2" has text left over, so both give 42.
    TIniFile ini(
        dir.Write("n.ini", "[n]\na=12\nb=-3\nc=0x10\nd=$1F\ne=twelve\nf=99999999999\ng=\nh=1 2\n"));
    struct Case {
        const char* key;
        int value;
    };
    for (Case c : {Case{"a", 12},
                   {"b", -3},
                   {"c", 16},
                   {"d", 31},
                   {"e", 42},
                   {"f", 42},
                   {"g", 42},
                   {"h", 42},
                   {"missing", 42}})
        EXPECT_EQ(ini.ReadInteger("n", c.key, 42), c.value) << c.key;
}

TEST(IniFileTest, EncodingsAndMissingFiles) {
    TTempDir dir;
    // The three leading bytes are the UTF-8 byte order mark, which must not hide the bracket that
    // opens the section.
    TIniFile bom(dir.Write("bom.ini", "\xEF\xBB\xBF[基本信息模板]\n公路=Conf\\a.Data\n"));
    EXPECT_EQ(bom.ReadString("基本信息模板", "公路", ""), "Conf\\a.Data");
    // GBK bytes of 基本 and 信息.
    TIniFile gbk(dir.Write("gbk.ini", "[\xBB\xF9\xB1\xBE]\nk=\xD0\xC5\xCF\xA2\n"));
    EXPECT_TRUE(gbk.SectionExists("基本"));
    EXPECT_EQ(gbk.ReadString("基本", "k", ""), "信息");

    TIniFile missing(dir.File("none.ini"));
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.ReadString("a", "b", "dflt"), "dflt");
    EXPECT_EQ(missing.ReadInteger("a", "b", 9), 9);
}

}  // namespace
