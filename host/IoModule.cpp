/*
 * Opens a document from a file or a PostgreSQL server and runs its tables and transactions over
 * one connection. The name decides the store: a server name goes to hostpg, another to hostdb, and
 * either way a TIoConnection ends up in Impl, so little after the open depends on the store.
 * Tables are made on first request, keep a plain pointer to that connection and read their rows
 * when first used. The transaction calls pass straight to the connection, and TIoTransaction wraps
 * them so that a block left without Commit is rolled back.
 */
#include "host/IoModule.h"

#include "host/DocumentFiles.h"
#include "host/DocumentHold.h"
#include "host/HostError.h"
#include "host/ProjectObjects.h"
#include "host/detail/CopyRecords.h"
#include "host/postgres/Connection.h"
#include "host/postgres/Document.h"
#include "host/postgres/DocumentName.h"
#include "host/sqlite/Document.h"

// Members are destroyed in reverse order of declaration, so the tables go before the connection
// they point to, and the hold goes last.
struct TIoModule::Impl {
    // A file's hold for a command (OpenAndHold); it goes after the connection.
    std::unique_ptr<TDocumentHold> Hold;
    std::string Path;
    int Version = 0;
    bool ReadOnly = false;
    // Set for a reading copy of a server document too, although its connection is then a private
    // database.
    bool Server = false;
    std::unique_ptr<TIoConnection> Connection;
    std::map<TTableClass, std::unique_ptr<TIoTable>> Tables;
};

