// The workbook writer checked by readers we did not write: python3-xlrd and LibreOffice.

#include "exportexcel/WorkbookFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "exportexcel/Biff8Writer.h"
#include "tests/exportexcel/IndicatorBook.h"
#include "tests/exportexcel/XlsReaders.h"
#include "tests/support/AsUser.h"

namespace {
namespace fs = std::filesystem;
using namespace xlstest;
using xls::Cell;

// Reads in binary so the bytes arrive unchanged. A file that cannot be opened yields an empty
// string instead of an error, so a comparison with known content fails in the test that asked.
std::string fileContent(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the text is on disk before the caller's next step.
void writeText(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

// The round trip most tests go through: write, check the file signature, read back with xlrd and
// hand over the single sheet. ASSERT macros need a void function, so failures here are only
// recorded; with no sheet read, the caller gets an empty XlrdSheet and its own checks continue on
// that.
XlrdSheet writeAndRead(const xls::Workbook& book, const fs::path& file) {
    std::string error;
    EXPECT_TRUE(xls::writeWorkbookFile(book, file.string(), error)) << error;
    // These four bytes begin the signature of an OLE2 compound file, the container an .xls
    // workbook is stored in.
    EXPECT_EQ(fileContent(file).substr(0, 4), "\xD0\xCF\x11\xE0");
    const XlrdBook read = readWithXlrd(file);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.sheets.size(), 1u);
    return read.sheets.empty() ? XlrdSheet{} : read.sheets[0];
}

TEST(WorkbookFile, IndicatorTableReadByXlrd) {
    TempDir dir;
    const auto book = indicatorBook();
    const XlrdSheet s = writeAndRead(book, dir / "某路段-技术经济指标.XLS");
    EXPECT_EQ(s.name, "某路段-技术经济指标");
    // One caption row and five data rows, so data row n of the book is sheet row n + 1 when
    // counted from zero.
    ASSERT_EQ(s.nrows, 6);
    ASSERT_EQ(s.ncols, 13);

    // Width from pixels: pixels * 256 / 7 (7 pixels per digit); 0 is Excel's 64 pixels.
    const int widths[13] = {2231, 2523, 9545, 5669, 2523, 3255, 3255,
                            3218, 3365, 3291, 2597, 2341, 2341};
    // The expected widths are rounded to the nearest unit of 1/256 character: 64 pixels give 64 *
    // 256 / 7 = 2340.57, which is stored as 2341.
    for (int c = 0; c < 13; ++c) {
        SCOPED_TRACE(c);
        const auto& col = book.columns[c];
        EXPECT_EQ(s.columns.at(c).width, widths[c]);
        EXPECT_EQ(s.columns.at(c).hidden, col.hidden);
        const XlrdCell& head = s.cell(0, c);
        EXPECT_EQ(head.kind, "text");
        EXPECT_EQ(head.value, col.caption);
        EXPECT_TRUE(head.bold);
        // Horizontal alignment codes of the format: 1 is left, 3 is right. Any column not aligned
        // right is expected to be left, in the caption as well as in the data.
        const int align = col.align == xls::Align::Right ? 3 : 1;
        EXPECT_EQ(head.horizontal, align);
        for (int r = 1; r < 6; ++r) {
            const XlrdCell& cell = s.cell(r, c);
            EXPECT_FALSE(cell.bold);
            // Blank cells are left out of the alignment check; only cells with a value must follow
            // their column.
            if (cell.kind != "empty") {
                EXPECT_EQ(cell.horizontal, align) << "row " << r;
            }
        }
    }

    // The first entry belongs to the caption row, which stays at level 0; the other five are the
    // data rows of the tree.
    const int levels[6] = {0, 0, 1, 2, 1, 0};
    for (int r = 0; r < 6; ++r) EXPECT_EQ(s.rows.at(r).outlineLevel, levels[r]) << "row " << r;

    // Texts as texts, numbers as numbers with their decimals as the number format.
    const std::vector<XlrdExpect> cells = {
        {1, 0, "text", "1", "General"},
        {2, 0, "text", "1.1", "General"},
        {3, 0, "text", "1.1.1", "General"},
        {3, 1, "text", "101-1", "General"},
        {2, 3, "text", "宽7m\n含便桥", "General"},
        {3, 4, "text", "m²", "General"},
        {5, 3, "text", "土石方\"挖方\"", "General"},
        {2, 5, "number", "2.5", "0.000"},
        {2, 6, "number", "2.5", "General"},
        {3, 7, "number", "3.3333333333333335", "General"},
        {2, 8, "number", "1000", "General"},
        {4, 8, "number", "250.75", "General"},
        {5, 8, "number", "-1500", "General"},
        {2, 10, "number", "1.1", "0.0"},
        {2, 11, "number", "1.21", "0.00"},
        {4, 10, "text", "x", "General"},
        {1, 8, "number", "100000", "General"},
        {4, 5, "empty", "", "General"},
        {3, 10, "empty", "", "General"},
        {1, 3, "empty", "", "General"},
    };
    // Each entry gives row, column, kind, value and number format. The value is the stored one,
    // not the shown one: 2.5 under the format 0.000 is still 2.5 here, while the LibreOffice test
    // below expects 2.500 for the same cell.
    expectCells(s, cells);
}

TEST(WorkbookFile, IndicatorTableConvertedByLibreOffice) {
    TempDir dir;
    const fs::path file = dir / "indicators.xls";
    std::string error;
    ASSERT_TRUE(xls::writeWorkbookFile(indicatorBook(), file.string(), error)) << error;
    const auto rows = convertWithLibreOffice(file, error);
    ASSERT_FALSE(rows.empty()) << error;

    // As shown: fixed decimals where the cell has them; "~" compares a number approximately.
    const std::vector<std::vector<std::string>> expected = {
        {"序号", "编码", "项目名称", "特征描述", "单位", "工程量", "平方米造价", "单方造价", "合价",
         "技术经济指标", "当期指数", "审核指数", "标准项目指标现值"},
        {"1", "1", "临时工程", "", "公路公里", "12.500", "12.5", "8000", "100000", "8000", "1.1",
         "1.21", "8800"},
        {"1.1", "101", "临时道路", "宽7m\n含便桥", "km", "2.500", "2.5", "400", "1000", "400",
         "1.1", "1.21", "440"},
        {"1.1.1", "101-1", "便道修筑", "泥结碎石路面", "m²", "3.000", "3", "~3.3333333333", "10",
         "3.33", "", "", "0"},
        {"1.2", "102", "临时供电", "", "总额", "", "0", "", "250.75", "", "x", "", "0"},
        {"2", "2", "路基工程", "土石方\"挖方\"", "km", "0.500", "0.5", "-3000", "-1500", "-3000",
         "", "", "0"},
    };
    // The row count, and below it each row's cell count, must match before the loops run, since
    // they index the expected table with positions taken from the converted one.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), expected[r].size()) << "row " << r;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& want = expected[r][c];
            // The mark is stripped before parsing. 10 / 3 differs from 3.3333333333 by about
            // 3e-11, well inside the tolerance, so the number of digits LibreOffice prints does
            // not matter.
            if (want.starts_with("~")) {
                EXPECT_NEAR(std::stod(rows[r][c]), std::stod(want.substr(1)), 1e-9);
            } else {
                EXPECT_EQ(rows[r][c], want) << "row " << r << " col " << c;
            }
        }
    }
}

