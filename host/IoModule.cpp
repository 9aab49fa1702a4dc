#include "host/IoModule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/HostError.h"
#include "host/ProjectObjects.h"
#include "host/sqlite/Connection.h"
#include "host/sqlite/Schema.h"

struct TIoModule::Impl {
    std::string Path;
    int Version = 0;
    bool ReadOnly = false;
    std::unique_ptr<TIoConnection> Connection;
    std::map<TTableClass, std::unique_ptr<TIoTable>> Tables;
};

namespace {

// A reader waits only while a writer's checkpoint or a recovery holds the log briefly.
constexpr int kReadWaitMs = 2000;

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw EHostError("cannot open document \"" + path + "\": " + reason);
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

void Configure(sqlite3* db, int waitMs) {
    sqlite3_busy_timeout(db, waitMs);
    sqlite3_extended_result_codes(db, 1);
    // Conditions of the callers compare with LIKE in exact letter case.
    hostdb::Exec(db, "PRAGMA case_sensitive_like = ON");
}

void UseWal(sqlite3* db, const std::string& path) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &raw, nullptr);
    hostdb::StmtHandle stmt(raw);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) Refuse(path, hostdb::Describe(db, rc));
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
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    hostdb::DbHandle db(raw);
    if (rc != SQLITE_OK) Refuse(path, hostdb::Describe(raw, rc));
    if (sqlite3_db_readonly(raw, "main") == 1) RefuseWriting(path, "the file cannot be written");
    try {
        Configure(raw, waitMs);
        // Everything is checked before anything is written.
        {
            hostdb::Statement check(raw, "PRAGMA quick_check");
            std::string result = check.Step() ? check.Text(0) : std::string();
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
        Refuse(path, error.what());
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

// Copies the whole database, as one read, into target.
int CopyDatabase(sqlite3* source, sqlite3* target) {
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) return sqlite3_extended_errcode(target);
    int rc = sqlite3_backup_step(backup, -1);
    int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE) return finished;
    // The reason lies with the source: the target is memory.
    int reason = sqlite3_extended_errcode(source);
    return reason != SQLITE_OK ? reason : rc;
}

bool LogHasChanges(const std::string& path) {
    struct stat info {};
    return ::stat((path + "-wal").c_str(), &info) == 0 && info.st_size > 0;
}

// The document as it stands, copied into memory through a read-only connection. Reading
// a WAL document needs its shared-memory file: where it can be neither opened nor made
// (a folder or medium that cannot be written), the file is read as unchangeable instead,
// which is sound only while the log holds nothing that the file does not.
hostdb::DbHandle OpenSnapshot(const std::string& path, int& version) {
    std::string problem;
    if (!HasSqliteHeader(path, problem)) Refuse(path, problem);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    hostdb::DbHandle memory(raw);
    if (rc != SQLITE_OK) Refuse(path, hostdb::Describe(raw, rc));

    auto copyFrom = [&](const std::string& name, int flags) {
        sqlite3* rawSource = nullptr;
        int opened =
            sqlite3_open_v2(name.c_str(), &rawSource, SQLITE_OPEN_READONLY | flags, nullptr);
        hostdb::DbHandle source(rawSource);
        if (opened != SQLITE_OK) return opened;
        sqlite3_extended_result_codes(rawSource, 1);
        sqlite3_busy_timeout(rawSource, kReadWaitMs);
        return CopyDatabase(rawSource, memory.get());
    };
    rc = copyFrom(path, 0);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) {
        if (LogHasChanges(path))
            Refuse(path, "its latest changes are in \"" + path +
                             "-wal\", which cannot be read where the folder cannot be written");
        rc = copyFrom(FileUri(path, "immutable=1"), SQLITE_OPEN_URI);
    }
    if (rc != SQLITE_OK) Refuse(path, hostdb::Describe(memory.get(), rc));
    try {
        Configure(memory.get(), TIoModule::kDefaultWaitMs);
        {
            hostdb::Statement check(memory.get(), "PRAGMA quick_check");
            std::string result = check.Step() ? check.Text(0) : std::string();
            if (result != "ok") Refuse(path, "the document is damaged (" + result + ")");
        }
        version = hostdb::CheckSchema(memory.get());
        // An older document is read as this version reads it; only the copy changes.
        if (version < hostdb::kSchemaVersion) {
            hostdb::Exec(memory.get(), "BEGIN IMMEDIATE");
            hostdb::UpgradeSchema(memory.get(), version);
            hostdb::Exec(memory.get(), "COMMIT");
        }
    } catch (const EHostError& error) {
        const std::string prefix = "cannot open document";
        if (std::string(error.what()).compare(0, prefix.size(), prefix) == 0) throw;
        Refuse(path, error.what());
    }
    return memory;
}

