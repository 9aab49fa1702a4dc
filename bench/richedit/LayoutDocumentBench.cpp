// Opens a 10 MB description as a word processor writes one (a style sheet and list tables,
// styled paragraphs with indents and spacing, fields, hyperlinks, 40,000 bookmark pairs,
// tables with borders and merged cells, sections, headers and footers) in the rich-edit
// control, as the editor opens it; beside it the floor: the same data through the reader
// alone, the parse the control's load does first. The goal is 2 s for the whole open.
// Bookmarks at two counts show that the open grows in step with the input.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/richedit/RichEdit.h"
#include "platform/richedit/RtfReader.h"

using platform::TRichEdit;

namespace {

// Generates RTF text in memory and times two ways of taking it in: a full load into a new control,
// and the reader by itself. The large document and the bookmark strings are held in function
// statics, built on first use and before a timed loop starts, so generation stays out of the
// results and repeated runs see identical bytes. Both paths report the input size, which lets the
// times be set against the amount of data.
constexpr size_t kTargetBytes = 10u << 20;
constexpr int kBookmarks = 40000;

// Each paragraph stands alone: \pard and \plain drop whatever paragraph and character formatting
// came before, so one that follows a table is no longer in it. The number k makes the bookmark
// name unique and picks the extras: 10 gets a link, 25 a page field, 50 both.
std::string paragraph(int k) {
    std::string n = std::to_string(k);
    std::string p = "\\pard\\s1\\qj\\fi480\\li0\\ri0\\sb120\\sa120\\sl360\\slmult1\\keepn";
    p += "{\\*\\bkmkstart b" + n + "}";
    p += "\\plain\\f1\\fs28 \\u26412?\\u24037?\\u31243?\\u20026? road works " + n;
    p += "{\\*\\bkmkend b" + n + "}";
    if (k % 10 == 0)
        p += " {\\field{\\*\\fldinst HYPERLINK \"http://example.cn/" + n +
             "\"}{\\fldrslt {\\ul\\cf2 link}}}";
    if (k % 25 == 0) p += " {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}";
    p += " m{\\super 3} CO{\\sub 2}\\par\r\n";
    return p;
}

// Two rows that share the edge at 2000. The first cell starts a vertical merge (\clvmgf) and the
// one below continues it (\clvmrg), which is why that one is empty. The second row has no edge at
// 6000, so its cell d runs from 2000 to 9000 under both b and c.
std::string table(int k) {
    std::string cell =
        "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
        "\\clbrdrr\\brdrs\\brdrw10\\clcbpat3";
    std::string n = std::to_string(k);
    return "\\trowd\\trgaph108" + cell + "\\clvmgf\\cellx2000" + cell + "\\cellx6000" + cell +
           "\\cellx9000\\pard\\intbl a" + n + "\\cell b\\cell c\\cell\\row\r\n" +
           "\\trowd\\trgaph108" + cell + "\\clvmrg\\cellx2000" + cell +
           "\\cellx9000\\pard\\intbl\\cell d\\cell\\row\r\n";
}

const std::string& document() {
    static const std::string rtf = [] {
        std::string out =
            "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fcharset134 "
            "\\'cb\\'ce\\'cc\\'e5;}}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;"
            "\\red217\\green217\\blue217;}{\\stylesheet{\\s0 Normal;}{\\s1\\sb120\\sa120 Body;}}"
            "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc10\\levelstartat1"
            "{\\leveltext\\'02\\'00\\u12289 ?;}{\\levelnumbers\\'01;}\\fi-420\\li420}\\listid1}}"
            "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
            "\\paperw11906\\paperh16838\\margl1800\\margr1800\r\n"
            "{\\header\\pard header\\par}{\\footer\\pard page {\\field{\\*\\fldinst PAGE}"
            "{\\fldrslt 1}}\\par}\r\n";
        int k = 0;
        // The size is tested before each round, so the text ends with the first round that reaches
        // 10,485,760 bytes and is slightly longer than that.
        while (out.size() < kTargetBytes) {
            if (k % 40 == 0)
                out += "\\pard{\\listtext \\u19968?\\u12289?\\tab}\\ls1\\ilvl0 heading " +
                       std::to_string(k) + "\\par\r\n";
            if (k % 200 == 199) out += table(k);
            // Paragraph 4999 also meets the table's condition, so the new section starts right
            // after a table. The paper sizes are the portrait ones swapped.
            if (k % 5000 == 4999) out += "\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\r\n";
            out += paragraph(k++);
        }
        return out + "}";
    }();
    return rtf;
}

std::string bookmarks(int count) {
    // No \par is written, so all the bookmarks fall into one paragraph and little besides them
    // adds to the work.
    std::string out = "{\\rtf1\\ansi ";
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        out += "{\\*\\bkmkstart b" + n + "}word{\\*\\bkmkend b" + n + "} ";
    }
    return out + "}";
}

void open(benchmark::State& state, const std::string& rtf) {
    for (auto _ : state) {
        // A new control for each pass; making and destroying it is part of the measured time.
        TRichEdit edit;
        bool ok = edit.loadFromString(rtf);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["MB"] = static_cast<double>(rtf.size()) / (1 << 20);
}

void parse(benchmark::State& state, const std::string& rtf) {
    for (auto _ : state) {
        auto result = platform::rtf::readRtf(rtf);
        benchmark::DoNotOptimize(result.document.paragraphs.size());
    }
    state.counters["MB"] = static_cast<double>(rtf.size()) / (1 << 20);
}

void BM_OpenLayoutDocument(benchmark::State& state) {
    open(state, document());
}

void BM_ParseLayoutDocumentFloor(benchmark::State& state) {
    parse(state, document());
}

void BM_OpenBookmarks(benchmark::State& state) {
    // The inputs differ by a factor of 4, so linear work takes about 4 times as long on the large
    // one, and quadratic work about 16 times.
    static const std::string small = bookmarks(kBookmarks / 4), large = bookmarks(kBookmarks);
    open(state, state.range(0) == kBookmarks ? large : small);
}

void BM_ParseBookmarksFloor(benchmark::State& state) {
    static const std::string small = bookmarks(kBookmarks / 4), large = bookmarks(kBookmarks);
    parse(state, state.range(0) == kBookmarks ? large : small);
}

}  // namespace

BENCHMARK(BM_OpenLayoutDocument)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ParseLayoutDocumentFloor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenBookmarks)
    ->Arg(kBookmarks / 4)
    ->Arg(kBookmarks)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_ParseBookmarksFloor)
    ->Arg(kBookmarks / 4)
    ->Arg(kBookmarks)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
