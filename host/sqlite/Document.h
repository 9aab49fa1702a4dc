#pragma once
// Opening and creating documents that are SQLite files.
#include <memory>
#include <string>

#include "host/detail/Store.h"

namespace hostdb {

struct FileDocument {
    std::unique_ptr<TIoConnection> Connection;
    std::string Path;  // the file's absolute path
    int Version = 0;
};

// Opens the document file for reading and writing; with create, a missing file becomes a
// new empty document. waitMs bounds the wait for another program that writes the file.
// Throws EDocumentReadOnly for a file or folder that cannot be written, EHostError naming
// the file for a missing, damaged, non-document or locked one; the file is never changed
// in that case.
FileDocument OpenDocument(const std::string& file, bool create, int waitMs);
// Opens the document file for reading only: the snapshot of it as it stands now, which the
// session's own changes never reach. Throws EHostError as OpenDocument does.
FileDocument OpenForReading(const std::string& file);
// An empty private document, for a copy that is never written back; shown names it.
std::unique_ptr<TIoConnection> CreatePrivate(const std::string& shown);
// Whether a file (or a link, even a broken one) of that name is there.
bool DocumentExists(const std::string& file);
// Whether this program may write the document file: the file and its folder can be written.
bool CanWrite(const std::string& file);
// A snapshot's connection copies it to its private database now, ending its read of the
// file; nothing for any other connection.
void LetGoOfFile(TIoConnection* connection);

}  // namespace hostdb
