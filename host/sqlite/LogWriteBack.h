#pragma once
// Writes a document's log (the "-wal" file beside it) back into the document on a thread of
// its own once a commit has left it long. SQLite's own write-back runs inside the commit that
// passes its threshold, so that commit's caller waits for the copy of every page the log
// holds (a first opening that reorders a big document waits for all of it).
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>

namespace hostdb {

class LogWriteBack {
public:
    // Takes the write-back of db's log over from SQLite; db must outlive this object. A
    // database without a file of its own (private, in memory) has no log to write back.
    explicit LogWriteBack(sqlite3* db);
    ~LogWriteBack();  // waits for a write-back under way
    LogWriteBack(const LogWriteBack&) = delete;
    LogWriteBack& operator=(const LogWriteBack&) = delete;

    // SQLite's own threshold: a log of this many pages or more after a commit is written back.
    static constexpr int kPages = 1000;

private:
    static int AfterCommit(void* self, sqlite3* db, const char* schema, int pages);
    void WriteBack();

    sqlite3* Db;
    std::string File;
    bool Hooked = false;  // the commits of Db come here
    std::thread Worker;
    std::atomic<bool> Busy{false};
};

}  // namespace hostdb
