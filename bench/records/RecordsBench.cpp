// Records manager benchmarks beside their floors: the same rows read and written with
// SQLite's C API directly, in the same run.
//   ApplyTemplateList whole: merge of 5,000 template records into a document of 5,000 items,
//   and insertion of 5,000 records into an empty document.
//   CheckRequired over 100,000 items on the open table (floor: the same full rows in memory)
//   and with loading the table (floor: the same full rows read first).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/RawRows.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "intf/IntfBaseInfo.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"

namespace {

namespace fs = std::filesystem;

// The document and the template both hold this many items, so in the merge each template code C0
// to C4999 meets exactly one item of the document.
constexpr int kMergeItems = 5000;
constexpr int kCheckItems = 100000;

// The owner a TInfoMan is built with. Its UnitProject is set by hand once a document is open and
// cleared again before that document goes.
class BenchOwner : public TIntfBaseInfo {
public:
    BenchOwner() { ModuleID = GetModuleID(); }
};

const fs::path& WorkDir() {
    // Never destroyed: the clean-up at exit still needs it.
    static const fs::path* dir = [] {
        // mkdtemp writes the folder's real name over the X's in place, so the pattern has to be a
        // string of our own that can be changed, and the path is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "records-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        return new fs::path(pattern);
    }();
    return *dir;
}

// A static object whose destructor runs at process exit and removes the folder with all the copies
// in it.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // this destructor would end the process.
        fs::remove_all(WorkDir(), ec);
    }
} cleanup;

// Item i of a document: a quarter of them characteristics (group 2), and every fifth of the
// others required for tenders with an empty content.
void FillItem(TBaseInfo& r, int i, const char* idPrefix) {
    r.ID = std::string(idPrefix) + std::to_string(i);
    r.PARENTID = "-1";
    r.SEQ = i + 1;
    // The code depends on i alone, not on the prefix: document item D7 and template item T7 are
    // both C7, and that is how old and new rows find each other.
    r.Code = "C" + std::to_string(i);
    // Multiples of four go to group 2, the others to 1 + i % 3, which can be 2 as well: items 4,
    // 5, 6 and 7 get groups 2, 3, 1 and 2. Of twelve items in a row, six are in group 2 and three
    // each in groups 1 and 3.
    r.GroupNo = i % 4 == 0 ? 2 : 1 + i % 3;
    r.Name = "名称" + std::to_string(i);
    // The same condition as for Flag below, so an item is flagged exactly when it is empty. Of
    // 100,000 items the check therefore has 20,000 to report.
    r.Content = i % 5 == 0 ? "" : "内容" + std::to_string(i);
    r.Kind = 1;
    r.Flag = i % 5 == 0 ? 1 : 0;
}

// A document file with `count` items, built once and copied for every iteration.
const std::string& PreparedDocument(int count) {
    // References into a std::map stay valid as other sizes are added, so the returned path may be
    // kept. A size is entered only after its file is complete.
    static std::map<int, std::string> built;
    auto it = built.find(count);
    if (it != built.end()) return it->second;
    const std::string path = (WorkDir() / ("prepared-" + std::to_string(count) + ".db")).string();
    {
        // The document's scope ends before the path is handed out, because FreshCopy takes only
        // the main file and not a log beside it.
        auto doc = TIoModule::OpenDocument(path, true);
        TBaseInfoTable* table = doc->BaseInfoTable();
        table->Open();
        // One transaction around all the saves, so that SQLite does not commit once for every row.
        doc->StartTransaction();
        for (int i = 0; i < count; ++i) {
            auto* r = dynamic_cast<TBaseInfo*>(table->NewObject(""));
            FillItem(*r, i, "D");
            r->Save(0);
        }
        doc->Commit();
    }
    return built[count] = path;
}

std::string FreshCopy(const std::string& source, const std::string& name) {
    const std::string path = (WorkDir() / name).string();
    // The side files have to go too, or a log left by the last iteration would lie beside a new
    // database of the same name. Removing a file that is not there is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
    // copy_file refuses an existing target, hence the removal first. With an empty source no file
    // is left at the path, and whoever opens it starts a new one.
    if (!source.empty()) fs::copy_file(source, path);
    return path;
}

