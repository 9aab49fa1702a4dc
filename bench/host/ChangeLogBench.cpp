// What the change log costs: the same saves with the log and without it (origin "-", which
// the store's triggers pass over), on a file and on the server (BASEINFO_TEST_PG), also of
// an item whose description the save leaves as it is (the log still holds its digest), and the
// opening of a document whose log holds 100,000 changes beside one whose log is empty.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/host/BenchItems.h"
#include "host/BaseInfo.h"
#include "host/ChangeLog.h"
#include "host/IoModule.h"
#include "host/Utils.h"

namespace {

constexpr int kItems = 10000;
constexpr int kLogged = 100000;
constexpr size_t kDescribed = 8000;  // a description of a few pages

const std::string& Folder() {
    static const std::string folder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("changelog-bench-" + GenLiteGUID());
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
        return path.string();
    }();
    return folder;
}

// A document of kItems items on the store (0 a file, 1 the server), one per base name;
// empty when there is no server.
std::string Document(int store, const std::string& base) {
    static std::map<std::string, std::string> made;
    const std::string key = std::to_string(store) + base;
    if (auto found = made.find(key); found != made.end()) return found->second;
    std::string name;
    if (store == 0) {
        name = Folder() + "/" + base + ".db";
    } else {
        const char* uri = std::getenv("BASEINFO_TEST_PG");
        if (!uri || !*uri || std::string(uri) == "skip") return {};
        name = std::string(uri) + (std::string(uri).find('?') == std::string::npos ? "?" : "&") +
               "document=changelog-bench-" + base + "-" + GenLiteGUID();
    }
    auto doc = TIoModule::OpenDocument(name, true);
    doc->SetChangeOrigin(ChangeOrigin::Unlogged);
    hostbench::FillItems(*doc, kItems);
    return made[key] = name;
}

// Every item's content changed once, in one transaction.
void ChangeAll(TIoModule& doc, TIoTable& table, int round) {
    TIoTransaction transaction(&doc);
    for (table.MoveFirst(); !table.Eof(); table.MoveNext()) {
        auto* item = static_cast<TBaseInfo*>(table.GetCurObject());
        item->Content = "内容 " + std::to_string(round);
        if (!item->Save(0)) throw std::runtime_error("save failed");
    }
    transaction.Commit();
}

// A compile description of this many bytes, as an item's rich text holds it.
std::vector<uint8_t> Description(size_t size) {
    std::string text = "{\\rtf1\\ansi\\deff0 ";
    while (text.size() + 1 < size) text += "\\f0\\fs21 \\'b1\\'e0\\'d6\\'c6\\par ";
    text.resize(size - 1);
    text += "}";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// described: the item holds a description of that many bytes, which the save leaves as it is.
void SaveOne(benchmark::State& state, int store, bool logged, size_t described = 0) {
    const std::string base =
        (described ? "desc-" : "one-") + std::string(logged ? "logged" : "unlogged");
    const std::string name = Document(store, base);
    if (name.empty()) return state.SkipWithError("BASEINFO_TEST_PG is not set: no server");
    auto doc = TIoModule::OpenDocument(name);
    TBaseInfoTable* table = doc->BaseInfoTable();
    table->Open();
    table->Locate("Code", TFieldValue{hostbench::CodeOf(kItems / 2)});
    auto* item = static_cast<TBaseInfo*>(table->GetCurObject());
    if (described && item->Blob.Size() != described) {
        doc->SetChangeOrigin(ChangeOrigin::Unlogged);
        item->Blob.SetBytes(Description(described));
        if (!item->Save(0)) throw std::runtime_error("save failed");
    }
    doc->SetChangeOrigin(logged ? ChangeOrigin::Set : ChangeOrigin::Unlogged);
    int round = 0;
    for (auto _ : state) {
        item->Content = "值 " + std::to_string(++round);
        if (!item->Save(0)) throw std::runtime_error("save failed");
    }
}

void SaveBatch(benchmark::State& state, int store, bool logged) {
    const std::string name = Document(store, logged ? "batch-logged" : "batch-unlogged");
    if (name.empty()) return state.SkipWithError("BASEINFO_TEST_PG is not set: no server");
    auto doc = TIoModule::OpenDocument(name);
    doc->SetChangeOrigin(logged ? ChangeOrigin::Batch : ChangeOrigin::Unlogged);
    TIoTable* table = doc->BaseInfoTable();
    table->Open();
    int round = 0;
    for (auto _ : state) ChangeAll(*doc, *table, ++round);
    state.SetItemsProcessed(state.iterations() * kItems);
}

// Opening and reading the items, as every session does; the log is never read.
void Open(benchmark::State& state, bool withLog) {
    const std::string name = Document(0, withLog ? "open-logged" : "open-unlogged");
    if (withLog) {
        static bool filled = false;
        if (!filled) {
            auto doc = TIoModule::OpenDocument(name);
            doc->SetChangeOrigin(ChangeOrigin::Batch);
            TIoTable* table = doc->BaseInfoTable();
            table->Open();
            for (int round = 0; round < kLogged / kItems; ++round) ChangeAll(*doc, *table, round);
            filled = true;
        }
    }
    for (auto _ : state) {
        auto doc = TIoModule::OpenDocument(name);
        doc->BaseInfoTable()->Open();
        benchmark::DoNotOptimize(doc->BaseInfoTable()->GetRecordCount());
    }
}

}  // namespace

BENCHMARK_CAPTURE(SaveOne, file_logged, 0, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SaveOne, file_floor_unlogged, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SaveOne, file_described_logged, 0, true, kDescribed)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SaveOne, file_described_floor_unlogged, 0, false, kDescribed)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SaveBatch, file_logged, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SaveBatch, file_floor_unlogged, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SaveOne, server_logged, 1, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SaveOne, server_floor_unlogged, 1, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SaveOne, server_described_logged, 1, true, kDescribed)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SaveOne, server_described_floor_unlogged, 1, false, kDescribed)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SaveBatch, server_logged, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SaveBatch, server_floor_unlogged, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, file_100000_logged_changes, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, file_floor_empty_log, false)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
