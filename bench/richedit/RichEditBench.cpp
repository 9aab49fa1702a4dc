// Loads a 1 MB RTF document into the rich-edit control, puts values in place of 300
// different markers (each 20 times) through the control's find and replace, as the
// compile-description editor does, and writes the document back; beside it the same text
// work on a plain std::u16string.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/richedit/RichEdit.h"
#include "platform/richedit/RtfWriter.h"

using platform::TRichEdit;
using namespace platform::rtf;

namespace {

// 300 markers placed 20 times make 6,000 replacements in a run.
constexpr int kMarkers = 300;
constexpr int kRepeats = 20;

// markers[k] is replaced by values[k]; the two lists are filled together and must stay of equal
// length.
struct Fixture {
    std::string rtf;
    std::vector<std::string> markers, values;
};

// Pads to three digits: 7 gives XM007.
std::string code(int k) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "XM%03d", k);
    return buffer;
}

const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture f;
        for (int k = 0; k < kMarkers; ++k) {
            f.markers.push_back("<#" + code(k) + "#>");
            // The lengths vary so that replacements shift the following text by different amounts:
            // 13 gives 值13 and six letters v, as 13 % 7 = 6. No value contains a marker, so a
            // replacement cannot create new work.
            f.values.push_back("值" + std::to_string(k) + std::string(k % 7, 'v'));
        }
        const std::string filler =
            "本工程为某某公路改建工程，编制依据为交通运输部颁发的概算预算编制办法。";
        const std::string shortFiller = "本工程为公路改建，";
        CharFormat plain{"宋体", 10.5, false, false, false, {}};
        CharFormat bold{"宋体", 12, true, false, false, {}};
        Document doc;
        int placed = 0;
        // Markers in lower case now and then: the search ignores letter case.
        while (placed < kMarkers * kRepeats) {
            Paragraph p;
            for (int m = 0; m < 4 && placed < kMarkers * kRepeats; ++m, ++placed) {
                // 7 and 300 have no common factor, so each 300 steps visit every marker once in a
                // scattered order: step 1 takes marker 7, step 43 takes marker 1. After 6,000
                // steps each has been placed 20 times, provided kMarkers stays free of the factor
                // 7.
                std::string marker = f.markers[(placed * 7) % kMarkers];
                // Step 5 takes marker 35 and writes it as <#xm035#>.
                if (placed % 5 == 0)
                    for (char& c : marker) c = static_cast<char>(std::tolower(c));
                appendText(p, shortFiller, plain);
                // Every third marker has a format other than the text before it, so the
                // replacements also meet changes of format.
                appendText(p, marker, placed % 3 == 0 ? bold : plain);
            }
            doc.paragraphs.push_back(p);
        }
        // Pad to 1 MB with text that holds no marker.
        while (writeRtf(doc).size() < (1u << 20)) {
            Paragraph p;
            appendText(p, filler + filler + "Plain ASCII text, too.", plain);
            doc.paragraphs.push_back(p);
        }
        f.rtf = writeRtf(doc);
        return f;
    }();
    return f;
}

// Goes through the document once for each marker, from the start, in the order of the list.
void replaceCodes(TRichEdit& edit, const Fixture& f) {
    for (int k = 0; k < kMarkers; ++k) {
        const std::string& marker = f.markers[k];
        const std::string& value = f.values[k];
        // Lengths are asked from the control because the strings are UTF-8: 值 alone takes three
        // bytes, so size() would select too much.
        int markerLength = TRichEdit::charLength(marker);
        int valueLength = TRichEdit::charLength(value);
        int p = edit.find(marker, 0);
        while (p >= 0) {
            edit.select(p, markerLength);
            edit.replaceSelection(value);
            // Continues behind the inserted value, so the new text is not searched again.
            p = edit.find(marker, p + valueLength);
        }
    }
}

// Folds A to Z only, which is enough because the markers consist of ASCII characters.
char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? c + 32 : c;
}

// Returns the first match at or after from, or npos. An empty search text counts as not found.
size_t findNoCase(const std::u16string& text, const std::u16string& what, size_t from) {
    if (what.empty() || text.size() < what.size()) return std::u16string::npos;
    char16_t first = lower(what[0]);
    // Written as a sum because text.size() - what.size() - from could wrap around below zero.
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        if (lower(text[i]) != first) continue;
        size_t k = 1;
        while (k < what.size() && lower(text[i + k]) == lower(what[k])) ++k;
        if (k == what.size()) return i;
    }
    return std::u16string::npos;
}

void replaceCodes(std::u16string& text, const Fixture& f) {
    for (int k = 0; k < kMarkers; ++k) {
        // Converted to UTF-16 first, so that positions and lengths below count the same units as
        // the text.
        std::u16string marker = QString::fromStdString(f.markers[k]).toStdU16String();
        std::u16string value = QString::fromStdString(f.values[k]).toStdU16String();
        size_t p = findNoCase(text, marker, 0);
        while (p != std::u16string::npos) {
            text.replace(p, marker.size(), value);
            p = findNoCase(text, marker, p + value.size());
        }
    }
}

void BM_RichEditLoadReplaceSave(benchmark::State& state) {
    const Fixture& f = fixture();
    size_t written = 0;
    for (auto _ : state) {
        TRichEdit edit;
        if (!edit.loadFromString(f.rtf)) state.SkipWithError("load failed");
        replaceCodes(edit, f);
        written = edit.saveToString().size();
    }
    state.counters["rtf_bytes"] = static_cast<double>(f.rtf.size());
    state.counters["written_bytes"] = static_cast<double>(written);
    state.counters["replacements"] = kMarkers * kRepeats;
}

void BM_RichEditLoad(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        TRichEdit edit;
        edit.loadFromString(f.rtf);
    }
}

void BM_RichEditReplaceOnly(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        // A new control is loaded for each iteration because the replacement uses up the markers;
        // a second pass over the same text would find none.
        TRichEdit edit;
        edit.loadFromString(f.rtf);
        state.ResumeTiming();
        replaceCodes(edit, f);
    }
}

void BM_RichEditSave(benchmark::State& state) {
    const Fixture& f = fixture();
    TRichEdit edit;
    edit.loadFromString(f.rtf);
    // Done before the loop, so what is measured is writing the document with the values in place.
    replaceCodes(edit, f);
    for (auto _ : state) benchmark::DoNotOptimize(edit.saveToString());
}

void BM_U16StringReplace(benchmark::State& state) {
    const Fixture& f = fixture();
    TRichEdit edit;
    edit.loadFromString(f.rtf);
    // Taken from the control itself, so both sides start from the same characters.
    const std::u16string original = QString::fromStdString(edit.text()).toStdU16String();
    std::u16string text;
    for (auto _ : state) {
        // The copy is part of the measured time. The string is declared outside the loop, so its
        // last state is still there for the comparison below.
        text = original;
        replaceCodes(text, f);
    }
    // Both do the same text work.
    replaceCodes(edit, f);
    if (QString::fromStdString(edit.text()).toStdU16String() != text)
        state.SkipWithError("the control and the string disagree");
    state.counters["chars"] = static_cast<double>(original.size());
}

BENCHMARK(BM_RichEditLoadReplaceSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RichEditLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RichEditReplaceOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RichEditSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_U16StringReplace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Lets the program run without a display unless the caller has chosen a platform. It must come
    // before QApplication, which reads the variable when it is constructed.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The controls need a living application object, so it is created before any benchmark runs.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
