#include "host/sqlite/Document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/sqlite/Connection.h"
#include "host/sqlite/Schema.h"

namespace hostdb {
namespace {

// A reader waits only while a writer's checkpoint or a recovery holds the log briefly.
constexpr int kReadWaitMs = 2000;

[[noreturn]] void Refuse(const std::string& path, const std::string& reason, bool noRoom = false) {
    const std::string message = "cannot open document \"" + path + "\": " + reason;
    if (noRoom) throw EDiskFull(message);
    throw EHostError(message);
}

// The reason of a failed open, a full disk kept as one.
[[noreturn]] void Refuse(const std::string& path, const EHostError& error) {
    Refuse(path, error.what(), dynamic_cast<const EDiskFull*>(&error) != nullptr);
}

// A folder, pipe or device is no document; reading a pipe's header would wait for a writer.
void RefuseNonRegular(const std::string& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) Refuse(path, "it is a folder");
    if (S_ISFIFO(info.st_mode)) Refuse(path, "it is a named pipe (FIFO), not a document file");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        Refuse(path, "it is a device, not a document file");
    if (!S_ISREG(info.st_mode)) Refuse(path, "it is not a regular file");
}

std::string AbsolutePath(const std::string& path) {
    std::string normal = path;
    for (char& c : normal)
        if (c == '\\') c = '/';
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(normal, error);
    return error ? normal : absolute.lexically_normal().string();
}

// SQLite would take an empty or foreign file for a new database; we look first.
bool HasSqliteHeader(const std::string& path, std::string& problem) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        problem = std::strerror(errno);
        return false;
    }
    char header[100] = {};
    size_t read = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (read < sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0) {
        problem = "not a BaseInfo document (not an SQLite database)";
        return false;
    }
    return true;
}

[[noreturn]] void RefuseWriting(const std::string& path, const std::string& reason) {
    throw EDocumentReadOnly("cannot open document \"" + path + "\" for writing: " + reason);
}

std::string FolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

void UseWal(sqlite3* db, const std::string& path) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &raw, nullptr);
    hostdb::StmtHandle stmt(raw);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) Refuse(path, hostdb::Describe(db, rc), hostdb::NoRoom(db, rc));
    // Each save is its own transaction; in WAL mode NORMAL keeps the file consistent.
    hostdb::Exec(db, "PRAGMA synchronous = NORMAL");
}

hostdb::DbHandle OpenExisting(const std::string& path, int waitMs, int& version) {
    std::string problem;
    if (!HasSqliteHeader(path, problem)) Refuse(path, problem);
    // The log beside the document needs a folder that can be written.
    if (::access(path.c_str(), W_OK) != 0) RefuseWriting(path, "the file cannot be written");
    if (::access(FolderOf(path).c_str(), W_OK) != 0)
        RefuseWriting(path, "its folder cannot be written");
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | hostdb::kConnectionFlags,
                             nullptr);
    hostdb::DbHandle db(raw);
    if (rc != SQLITE_OK) Refuse(path, hostdb::Describe(raw, rc), hostdb::NoRoom(raw, rc));
    if (sqlite3_db_readonly(raw, "main") == 1) RefuseWriting(path, "the file cannot be written");
    try {
        hostdb::Configure(raw, waitMs);
        // Everything is checked before anything is written.
        {
            const std::string result = hostdb::QuickCheck(raw);
            if (result != "ok") Refuse(path, "the document is damaged (" + result + ")");
        }
        version = hostdb::CheckSchema(raw);
        UseWal(raw, path);
        // Holding the write lock once tells a locked document at open, not at the first save.
        hostdb::Exec(raw, "BEGIN IMMEDIATE");
        if (version < hostdb::kSchemaVersion) {
            hostdb::UpgradeSchema(raw, version);
            version = hostdb::kSchemaVersion;
        }
        hostdb::Exec(raw, "COMMIT");
    } catch (const EHostError& error) {
        const std::string prefix = "cannot open document";
        if (std::string(error.what()).compare(0, prefix.size(), prefix) == 0) throw;
        Refuse(path, error);
    }
    return db;
}

// "file:" URI of a path, for the options SQLite takes only in that form.
std::string FileUri(const std::string& path, const char* query) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?" + query;
}

bool LogHasChanges(const std::string& path) {
    struct stat info {};
    return ::stat((path + "-wal").c_str(), &info) == 0 && info.st_size > 0;
}