// Many strings, long ones and ones of both character widths, so the shared strings run over
// many CONTINUE records and strings break at every kind of boundary.
TEST(WorkbookFile, SharedStringsAcrossContinueRecords) {
    xls::Workbook book;
    book.sheetName = "字符串";
    book.columns = {{"短", 50}, {"长", 50}};
    std::vector<std::pair<std::string, std::string>> expected;
    std::string longLatin, longChinese, mixed;
    for (int i = 0; i < 9000; ++i) longLatin += static_cast<char>('a' + i % 26);
    // Each character takes three bytes in UTF-8 but one 16-bit unit in the workbook: 5000 repeats
    // are 30000 bytes here and 10000 characters there.
    for (int i = 0; i < 5000; ++i) longChinese += "路基";
    for (int i = 0; i < 700; ++i) mixed += "ab桥梁c";
    for (int i = 0; i < 400; ++i) {
        std::string a = "项目" + std::to_string(i);
        std::string b;
        // The index changes the lengths, so strings end at shifting offsets within the records.
        // Case 0 gives 8000 to 8395 one-byte characters and case 1 gives 4001 to 4396 two-byte
        // ones, so the longer ones of both exceed the 8224 bytes a record can hold.
        switch (i % 5) {
            case 0:
                b = longLatin.substr(0, 8000 + i);
                break;
            case 1:
                // Cutting at a multiple of three bytes keeps every character whole; any other
                // length would leave broken UTF-8 at the end.
                b = longChinese.substr(0, 3 * (4000 + i));
                break;
            case 2:
                b = mixed;
                break;
            case 3:
                // Both symbols lie outside the 16-bit range and become surrogate pairs, so a
                // string's length in units differs from its number of characters.
                b = "𝄞 emoji 😀 " + std::to_string(i);
                break;
            case 4:
                b = "item " + std::to_string(i);
                break;
        }
        // Kept in step with the rows: entry i is sheet row i + 1, below the captions.
        expected.emplace_back(a, b);
        book.rows.push_back({0, {Cell::makeText(a), Cell::makeText(b)}});
    }
    // Repeats use the same shared string.
    book.rows.push_back({0, {Cell::makeText("项目7"), Cell::makeText(mixed)}});
    expected.emplace_back("项目7", mixed);

    TempDir dir;
    const XlrdSheet s = writeAndRead(book, dir / "strings.xls");
    ASSERT_EQ(s.nrows, static_cast<int>(expected.size()) + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        ASSERT_EQ(s.cell(r, 0).value, expected[i].first) << "row " << r;
        ASSERT_EQ(s.cell(r, 1).value, expected[i].second) << "row " << r;
    }

    // A second reader goes over the same file, because one that tolerates a wrongly split string
    // could hide it. Only the long column is compared.
    std::string error;
    const auto rows = convertWithLibreOffice(dir / "strings.xls", error);
    ASSERT_EQ(rows.size(), expected.size() + 1) << error;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(rows[i + 1].at(1), expected[i].second) << "row " << i + 1;
    }
}