// The template: the same codes as the document's items, with the template's own ids.
std::vector<std::unique_ptr<TBaseInfo>> MakeTemplate() {
    std::vector<std::unique_ptr<TBaseInfo>> records;
    for (int i = 0; i < kMergeItems; ++i) {
        auto r = std::make_unique<TBaseInfo>(nullptr, osFromFile);
        FillItem(*r, i, "T");
        // Replaces what FillItem set, the empty contents included, so a template value can be told
        // from a document's own.
        r->Content = "默认";
        records.push_back(std::move(r));
    }
    return records;
}

// Only ApplyTemplateList is timed: copying, opening, building the template and closing happen
// while the clock is paused. Each iteration must leave the clock running, since the next one
// begins by pausing it.
void ApplyTemplate(benchmark::State& state, bool merge) {
    const std::string source = merge ? PreparedDocument(kMergeItems) : std::string();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy(source, "apply.db");
        {
            auto doc = TIoModule::OpenDocument(path, true);
            BenchOwner owner;
            owner.UnitProject = doc.get();
            TInfoMan man(&owner);
            man.Table = doc->BaseInfoTable();
            man.Table->Open();
            // Built anew each time because the manager takes the records over; the floors only
            // read theirs and make them once.
            man.TemplateList = MakeTemplate();
            state.ResumeTiming();
            man.ApplyTemplateList(true, 0);
            state.PauseTiming();
            // At least 3,750 records must be there afterwards, so that a run which inserted little
            // or nothing is not reported as a fast one.
            if (man.Table->GetRecordCount() < kMergeItems * 3 / 4)
                state.SkipWithError("template not applied");
            // Cleared while everything still exists; then the manager goes first, the owner next
            // and the document last, in reverse order of declaration.
            owner.UnitProject = nullptr;
        }
        state.ResumeTiming();
    }
}

void BM_ApplyTemplateMerge(benchmark::State& state) {
    ApplyTemplate(state, true);
}
void BM_ApplyTemplateInsert(benchmark::State& state) {
    ApplyTemplate(state, false);
}

// --- Floors with the C API.

struct Db {
    explicit Db(const std::string& path) {
        if (sqlite3_open(path.c_str(), &Handle) != SQLITE_OK) throw std::runtime_error("open");
        // The journal mode cannot be changed inside a transaction, so it is set here, before any
        // caller's BEGIN.
        Exec("PRAGMA journal_mode=WAL");
    }
    // sqlite3_close refuses to close while a statement is still open, so each statement from
    // Prepare has to be finalized before this runs.
    ~Db() { sqlite3_close(Handle); }
    void Exec(const char* sql) {
        if (sqlite3_exec(Handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(Handle));
    }
    // The caller owns the statement and finalizes it.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(Handle, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(Handle));
        return stmt;
    }
    sqlite3* Handle = nullptr;
};

