#pragma once
// The mark of a BaseInfo document: its SQLite application id (PRAGMA application_id, bytes 68
// to 71 of the file's header, most significant first), four ASCII letters read as one
// big-endian number. Named here alone: the build reads the letters from the line below for
// the MIME type it installs, which matches those bytes.
#include <cstdint>

constexpr char kDocumentIdLetters[] = "BINF";

constexpr uint32_t kDocumentApplicationId =
    uint32_t(static_cast<unsigned char>(kDocumentIdLetters[0])) << 24 |
    uint32_t(static_cast<unsigned char>(kDocumentIdLetters[1])) << 16 |
    uint32_t(static_cast<unsigned char>(kDocumentIdLetters[2])) << 8 |
    uint32_t(static_cast<unsigned char>(kDocumentIdLetters[3]));
static_assert(sizeof kDocumentIdLetters == 5, "an application id is four letters");