// A text met again, in the same row or a later one, is one shared string; texts that are the
// same once cut at the cell limit are one too.
TEST(WorkbookFile, RepeatedTextsShareOneString) {
    xls::Workbook book;
    book.columns = {{"名称"}, {"B"}, {"C"}, {"D"}, {"E"}};
    const std::string wrapped = "同\n行";
    // Exactly at the limit, so it is stored whole, while the same text with "yz" added loses those
    // two characters and becomes equal to it.
    const std::string cut(xls::kMaxCellChars, 'x');
    book.rows = {
        {0,
         {Cell::makeText("同"), Cell::makeText("同"), Cell::makeText(wrapped),
          Cell::makeText(wrapped), Cell::makeText("名称")}},
        {1,
         {Cell::makeText(wrapped), Cell::makeText("新"), Cell::makeText("同"),
          Cell::makeText(cut + "yz"), Cell::makeText(cut)}},
        {0, {Cell::makeText("新"), Cell(), Cell::makeText("新")}},
    };
    const std::vector<std::vector<std::string>> want = {
        {"同", "同", wrapped, wrapped, "名称"}, {wrapped, "新", "同", cut, cut}, {"新", "", "新"}};

    TempDir dir;
    const XlrdSheet s = writeAndRead(book, dir / "repeats.xls");
    for (std::size_t r = 0; r < want.size(); ++r) {
        for (std::size_t c = 0; c < want[r].size(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r + 1 << " column " << c);
            const XlrdCell& cell = s.cell(static_cast<int>(r) + 1, static_cast<int>(c));
            // An empty expected string stands for a blank cell, which must come back as no cell at
            // all and not as an empty text.
            EXPECT_EQ(cell.kind, want[r][c].empty() ? "empty" : "text");
            EXPECT_EQ(cell.value, want[r][c]);
        }
    }

    // The SST record: references, then distinct strings (captions, 同, 同\n行, 新, the cut one).
    std::vector<std::uint8_t> stream;
    std::string error;
    ASSERT_TRUE(xls::buildWorkbookStream(book, stream, error)) << error;
    std::size_t p = 0;
    // Steps from record to record: two bytes of type, two of length, both little-endian, then the
    // data. Without an SST record the loop runs to the end of the stream, and the assertion after
    // it fails instead of reading past the buffer.
    while (p + 4 <= stream.size() && (stream[p] | stream[p + 1] << 8) != 0x00FC) {
        p += 4 + (stream[p + 2] | stream[p + 3] << 8);
    }
    // The record header of 4 bytes and the two 4-byte counts behind it must lie inside the stream.
    ASSERT_LE(p + 12, stream.size());
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(stream[at] | stream[at + 1] << 8 | stream[at + 2] << 16 |
                                          stream[at + 3] << 24);
    };
    // Five captions and 5 + 5 + 2 text cells; the blank cell in the last row makes no reference.
    EXPECT_EQ(u32(p + 4), 5u + 12u);
    // The cell 名称 repeats the first caption and adds nothing, so the cells bring only four new
    // strings.
    EXPECT_EQ(u32(p + 8), 5u + 4u);
}

