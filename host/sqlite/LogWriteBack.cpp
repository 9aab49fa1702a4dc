#include "host/sqlite/LogWriteBack.h"

#include <system_error>

#include "host/sqlite/Sqlite.h"

namespace hostdb {

LogWriteBack::LogWriteBack(sqlite3* db) : Db(db) {
    const char* file = sqlite3_db_filename(db, "main");
    File = file ? file : "";
    // Without SQLite's locks shared between threads, the connection writes back itself.
    if (File.empty() || !sqlite3_threadsafe()) return;
    sqlite3_wal_hook(db, &LogWriteBack::AfterCommit, this);
    Hooked = true;
}

LogWriteBack::~LogWriteBack() {
    if (Hooked) sqlite3_wal_hook(Db, nullptr, nullptr);
    if (Worker.joinable()) Worker.join();
}

int LogWriteBack::AfterCommit(void* self, sqlite3* db, const char* schema, int pages) {
    auto& writer = *static_cast<LogWriteBack*>(self);
    // One write-back at a time: what the log gained meanwhile goes with the next commit's.
    if (pages < kPages || writer.Busy.load()) return SQLITE_OK;
    if (writer.Worker.joinable()) writer.Worker.join();  // done: Busy is clear
    writer.Busy = true;
    try {
        writer.Worker = std::thread([&writer] {
            writer.WriteBack();
            writer.Busy = false;
        });
    } catch (const std::system_error&) {
        writer.Busy = false;
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    return SQLITE_OK;
}

// On a connection of its own, which never waits: pages that a reader still needs stay in
// the log for a later write-back, and a failure loses nothing, since the log is still read.
void LogWriteBack::WriteBack() {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(File.c_str(), &raw, SQLITE_OPEN_READWRITE | kConnectionFlags, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK) return;
    // A new connection knows the file is in WAL mode only once it has read from it.
    if (sqlite3_exec(raw, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        return;
    sqlite3_wal_checkpoint_v2(raw, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

}  // namespace hostdb
