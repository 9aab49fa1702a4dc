#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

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

// A write that the disk, or this process's file-size limit, had no room for; what it
// belonged to was not stored.
class HOST_API EDiskFull : public EHostError {
public:
    explicit EDiskFull(const std::string& message) : EHostError(message) {}
};

// A value the store does not take, refused before anything of it is written: a text that is
// not valid UTF-8, which every store would hold or refuse differently.
class HOST_API EValueRefused : public EHostError {
public:
    explicit EValueRefused(const std::string& message) : EHostError(message) {}
};

// Whether the text is valid UTF-8: no stray or missing continuation bytes, overlong forms,
// surrogates or code points beyond U+10FFFF.
HOST_API bool IsValidUtf8(std::string_view text);
// The message that refuses a field of the record (`item "BZDW"`) for not being UTF-8, the
// same from every store and from a command that checks first.
HOST_API std::string NotUtf8Message(const std::string& record, const std::string& field);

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

// A document that is not there: on a server, a name whose database holds no such document.
class HOST_API EDocumentNotFound : public EHostError {
public:
    explicit EDocumentNotFound(const std::string& message) : EHostError(message) {}
};
