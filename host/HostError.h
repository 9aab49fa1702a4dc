#pragma once
#include <stdexcept>
#include <string>

#include "host/HostApi.h"

// Raised by the host runtime for a document that cannot be used: missing, not a
// document, corrupt, locked, or a statement that the database refused.
class HOST_API EHostError : public std::runtime_error {
public:
    explicit EHostError(const std::string& message) : std::runtime_error(message) {}
};

// A document that this program may read but not write: a read-only file, a folder or
// medium that cannot be written. It can still be opened for reading.
class HOST_API EDocumentReadOnly : public EHostError {
public:
    explicit EDocumentReadOnly(const std::string& message) : EHostError(message) {}
};

// A write refused because another program changed the record since this one read it:
// nothing was overwritten. Reading the document again and doing the change anew may succeed.
class HOST_API EDocumentConflict : public EHostError {
public:
    explicit EDocumentConflict(const std::string& message) : EHostError(message) {}
};

// A write the store refused for good: a read-only server (a standby, or one set read-only)
// or a role without permission to change the document. Nothing was written; the document
// can still be read.
class HOST_API EStoreReadOnly : public EDocumentReadOnly {
public:
    explicit EStoreReadOnly(const std::string& message) : EDocumentReadOnly(message) {}
};

// A write that waited for another program's lock, or for the server, longer than allowed:
// nothing was written. Trying again later may succeed.
class HOST_API EDocumentBusy : public EHostError {
public:
    explicit EDocumentBusy(const std::string& message) : EHostError(message) {}
};
