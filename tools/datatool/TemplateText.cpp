/*
 * Converts item records to and from a line-based text. Parsing cuts the text into lines, opens a
 * record at each "[item]" line, looks the field name up in kFields, decodes a quoted value with
 * Unquote and hands the result to SetField, which turns it into the type of the member. Formatting
 * goes the other way through WriteText and WriteInt, which leave out values equal to the parser's
 * defaults. The two directions depend on each other: a change to the escapes, the defaults or the
 * quoting rule on one side needs its counterpart on the other.
 */
#include "tools/datatool/TemplateText.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

enum class Field {
    ID,
    PARENTID,
    SEQ,
    Code,
    GroupNo,
    Name,
    Content,
    Kind,
    ExtValue,
    Blob,
    Unit,
    RECORDID,
    Flag
};

struct FieldName {
    const char* Name;
    Field Id;
};

// The parser finds a field by its position here and uses the same position in its list of fields
// already seen. FormatTemplateText spells the names out itself, so a new field has to be added
// there and in SetField too.
constexpr FieldName kFields[] = {
    {"ID", Field::ID},           {"PARENTID", Field::PARENTID}, {"SEQ", Field::SEQ},
    {"Code", Field::Code},       {"GroupNo", Field::GroupNo},   {"Name", Field::Name},
    {"Content", Field::Content}, {"Kind", Field::Kind},         {"ExtValue", Field::ExtValue},
    {"Blob", Field::Blob},       {"Unit", Field::Unit},         {"RECORDID", Field::RECORDID},
    {"Flag", Field::Flag},
};

// Folds ASCII letters only and does not depend on the locale; other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes a value whose first character is the opening quote, which is why reading starts at 1.
// The line number serves the error messages.
std::string Unquote(std::string_view value, int line) {
    std::string result;
    size_t i = 1;
    while (i < value.size() && value[i] != '"') {
        char c = value[i++];
        if (c != '\\') {
            result += c;
            continue;
        }
        // A backslash as the last character leaves i at the end, so the test after the loop
        // reports the missing quote.
        if (i >= value.size()) break;
        char e = value[i++];
        switch (e) {
            case '\\':
                result += '\\';
                break;
            case '"':
                result += '"';
                break;
            case 'n':
                result += '\n';
                break;
            case 'r':
                result += '\r';
                break;
            case 't':
                result += '\t';
                break;
            case 'x': {
                // Each digit is fetched only if it lies inside the value; a closing quote in its
                // place gives -1 and so an error.
                const int hi = i < value.size() ? HexDigit(value[i]) : -1;
                const int lo = i + 1 < value.size() ? HexDigit(value[i + 1]) : -1;
                if (hi < 0 || lo < 0) throw TemplateTextError(line, "\\x needs two hex digits");
                // "\x1F" gives 1 * 16 + 15 = 31.
                result += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                throw TemplateTextError(line, std::string("unknown escape \\") + e);
        }
    }
    // The loop ends either on the closing quote or at the end of the value; the latter means that
    // the quote is missing.
    if (i >= value.size()) throw TemplateTextError(line, "missing closing quote");
    // Blanks may follow the quote, a comment may not: "#" starts a comment only at the beginning
    // of a line.
    if (!TrimBlanks(value.substr(i + 1)).empty())
        throw TemplateTextError(line, "text after the closing quote");
    return result;
}

// The whole text must be one decimal number in the range of int32_t: "-5" passes, while "", "+5",
// "12a" and "2147483648" raise the error.
int32_t ParseInt(std::string_view text, int line, const char* field) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw TemplateTextError(line, std::string(field) + " needs a whole number");
    return value;
}

void SetField(TBaseInfo& record, Field field, const std::string& value, int line,
              const char* name) {
    switch (field) {
        case Field::ID:
            record.ID = value;
            break;
        case Field::PARENTID:
            record.PARENTID = value;
            break;
        case Field::SEQ:
            record.SEQ = ParseInt(value, line, name);
            break;
        case Field::Code:
            record.Code = value;
            break;
        case Field::GroupNo:
            record.GroupNo = ParseInt(value, line, name);
            break;
        case Field::Name:
            record.Name = value;
            break;
        case Field::Content:
            record.Content = value;
            break;
        case Field::Kind:
            record.Kind = ParseInt(value, line, name);
            break;
        case Field::ExtValue:
            record.ExtValue = value;
            break;
        case Field::Blob:
            // The blob takes the decoded bytes one for one, so \xHH can carry values that are not
            // text, zero included.
            record.Blob.SetBytes(std::vector<uint8_t>(value.begin(), value.end()));
            break;
        case Field::Unit:
            record.Unit = value;
            break;
        case Field::RECORDID:
            record.RECORDID = value;
            break;
        case Field::Flag:
            record.Flag = ParseInt(value, line, name);
            break;
    }
}

