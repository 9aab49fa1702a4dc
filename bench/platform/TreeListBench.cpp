// Loading the tree grid as the information and indicator trees do: 50,000 rows on three
// levels with 13 columns, inside one bulk update, expanded at the end; beside the same rows
// put into a bare Qt item model (QStandardItemModel) shown by a plain QTreeView.
// The heap the grid's cells take for 100,000 rows of 14 columns filled as the information
// trees fill them, beside the same texts kept in one plain std::string a row (the floor) and
// in a vector of variants a row (a cell of its own each, the grid's former layout).
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Framework.h"
#include "platform/TreeList.h"
#include "tree/InfoColumns.h"

using namespace platform;

namespace {

constexpr int kColumns = 13;
// 50 top rows x 40 children x 24 grandchildren = 50 + 2,000 + 48,000 = 50,050 rows.
constexpr int kTop = 50, kMid = 40, kLeaf = 24;

std::string cellTextFor(int row, int col) {
    return "项目" + std::to_string(row) + "-" + std::to_string(col);
}

void fillRow(TTreeListNode* n, int row) {
    for (int c = 0; c < kColumns; ++c) n->setText(c, cellTextFor(row, c));
}

void BM_TreeList_Load50k(benchmark::State& state) {
    TApplication::ensureQtApp();
    TTreeList tree(nullptr);
    tree.setBounds(0, 0, 1000, 600);
    for (int c = 0; c < kColumns; ++c) tree.createColumn();
    tree.widget()->show();
    for (auto _ : state) {
        int row = 0;
        tree.beginUpdate();
        tree.clearNodes();
        for (int t = 0; t < kTop; ++t) {
            auto* top = tree.add();
            fillRow(top, row++);
            for (int m = 0; m < kMid; ++m) {
                auto* mid = top->addChild();
                fillRow(mid, row++);
                for (int l = 0; l < kLeaf; ++l) fillRow(mid->addChild(), row++);
            }
        }
        tree.endUpdate();
        tree.fullExpand();
        QApplication::processEvents();
        benchmark::DoNotOptimize(tree.totalCount());
    }
    state.counters["rows"] = tree.totalCount();
}

void BM_QStandardItemModel_Load50k(benchmark::State& state) {
    TApplication::ensureQtApp();
    QStandardItemModel model;
    QTreeView view;
    view.resize(1000, 600);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.show();
    int rows = 0;
    for (auto _ : state) {
        int row = 0;
        model.clear();
        model.setColumnCount(kColumns);
        auto makeRow = [&](int r) {
            QList<QStandardItem*> items;
            for (int c = 0; c < kColumns; ++c)
                items << new QStandardItem(QString::fromStdString(cellTextFor(r, c)));
            return items;
        };
        QStandardItem* root = model.invisibleRootItem();
        for (int t = 0; t < kTop; ++t) {
            auto top = makeRow(row++);
            for (int m = 0; m < kMid; ++m) {
                auto mid = makeRow(row++);
                for (int l = 0; l < kLeaf; ++l) mid.front()->appendRow(makeRow(row++));
                top.front()->appendRow(mid);
            }
            root->appendRow(top);
        }
        view.expandAll();
        QApplication::processEvents();
        rows = row;
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = rows;
}

// ---- the cells' heap

constexpr int kInfoRows = 100000;
constexpr int kInfoColumns = 14;

// Bytes the allocator holds for the program, small blocks and large mapped ones.
std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Item i of the benchmark documents (two fifths budget items, a fifth each characteristics,
// calculation items and filing items) as the tree managers put it into a row: the last cell
// first, the number cells as integers, the content twice (memo and wrapper), the filing
// items' number over their sequence.
template <class Row>
void fillInfoRow(Row& row, int i, std::array<int, 4>& inGroup) {
    const int slot = i % 10;
    const int doc = slot < 4 ? 1 : slot < 6 ? 2 : slot < 8 ? 3 : 0;
    const int group = doc == 0 ? 8 : doc;
    const int n = inGroup[static_cast<size_t>(doc)]++;
    const int kind = i % 7 == 0 ? 2 : 1;
    const std::string content = "内容" + std::to_string(i);
    const std::string recordId = doc == 0 ? "Record" + std::to_string(n + 1) : std::string();
    const int seq = doc == 0 ? n + 1 : n % 5 == 0 ? n / 5 + 1 : n % 5;
    if (group == 3)
        row.setInt(InfoColumn::CalcFlag, i % 11 == 0);
    else
        row.setInt(InfoColumn::Flag, i % 11 == 0);
    row.setInt(InfoColumn::Seq, seq);
    row.setText(InfoColumn::Name, "名称" + std::to_string(i));
    row.setText(InfoColumn::Memo, content);
    row.setText(InfoColumn::Content, content);
    row.setText(InfoColumn::Code, "CB" + std::to_string(i));
    row.setText(InfoColumn::ExtValue, kind == 2 ? "一类地区\\二类地区\\三类地区" : "");
    row.setInt(InfoColumn::GroupNo, doc);
    row.setInt(InfoColumn::Kind, kind);
    row.setText(InfoColumn::Unit, i % 3 == 0 ? "km" : "");
    row.setText(group == 3 ? InfoColumn::CalcRecordId : InfoColumn::RecordId, recordId);
    if (group == 8) row.setText(InfoColumn::Seq, std::to_string(n + 1));
}

void reportCells(benchmark::State& state, std::size_t bytes) {
    state.counters["cell_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["bytes_per_row"] = static_cast<double>(bytes) / kInfoRows;
}

struct NodeRow {
    TTreeListNode* node;
    void setText(int c, std::string_view s) { node->setText(c, s); }
    void setInt(int c, std::int64_t v) { node->setInt(c, v); }
};

// The grid: the rows made first (every fifth at the top, four children under it), then
// filled; the cells are what the filling added, with each node's own handle on its cells.
// The time is the filling's alone.
void BM_TreeListCells_100k(benchmark::State& state) {
    TApplication::ensureQtApp();
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<TTreeList>(nullptr);
        for (int c = 0; c < kInfoColumns; ++c) tree->createColumn();
        tree->beginUpdate();
        std::vector<TTreeListNode*> rows;
        rows.reserve(kInfoRows);
        for (int i = 0; i < kInfoRows; ++i)
            rows.push_back(i % 5 == 0 ? tree->add()
                                      : rows[static_cast<size_t>(i - i % 5)]->addChild());
        const std::size_t before = heapInUse();
        state.ResumeTiming();
        std::array<int, 4> inGroup{};
        for (int i = 0; i < kInfoRows; ++i) {
            NodeRow row{rows[static_cast<size_t>(i)]};
            fillInfoRow(row, i, inGroup);
        }
        state.PauseTiming();
        bytes = heapInUse() - before + kInfoRows * sizeof(TCellStore);
        benchmark::DoNotOptimize(rows.back()->text(InfoColumn::Name));
        tree->endUpdate();
        tree.reset();
        state.ResumeTiming();
    }
    reportCells(state, bytes);
}

// The floor: each row's final texts one after another in a plain std::string of its own.
struct TextRow {
    std::array<std::string, kInfoColumns> cells;
    void setText(int c, std::string_view s) { cells[static_cast<size_t>(c)] = s; }
    void setInt(int c, std::int64_t v) { cells[static_cast<size_t>(c)] = std::to_string(v); }
};

void BM_PlainStringCells_100k(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        auto rows = std::make_unique<std::vector<std::string>>(kInfoRows);
        std::array<int, 4> inGroup{};
        for (int i = 0; i < kInfoRows; ++i) {
            TextRow row;
            fillInfoRow(row, i, inGroup);
            std::string& joined = (*rows)[static_cast<size_t>(i)];
            for (const std::string& cell : row.cells) joined += cell;
            joined.shrink_to_fit();
        }
        state.PauseTiming();
        bytes = heapInUse() - before;
        rows.reset();
        state.ResumeTiming();
    }
    reportCells(state, bytes);
}

// A variant for every cell up to the last set one, grown as the columns are set.
struct VariantRow {
    std::vector<TCellValue> cells;
    void set(int c, TCellValue v) {
        if (c >= static_cast<int>(cells.size())) cells.resize(static_cast<size_t>(c) + 1);
        cells[static_cast<size_t>(c)] = std::move(v);
    }
    void setText(int c, std::string_view s) { set(c, std::string(s)); }
    void setInt(int c, std::int64_t v) { set(c, v); }
};

void BM_VariantVectorCells_100k(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        auto rows = std::make_unique<std::vector<VariantRow>>(kInfoRows);
        std::array<int, 4> inGroup{};
        for (int i = 0; i < kInfoRows; ++i)
            fillInfoRow((*rows)[static_cast<size_t>(i)], i, inGroup);
        state.PauseTiming();
        bytes = heapInUse() - before;
        rows.reset();
        state.ResumeTiming();
    }
    reportCells(state, bytes);
}

}  // namespace

BENCHMARK(BM_TreeListCells_100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainStringCells_100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VariantVectorCells_100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TreeList_Load50k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QStandardItemModel_Load50k)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