namespace {

// What a copy that did not finish left is no document, even where it holds all of one.
void RefuseCopyInProgress(const std::string& name) {
    // The name is tested first, so the store is asked only about names that a copy in progress
    // would use.
    if (IsCopyInProgressName(name) && TIoModule::DocumentExists(name))
        throw EHostError("cannot open document \"" + hostpg::Redact(name) +
                         "\": it is what a copy that did not finish left, not a document "
                         "(\"baseinfo-host clean\" removes it)");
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
    // A table that was opened detaches itself from the connection in its destructor, so the tables
    // must go while the connection still exists.
    Data->Tables.clear();
    Data->Connection.reset();
}

std::unique_ptr<TIoModule> TIoModule::OpenDocument(const std::string& file, bool create,
                                                   int waitMs) {
    return open(file, create, waitMs, false);
}

// Create is passed as false: a command's hold is for a document that already exists.
std::unique_ptr<TIoModule> TIoModule::OpenAndHold(const std::string& file, int waitMs) {
    return open(file, false, waitMs, true);
}

std::unique_ptr<TIoModule> TIoModule::open(const std::string& file, bool create, int waitMs,
                                           bool hold) {
    if (file.empty()) throw EHostError("no document file given");
    RefuseCopyInProgress(file);
    // waitMs is not passed on here; it bounds the wait for files only.
    if (hostpg::IsServerName(file)) {
        // One parse and one connection: the command's hold shares the document's.
        hostpg::ServerDocument opened = hostpg::OpenDocument(
            hostpg::ParseDocumentName(file), create, hostpg::ConnectPurpose::Write, hold);
        std::unique_ptr<TIoModule> module(new TIoModule());
        module->Data->Path = opened.Display;
        module->Data->Version = opened.Version;
        module->Data->Server = true;
        module->Data->Connection = std::move(opened.Connection);
        return module;
    }
    std::unique_ptr<TDocumentHold> held;
    if (hold) {
        TDocumentHolder holder;
        // Taken before the file is opened, so a held document is refused first. If the open then
        // throws, the local pointer gives the hold up again.
        held = TDocumentHold::tryTake(file, TDocumentHold::Mode::Shared, &holder);
        if (!held) throw EDocumentHeld(file, holder);
    }
    hostdb::FileDocument opened = hostdb::OpenDocument(file, create, waitMs);
    std::unique_ptr<TIoModule> module(new TIoModule());
    module->Data->Hold = std::move(held);
    module->Data->Path = opened.Path;
    module->Data->Version = opened.Version;
    module->Data->Connection = std::move(opened.Connection);
    return module;
}

std::unique_ptr<TIoModule> TIoModule::OpenForReading(const std::string& file) {
    if (file.empty()) throw EHostError("no document file given");
    RefuseCopyInProgress(file);
    if (hostpg::IsServerName(file)) {
        // The document as the server holds it, read at once into a private copy; the server's
        // rows are never written from here.
        // Any server of the name will do, a standby included.
        hostpg::ServerDocument opened = hostpg::OpenDocument(hostpg::ParseDocumentName(file), false,
                                                             hostpg::ConnectPurpose::Read);
        // A complete module around the server's connection, so that the copy below reads through
        // ordinary tables. It closes when this function returns.
        std::unique_ptr<TIoModule> source(new TIoModule());
        source->Data->Path = opened.Display;
        source->Data->Version = opened.Version;
        source->Data->Server = true;
        source->Data->Connection = std::move(opened.Connection);
        const std::string shown = source->GetDBFile();
        std::unique_ptr<TIoModule> module(new TIoModule());
        module->Data->Path = shown;
        module->Data->Version = source->Data->Version;
        // Set before the records are copied: tables of a read-only module skip the UTF-8 check on
        // what they write, so text stored earlier can still be read.
        module->Data->ReadOnly = true;
        module->Data->Server = true;
        module->Data->Connection = hostdb::CreatePrivate(shown);
        {
            // One snapshot of the server: its tables are read as they stand together.
            TIoTransaction reading(source.get());
            // The transaction on the source is not committed; leaving the block rolls it back,
            // which loses nothing because it only reads.
            hostdetail::CopyRecords(*source, *module, shown, shown);
        }
        // Its tables start unopened, as after any open.
        module->Data->Tables.clear();
        return module;
    }
    hostdb::FileDocument opened = hostdb::OpenForReading(file);
    std::unique_ptr<TIoModule> module(new TIoModule());
    module->Data->Path = opened.Path;
    module->Data->Version = opened.Version;
    module->Data->ReadOnly = true;
    module->Data->Connection = std::move(opened.Connection);
    return module;
}

bool TIoModule::CanWrite(const std::string& file) {
    // The server decides what a user may write, when the document is written.
    if (hostpg::IsServerName(file)) return true;
    return hostdb::CanWrite(file);
}

bool TIoModule::DocumentExists(const std::string& name) {
    if (hostpg::IsServerName(name)) return hostpg::DocumentExists(name);
    return hostdb::DocumentExists(name);
}

bool TIoModule::IsReadOnly() const {
    return Data->ReadOnly;
}

void TIoModule::LetGoOfFile() {
    if (!Data->ReadOnly) return;
    hostdb::LetGoOfFile(Data->Connection.get());
}

bool TIoModule::IsOnServer() const {
    return Data->Server;
}

bool TIoModule::Reconnect() {
    // The connection's type decides, not the Server flag, which a reading copy with its private
    // database also carries.
    auto* server = dynamic_cast<hostpg::Connection*>(Data->Connection.get());
    if (!server) return true;
    {
        // A real query is needed: libpq's own status still reports a good connection until some
        // command has failed on it.
        hostpg::ResultHandle ping(PQexec(server->Conn(), "SELECT 1"));
        if (PQresultStatus(ping.get()) == PGRES_TUPLES_OK) return true;
    }
    return server->Reconnect();
}

std::string TIoModule::GetDBFile() const {
    return Data->Path;
}

// Makes the table without reading any rows; they are read by the table's own Open. Later calls
// return the same object, which stays valid until the module is destroyed.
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
    // Without this pointer the table's Open returns false and nothing can be read or stored.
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

// Transactions nest, and Depth counts the open levels. A table first opened at depth 2 takes two
// snapshots, one for each level that may still be rolled back.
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
// Returns the earlier origin so that a caller can put it back afterwards. Without a connection
// nothing is set and the result is empty.
std::string TIoModule::SetChangeOrigin(const std::string& origin) {
    if (!Data->Connection) return std::string();
    std::string previous = Data->Connection->ChangeOriginName();
    Data->Connection->SetChangeOrigin(origin);
    return previous;
}
std::string TIoModule::ChangeOriginName() const {
    return Data->Connection ? Data->Connection->ChangeOriginName() : std::string();
}
TIoConnection* TIoModule::Connection() const {
    return Data->Connection.get();
}

// The module is not owned and must outlive this object. If the start throws, the destructor does
// not run, so no rollback is tried for a level that was not begun.
TIoTransaction::TIoTransaction(TIoModule* module) : Module(module) {
    Module->StartTransaction();
}

TIoTransaction::~TIoTransaction() {
    if (Done) return;
    // An exception leaving a destructor would end the program, above all while another one is
    // already unwinding the block.
    try {
        Module->Rollback();
    } catch (const EHostError&) {
    }
}

void TIoTransaction::Commit() {
    Module->Commit();
    // Reached only when the commit did not throw; after a failed commit the destructor still rolls
    // back.
    Done = true;
}