// Length of the UTF-8 sequence at text[i], or 0 when it is not a valid one.
size_t Utf8Length(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length: 0xE5 >> 4 is 0xE, hence 3. A continuation
    // byte such as 0x80 fits no pattern and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

// Decides whether the parser would read the bare value back unchanged. Blanks at the ends would be
// trimmed and a leading quote would start decoding; quotes and backslashes further in are plain
// characters there and need nothing.
bool NeedsQuotes(std::string_view value) {
    if (value.empty() || IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"')
        return true;
    for (size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        // A line feed would end the line early, and the other control characters are written as
        // escapes too.
        if (c < 0x20 || c == 0x7F) return true;
        const size_t n = Utf8Length(value, i);
        if (n == 0) return true;
        i += n;
    }
    return false;
}

// The inverse of Unquote: what is written here must be an escape that Unquote knows.
std::string Quote(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string result = "\"";
    for (size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        // With n == 0 the byte is escaped alone and the scan goes on at the next one, so a single
        // bad byte does not spoil the valid text after it.
        const size_t n = Utf8Length(value, i);
        if (c == '\\' || c == '"') {
            result += '\\';
            result += static_cast<char>(c);
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\r') {
            result += "\\r";
        } else if (c == '\t') {
            result += "\\t";
        } else if (c < 0x20 || c == 0x7F || n == 0) {
            result += "\\x";
            // High digit first, as Unquote reads it: 0xFF becomes \xFF.
            result += hex[c >> 4];
            result += hex[c & 0xF];
        } else {
            // A valid sequence is copied whole, so Chinese text stays readable inside quotes.
            result.append(value.substr(i, n));
            i += n;
            continue;
        }
        ++i;
    }
    return result + "\"";
}

// Leaving out a default is lossless because the parser starts a record with the same one. An empty
// PARENTID differs from its default "-1" and is therefore written as "".
void WriteText(std::string& out, const char* name, const std::string& value,
               const std::string& defaultValue = "") {
    if (value == defaultValue) return;
    out += name;
    out += " = ";
    out += NeedsQuotes(value) ? Quote(value) : value;
    out += '\n';
}

void WriteInt(std::string& out, const char* name, int32_t value) {
    if (value == 0) return;
    out += name;
    out += " = " + std::to_string(value) + "\n";
}

}  // namespace

// Works line by line and stops at the first error, so the caller gets either the complete list or
// an exception. An empty text gives an empty list.
std::vector<std::unique_ptr<TBaseInfo>> ParseTemplateText(const std::string& text) {
    std::vector<std::unique_ptr<TBaseInfo>> records;
    std::vector<bool> seen;
    size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view raw(text.data() + pos, end - pos);
        // Steps over the line feed; after a last line without one, pos passes the size and the
        // loop ends.
        pos = end + 1;
        ++line;
        if (line == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
        // Must come before the trimming, since "\r" does not count as a blank and would end up in
        // the value.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view content = TrimBlanks(raw);
        if (content.empty() || content.front() == '#' || content.front() == ';') continue;
        if (content.front() == '[') {
            if (!SameName(content, "[item]"))
                throw TemplateTextError(line, "unknown block " + std::string(content));
            auto record = std::make_unique<TBaseInfo>(nullptr, osFromFile);
            // Set before the fields are read, so that a PARENTID line in the block can replace it.
            record->PARENTID = "-1";
            records.push_back(std::move(record));
            // Duplicates are tracked per block: the same field may return after the next "[item]".
            seen.assign(std::size(kFields), false);
            continue;
        }
        // The first "=" separates, so a value may hold more of them: "Name = a=b" gives "a=b".
        const size_t eq = content.find('=');
        if (eq == std::string_view::npos) throw TemplateTextError(line, "expected Field = value");
        const std::string_view name = TrimBlanks(content.substr(0, eq));
        const std::string_view value = TrimBlanks(content.substr(eq + 1));
        // Also protects the code below: before the first block there is neither a last record nor
        // a sized list of seen fields.
        if (records.empty()) throw TemplateTextError(line, "field before the first [item]");
        size_t index = 0;
        while (index < std::size(kFields) && !SameName(kFields[index].Name, name)) ++index;
        if (index == std::size(kFields))
            throw TemplateTextError(line, "unknown field " + std::string(name));
        if (seen[index]) throw TemplateTextError(line, "field " + std::string(name) + " twice");
        seen[index] = true;
        // Without a leading quote backslashes stay as they are, which keeps pick lists such as
        // "a\b" intact.
        const std::string decoded =
            !value.empty() && value.front() == '"' ? Unquote(value, line) : std::string(value);
        SetField(*records.back(), kFields[index].Id, decoded, line, kFields[index].Name);
    }
    return records;
}

// Fields come in a fixed order, with an empty line between blocks but none before the first.
std::string FormatTemplateText(const std::vector<const TBaseInfo*>& records) {
    std::string out;
    for (const TBaseInfo* r : records) {
        if (!out.empty()) out += '\n';
        out += "[item]\n";
        WriteText(out, "ID", r->ID);
        WriteText(out, "PARENTID", r->PARENTID, "-1");
        WriteInt(out, "SEQ", r->SEQ);
        WriteText(out, "Code", r->Code);
        WriteInt(out, "GroupNo", r->GroupNo);
        WriteText(out, "Name", r->Name);
        WriteText(out, "Content", r->Content);
        WriteInt(out, "Kind", r->Kind);
        WriteText(out, "ExtValue", r->ExtValue);
        WriteText(out, "Blob", r->Blob.AsString());
        WriteText(out, "Unit", r->Unit);
        WriteText(out, "RECORDID", r->RECORDID);
        WriteInt(out, "Flag", r->Flag);
    }
    return out;
}
