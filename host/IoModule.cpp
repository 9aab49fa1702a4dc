#include "host/IoModule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/HostError.h"
#include "host/ProjectObjects.h"
#include "host/detail/CopyRecords.h"
#include "host/postgres/Connection.h"
#include "host/postgres/Document.h"
#include "host/postgres/DocumentName.h"
#include "host/sqlite/Connection.h"
#include "host/sqlite/Schema.h"

struct TIoModule::Impl {
    std::string Path;
    int Version = 0;
    bool ReadOnly = false;
    bool Server = false;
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
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | hostdb::kConnectionFlags,
                             nullptr);
    hostdb::DbHandle db(raw);
    if (rc != SQLITE_OK) Refuse(path, hostdb::Describe(raw, rc));
    if (sqlite3_db_readonly(raw, "main") == 1) RefuseWriting(path, "the file cannot be written");
    try {
        hostdb::Configure(raw, waitMs);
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
        int rc = sqlite3_open_v2(name.c_str(), &raw,
                                 SQLITE_OPEN_READONLY | flags | hostdb::kConnectionFlags, nullptr);
        reader.reset(raw);
        if (rc != SQLITE_OK) return rc;
        sqlite3_extended_result_codes(raw, 1);
        sqlite3_busy_timeout(raw, kReadWaitMs);
        return sqlite3_exec(raw, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                            nullptr);
    };
    int rc = read(path, 0);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) {
        if (LogHasChanges(path))
            Refuse(path, "its latest changes are in \"" + path +
                             "-wal\", which cannot be read where the folder cannot be written");
        rc = read(FileUri(path, "immutable=1"), SQLITE_OPEN_URI);
    }
    if (rc != SQLITE_OK) Refuse(path, hostdb::Describe(reader.get(), rc));
    copied = false;
    try {
        hostdb::Configure(reader.get(), kReadWaitMs);
        {
            hostdb::Statement check(reader.get(), "PRAGMA quick_check");
            std::string result = check.Step() ? check.Text(0) : std::string();
            if (result != "ok") Refuse(path, "the document is damaged (" + result + ")");
        }
        version = hostdb::CheckSchema(reader.get());
        if (version >= hostdb::kSchemaVersion) return reader;
        // An older document is read as this version reads it; only the copy changes.
        sqlite3* raw = nullptr;
        rc = hostdb::OpenPrivate(&raw);
        hostdb::DbHandle copy(raw);
        if (rc == SQLITE_OK) rc = hostdb::CopyDatabase(reader.get(), raw);
        if (rc != SQLITE_OK) Refuse(path, hostdb::Describe(raw, rc));
        hostdb::Configure(raw, TIoModule::kDefaultWaitMs);
        hostdb::Exec(raw, "BEGIN IMMEDIATE");
        hostdb::UpgradeSchema(raw, version);
        hostdb::Exec(raw, "COMMIT");
        copied = true;
        return copy;
    } catch (const EHostError& error) {
        const std::string prefix = "cannot open document";
        if (std::string(error.what()).compare(0, prefix.size(), prefix) == 0) throw;
        Refuse(path, error.what());
    }
}

// An empty private document, for a copy that is never written back.
hostdb::DbHandle CreatePrivate(const std::string& shown) {
    sqlite3* raw = nullptr;
    int rc = hostdb::OpenPrivate(&raw);
    hostdb::DbHandle db(raw);
    if (rc != SQLITE_OK) Refuse(shown, hostdb::Describe(raw, rc));
    hostdb::Configure(raw, TIoModule::kDefaultWaitMs);
    hostdb::Exec(raw, "BEGIN IMMEDIATE");
    hostdb::CreateSchema(raw);
    hostdb::Exec(raw, "COMMIT");
    return db;
}

hostdb::DbHandle CreateNew(const std::string& path) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | hostdb::kConnectionFlags, nullptr);
    hostdb::DbHandle db(raw);
    if (rc != SQLITE_OK) {
        std::string reason = hostdb::Describe(raw, rc);
        db.reset();
        throw EHostError("cannot create document \"" + path + "\": " + reason);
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
    if (hostpg::IsServerName(file)) {
        hostpg::ServerDocument opened = hostpg::OpenDocument(file, create);
        std::unique_ptr<TIoModule> module(new TIoModule());
        module->Data->Path = opened.Display;
        module->Data->Version = opened.Version;
        module->Data->Server = true;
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
    hostdb::DbHandle db = exists ? OpenExisting(path, waitMs, version) : CreateNew(path);
    module->Data->Path = path;
    module->Data->Version = version;
    module->Data->Connection = std::make_unique<TSqliteConnection>(std::move(db), path);
    return module;
}

std::unique_ptr<TIoModule> TIoModule::OpenForReading(const std::string& file) {
    if (file.empty()) throw EHostError("no document file given");
    if (hostpg::IsServerName(file)) {
        // The document as the server holds it, read at once into a private copy; the server's
        // rows are never written from here.
        std::unique_ptr<TIoModule> source = OpenDocument(file, false);
        const std::string shown = source->GetDBFile();
        std::unique_ptr<TIoModule> module(new TIoModule());
        module->Data->Path = shown;
        module->Data->Version = source->Data->Version;
        module->Data->ReadOnly = true;
        module->Data->Server = true;
        module->Data->Connection =
            std::make_unique<TSqliteConnection>(CreatePrivate(shown), shown);
        {
            // One snapshot of the server: its tables are read as they stand together.
            TIoTransaction reading(source.get());
            if (auto* server = dynamic_cast<hostpg::Connection*>(source->Data->Connection.get()))
                server->Exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
            hostdetail::CopyRecords(*source, *module, shown, shown);
        }
        // Its tables start unopened, as after any open.
        module->Data->Tables.clear();
        return module;
    }
    std::string path = AbsolutePath(file);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) Refuse(path, "the file does not exist");
    if (S_ISDIR(info.st_mode)) Refuse(path, "it is a folder");

    std::unique_ptr<TIoModule> module(new TIoModule());
    int version = hostdb::kSchemaVersion;
    bool copied = false;
    hostdb::DbHandle db = OpenSnapshot(path, version, copied);
    module->Data->Path = path;
    module->Data->Version = version;
    module->Data->ReadOnly = true;
    module->Data->Connection = std::make_unique<TSqliteConnection>(std::move(db), path, !copied);
    return module;
}

bool TIoModule::CanWrite(const std::string& file) {
    // The server decides what a user may write, when the document is written.
    if (hostpg::IsServerName(file)) return true;
    const std::string path = AbsolutePath(file);
    return ::access(path.c_str(), W_OK) == 0 && ::access(FolderOf(path).c_str(), W_OK) == 0;
}

bool TIoModule::IsReadOnly() const {
    return Data->ReadOnly;
}

void TIoModule::LetGoOfFile() {
    if (!Data->ReadOnly) return;
    if (auto* file = dynamic_cast<TSqliteConnection*>(Data->Connection.get())) file->KeepOwnCopy();
}

bool TIoModule::IsOnServer() const {
    return Data->Server;
}

bool TIoModule::Reconnect() {
    auto* server = dynamic_cast<hostpg::Connection*>(Data->Connection.get());
    if (!server) return true;
    {
        hostpg::ResultHandle ping(PQexec(server->Conn(), "SELECT 1"));
        if (PQresultStatus(ping.get()) == PGRES_TUPLES_OK) return true;
    }
    return server->Reconnect();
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
