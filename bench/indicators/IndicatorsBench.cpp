// The indicator tree of a large bill: rebuilding every row, and "应用全部", which stores every
// item's index text in the document, beside SQLite's C API storing the same rows, each once,
// in one transaction, with the durability the host sets.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/MemTree.h"
#include "indicators/TechNormMan.h"
#include "platform/Framework.h"
#include "platform/TreeList.h"
#include "tests/support/TempDir.h"

namespace {

// A bill of `count` priced items: sections of 10 items with 9 sub-items each.
struct Bill {
    explicit Bill(int count) {
        platform::TApplication::ensureQtApp();
        Document = TIoModule::OpenDocument(Dir.File("bill.db"), true);
        TIoTable* table = Document->GetIoTable(TTableClass::BQItem);
        // One transaction spans every Save below, so the rows are committed together at Commit
        // rather than one by one.
        TIoTransaction transaction(Document.get());
        TIoMemNode* section = nullptr;
        for (int i = 0; i < count; ++i) {
            auto* item = static_cast<TBQItem*>(table->NewObject(""));
            item->ID = "bq" + std::to_string(i);
            item->Kind = 1 + i % 2;
            item->Code = std::to_string(100 + i);
            item->Name = "清单项目" + item->Code;
            item->Features = "特征描述";
            item->Unit = "m³";
            item->Quantity = 1 + i % 7;
            item->Total = 1000.0 + i;
            item->IndexText = "1.05;0.98";
            item->Save(0);
            // Item 0 meets this test, so section is set before its first use. With i = 10 a new
            // section starts and items 11 to 19 go under it; 1000 items give 100 sections.
            if (i % 10 == 0)
                section = Root.AddChild(item);
            else
                section->AddChild(item);
        }
        transaction.Commit();
        for (int c = 0; c < TechNormColumn::Count; ++c) Tree->createColumn();
        Man.BindTree(Tree.get());
        Man.SetSourceRoot(&Root);
    }
    // Members are destroyed in reverse order: Man goes before the Tree and Root it was given
    // pointers to, and Document before the folder object its file path came from. Keep this order
    // when adding members.
    testsupport::TTempDir Dir;
    std::unique_ptr<TIoModule> Document;
    TIoMemNode Root;
    std::unique_ptr<platform::TTreeList> Tree = std::make_unique<platform::TTreeList>(nullptr);
    TTechNormMan Man;
};

void BM_Rebuild(benchmark::State& state) {
    Bill bill(static_cast<int>(state.range(0)));
    // The bill is built before the loop, so only the rebuilding is timed.
    for (auto _ : state) benchmark::DoNotOptimize(bill.Man.RebuildRows());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Rebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ApplyIndexToAll(benchmark::State& state) {
    Bill bill(static_cast<int>(state.range(0)));
    bill.Man.RebuildRows();
    int round = 0;
    // The index changes on each pass, so no pass applies the value of the one before: round 1
    // gives "1.100000", round 8 "1.800000", round 9 "1.000000", then it repeats.
    for (auto _ : state) bill.Man.ApplyIndexToAll(std::to_string(1 + (++round % 9) / 10.0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplyIndexToAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Floor: the same items' index texts stored once each with SQLite's C API, in one
// transaction (synchronous = NORMAL, as the host opens a document), the cells set as the
// rows are walked.
void BM_ApplyIndexToAllFloor(benchmark::State& state) {
    Bill bill(static_cast<int>(state.range(0)));
    bill.Man.RebuildRows();
    const std::string path = bill.Dir.File("bill.db");
    bill.Document.reset();  // the floor has the file to itself
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open failed");
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    std::vector<int64_t> rows;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT RowNo FROM BQItem ORDER BY RowNo", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(select, 0));
    sqlite3_finalize(select);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE BQItem SET IndexText = ?1 WHERE RowNo = ?2", -1, &update,
                       nullptr);
    int round = 0;
    for (auto _ : state) {
        const std::string index = std::to_string(1 + (++round % 9) / 10.0);
        const std::string text = index + ";0.98";
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        int row = 0;
        const std::function<void(platform::TTreeListNode*)> apply =
            [&](platform::TTreeListNode* node) {
                node->setText(TechNormColumn::Exponent, index);
                sqlite3_bind_text(update, 1, text.data(), static_cast<int>(text.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int64(update, 2, rows[static_cast<size_t>(row)]);
                if (sqlite3_step(update) != SQLITE_DONE) throw std::runtime_error("update");
                sqlite3_reset(update);
                ++row;
                for (int i = 0; i < node->count(); ++i) apply(node->item(i));
            };
        for (int i = 0; i < bill.Tree->count(); ++i) apply(bill.Tree->item(i));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplyIndexToAllFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
