// Loading the tree grid as the information and indicator trees do: 50,000 rows on three
// levels with 13 columns, inside one bulk update, expanded at the end; beside the same rows
// put into a bare Qt item model (QStandardItemModel) shown by a plain QTreeView.
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <string>

#include "platform/Framework.h"
#include "platform/TreeList.h"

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

}  // namespace

BENCHMARK(BM_TreeList_Load50k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QStandardItemModel_Load50k)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
