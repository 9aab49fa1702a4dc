#pragma once
// The program's version and the mark of its documents, both given by the build: the
// version is the CMake project's, the mark is BASEINFO_DOCUMENT_ID there, which the MIME
// type installed for the documents matches too.
#include <cstdint>

#include "host/HostApi.h"

// "0.1.0": what every program's --version prints.
HOST_API const char* ProgramVersion();
// The SQLite application id of a BaseInfo document (bytes 68 to 71 of its header, most
// significant first): four ASCII letters read as one big-endian number.
HOST_API uint32_t DocumentApplicationId();
