/*
 * Takes a connection URI apart, separates our own "document" parameter from what libpq gets, and
 * builds a form of the name that is fit for messages. Split cuts the text into parts that stay
 * percent-encoded, and Join puts them together again, with or without the secrets. Decoding
 * happens only in KeyOf and ValueOf, when a parameter is compared or read, so what is passed on
 * keeps its spelling. ParseDocumentName refuses unfit names by throwing, while Redact and
 * DocumentOf work on the same parts without judging them.
 */
#include "host/postgres/DocumentName.h"

#include <vector>

#include "host/HostError.h"

namespace hostpg {
namespace {

constexpr size_t kMaxIdentifierBytes = 63;  // the server's limit for a schema name

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '%' that two hex digits do not follow is kept as it stands, so malformed text passes through
// without an error: "a%20b" gives "a b", "50%" stays "50%".
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

struct Parts {
    std::string Scheme;    // "postgresql://"
    std::string UserInfo;  // before '@', without it; empty when there is none
    bool HasUserInfo = false;
    std::string Rest;                     // host, port and database
    std::vector<std::string> Parameters;  // "key=value" in order
};

Parts Split(const std::string& name) {
    Parts parts;
    // A name without a scheme is all body: short ones must not run past the end.
    const size_t scheme = name.find("://");
    const size_t bodyAt = scheme == std::string::npos ? 0 : scheme + 3;
    parts.Scheme = name.substr(0, bodyAt);
    std::string body = name.substr(bodyAt);
    std::string query;
    size_t question = body.find('?');
    if (question != std::string::npos) {
        query = body.substr(question + 1);
        body = body.substr(0, question);
    }
    size_t slash = body.find('/');
    // The search runs backwards from the first slash, so an '@' in the path is not taken for the
    // end of the user part, and of several before the slash the last one counts: "a@b@host/db" has
    // the user "a@b". The query is already cut off here, so an '@' in a parameter does no harm.
    size_t at = body.rfind('@', slash == std::string::npos ? std::string::npos : slash);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
        parts.HasUserInfo = true;
        parts.UserInfo = body.substr(0, at);
        body = body.substr(at + 1);
    }
    parts.Rest = body;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        // Empty pieces, as in "a=1&&b=2", are dropped, so Join does not bring them back.
        if (end > start) parts.Parameters.push_back(query.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Decoded before any comparison, so "pass%77ord" is recognised as "password". A parameter without
// '=' is all key.
std::string KeyOf(const std::string& parameter) {
    return PercentDecode(parameter.substr(0, parameter.find('=')));
}

std::string ValueOf(const std::string& parameter) {
    size_t equals = parameter.find('=');
    return equals == std::string::npos ? std::string()
                                       : PercentDecode(parameter.substr(equals + 1));
}

// The parameters libpq hides as passwords ("*" in its option list): the password, the
// passphrase of the client's SSL key and the OAuth client's secret. Compared in any letter
// case, so that no spelling of one shows it.
bool IsSecretKey(const std::string& key) {
    std::string folded = key;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded == "password" || folded == "sslpassword" || folded == "oauth_client_secret";
}

std::string Join(const Parts& parts, bool withPassword) {
    std::string out = parts.Scheme;
    if (parts.HasUserInfo) {
        std::string user = parts.UserInfo;
        if (!withPassword) user = user.substr(0, user.find(':'));
        out += user + "@";
    }
    out += parts.Rest;
    bool first = true;
    for (const std::string& parameter : parts.Parameters) {
        if (!withPassword && IsSecretKey(KeyOf(parameter))) continue;
        // The separator depends on what was written, not on the position in the list: when
        // "password=x" is skipped in front of "sslmode=require", the result still begins with "?".
        out += (first ? "?" : "&") + parameter;
        first = false;
    }
    return out;
}

}  // namespace

bool IsServerName(const std::string& name) {
    return StartsWith(name, "postgresql://") || StartsWith(name, "postgres://");
}

std::string Redact(const std::string& name) {
    if (!IsServerName(name)) return name;
    return Join(Split(name), false);
}

DocumentName ParseDocumentName(const std::string& name) {
    Parts parts = Split(name);
    const std::string shown = Join(parts, false);
    // A colon alone is enough: "user:@host" is refused too, though nothing follows the colon.
    std::string secret = parts.UserInfo.find(':') != std::string::npos ? "a password" : "";
    DocumentName result;
    std::vector<std::string> kept;
    bool named = false;
    for (const std::string& parameter : parts.Parameters) {
        std::string key = KeyOf(parameter);
        if (IsSecretKey(key) && secret.empty())
            secret = key == "password" ? "a password" : "a secret (\"" + key + "\")";
        if (key == "document") {
            // A later "document" replaces an earlier one, so an empty last one makes the name
            // refused below. The key is matched in lower case only; any other spelling stays among
            // libpq's parameters.
            result.Document = ValueOf(parameter);
            named = true;
            continue;
        }
        kept.push_back(parameter);
    }
    if (!secret.empty())
        throw EHostError("cannot open document \"" + shown + "\": " + secret +
                         " does not belong in the document name; give passwords in "
                         "~/.pgpass, PGPASSFILE, PGPASSWORD or a service file, the key's "
                         "passphrase in a service file");
    if (!named || result.Document.empty())
        throw EHostError("cannot open document \"" + shown +
                         "\": the name does not say which document (add ?document=NAME)");
    // Counts decoded bytes, not characters: "%C3%A9" takes two of the 63.
    if (result.Document.size() > kMaxIdentifierBytes)
        throw EHostError("cannot open document \"" + shown +
                         "\": the document name is longer than " +
                         std::to_string(kMaxIdentifierBytes) + " bytes");
    for (char c : result.Document)
        if (static_cast<unsigned char>(c) < ' ')
            throw EHostError("cannot open document \"" + shown +
                             "\": the document name holds a control character");
    if (StartsWith(result.Document, "pg_") || result.Document == "public" ||
        result.Document == "information_schema")
        throw EHostError("cannot open document \"" + shown + "\": the name \"" + result.Document +
                         "\" is the server's own");

    Parts forLibpq = parts;
    forLibpq.Parameters = kept;
    result.ConnInfo = Join(forLibpq, true);
    result.Display = shown;
    return result;
}

std::string DocumentOf(const std::string& name) {
    // As the parse takes it: the last "document" parameter names the document.
    std::string document;
    for (const std::string& parameter : Split(name).Parameters)
        if (KeyOf(parameter) == "document") document = ValueOf(parameter);
    return document;
}

}  // namespace hostpg
