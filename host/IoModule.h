#pragma once
#include <map>
#include <memory>
#include <string>

#include "host/HostApi.h"
#include "host/IoTable.h"

// The data of one document: one SQLite file, or a document on a PostgreSQL server.
class HOST_API TIoModule {
public:
    // How long a write waits for another program's write to end, by default.
    static constexpr int kDefaultWaitMs = 300;

    // Opens a document for reading and writing: a file, or
    // "postgresql://[user@]host[:port]/database?document=NAME" (any other libpq parameter
    // passes through); with create, a missing one becomes a new empty document. waitMs
    // bounds the wait for another program that writes a file. Throws EDocumentReadOnly for
    // a document this program may not write, EHostError with a clear message for a missing,
    // corrupt, non-document or locked file (EDocumentNotFound for a server without the
    // document); the file is never changed in that case.
    static std::unique_ptr<TIoModule> OpenDocument(const std::string& path, bool create = false,
                                                   int waitMs = kDefaultWaitMs);
    // Opens an existing document as OpenDocument does, held for a command's write as long as
    // the module lives: a file by its shared hold (TDocumentHold), a document on a server by
    // the same lock on the document's own connection, so a command connects once. Throws
    // EDocumentHeld (naming who) while a window holds the document, before anything is
    // written, and EDocumentNotFound for a server that has no such document.
    static std::unique_ptr<TIoModule> OpenAndHold(const std::string& path,
                                                  int waitMs = kDefaultWaitMs);
    // Opens a document for reading only: the document as it stands at the open, read
    // without waiting for a program that writes it, also from a file, folder or medium that
    // cannot be written. The session's own changes stay in a private copy; the document is never
    // written. Throws EHostError as OpenDocument does.
    static std::unique_ptr<TIoModule> OpenForReading(const std::string& path);
    // True for a document opened with OpenForReading.
    bool IsReadOnly() const;
    // A document opened for reading reads the file's snapshot in place until its first
    // change; a session that stays open long (a window) lets go of the file here instead:
    // the snapshot is copied to a private database and writers' logs can be folded into the
    // file again.
    // Nothing for a document opened otherwise.
    void LetGoOfFile();
    // True for a document on a database server (which has no folder of its own).
    bool IsOnServer() const;
    // A document on a server whose connection was lost (a restart, a failover) connects
    // again; the caller reads its tables again after. True when the connection answers
    // (also when it never was lost) and for every other document; false when no server
    // answers or inside a transaction.
    bool Reconnect();
    // Whether this program may write the document: the file and its folder can be written.
    static bool CanWrite(const std::string& path);
    // Whether a document of that name is there (a file, or a document on the server).
    static bool DocumentExists(const std::string& name);
    // Copies a document to a new one, in any store to any store, all or nothing: the copy
    // is made under a temporary name and given the target's name only when whole. Refuses
    // an existing target; throws EHostError naming the document that failed.
    static void CopyDocument(const std::string& source, const std::string& target);
    // True for a name of a document on a database server ("postgresql://...").
    static bool IsServerName(const std::string& name);
    // The name of document other beside the named one: the file of that name in the same
    // folder, or the document of that name in the same database on the same server.
    static std::string NameBeside(const std::string& name, const std::string& other);
    // A document's own name: a file's name without its folder, a server document's NAME
    // percent-decoded (empty when it names none). Never throws and never gives a password.
    static std::string OwnName(const std::string& name);
    ~TIoModule();
    TIoModule(const TIoModule&) = delete;
    TIoModule& operator=(const TIoModule&) = delete;

    // Full path of the document's database file (a server document: its name, no secret).
    std::string GetDBFile() const;
    // That table of the document (created on first use, owned by the module), or none.
    TIoTable* GetIoTable(TTableClass tableClass);
    TBaseInfoTable* BaseInfoTable();
    TExtraValueTable* ExtraValueTable();

    // All-or-nothing groups of changes. Rollback also brings the tables' record
    // objects back to what they held at StartTransaction.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    int SchemaVersion() const;
    // What the changes stored from now on are logged as (ChangeOrigin); the origin before.
    std::string SetChangeOrigin(const std::string& origin);
    std::string ChangeOriginName() const;
    TIoConnection* Connection() const;

    struct Impl;

private:
    TIoModule();
    static std::unique_ptr<TIoModule> open(const std::string& path, bool create, int waitMs,
                                           bool hold);
    std::unique_ptr<Impl> Data;
};

// Runs a block in one transaction: committed by Commit(), rolled back otherwise.
class HOST_API TIoTransaction {
public:
    explicit TIoTransaction(TIoModule* module);
    ~TIoTransaction();
    void Commit();

private:
    TIoModule* Module;
    bool Done = false;
};