// The document as it stands, read through a read-only connection that holds one read
// transaction: the snapshot the session reads, which a writer neither waits for nor changes.
// The session's first change copies it to a private database (see TSqliteConnection); an older
// document, which this version reads only once upgraded, is copied at once (copied is set).
// Reading a WAL document needs its shared-memory file: where it can be neither opened nor
// made (a folder or medium that cannot be written), the file is read as unchangeable
// instead, which is sound only while the log holds nothing that the file does not.
hostdb::DbHandle OpenSnapshot(const std::string& path, int& version, bool& copied) {
    std::string problem;
    if (!HasSqliteHeader(path, problem)) Refuse(path, problem);
    hostdb::DbHandle reader;
    auto read = [&](const std::string& name, int flags) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(name.c_str(), &raw, flags | hostdb::kConnectionFlags, nullptr);
        reader.reset(raw);
        if (rc != SQLITE_OK) return rc;
        sqlite3_extended_result_codes(raw, 1);
        sqlite3_busy_timeout(raw, kReadWaitMs);
        return sqlite3_exec(raw,
                            "PRAGMA query_only = ON; BEGIN; SELECT count(*) FROM sqlite_master",
                            nullptr, nullptr, nullptr);
    };
    // Where the file and its folder may be written, the reader opens it for writing but writes
    // nothing (query_only): a WAL document's log and shared-memory files that the read makes
    // are then removed by SQLite when the last connection closes, so a read leaves the folder
    // as it found it. A reader that may not write keeps them, as SQLite does.
    int rc = SQLITE_CANTOPEN;
    if (::access(path.c_str(), W_OK) == 0 && ::access(FolderOf(path).c_str(), W_OK) == 0) {
        rc = read(path, SQLITE_OPEN_READWRITE);
        if (rc != SQLITE_OK) reader.reset();
    }
    if (rc != SQLITE_OK) rc = read(path, SQLITE_OPEN_READONLY);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) {
        if (LogHasChanges(path))
            Refuse(path, "its latest changes are in \"" + path +
                             "-wal\", which cannot be read where the folder cannot be written");
        rc = read(FileUri(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }
    if (rc != SQLITE_OK)
        Refuse(path, hostdb::Describe(reader.get(), rc), hostdb::NoRoom(reader.get(), rc));
    copied = false;
    try {
        hostdb::Configure(reader.get(), kReadWaitMs);
        {
            const std::string result = hostdb::QuickCheck(reader.get());
            if (result != "ok") Refuse(path, "the document is damaged (" + result + ")");
        }
        version = hostdb::CheckSchema(reader.get());
        if (version >= hostdb::kSchemaVersion) return reader;
        // An older document is read as this version reads it; only the copy changes.
        sqlite3* raw = nullptr;
        rc = hostdb::OpenPrivate(&raw);
        hostdb::DbHandle copy(raw);
        if (rc == SQLITE_OK) rc = hostdb::CopyDatabase(reader.get(), raw);
        if (rc != SQLITE_OK) Refuse(path, hostdb::Describe(raw, rc), hostdb::NoRoom(raw, rc));
        hostdb::Configure(raw, TIoModule::kDefaultWaitMs);
        hostdb::Exec(raw, "BEGIN IMMEDIATE");
        hostdb::UpgradeSchema(raw, version);
        hostdb::Exec(raw, "COMMIT");
        copied = true;
        return copy;
    } catch (const EHostError& error) {
        const std::string prefix = "cannot open document";
        if (std::string(error.what()).compare(0, prefix.size(), prefix) == 0) throw;
        Refuse(path, error);
    }
}

hostdb::DbHandle CreateNew(const std::string& path) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | hostdb::kConnectionFlags,
                             nullptr);
    hostdb::DbHandle db(raw);
    if (rc != SQLITE_OK) {
        const std::string message =
            "cannot create document \"" + path + "\": " + hostdb::Describe(raw, rc);
        const bool noRoom = hostdb::NoRoom(raw, rc);
        db.reset();
        if (noRoom) throw EDiskFull(message);
        throw EHostError(message);
    }
    try {
        hostdb::Configure(raw, TIoModule::kDefaultWaitMs);
        UseWal(raw, path);
        hostdb::Exec(raw, "BEGIN IMMEDIATE");
        hostdb::CreateSchema(raw);
        hostdb::Exec(raw, "COMMIT");
    } catch (const EHostError& error) {
        db.reset();
        std::remove(path.c_str());
        std::remove((path + "-wal").c_str());
        std::remove((path + "-shm").c_str());
        const std::string message = "cannot create document \"" + path + "\": " + error.what();
        if (dynamic_cast<const EDiskFull*>(&error)) throw EDiskFull(message);
        throw EHostError(message);
    }
    return db;
}

}  // namespace

FileDocument OpenDocument(const std::string& file, bool create, int waitMs) {
    std::string path = AbsolutePath(file);
    struct stat info {};
    bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists) RefuseNonRegular(path, info);
    if (!exists && !create) Refuse(path, "the file does not exist");

    FileDocument result;
    int version = hostdb::kSchemaVersion;
    hostdb::DbHandle db = exists ? OpenExisting(path, waitMs, version) : CreateNew(path);
    result.Path = path;
    result.Version = version;
    result.Connection = std::make_unique<TSqliteConnection>(std::move(db), path);
    return result;
}

FileDocument OpenForReading(const std::string& file) {
    std::string path = AbsolutePath(file);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) Refuse(path, "the file does not exist");
    RefuseNonRegular(path, info);

    FileDocument result;
    int version = hostdb::kSchemaVersion;
    bool copied = false;
    hostdb::DbHandle db = OpenSnapshot(path, version, copied);
    result.Path = path;
    result.Version = version;
    result.Connection = std::make_unique<TSqliteConnection>(std::move(db), path, !copied);
    return result;
}

std::unique_ptr<TIoConnection> CreatePrivate(const std::string& shown) {
    sqlite3* raw = nullptr;
    int rc = hostdb::OpenPrivate(&raw);
    hostdb::DbHandle db(raw);
    if (rc != SQLITE_OK) Refuse(shown, hostdb::Describe(raw, rc), hostdb::NoRoom(raw, rc));
    hostdb::Configure(raw, TIoModule::kDefaultWaitMs);
    hostdb::Exec(raw, "BEGIN IMMEDIATE");
    hostdb::CreateSchema(raw);
    hostdb::Exec(raw, "COMMIT");
    return std::make_unique<TSqliteConnection>(std::move(db), shown);
}

bool DocumentExists(const std::string& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec) || std::filesystem::is_symlink(file, ec);
}

bool CanWrite(const std::string& file) {
    const std::string path = AbsolutePath(file);
    return ::access(path.c_str(), W_OK) == 0 && ::access(FolderOf(path).c_str(), W_OK) == 0;
}

void LetGoOfFile(TIoConnection* connection) {
    if (auto* file = dynamic_cast<TSqliteConnection*>(connection)) file->KeepOwnCopy();
}

}  // namespace hostdb
