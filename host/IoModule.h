#pragma once
#include <map>
#include <memory>
#include <string>

#include "host/HostApi.h"
#include "host/IoTable.h"

// The data of one document: one SQLite file.
class HOST_API TIoModule {
public:
    // How long a write waits for another program's write to end, by default.
    static constexpr int kDefaultWaitMs = 300;

    // Opens a document for reading and writing; with create, a missing file becomes a new
    // empty document. waitMs bounds the wait for another program that writes it. Throws
    // EDocumentReadOnly for a document this program may not write, EHostError with a clear
    // message for a missing, corrupt, non-document or locked file; the file is never
    // changed in that case.
    static std::unique_ptr<TIoModule> OpenDocument(const std::string& path, bool create = false,
                                                   int waitMs = kDefaultWaitMs);
    // Opens a document for reading only: the document as it stands at the open, read
    // without waiting for a program that writes it, also from a file, folder or medium that
    // cannot be written. The session's own changes stay in memory; the file is never
    // written. Throws EHostError as OpenDocument does.
    static std::unique_ptr<TIoModule> OpenForReading(const std::string& path);
    // True for a document opened with OpenForReading.
    bool IsReadOnly() const;
    // Whether this program may write the document: the file and its folder can be written.
    static bool CanWrite(const std::string& path);
    ~TIoModule();
    TIoModule(const TIoModule&) = delete;
    TIoModule& operator=(const TIoModule&) = delete;

    // Full path of the document's database file.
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
    TIoConnection* Connection() const;

    struct Impl;

private:
    TIoModule();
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