hostdb::DbHandle CreateNew(const std::string& path) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    hostdb::DbHandle db(raw);
    if (rc != SQLITE_OK) {
        std::string reason = hostdb::Describe(raw, rc);
        db.reset();
        throw EHostError("cannot create document \"" + path + "\": " + reason);
    }
    try {
        Configure(raw, TIoModule::kDefaultWaitMs);
        UseWal(raw, path);
        hostdb::Exec(raw, "BEGIN IMMEDIATE");
        hostdb::CreateSchema(raw);
        hostdb::Exec(raw, "COMMIT");
    } catch (const EHostError& error) {
        db.reset();
        std::remove(path.c_str());
        std::remove((path + "-wal").c_str());
        std::remove((path + "-shm").c_str());
        throw EHostError("cannot create document \"" + path + "\": " + error.what());
    }
    return db;
}

}  // namespace

TIoModule::TIoModule() : Data(std::make_unique<Impl>()) {}

TIoModule::~TIoModule() {
    if (Data->Connection) {
        while (Data->Connection->Depth() > 0) {
            try {
                Data->Connection->Rollback();
            } catch (const EHostError&) {
            }
        }
    }
    Data->Tables.clear();
    Data->Connection.reset();
}

std::unique_ptr<TIoModule> TIoModule::OpenDocument(const std::string& file, bool create,
                                                   int waitMs) {
    if (file.empty()) throw EHostError("no document file given");
    std::string path = AbsolutePath(file);
    struct stat info {};
    bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) Refuse(path, "it is a folder");
    if (!exists && !create) Refuse(path, "the file does not exist");

    std::unique_ptr<TIoModule> module(new TIoModule());
    int version = hostdb::kSchemaVersion;
    hostdb::DbHandle db = exists ? OpenExisting(path, waitMs, version) : CreateNew(path);
    module->Data->Path = path;
    module->Data->Version = version;
    module->Data->Connection = std::make_unique<TIoConnection>(std::move(db), path);
    return module;
}

std::unique_ptr<TIoModule> TIoModule::OpenForReading(const std::string& file) {
    if (file.empty()) throw EHostError("no document file given");
    std::string path = AbsolutePath(file);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) Refuse(path, "the file does not exist");
    if (S_ISDIR(info.st_mode)) Refuse(path, "it is a folder");

    std::unique_ptr<TIoModule> module(new TIoModule());
    int version = hostdb::kSchemaVersion;
    hostdb::DbHandle db = OpenSnapshot(path, version);
    module->Data->Path = path;
    module->Data->Version = version;
    module->Data->ReadOnly = true;
    module->Data->Connection = std::make_unique<TIoConnection>(std::move(db), path);
    return module;
}

bool TIoModule::CanWrite(const std::string& file) {
    const std::string path = AbsolutePath(file);
    return ::access(path.c_str(), W_OK) == 0 && ::access(FolderOf(path).c_str(), W_OK) == 0;
}

bool TIoModule::IsReadOnly() const {
    return Data->ReadOnly;
}

std::string TIoModule::GetDBFile() const {
    return Data->Path;
}

TIoTable* TIoModule::GetIoTable(TTableClass tableClass) {
    if (!Data->Connection) return nullptr;
    auto found = Data->Tables.find(tableClass);
    if (found != Data->Tables.end()) return found->second.get();
    std::unique_ptr<TIoTable> table;
    switch (tableClass) {
        case TTableClass::BaseInfo:
            table = std::make_unique<TBaseInfoTable>(this);
            break;
        case TTableClass::ExtraValue:
            table = std::make_unique<TExtraValueTable>(this);
            break;
        case TTableClass::BQItem:
            table = std::make_unique<TBQItemTable>(this);
            break;
        case TTableClass::Project:
            table = std::make_unique<TProjectTable>(this);
            break;
    }
    if (!table) return nullptr;
    table->Connection = Data->Connection.get();
    TIoTable* result = table.get();
    Data->Tables.emplace(tableClass, std::move(table));
    return result;
}

TBaseInfoTable* TIoModule::BaseInfoTable() {
    return static_cast<TBaseInfoTable*>(GetIoTable(TTableClass::BaseInfo));
}

TExtraValueTable* TIoModule::ExtraValueTable() {
    return static_cast<TExtraValueTable*>(GetIoTable(TTableClass::ExtraValue));
}

void TIoModule::StartTransaction() {
    Data->Connection->Begin();
}
void TIoModule::Commit() {
    Data->Connection->Commit();
}
void TIoModule::Rollback() {
    Data->Connection->Rollback();
}
bool TIoModule::InTransaction() const {
    return Data->Connection->Depth() > 0;
}
int TIoModule::SchemaVersion() const {
    return Data->Version;
}
TIoConnection* TIoModule::Connection() const {
    return Data->Connection.get();
}

TIoTransaction::TIoTransaction(TIoModule* module) : Module(module) {
    Module->StartTransaction();
}

TIoTransaction::~TIoTransaction() {
    if (Done) return;
    try {
        Module->Rollback();
    } catch (const EHostError&) {
    }
}

void TIoTransaction::Commit() {
    Module->Commit();
    Done = true;
}