// The limit of 32767 counts UTF-16 units, not bytes or characters. The emoji text has 40000 units;
// 16383 pairs fill 32766, and one more would need 32768, so the last unit stays unused.
TEST(WorkbookFile, TextBeyondCellLimitIsCutAtCharacterBoundary) {
    xls::Workbook book;
    book.columns = {{"A"}, {"B"}};
    std::string ascii(40000, 'x');
    std::string pairs;
    for (int i = 0; i < 20000; ++i) pairs += "😀";  // two UTF-16 units each
    book.rows.push_back({0, {Cell::makeText(ascii), Cell::makeText(pairs)}});
    TempDir dir;
    const XlrdSheet s = writeAndRead(book, dir / "long.xls");
    EXPECT_EQ(s.cell(1, 0).value, std::string(32767, 'x'));
    std::string cut;
    for (int i = 0; i < 16383; ++i) cut += "😀";  // 32766 units: the pair is not split
    EXPECT_EQ(s.cell(1, 1).value, cut);
}

// Characters Excel forbids in a sheet name become underscores, as do apostrophes at either end,
// and an empty name gets a default. The last name has 33 characters and is cut to 31, counted in
// characters, not in its 99 UTF-8 bytes.
TEST(WorkbookFile, SheetNameMadeValid) {
    const std::pair<std::string, std::string> cases[] = {
        {"a/b\\c:d*e?f[g]h", "a_b_c_d_e_f_g_h"},
        {"'引号'", "_引号_"},
        {"", "Sheet1"},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三",
         "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"},
    };
    TempDir dir;
    for (const auto& [given, want] : cases) {
        xls::Workbook book;
        book.sheetName = given;
        book.columns = {{"A"}};
        const XlrdSheet s = writeAndRead(book, dir / "name.xls");
        EXPECT_EQ(s.name, want) << given;
    }
}

// An empty workbook is tiny; its stream must still stay out of the mini stream.
TEST(WorkbookFile, EmptyWorkbookIsReadable) {
    // No columns and no rows. A compound file keeps streams shorter than 4096 bytes in the mini
    // stream, so the workbook stream has to be padded to at least that size.
    xls::Workbook book;
    book.sheetName = "空";
    TempDir dir;
    const XlrdSheet s = writeAndRead(book, dir / "empty.xls");
    EXPECT_EQ(s.name, "空");
    EXPECT_EQ(s.ncols, 0);
}

