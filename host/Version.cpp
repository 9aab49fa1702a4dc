#include "host/Version.h"

#ifndef BASEINFO_VERSION
#error "the build gives BASEINFO_VERSION"
#endif
#ifndef BASEINFO_DOCUMENT_ID
#error "the build gives BASEINFO_DOCUMENT_ID"
#endif

namespace {

constexpr uint32_t FourLetters(const char (&letters)[5]) {
    return uint32_t(static_cast<unsigned char>(letters[0])) << 24 |
           uint32_t(static_cast<unsigned char>(letters[1])) << 16 |
           uint32_t(static_cast<unsigned char>(letters[2])) << 8 |
           uint32_t(static_cast<unsigned char>(letters[3]));
}

}  // namespace

const char* ProgramVersion() {
    return BASEINFO_VERSION;
}

uint32_t DocumentApplicationId() {
    return FourLetters(BASEINFO_DOCUMENT_ID);
}
