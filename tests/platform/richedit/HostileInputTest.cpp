/*
 * Feeds malformed, truncated and mutated RTF to the reader and checks two outcomes: a refusal that
 * leaves no partial result, or a document that survives being written and read again. The tests
 * differ in where their bytes come from: a hand-written table, prefixes and random edits of one
 * sample, and a directory of stored files. Each input goes through expectStable with a label,
 * which is what identifies the input in a failure message. A crash or hang in the reader also
 * shows up here, since nothing catches it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "tests/platform/richedit/RtfPrint.h"
#include "tests/platform/richedit/RtfRoundTrip.h"

using namespace platform::rtf;

namespace {

// Whatever the reader made of the data, writing it and reading it again gives it back.
void expectStable(const std::string& data, const std::string& label) {
    ReadResult first = readRtf(data);
    // A refused input must come back with no paragraphs and a non-empty error, so a caller can't
    // mistake a half-read document for a result.
    if (!first.ok) {
        EXPECT_TRUE(first.document.paragraphs.empty()) << label;
        EXPECT_FALSE(first.error.empty()) << label;
        return;
    }
    // Only the first result is normalized. The second is compared as read, so the normal form has
    // to be exactly what the reader yields for the writer's output.
    Document doc = normalizedForRoundTrip(first.document);
    ReadResult second = readRtf(writeRtf(doc));
    // ASSERT leaves only this helper, so the calling loops carry on with their next input.
    ASSERT_TRUE(second.ok) << label;
    EXPECT_EQ(second.error, "") << label;
    EXPECT_EQ(second.document, doc) << label;
}

const std::string kSample =
    "{\\rtf1\\ansi\\ansicpg936\\uc2\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
    "{\\f13\\fnil\\fcharset134{\\*\\panose 02010600030101010101}\\'cb\\'ce\\'cc\\'e5;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator x;}{\\info{\\title t}}"
    "\\pard\\plain\\qc\\loch\\f0\\hich\\af0\\dbch\\af13{\\b\\fs32\\'b1\\'e0\\'d6\\'c6}\\par"
    "\\pard{\\i\\cf1\\uc1\\u-24679?\\u20013\\'d6\\'d0}{\\ul a\\{\\}\\\\\\tab b\\line c}"
    "{\\pict\\bin4 {}{}}{\\upr{x}{\\*\\ud{\\u-10179?\\u-8704?}}}\\par}";

TEST(HostileInput, GeneratedCases) {
    // Label first, then data. Strings holding NUL need an explicit length, because construction
    // from a plain literal stops at the first NUL.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"nul bytes", std::string("{\\rtf1 a\0b\0", 10)},
        {"only open", "{\\rtf1"},
        {"deep nesting", "{\\rtf1 " + std::string(200000, '{')},
        {"deep nesting closed",
         "{\\rtf1 " + std::string(50000, '{') + "x" + std::string(50000, '}') + "y}"},
        {"deep nesting in a picture",
         "{\\rtf1 {\\pict " + std::string(5000, '{') + std::string(5000, '}') + "}}"},
        {"deep font table", "{\\rtf1{\\fonttbl" + std::string(20000, '{') + "\\f1 a;"},
        {"many closes", "{\\rtf1 a" + std::string(100000, '}')},
        {"huge bin", "{\\rtf1 a\\bin2147483647 b}"},
        {"negative bin", "{\\rtf1 a\\bin-5 b}"},
        {"bin in skipped group", "{\\rtf1 a{\\*\\x\\bin999999999999}b"},
        {"long word", "{\\rtf1 \\" + std::string(100000, 'a') + " x}"},
        {"long number", "{\\rtf1 \\fs" + std::string(100000, '9') + " x}"},
        {"backslash at end", "{\\rtf1 a\\"},
        {"hex at end", "{\\rtf1 a\\'"},
        {"hex half", "{\\rtf1 a\\'4"},
        {"picture with lying sizes",
         "{\\rtf1 {\\pict\\picw-1\\pich99999999999\\picwgoal2147483647\\picscalex-9"
         "\\pngblip 89504e47}{\\pict\\jpegblip\\bin999 ff}"},
        {"thousands of cells", "{\\rtf1\\trowd\\cellx1" +
                                   [] {
                                       std::string cells;
                                       // 3000 cells against the single \cellx1 that defines the
                                       // row.
                                       for (int i = 0; i < 3000; ++i)
                                           cells += "\\intbl " + std::to_string(i) + "\\cell";
                                       return cells;
                                   }() +
                                   "\\row}"},
        {"full row after a paragraph outside the table",
         "{\\rtf1\\intbl a\\cell\\pard b\\par\\row" +
             [] {
                 std::string cells;
                 // With the cell before \row this makes 64, and these 63 have no \row after them.
                 for (int i = 0; i < 63; ++i) cells += "\\intbl c\\cell";
                 return cells;
             }() +
             "}"},
        {"deep nesting in a cell",
         "{\\rtf1\\trowd\\cellx9\\intbl " + std::string(20000, '{') + "x\\cell\\row"},
        {"header cut off", "{\\rtf1 a{\\header b{\\footer c"},
        {"kept group binary past the end", "{\\rtf1 a{\\*\\footnote\\bin99 }b}"},
        {"lead byte at end", "{\\rtf1\\ansicpg936 \\'d6"},
        {"uc huge", "{\\rtf1 \\uc2147483647\\u20013 abcdef}"},
        {"uc negative", "{\\rtf1 \\uc-5\\u20013 abc}"},
        {"u extremes", "{\\rtf1 \\u-2147483648 \\u2147483647 \\u65535 \\u0 x}"},
        {"high surrogate last", "{\\rtf1 \\u-10179?}"},
        {"surrogates only", "{\\rtf1 \\u-10179?\\u-10179?\\u-8704?\\u-8704?}"},
        {"cf out of range", "{\\rtf1{\\colortbl;\\red1;}\\cf-1 a\\cf99999 b\\cf2147483647 c}"},
        {"automatic text under a first colour entry that is one",
         "{\\rtf1{\\colortbl\\red255\\green0\\blue0;}{\\*\\k}\\cf5 a\\cf0 b}"},
        {"colour values", "{\\rtf1{\\colortbl\\red-5\\green999\\blue2147483647;}\\cf0 a}"},
        {"font numbers",
         "{\\rtf1{\\fonttbl{\\f-2147483648 a;}{\\f2147483647 b;}}\\f-2147483648 x"
         "\\f2147483647 y\\f5 z}"},
        {"font name controls", "{\\rtf1{\\fonttbl{\\f0 a\\'09\\'00b\\tab\\line\\par;}}\\f0 x}"},
        {"unknown codepages", "{\\rtf1\\ansicpg99999{\\fonttbl{\\f0\\cpg-7 a;}}\\f0 \\'e9\\'80}"},
        {"invalid utf8 cp", "{\\rtf1\\ansicpg65001 \\'ff\\'fe\\'c3(}"},
        {"star alone", "{\\rtf1 \\* a {\\*} b {\\*\\*\\*} c}"},
        {"ud outside upr", "{\\rtf1 a{\\*\\ud b}{\\ud c}}"},
        {"nested upr", "{\\rtf1{\\upr{\\upr a{\\*\\ud b}}{\\*\\ud c}}}"},
        {"fs limits", "{\\rtf1 \\fs0 a\\fs-4 b\\fs1 c\\fs2147483647 d}"},
    };
    std::string fonts = "{\\rtf1{\\fonttbl";
    for (int k = 0; k < 20000; ++k)
        fonts += "{\\f" + std::to_string(k) + " F" + std::to_string(k) + ";}";
    // The first brace closes the font table; \f19999 then selects the last font declared.
    cases.emplace_back("many fonts", fonts + "}\\f19999 x}");
    for (const auto& [label, data] : cases) expectStable(data, label);
}

TEST(HostileInput, EveryPrefixOfADocument) {
    // The bound is inclusive, so the run goes from the empty string to the whole sample.
    for (size_t n = 0; n <= kSample.size(); ++n)
        expectStable(kSample.substr(0, n), "prefix " + std::to_string(n));
}

TEST(HostileInput, MutatedDocuments) {
    // A fixed seed makes every run produce the same inputs. The state carries over between rounds,
    // so reproducing one round means replaying those before it.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps modulo 2^32. The shift drops the low bits, which repeat with
        // short periods in such a generator and would spoil the small remainders taken below.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const std::string alphabet = "{}\\'*;?0123456789-abuxcf \r\n\x80\xd6\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string data = kSample;
        int edits = 1 + next() % 8;
        for (int e = 0; e < edits; ++e) {
            size_t at = next() % data.size();
            switch (next() % 3) {
                case 0:
                    data[at] = alphabet[next() % alphabet.size()];
                    break;
                case 1:
                    // Removes one to four bytes; erase stops at the end of the string if fewer
                    // remain.
                    data.erase(at, 1 + next() % 4);
                    break;
                default:
                    data.insert(at, 1, alphabet[next() % alphabet.size()]);
                    break;
            }
            // The remainder by data.size() needs a non-empty string. Eight edits remove at most 32
            // bytes, so this matters if kSample becomes that short.
            if (data.empty()) data = "{";
        }
        expectStable(data, "round " + std::to_string(round));
    }
}

// Inputs kept from fuzzing runs and hand-made hostile files.
TEST(HostileInput, Corpus) {
    namespace fs = std::filesystem;
    fs::path dir(RICHEDIT_CORPUS_DIR);
    // Must stop the test here, as directory_iterator throws on a missing directory.
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Binary mode prevents newline translation, which would shift the byte counts given by
        // \bin.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        expectStable(data, entry.path().filename().string());
        ++count;
    }
    // Without this an empty directory would pass having tested nothing.
    EXPECT_GT(count, 0);
}

}  // namespace
