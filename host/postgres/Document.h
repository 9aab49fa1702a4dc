#pragma once
// Opening and creating documents on a PostgreSQL server.
#include <memory>
#include <string>

#include "host/detail/Store.h"
#include "host/postgres/Connect.h"
#include "host/postgres/DocumentName.h"
#include "host/postgres/Pq.h"

namespace hostpg {

struct ServerDocument {
    std::unique_ptr<TIoConnection> Connection;
    std::string Display;  // the document's name without secrets
    int Version = 0;
};

// Opens the named document on its one connection; with create, a document that does not
// exist is made empty, without it one that does not exist is refused with
// EDocumentNotFound. holdForCommand: the document is held for a command's write on the
// same connection (HoldForCommand) before anything is read to be written, and refused with
// EDocumentHeld while a window holds it. A reader (ConnectPurpose::Read) takes any server
// of the name, a standby included, and its transactions only read. A document of an older version
// is upgraded by a writer that owns its tables. Throws EStoreReadOnly for a writer that
// reaches only read-only servers, EHostError naming the document (never a password) for a
// server that cannot be reached, a database or document that does not exist, missing
// permissions, a schema that is not a document or one of a newer version, a document that
// holds a record twice (naming the records).
ServerDocument OpenDocument(const DocumentName& name, bool create,
                            ConnectPurpose purpose = ConnectPurpose::Write,
                            bool holdForCommand = false);

// A document that does not exist yet, created inside a transaction left open on its
// connection: the caller fills it and commits, and nobody sees it before. Throws EHostError
// naming the document, also when it exists.
ServerDocument BeginNewDocument(const std::string& name);
// A connection to write on the name's server and database, refused with a message naming it.
ConnHandle ConnectForWriting(const DocumentName& name);

// Whether the document exists (copy refuses to replace one).
bool DocumentExists(const std::string& name);
// The same server and database with another document name.
std::string WithDocument(const std::string& name, const std::string& document);

}  // namespace hostpg
