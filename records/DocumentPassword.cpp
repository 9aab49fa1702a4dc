#include "records/DocumentPassword.h"

#include <crypt.h>

#include <memory>

namespace {

// crypt_data is large (tens of kilobytes): kept off the stack.
std::string Crypt(const std::string& phrase, const char* setting) {
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_rn(phrase.c_str(), setting, data.get(), sizeof(crypt_data));
    // Failures give null or a text starting with '*'.
    return hash && hash[0] == '$' ? std::string(hash) : std::string();
}

}  // namespace

std::string HashDocumentPassword(const std::string& password) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // No random bytes given: the salt comes from the operating system's generator.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting)) return {};
    return Crypt(password, setting);
}

bool DocumentPasswordMatches(const std::string& password, const std::string& stored) {
    if (stored.empty() || stored[0] != '$') return false;
    const std::string hash = Crypt(password, stored.c_str());
    if (hash.empty() || hash.size() != stored.size()) return false;
    unsigned char diff = 0;  // the same time whatever position differs
    for (size_t i = 0; i < hash.size(); ++i)
        diff |= static_cast<unsigned char>(hash[i] ^ stored[i]);
    return diff == 0;
}
