#pragma once
// Names of documents on a database server: a libpq connection URI with our own
// parameter "document" naming the document.
#include <string>

namespace hostpg {

struct DocumentName {
    std::string ConnInfo;  // the URI for libpq, without "document"
    std::string Document;  // the document's name in the database
    std::string Display;   // for messages and GetDBFile: the name with no secret in it
};

// True for "postgresql://..." and "postgres://...".
bool IsServerName(const std::string& name);
// Throws EHostError for a name without a document, with a secret in it (a password in the
// user part, or any parameter libpq hides as a password: password, sslpassword,
// oauth_client_secret; secrets come from libpq's own means: ~/.pgpass, PGPASSFILE,
// PGPASSWORD, a service file) or with a document name the server cannot take. No message
// shows a secret.
DocumentName ParseDocumentName(const std::string& name);
// The document's name, percent-decoded (empty when it names none); never throws.
std::string DocumentOf(const std::string& name);
// The name with every secret taken out.
std::string Redact(const std::string& name);

}  // namespace hostpg
