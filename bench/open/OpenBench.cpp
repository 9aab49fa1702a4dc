// Opening a document, the work every command and the window pay: the data file opened and
// LoadInfo run with the four information trees bound, on documents of 1,000 to 100,000
// items. Beside it the floor: the same rows read with SQLite's C API and the same number of
// tree-grid nodes filled with the same cells.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/open/BenchDocument.h"
#include "bench/support/RawRows.h"
#include "host/Utils.h"
#include "intf/Registry.h"
#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "tests/support/FakeHostModules.h"
#include "tests/support/TempDir.h"
#include "tree/InfoTreeMan.h"

namespace {

namespace fs = std::filesystem;
using platform::TColumnKind;
using platform::TTreeList;
using platform::TTreeListNode;

testsupport::TTempDir& Dir() {
    // Never destroyed before the benchmarks are done: the folder goes with the process.
    static testsupport::TTempDir dir;
    return dir;
}

// A document file with `count` items, built once per size.
const std::string& PreparedDocument(int count) {
    static std::map<int, std::string> built;
    auto it = built.find(count);
    if (it != built.end()) return it->second;
    const std::string path = Dir().File("prepared-" + std::to_string(count) + ".db");
    benchdoc::WriteDocument(path, count);
    return built[count] = path;
}

std::string FreshCopy(const std::string& source, const std::string& name) {
    const std::string path = Dir().File(name);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
    fs::copy_file(source, path);
    return path;
}

// The window's four information trees: the shared column order, the calculation tree with
// its button column at 11.
struct Trees {
    Trees() {
        platform::TApplication::ensureQtApp();
        Form = std::make_unique<platform::TForm>();
        for (int t = 0; t < 4; ++t) {
            auto* tree = new TTreeList(Form.get());
            const bool calc = t == 2;
            for (int c = 0; c < (calc ? 14 : 13); ++c) {
                const int kindAt = calc && c > 11 ? c - 1 : c;
                tree->createColumn(calc && c == 11                ? TColumnKind::Button
                                   : kindAt == 2                  ? TColumnKind::Memo
                                   : kindAt == 6                  ? TColumnKind::PickList
                                   : kindAt == 7                  ? TColumnKind::Wrapper
                                   : kindAt == 10 || kindAt == 12 ? TColumnKind::Popup
                                                                  : TColumnKind::Plain);
            }
            List[t] = tree;
        }
    }
    int TotalNodes() const {
        int total = 0;
        for (TTreeList* tree : List) total += tree->totalCount();
        return total;
    }
    void Clear() {
        for (TTreeList* tree : List) tree->clearNodes();
    }
    std::unique_ptr<platform::TForm> Form;
    TTreeList* List[4] = {};
};

Trees& SharedTrees() {
    static Trees trees;
    return trees;
}

constexpr int32_t kGroups[4] = {1, 2, 3, 8};

// One open through the records manager; returns the nodes filled.
int OpenThroughManager(benchmark::State* state, const std::string& path, Trees& trees) {
    testsupport::FakeInfoModule owner;
    // An existing document, as the host opens it: the new-document steps do not run.
    TDocRegistry registry;
    registry.Existing = true;
    owner.DocRegistry = &registry;
    InfoManFactories factories;
    factories.CreateTreeMan = [](TInfoMan& man) -> std::unique_ptr<InfoTreeManIntf> {
        return std::make_unique<TInfoTreeMan>(&man);
    };
    auto man = std::make_unique<TInfoMan>(&owner, std::move(factories));
    InfoTreeManIntf* managers[4] = {man->BudgetTreeMan.get(), man->AttrTreeMan.get(),
                                    man->CalcTreeMan.get(), man->FilingTreeMan.get()};
    for (int t = 0; t < 4; ++t) {
        auto& tree = dynamic_cast<TInfoTreeMan&>(*managers[t]);
        tree.BindTree(trees.List[t]);
        tree.SetGroupNo(kGroups[t]);
    }
    if (state) state->ResumeTiming();
    auto doc = TIoModule::OpenDocument(path);
    owner.UnitProject = doc.get();
    const bool loaded = man->LoadInfo();
    if (state) state->PauseTiming();
    if (!loaded) throw std::runtime_error("LoadInfo failed");
    const int nodes = trees.TotalNodes();
    trees.Clear();
    man.reset();
    owner.UnitProject = nullptr;
    owner.DocRegistry = nullptr;
    return nodes;
}

// Opens fresh copies of a document through the records manager with the four trees bound.
// As made, a document's first opening merges the template and writes the result; one that
// was opened before is merged again but, changing nothing, writes nothing: the usual case.
void OpenCopies(benchmark::State& state, bool openedBefore) {
    const int count = static_cast<int>(state.range(0));
    const std::string saved = GetAppDir();
    SetAppDir(Dir().File("app"));  // no templates, no marker files
    Trees& trees = SharedTrees();
    std::string source = PreparedDocument(count);
    if (openedBefore) {
        source = FreshCopy(source, "opened-" + std::to_string(count) + ".db");
        OpenThroughManager(nullptr, source, trees);
    }
    int nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy(source, "open.db");
        nodes = OpenThroughManager(&state, path, trees);
        state.ResumeTiming();
    }
    SetAppDir(saved);
    state.counters["nodes"] = nodes;
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_OpenDocument(benchmark::State& state) {
    OpenCopies(state, false);
}

void BM_OpenDocumentOpenedBefore(benchmark::State& state) {
    OpenCopies(state, true);
}

// ---- the floor ----

using benchraw::TRawItem;

std::vector<TRawItem> ReadRows(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("open failed");
    std::vector<TRawItem> items = benchraw::ReadItems(db);
    sqlite3_close(db);
    return items;
}

void Fill(TTreeListNode* node, TRawItem& item, int group) {
    node->setInt(0, item.SEQ);
    node->setText(1, item.Name);
    node->setText(2, item.Content);
    node->setText(7, item.Content);
    node->setText(9, item.Code);
    node->setText(3, item.ExtValue);
    node->setInt(4, item.GroupNo);
    node->setInt(5, item.Kind);
    node->setText(8, item.Unit);
    node->setText(group == 3 ? 12 : 11, item.RECORDID);
    node->setInt(group == 3 ? 13 : 12, item.Flag);
    node->setData(&item);
}

// Rows grouped once by group and parent, in sequence then row order, walked depth first.
void FillGroupTree(std::vector<TRawItem>& items, TTreeList& tree, int group) {
    std::unordered_map<std::string, std::vector<TRawItem*>> children;
    for (TRawItem& item : items)
        if (item.GroupNo == group && item.SEQ != 0) children[item.PARENTID].push_back(&item);
    for (auto& [parent, list] : children)
        std::stable_sort(list.begin(), list.end(),
                         [](const TRawItem* a, const TRawItem* b) { return a->SEQ < b->SEQ; });
    auto walk = [&](auto& self, const std::string& parent, TTreeListNode* node) -> void {
        auto found = children.find(parent);
        if (found == children.end()) return;
        for (TRawItem* item : found->second) {
            TTreeListNode* child = node ? node->addChild() : tree.add();
            Fill(child, *item, group);
            self(self, item->ID, child);
        }
    };
    walk(walk, "-1", nullptr);
}

void FillFilingTree(std::vector<TRawItem>& items, TTreeList& tree) {
    std::vector<std::pair<long long, TRawItem*>> filing;
    for (TRawItem& item : items)
        if (item.RECORDID.rfind("Record", 0) == 0)
            filing.emplace_back(std::atoll(item.RECORDID.c_str() + 6), &item);
    std::stable_sort(filing.begin(), filing.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [number, item] : filing) Fill(tree.add(), *item, 8);
}

// The items' ids in row order, straight from the file.
std::vector<std::string> StoredOrder(const std::string& path) {
    std::vector<std::string> ids;
    for (const TRawItem& item : ReadRows(path)) ids.push_back(item.ID);
    return ids;
}

// A first opening writes what the template's merge makes of the document: every
// characteristic before the other items. The floor's side of that write: the
// characteristics' rows take keys below the lowest, in row order, in one transaction.
void MoveCharacteristicsFirst(sqlite3* db, const std::vector<TRawItem>& items) {
    if (items.empty()) return;
    std::vector<int64_t> rows;
    for (const TRawItem& item : items)
        if (item.GroupNo == 2) rows.push_back(item.Row);
    sqlite3_stmt* move = nullptr;
    sqlite3_prepare_v2(db, "UPDATE BaseInfo SET RowNo = ?1 WHERE RowNo = ?2", -1, &move, nullptr);
    int64_t key = std::min<int64_t>(items.front().Row, 1) - static_cast<int64_t>(rows.size());
    for (int64_t row : rows) {
        sqlite3_bind_int64(move, 1, key++);
        sqlite3_bind_int64(move, 2, row);
        if (sqlite3_step(move) != SQLITE_DONE) throw std::runtime_error("move failed");
        sqlite3_reset(move);
    }
    sqlite3_finalize(move);
}

// A document file opened as the floor opens it, closed when it goes: the host's document is
// closed outside the timed region (its log's write-back goes to a thread), so the floor's
// close, with its checkpoint and syncs, is not timed either.
struct FloorDb {
    sqlite3* Db = nullptr;
    explicit FloorDb(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("open failed");
    }
    ~FloorDb() { sqlite3_close(Db); }
    FloorDb(const FloorDb&) = delete;
    FloorDb& operator=(const FloorDb&) = delete;
};

// The rows read as the floor reads them; with `write`, read and moved inside one write
// transaction, the file's durability set as the host sets it.
std::vector<TRawItem> ReadRowsForFloor(sqlite3* db, bool write) {
    if (!write) return benchraw::ReadItems(db);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::vector<TRawItem> items = benchraw::ReadItems(db);
    MoveCharacteristicsFirst(db, items);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("commit failed");
    return items;
}

void OpenFloor(benchmark::State& state, bool write) {
    const int count = static_cast<int>(state.range(0));
    const std::string source = PreparedDocument(count);
    Trees& trees = SharedTrees();
    // The same number of nodes as the records manager fills, and with `write` the same rows
    // left in the same order, or the floor is not fair.
    std::vector<std::string> merged;
    const int expected = [&] {
        const std::string saved = GetAppDir();
        SetAppDir(Dir().File("app"));
        const std::string copy = FreshCopy(source, "floor-check.db");
        const int nodes = OpenThroughManager(nullptr, copy, trees);
        merged = StoredOrder(copy);
        SetAppDir(saved);
        return nodes;
    }();
    if (write) {
        const std::string copy = FreshCopy(source, "floor-check.db");
        ReadRowsForFloor(FloorDb(copy).Db, true);
        if (StoredOrder(copy) != merged) {
            state.SkipWithError("the floor's write leaves the rows in another order");
            return;
        }
    }
    int nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy(source, "floor.db");
        state.ResumeTiming();
        auto db = std::make_unique<FloorDb>(path);
        std::vector<TRawItem> items = ReadRowsForFloor(db->Db, write);
        for (int t = 0; t < 4; ++t) {
            TTreeList& tree = *trees.List[t];
            tree.beginUpdate();
            tree.clearNodes();
            if (kGroups[t] == 8)
                FillFilingTree(items, tree);
            else
                FillGroupTree(items, tree, kGroups[t]);
            tree.endUpdate();
            tree.fullExpand();
        }
        state.PauseTiming();
        nodes = trees.TotalNodes();
        trees.Clear();
        items.clear();
        db.reset();
        state.ResumeTiming();
    }
    if (nodes != expected) state.SkipWithError("the floor filled another number of nodes");
    state.counters["nodes"] = nodes;
    state.SetItemsProcessed(state.iterations() * count);
}

// Reads the rows and fills the nodes: the floor of every opening.
void BM_OpenDocumentFloor(benchmark::State& state) {
    OpenFloor(state, false);
}

// Also writes the first opening's change as SQLite's C API does it at the least.
void BM_OpenDocumentWriteFloor(benchmark::State& state) {
    OpenFloor(state, true);
}

// Each size beside its floor, one right after the other, so that the machine's load meets
// both alike; timed as wall time (the tree grid works on the main thread).
const bool registered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"BM_OpenDocument", BM_OpenDocument},
        {"BM_OpenDocumentOpenedBefore", BM_OpenDocumentOpenedBefore},
        {"BM_OpenDocumentFloor", BM_OpenDocumentFloor},
        {"BM_OpenDocumentWriteFloor", BM_OpenDocumentWriteFloor},
    };
    for (int count : {1000, 5000, 10000, 100000})
        for (const auto& [name, run] : runs)
            benchmark::RegisterBenchmark(name, run)
                ->Arg(count)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
