// The indicator tree of a large bill: rebuilding every row, and "应用全部", which stores every
// item's index text (twice per row) in the document.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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
    testsupport::TTempDir Dir;
    std::unique_ptr<TIoModule> Document;
    TIoMemNode Root;
    std::unique_ptr<platform::TTreeList> Tree = std::make_unique<platform::TTreeList>(nullptr);
    TTechNormMan Man;
};

void BM_Rebuild(benchmark::State& state) {
    Bill bill(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(bill.Man.RebuildRows());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Rebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ApplyIndexToAll(benchmark::State& state) {
    Bill bill(static_cast<int>(state.range(0)));
    bill.Man.RebuildRows();
    int round = 0;
    for (auto _ : state) bill.Man.ApplyIndexToAll(std::to_string(1 + (++round % 9) / 10.0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplyIndexToAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
