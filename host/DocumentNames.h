#pragma once
// Document names as the layers above meet them: a file path, or a document on a database
// server ("postgresql://...?document=NAME").
#include <string>

#include "host/HostApi.h"

// True for the name of a document on a database server.
HOST_API bool IsServerDocument(const std::string& name);
// The NAME of a server document's "document=NAME", percent-decoded; empty for a file path
// and for a server name that names no document. Never throws and never gives a password.
HOST_API std::string ServerDocumentName(const std::string& name);