TEST(WorkbookFile, OutlineLevelsClampedToFormatRange) {
    xls::Workbook book;
    book.columns = {{"A"}};
    const int given[] = {-3, 0, 1, 7, 8, 20};
    const int want[] = {0, 0, 1, 7, 7, 7};
    // The cell holds the level as given, while the outline level read back is the one clamped to 0
    // to 7.
    for (int level : given) book.rows.push_back({level, {Cell::makeNumber(level)}});
    TempDir dir;
    const XlrdSheet s = writeAndRead(book, dir / "levels.xls");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.rows.at(i + 1).outlineLevel, want[i]) << given[i];
}

// Every value kind of the RK and NUMBER forms must come back exactly.
TEST(WorkbookFile, NumbersExact) {
    // An RK value packs a 30-bit signed integer, optionally divided by 100, or the top 30 bits of
    // a double. 536870911 and -536870912 are the ends of the integer range and 536870912 is just
    // beyond; 5368709.11 is the largest integer over 100. Values such as 0.1 + 0.2 and 3.0 / 7 fit
    // none of these and need a full NUMBER record.
    const double values[] = {0,       1,          -1,     536870911, -536870912, 536870912,
                             0.01,    -123.45,    1e-300, 1.5,       0.1 + 0.2,  1e15,
                             -2.5e-7, 5368709.11, -0.0,   1e308,     3.0 / 7,    42.42};
    xls::Workbook book;
    book.columns = {{"n"}};
    for (double v : values) book.rows.push_back({0, {Cell::makeNumber(v)}});
    book.rows.push_back({0, {Cell::makeNumber(NAN)}});  // not a number: left empty
    TempDir dir;
    const XlrdSheet s = writeAndRead(book, dir / "numbers.xls");
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const XlrdCell& c = s.cell(static_cast<int>(i) + 1, 0);
        ASSERT_EQ(c.kind, "number");
        // Compared for equality, with no tolerance, so a value wrongly packed as RK shows even in
        // its last bit. Negative zero equals zero here, so its sign is not checked.
        EXPECT_EQ(std::stod(c.value), values[i]) << c.value;
    }
    // The NaN row would be one more; it has no cell, so the sheet ends at the last real value.
    EXPECT_EQ(s.nrows, static_cast<int>(std::size(values)) + 1);
}

// The largest sheet the format holds: 65,536 rows. At 7 columns of full doubles the stream
// is beyond 7 MB, so the compound file needs DIFAT sectors.
TEST(WorkbookFile, LargestSheetWithDifat) {
    xls::Workbook book;
    book.sheetName = "大表";
    for (int c = 0; c < 7; ++c) book.columns.push_back({"列" + std::to_string(c), 80});
    // With the caption row this makes the full 65536 rows, so kMaxDataRows is one less than the
    // format's limit.
    book.rows.resize(xls::kMaxDataRows);
    for (std::size_t r = 0; r < book.rows.size(); ++r) {
        auto& row = book.rows[r];
        row.level = static_cast<int>(r % 3);
        for (int c = 0; c < 7; ++c) row.cells.push_back(Cell::makeNumber(r + c / 7.0 + 0.1));
    }
    TempDir dir;
    const fs::path file = dir / "big.xls";
    const XlrdSheet s = writeAndRead(book, file);
    // The compound file header lists 109 FAT sectors. With 512-byte sectors each covers 128
    // sectors, so 109 * 128 * 512 = 7143424 bytes can be reached without DIFAT. The bound of
    // 7864320 bytes lies above that.
    EXPECT_GT(fs::file_size(file), 7u * 1024 * 1024 + 512 * 1024);
    ASSERT_EQ(s.nrows, 65536);
    for (int r : {1, 2, 40000, 65535}) {
        for (int c : {0, 6}) {
            // Sheet row r holds data row r - 1. The terms are added in the same order as when the
            // cell was filled, because the comparison is exact and another order could round
            // differently.
            EXPECT_EQ(std::stod(s.cell(r, c).value), (r - 1) + c / 7.0 + 0.1);
        }
        EXPECT_EQ(s.rows.at(r).outlineLevel, (r - 1) % 3);
    }

    std::string error;
    const auto rows = convertWithLibreOffice(file, error);
    ASSERT_EQ(rows.size(), 65536u) << error;
    // The last data row has index 65534, and its first column adds only 0.1.
    EXPECT_EQ(rows.back().at(0), "65534.1");
}