// Indexes count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so the string may change or
// go before the step. An empty string is bound as empty text, not as NULL.
void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Prepares once and runs the statement for each record; the caller supplies the transaction. With
// skipAttrs the group 2 records are left out, which is 2,500 of the 5,000 template records.
void InsertRows(Db& db, const std::vector<std::unique_ptr<TBaseInfo>>& records, bool skipAttrs) {
    sqlite3_stmt* insert = db.Prepare(
        "INSERT INTO BaseInfo (ID, PARENTID, SEQ, Code, GroupNo, Name, Content, Kind, ExtValue, "
        "Blob, Unit, RECORDID, Flag) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const auto& r : records) {
        if (skipAttrs && r->GroupNo == 2) continue;
        BindText(insert, 1, r->ID);
        BindText(insert, 2, r->PARENTID);
        sqlite3_bind_int(insert, 3, r->SEQ);
        BindText(insert, 4, r->Code);
        sqlite3_bind_int(insert, 5, r->GroupNo);
        BindText(insert, 6, r->Name);
        BindText(insert, 7, r->Content);
        sqlite3_bind_int(insert, 8, r->Kind);
        BindText(insert, 9, r->ExtValue);
        // A pointer that is not null with length 0 stores an empty blob rather than NULL; the
        // literal lives as long as the program, so no copy is needed.
        sqlite3_bind_blob(insert, 10, "", 0, SQLITE_STATIC);
        BindText(insert, 11, r->Unit);
        BindText(insert, 12, r->RECORDID);
        sqlite3_bind_int(insert, 13, r->Flag);
        sqlite3_step(insert);
        // A statement must be reset before its parameters can be bound again.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// Merge floor: read every row, delete the rows outside group 2, insert the template rows,
// and write the old contents back by code, in one transaction.
void BM_ApplyTemplateMergeFloor(benchmark::State& state) {
    const std::string source = PreparedDocument(kMergeItems);
    const auto records = MakeTemplate();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy(source, "floor.db");
        {
            Db db(path);
            state.ResumeTiming();
            db.Exec("BEGIN");
            struct Old {
                std::string Code, Content, ExtValue;
            };
            std::vector<Old> old;
            sqlite3_stmt* select =
                db.Prepare("SELECT Code, Content, ExtValue, GroupNo FROM BaseInfo");
            while (sqlite3_step(select) == SQLITE_ROW) {
                // Rows of group 2 survive the DELETE below, so their contents need no saving.
                if (sqlite3_column_int(select, 3) == 2) continue;
                // SQLite's text pointer is good only until the next step, so the value is copied
                // at once; NULL becomes an empty string.
                auto text = [&](int i) {
                    const auto* p = sqlite3_column_text(select, i);
                    return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
                };
                old.push_back({text(0), text(1), text(2)});
            }
            sqlite3_finalize(select);
            db.Exec("DELETE FROM BaseInfo WHERE GroupNo <> 2");
            // The document's group 2 rows are still in the table, so the template's are skipped,
            // or their codes would be there twice.
            InsertRows(db, records, true);
            // Puts the document's values over the template's. Item 2 comes in as T2 with the
            // default content and gets its old text back by code C2; item 5 was empty in the
            // document and becomes empty again.
            sqlite3_stmt* update = db.Prepare(
                "UPDATE BaseInfo SET Content = ?, ExtValue = ? WHERE rowid = (SELECT rowid FROM "
                "BaseInfo WHERE Code = ? LIMIT 1)");
            for (const Old& o : old) {
                BindText(update, 1, o.Content);
                BindText(update, 2, o.ExtValue);
                BindText(update, 3, o.Code);
                sqlite3_step(update);
                sqlite3_reset(update);
            }
            sqlite3_finalize(update);
            db.Exec("COMMIT");
            // Paused before the block ends, so that closing the database, with the log's
            // checkpoint, is not counted.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_ApplyTemplateInsertFloor(benchmark::State& state) {
    const auto records = MakeTemplate();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy("", "floor-insert.db");
        {
            // The same schema as a document of ours, made by the host.
            TIoModule::OpenDocument(path, true);
            // The host's document above was a temporary and is already gone, so this is a new
            // connection to a finished file.
            Db db(path);
            state.ResumeTiming();
            db.Exec("BEGIN");
            // The table starts without rows, so group 2 is inserted too: all 5,000 records.
            InsertRows(db, records, false);
            db.Exec("COMMIT");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

// --- The required-item check.

struct CheckFixture {
    CheckFixture() {
        const std::string path = FreshCopy(PreparedDocument(kCheckItems), "check.db");
        Doc = TIoModule::OpenDocument(path);
        Owner.UnitProject = Doc.get();
        Man = std::make_unique<TInfoMan>(&Owner);
        // Loaded here, before the benchmark's loop, so BM_CheckRequired times the check alone.
        Doc->BaseInfoTable()->Open();
    }
    ~CheckFixture() {
        // The manager goes while its owner and document still exist; Doc is declared first and so
        // is destroyed last.
        Man.reset();
        Owner.UnitProject = nullptr;
    }
    std::unique_ptr<TIoModule> Doc;
    BenchOwner Owner;
    std::unique_ptr<TInfoMan> Man;
};

void BM_CheckRequired(benchmark::State& state) {
    CheckFixture f;
    for (auto _ : state) {
        // A new string each time, so that an earlier report cannot hide an empty one.
        std::string message;
        f.Man->CheckRequired(message, 1, false);
        benchmark::DoNotOptimize(message);
        if (message.empty()) state.SkipWithError("nothing reported");
    }
}

void BM_CheckRequiredWithLoad(benchmark::State& state) {
    const std::string source = PreparedDocument(kCheckItems);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshCopy(source, "check-load.db");
        {
            auto doc = TIoModule::OpenDocument(path);
            BenchOwner owner;
            owner.UnitProject = doc.get();
            // The table is deliberately not opened here: loading it falls into the timed call
            // below.
            TInfoMan man(&owner);
            state.ResumeTiming();
            std::string message;
            man.CheckRequired(message, 1, false);
            benchmark::DoNotOptimize(message);
            state.PauseTiming();
            owner.UnitProject = nullptr;
        }
        state.ResumeTiming();
    }
}

// --- Floors of the check: the same filter and the same report, on the rows in memory, or on
// the columns the check needs read first.

using benchraw::TRawItem;

std::vector<TRawItem> ReadTRawItems(Db& db) {
    return benchraw::ReadItems(db.Handle);
}

// What the check reads of a row.
struct CheckedRow {
    // The fields are named as in TRawItem, so RequiredReport can take either kind of row.
    int GroupNo;
    std::string Name, Content;
    int Flag;
};

// The columns the check needs of every item, in row order.
std::vector<CheckedRow> ReadCheckedRows(Db& db) {
    sqlite3_stmt* s =
        db.Prepare("SELECT GroupNo, Name, Content, Flag FROM BaseInfo ORDER BY RowNo");
    std::vector<CheckedRow> rows;
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int(s, 0), benchraw::ColumnText(s, 1),
                        benchraw::ColumnText(s, 2), sqlite3_column_int(s, 3)});
    sqlite3_finalize(s);
    return rows;
}

// The check's filter (flag in the mask, content empty or a number equal to 0) and report.
template <typename Row>
std::string RequiredReport(const std::vector<Row>& rows, int mask) {
    // One list for each heading: the report is ordered by heading, and the lines under a heading
    // keep the rows' order.
    std::vector<std::string> lines[4];
    for (const Row& row : rows) {
        if ((mask & row.Flag) <= 0) continue;
        const std::string text = Trim(row.Content);
        // Text that is no number gives the default -1 and so counts as filled in; "0" or "0.00"
        // gives 0 and is reported like an empty content. A default of 0 would report every
        // ordinary text.
        if (!text.empty() && StrToFloatDef(text, -1) != 0) continue;
        // The list's number is also the heading's index below. Item 15 is in group 1 and goes to
        // list 0, item 0 in group 2 to list 1, item 5 in group 3 to list 3; list 2 stays empty
        // with these documents, which have no group 0.
        const int list = row.GroupNo == 0 ? 2 : row.GroupNo == 1 ? 0 : row.GroupNo == 2 ? 1 : 3;
        lines[list].push_back("必填项：[" + row.Name + "]未填写！");
    }
    const char* headings[4] = {"[预算、招投标信息]存在未填写的必填项!",
                               "[工程特征信息]存在未填写的必填项!", "[备案信息]存在未填写的必填项!",
                               "[其他信息(其他信息可能是错误信息!)]存在未填写的必填项!"};
    std::string report;
    for (int i = 0; i < 4; ++i) {
        if (lines[i].empty()) continue;
        if (!report.empty()) report += "\r\n";
        report += headings[i];
        for (const std::string& line : lines[i]) report += "\r\n" + line;
    }
    // With nothing to report the string stays empty, which the benchmarks take as the sign that
    // the check found nothing.
    if (!report.empty()) report += "\r\n请返回界面完成填写";
    return report;
}

// Floor of BM_CheckRequired: the rows already in memory.
void BM_CheckRequiredFloor(benchmark::State& state) {
    Db db(FreshCopy(PreparedDocument(kCheckItems), "check-floor.db"));
    const std::vector<TRawItem> rows = ReadTRawItems(db);
    for (auto _ : state) {
        std::string report = RequiredReport(rows, 1);
        if (report.empty()) state.SkipWithError("nothing reported");
        benchmark::DoNotOptimize(report);
    }
}

// Floor of BM_CheckRequiredWithLoad: the columns the check needs read first.
void BM_CheckRequiredWithLoadFloor(benchmark::State& state) {
    const std::string source = PreparedDocument(kCheckItems);
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Copying the file and opening it come before the clock starts; reading the rows and
            // building the report are timed together.
            Db db(FreshCopy(source, "check-load-floor.db"));
            state.ResumeTiming();
            std::string report = RequiredReport(ReadCheckedRows(db), 1);
            benchmark::DoNotOptimize(report);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

}  // namespace

// Each benchmark is registered right before its floor. The iterations are fixed where every round
// copies or creates a file, untimed work that would otherwise be repeated as often as the library
// chose; the two checks on loaded rows leave the number to the library.
BENCHMARK(BM_ApplyTemplateMerge)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ApplyTemplateMergeFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ApplyTemplateInsert)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ApplyTemplateInsertFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CheckRequired)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckRequiredFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckRequiredWithLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckRequiredWithLoadFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
