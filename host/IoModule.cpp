#include "host/IoModule.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/HostError.h"
#include "host/ProjectObjects.h"
#include "host/postgres/Document.h"
#include "host/postgres/DocumentName.h"
#include "host/sqlite/Connection.h"
#include "host/sqlite/Schema.h"

struct TIoModule::Impl {
    std::string Path;
    int Version = 0;
    std::unique_ptr<TIoConnection> Connection;
    std::map<TTableClass, std::unique_ptr<TIoTable>> Tables;
};

namespace {

// A locked document must not keep the caller waiting long.
constexpr int kBusyTimeoutMs = 300;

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

void Configure(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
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

hostdb::DbHandle OpenExisting(const std::string& path, int& version) {
    std::string problem;
    if (!HasSqliteHeader(path, problem)) Refuse(path, problem);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    hostdb::DbHandle db(raw);
    if (rc != SQLITE_OK) Refuse(path, hostdb::Describe(raw, rc));
    if (sqlite3_db_readonly(raw, "main") == 1) Refuse(path, "the document cannot be written");
    try {
        Configure(raw);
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
        Configure(raw);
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

std::unique_ptr<TIoModule> TIoModule::OpenDocument(const std::string& file, bool create) {
    if (file.empty()) throw EHostError("no document file given");
    if (hostpg::IsServerName(file)) {
        hostpg::ServerDocument opened = hostpg::OpenDocument(file, create);
        std::unique_ptr<TIoModule> module(new TIoModule());
        module->Data->Path = opened.Display;
        module->Data->Version = opened.Version;
        module->Data->Connection = std::move(opened.Connection);
        return module;
    }
    std::string path = AbsolutePath(file);
    struct stat info {};
    bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) Refuse(path, "it is a folder");
    if (!exists && !create) Refuse(path, "the file does not exist");

    std::unique_ptr<TIoModule> module(new TIoModule());
    int version = hostdb::kSchemaVersion;
    hostdb::DbHandle db = exists ? OpenExisting(path, version) : CreateNew(path);
    module->Data->Path = path;
    module->Data->Version = version;
    module->Data->Connection = std::make_unique<TSqliteConnection>(std::move(db), path);
    return module;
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