TEST(WorkbookFile, BeyondFormatLimitsFailsAndKeepsOldFile) {
    TempDir dir;
    const fs::path file = dir / "old.xls";
    writeText(file, "previous content");

    xls::Workbook tooManyRows;
    tooManyRows.columns = {{"A"}};
    tooManyRows.rows.resize(xls::kMaxDataRows + 1);
    xls::Workbook tooManyColumns;
    // One more than the 256 columns a sheet can have.
    tooManyColumns.columns.resize(257);
    for (const auto* book : {&tooManyRows, &tooManyColumns}) {
        std::string error;
        EXPECT_FALSE(xls::writeWorkbookFile(*book, file.string(), error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(fileContent(file), "previous content");
        // The old file must be the only entry, so a failed write leaves no temporary file beside
        // it either.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.xls"});
    }
    // The other side of the limit: exactly 256 columns must still be written and read back.
    xls::Workbook widest;
    widest.columns.resize(256);
    widest.rows.push_back({0, std::vector<Cell>(256, Cell::makeNumber(1))});
    const XlrdSheet s = writeAndRead(widest, dir / "wide.xls");
    EXPECT_EQ(s.ncols, 256);
}

TEST(WorkbookFile, ReplacesTargetAndLeavesNoTemporaryFile) {
    TempDir dir;
    // The longest name the file system takes: the temporary name must still fit.
    const std::string names[] = {"out.xls", std::string(251, 'n') + ".xls"};
    for (const auto& name : names) {
        const fs::path file = dir / name;
        writeText(file, "old");
        const XlrdSheet s = writeAndRead(indicatorBook(), file);
        EXPECT_EQ(s.nrows, 6);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
        // Removed so that the next round's listing holds only its own file.
        fs::remove(file);
    }
}

// Folders nothing can be written to, also for root: below a regular file, below a missing
// folder, and a target that is a folder.
TEST(WorkbookFile, UnwritablePlaceFailsAndLeavesNothing) {
    TempDir dir;
    writeText(dir / "plain", "x");
    fs::create_directory(dir / "folder");
    // In order: a parent that is a regular file, a parent that does not exist, and a target that
    // is itself a folder.
    const fs::path targets[] = {dir / "plain" / "a.xls", dir / "missing" / "a.xls", dir / "folder"};
    for (const auto& t : targets) {
        std::string error;
        EXPECT_FALSE(xls::writeWorkbookFile(indicatorBook(), t.string(), error)) << t;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "plain"})) << t;
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
        EXPECT_EQ(fileContent(dir / "plain"), "x");
    }
    // An empty path must be refused as well.
    std::string error;
    EXPECT_FALSE(xls::writeWorkbookFile(indicatorBook(), "", error));
}

TEST(WorkbookFile, ReadOnlyFolderFailsAndLeavesNothing) {
    TempDir dir;
    fs::create_directory(dir / "ro");
    testsupport::OpenToOthers(dir.path().string());
    // This replaces all permission bits: owner and others may list and enter the folder, but
    // nobody may write to it.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // Root is not bound by permission bits, so the refusal can only be seen from an ordinary
    // account. The lambda folds both conditions, a failed write and a message, into the one bool
    // it returns.
    EXPECT_TRUE(testsupport::AnswerAsUser([&] {
        std::string error;
        return !xls::writeWorkbookFile(indicatorBook(), (dir / "ro" / "a.xls").string(), error) &&
               !error.empty();
    }));
    EXPECT_TRUE(fs::is_empty(dir / "ro"));
}

}  // namespace
