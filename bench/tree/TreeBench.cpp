// Reloading the budget tree beside a floor that walks the same records in memory once and
// builds the same rows, and one finished edit written back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/IoTable.h"
#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/FakeHostModules.h"
#include "tests/support/TempDir.h"
#include "tree/InfoTreeMan.h"

namespace {

// A document of `count` budget items: top-level items with four children each.
struct Fixture {
    // Sets up a budget tree over a real document file and times the tree manager's reload, a bare
    // rebuild of the same rows, and an edit typed into a cell. The fixture connects the document,
    // an owner module, a form with its tree list and the manager, and loads the tree once, so the
    // benchmarks start from a filled tree. The floor borrows the fixture's open table but fills a
    // second tree list, then compares row counts with the first. The connections are raw pointers,
    // which makes the order of setup and teardown matter.
    explicit Fixture(int count) {
        platform::TApplication::ensureQtApp();
        std::vector<testsupport::TItemRow> items;
        // Both loops test the size, so the total is exact and the last family may have fewer
        // children. A family is 5 items: 200 items make 40 top-level ones, t0 to t39, with
        // children such as t0_0.
        for (int i = 0; items.size() < static_cast<size_t>(count); ++i) {
            const std::string id = "t" + std::to_string(i);
            items.push_back({.Code = "C" + id, .Content = "值", .ID = id, .SEQ = i + 1, .Kind = 1});
            for (int j = 0; j < 4 && items.size() < static_cast<size_t>(count); ++j)
                items.push_back({.Code = "C" + id + "_" + std::to_string(j),
                                 .ID = id + "_" + std::to_string(j),
                                 .PARENTID = id,
                                 .SEQ = j + 1,
                                 .Kind = 1});
        }
        Document = testsupport::TDocumentBuilder(Dir.File("Bench.db")).Items(items).Open();
        Owner.UnitProject = Document.get();
        Form = std::make_unique<platform::TForm>();
        // The form is passed as the owner and nothing here deletes the tree, so the pointer is
        // good only as long as the form.
        Tree = new platform::TTreeList(Form.get());
        for (int c = 0; c < 13; ++c)
            Tree->createColumn(c == 2               ? platform::TColumnKind::Memo
                               : c == 6             ? platform::TColumnKind::PickList
                               : c == 7             ? platform::TColumnKind::Wrapper
                               : c == 10 || c == 12 ? platform::TColumnKind::Popup
                                                    : platform::TColumnKind::Plain);
        InfoManFactories factories;
        // Manager() casts to TInfoTreeMan without a check and depends on this factory making that
        // type.
        factories.CreateTreeMan = [](TInfoMan& owner) -> std::unique_ptr<InfoTreeManIntf> {
            return std::make_unique<TInfoTreeMan>(&owner);
        };
        Man = std::make_unique<TInfoMan>(&Owner, std::move(factories));
        Man->Table = Document->BaseInfoTable();
        Man->Table->Open();
        // The tree and the group are set before the load; group 1 is also the one the floor
        // filters by.
        Manager().BindTree(Tree);
        Manager().SetGroupNo(1);
        Manager().LoadFromOwner();
    }
    // The manager goes first, while the tree, the owner and the table it was given still exist.
    // The owner's pointer is cleared before the members are destroyed, since Document goes before
    // Owner.
    ~Fixture() {
        Man.reset();
        Form.reset();
        Owner.UnitProject = nullptr;
    }
    TInfoTreeMan& Manager() { return static_cast<TInfoTreeMan&>(*Man->BudgetTreeMan); }

    // Declared first and so destroyed last, after the document whose file lies in it.
    testsupport::TTempDir Dir;
    testsupport::FakeInfoModule Owner;
    std::unique_ptr<TIoModule> Document;
    std::unique_ptr<platform::TForm> Form;
    platform::TTreeList* Tree = nullptr;
    std::unique_ptr<TInfoMan> Man;
};

void BM_ReloadBudgetTree(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(f.Manager().Reload());
    state.counters["rows"] = f.Tree->totalCount();
}
BENCHMARK(BM_ReloadBudgetTree)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// Floor: the same records walked in the table's memory as the reload walks them (no query),
// grouped once by parent, sorted by sequence (table order kept) and built into the same rows
// with the same cells, in a tree list of its own.
void BM_ReloadBudgetTreeFloor(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    auto* tree = new platform::TTreeList(f.Form.get());
    // The same column kinds as the fixture's tree, so setting a cell meets the same kind of column
    // in both.
    for (int c = 0; c < 13; ++c) tree->createColumn(f.Tree->column(c)->kind());
    for (auto _ : state) {
        TBaseInfoTable& table = *f.Man->Table;
        // Grouped afresh in each iteration, so the grouping and sorting count towards the floor.
        // The lists hold pointers to the table's own records, not copies.
        std::unordered_map<std::string, std::vector<TBaseInfo*>> children;
        for (table.MoveFirst(); !table.Eof(); table.MoveNext()) {
            auto* record = static_cast<TBaseInfo*>(table.GetCurObject());
            if (record->GroupNo == 1 && record->SEQ != 0)
                children[record->PARENTID].push_back(record);
        }
        for (auto& [parent, list] : children)
            std::stable_sort(list.begin(), list.end(), [](const TBaseInfo* a, const TBaseInfo* b) {
                return a->SEQ < b->SEQ;
            });
        tree->beginUpdate();
        tree->clearNodes();
        // A lambda cannot name itself, so it is passed in as `self`. A null node means top level;
        // an id that is nobody's parent is not in the map and ends the descent. From "-1" the walk
        // reaches t0, then t0_0 to t0_3, then t1.
        auto walk = [&](auto& self, const std::string& parent,
                        platform::TTreeListNode* node) -> void {
            auto found = children.find(parent);
            if (found == children.end()) return;
            for (TBaseInfo* record : found->second) {
                platform::TTreeListNode* row = node ? node->addChild() : tree->add();
                row->setInt(0, record->SEQ);
                row->setText(1, record->Name);
                row->setText(2, record->Content);
                // The content goes into two columns, 2 and 7; columns 6 and 10 are left unset.
                row->setText(7, record->Content);
                row->setText(9, record->Code);
                row->setText(3, record->ExtValue);
                row->setInt(4, record->GroupNo);
                row->setInt(5, record->Kind);
                row->setText(8, record->Unit);
                row->setText(11, record->RECORDID);
                row->setInt(12, record->Flag);
                row->setData(record);
                self(self, record->ID, row);
            }
        };
        walk(walk, "-1", nullptr);
        tree->endUpdate();
        tree->fullExpand();
    }
    // The two times can be compared only if both trees hold the same number of rows.
    if (tree->totalCount() != f.Tree->totalCount())
        state.SkipWithError("the floor built another number of rows");
    state.counters["rows"] = tree->totalCount();
}
BENCHMARK(BM_ReloadBudgetTreeFloor)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// One typed content written back and saved, with its follow-ups.
void BM_WriteBackEdit(benchmark::State& state) {
    Fixture f(200);
    // Taken once and used in each pass, so writing an edit back must leave this node in place.
    platform::TTreeListNode* row = f.Tree->item(0);
    int n = 0;
    for (auto _ : state) {
        f.Tree->clickCell(row, 7);
        // The counter makes each typed text differ from the one before, so no pass types the value
        // already there.
        f.Tree->setEditText("值" + std::to_string(++n));
        f.Tree->closeEditor();
    }
}
BENCHMARK(BM_WriteBackEdit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
