/*
 * Converts a list of short texts to and from one semicolon-separated line with quoting.
 * splitIndexText makes a single pass over the text and hands quoted stretches to takeQuoted, which
 * moves the shared position past them; joinIndexText does the reverse. A caller changes one entry
 * by splitting the line, calling setIndexElement on the list and joining it again.
 */
#include "indicators/IndexText.h"

#include "shared/AppFuncs.h"

namespace {

constexpr char kDelimiter = ';';
constexpr char kQuote = '"';

// The value is compared as unsigned so that the bytes of a multi-byte UTF-8 character, 128 and up,
// do not count as blanks where char is signed.
bool isBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= ' ';
}

// A quoted element starting at text[pos]; pos ends after its closing quote (or at the end).
std::string takeQuoted(std::string_view text, size_t& pos) {
    std::string result;
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c != kQuote) {
            result += c;
        } else if (pos < text.size() && text[pos] == kQuote) {
            result += kQuote;
            ++pos;
        } else {
            break;
        }
    }
    return result;
}

}  // namespace

std::vector<std::string> splitIndexText(std::string_view input) {
    // The stored text ends at a zero byte, as the original character strings did.
    const std::string text = Trim(input.substr(0, input.find('\0')));
    std::vector<std::string> elements;
    size_t pos = 0;
    const size_t n = text.size();
    while (pos < n && isBlank(text[pos])) ++pos;
    while (pos < n) {
        if (text[pos] == kQuote) {
            elements.push_back(takeQuoted(text, pos));
        } else {
            const size_t start = pos;
            while (pos < n && !isBlank(text[pos]) && text[pos] != kDelimiter) ++pos;
            elements.emplace_back(text, start, pos - start);
        }
        while (pos < n && isBlank(text[pos])) ++pos;
        if (pos < n && text[pos] == kDelimiter) {
            // The outer loop stops once pos reaches n, so the empty element after a final
            // delimiter is added here: "1.05;" gives "1.05" and "". In "1.05;;1.1" the middle
            // element comes from the unquoted branch, which stops at once on the second delimiter.
            if (pos + 1 == n) elements.emplace_back();
            do {
                ++pos;
            } while (pos < n && isBlank(text[pos]));
        }
    }
    return elements;
}

std::string joinIndexText(const std::vector<std::string>& elements) {
    // A lone empty element in quotes, so that it reads back as one element, not as none.
    if (elements.size() == 1 && elements.front().empty()) return std::string(2, kQuote);
    std::string result;
    for (size_t i = 0; i < elements.size(); ++i) {
        const std::string& e = elements[i];
        if (i > 0) result += kDelimiter;
        // An empty element among others needs no quotes: "" and "1.1" are written as ;1.1, which
        // splits back into two elements.
        bool quote = false;
        for (char c : e)
            if (isBlank(c) || c == '\0' || c == kDelimiter || c == kQuote) quote = true;
        if (!quote) {
            result += e;
            continue;
        }
        result += kQuote;
        for (char c : e) {
            if (c == kQuote) result += kQuote;
            result += c;
        }
        result += kQuote;
    }
    return result;
}

std::string indexElement(const std::vector<std::string>& elements, int element) {
    if (element < 0 || element >= static_cast<int>(elements.size())) return {};
    return elements[static_cast<size_t>(element)];
}

void setIndexElement(std::vector<std::string>& elements, int element, const std::string& value) {
    if (element < 0) return;
    const auto e = static_cast<size_t>(element);
    if (e < elements.size()) {
        elements[e] = value;
        return;
    }
    while (elements.size() < e) elements.emplace_back(" ");
    // The size now equals e, so the value lands at its own index. Setting element 1 of an empty
    // list to "1.1" gives " " and "1.1", which joinIndexText writes as " ";1.1 with the filler in
    // quotes.
    elements.push_back(value);
}
