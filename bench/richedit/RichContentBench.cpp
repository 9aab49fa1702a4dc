// Loads a 5 MB description with 20 pictures and 50 tables into the rich-edit control and
// saves it again; beside it, the floor: the same text without pictures and tables, where the
// table cells are ordinary paragraphs.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/richedit/RichEdit.h"
#include "platform/richedit/RtfWriter.h"

using platform::TRichEdit;
using namespace platform::rtf;

namespace {

// Builds one document in two forms and times a load followed by a save of each. The fixture fills
// a rich and a flat paragraph list side by side, writes both as RTF once and keeps the strings for
// all runs. The rich benchmark also runs the flat form in each iteration with its own clock, so
// one result line carries both times; a second benchmark lets the framework time the flat form
// alone.
constexpr int kPictures = 20;
constexpr int kTables = 50;
constexpr size_t kTargetBytes = 5u << 20;

struct Pair {
    std::string rich, plain;
};

// Noise, so the PNG does not shrink to nothing: about 24 KB.
std::string picturePng(int seed) {
    QImage image(100, 80, QImage::Format_RGB32);
    // Each picture has its own seed, so the pictures differ. The state must not be 0, or the
    // shifts below would yield 0 for ever; seeds 0 to 19 keep well away from that.
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed);
    for (int py = 0; py < image.height(); ++py)
        for (int px = 0; px < image.width(); ++px) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            image.setPixel(px, py, 0xFF000000u | (x & 0xFFFFFF));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

const Pair& fixture() {
    static const Pair pair = [] {
        CharFormat plain{"宋体", 10.5};
        CharFormat bold{"黑体", 12, true};
        const std::string filler =
            "本工程为某某公路改建工程，编制依据为交通运输部颁发的概算预算编制办法。Plain text. ";
        Document rich, flat;
        // Adds the same paragraph to both forms, which keeps their ordinary text equal.
        auto text = [&](const std::string& s, const CharFormat& f) {
            Paragraph p;
            appendText(p, s, f);
            rich.paragraphs.push_back(p);
            flat.paragraphs.push_back(p);
        };
        // Tables and pictures spread through the first part; text pads the rest.
        for (int k = 0; k < kTables; ++k) {
            text("表" + std::to_string(k) + "：" + filler, bold);
            TableRow row;
            for (int c = 0; c < 4; ++c) row.cells.push_back(TableCell{.rightEdge = (c + 1) * 2000});
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 4; ++c) {
                    Paragraph cell;
                    appendText(cell, "单元" + std::to_string(r) + "-" + std::to_string(c), plain);
                    // The flat copy is taken before the table flags are set, so there the cell
                    // stays an ordinary paragraph.
                    flat.paragraphs.push_back(cell);
                    cell.inTable = cell.endsCell = true;
                    // The last cell of a row carries the row's definition, with right edges at
                    // 2000, 4000, 6000 and 8000.
                    if (c == 3) cell.endsRow = row;
                    rich.paragraphs.push_back(cell);
                }
            if (k < kPictures) {
                Paragraph p;
                appendText(p, "附图：", plain);
                // Copied before the picture is appended: the flat form gets the caption alone.
                flat.paragraphs.push_back(p);
                Picture pic;
                pic.kind = Picture::Kind::Png;
                pic.data = picturePng(k);
                pic.width = 100;
                pic.height = 80;
                // 100 by 80 pixels at 96 to the inch, in twips: 15 to a pixel.
                pic.goalWidth = 1500;
                pic.goalHeight = 1200;
                appendPicture(p, pic, {});
                rich.paragraphs.push_back(p);
            }
        }
        // Each test writes out the whole rich document, so the padding goes in by 2,000 paragraphs
        // at a time to keep the tests few. The flat form gets the same padding but is not measured
        // here, and the rich one may pass 5 MB by up to one batch.
        while (writeRtf(rich).size() < kTargetBytes) {
            for (int k = 0; k < 2000; ++k) text(filler + filler, plain);
        }
        return Pair{writeRtf(rich), writeRtf(flat)};
    }();
    return pair;
}

size_t loadAndSave(const std::string& rtf, benchmark::State& state) {
    // A new control each time, so nothing is left over from the load before.
    TRichEdit edit;
    if (!edit.loadFromString(rtf)) state.SkipWithError("load failed");
    return edit.saveToString().size();
}

void BM_RichContentLoadSave(benchmark::State& state) {
    const Pair& f = fixture();
    double plainSeconds = 0;
    int plainRuns = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadAndSave(f.rich, state));
        // The floor in the same run, untimed by the framework.
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(loadAndSave(f.plain, state));
        plainSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++plainRuns;
        state.ResumeTiming();
    }
    state.counters["rich_bytes"] = static_cast<double>(f.rich.size());
    state.counters["plain_bytes"] = static_cast<double>(f.plain.size());
    // The mean of the flat runs: 1.5 s over 3 runs gives 500. The test avoids a division by zero
    // when no iteration ran.
    state.counters["plain_ms"] = plainRuns ? plainSeconds * 1000 / plainRuns : 0;
}

void BM_PlainTextLoadSave(benchmark::State& state) {
    const Pair& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(loadAndSave(f.plain, state));
    state.counters["plain_bytes"] = static_cast<double>(f.plain.size());
}

BENCHMARK(BM_RichContentLoadSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainTextLoadSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
