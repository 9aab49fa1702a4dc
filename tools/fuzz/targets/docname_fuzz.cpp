// libFuzzer target: the names of server documents. Whatever the text, the parser accepts it or
// throws EHostError, and the name it gives for messages shows no password the text holds.
#include <cstdint>
#include <string>

#include "host/HostError.h"
#include "host/postgres/DocumentName.h"

namespace {

// The value of a parameter libpq hides as a password, when the query of the name holds one.
std::string SecretIn(const std::string& name) {
    const size_t query = name.find('?');
    if (query == std::string::npos) return {};
    for (const char* key : {"password=", "sslpassword=", "oauth_client_secret="}) {
        // A parameter starts just after the first '?' or after an '&'.
        size_t at = name.compare(query + 1, std::string(key).size(), key) == 0 ? query + 1
                                                                               : std::string::npos;
        if (at == std::string::npos) {
            const size_t found = name.find("&" + std::string(key), query);
            if (found != std::string::npos) at = found + 1;
        }
        if (at == std::string::npos) continue;
        const size_t start = at + std::string(key).size();
        const size_t end = name.find('&', start);
        return name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    hostpg::IsServerName(name);
    hostpg::DocumentOf(name);  // never throws
    const std::string redacted = hostpg::Redact(name);
    try {
        const hostpg::DocumentName parsed = hostpg::ParseDocumentName(name);
        if (parsed.Document.empty()) __builtin_trap();  // accepted a name without a document
        // The callers parse server names only (IsServerName first).
        const std::string secret = hostpg::IsServerName(name) ? SecretIn(name) : std::string();
        if (secret.size() >= 4 && parsed.Display.find(secret) != std::string::npos)
            __builtin_trap();
    } catch (const EHostError&) {
    }
    (void)redacted;
    return 0;
}
