/*
 * Builds JSON text piece by piece in one string. The calls that write a key, a value or an opening
 * bracket go through beforeValue, which decides on the comma from two things: whether a key was
 * just written and whether the innermost open container already has an element. The caller has to
 * balance Begin and End and follow a key with one value.
 */
#include "app/commands/JsonWriter.h"

#include <cstdio>
#include <string_view>

#include "host/HostError.h"

namespace {

// The length of the UTF-8 sequence at the start of the text, or 0 when none valid starts there.
size_t sequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte gives only the expected length; a stray continuation byte such as 0x80 is
    // taken for 2 here and left to IsValidUtf8 to turn down. A sequence cut off by the end of the
    // text gives 0.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return length <= text.size() && IsValidUtf8(text.substr(0, length)) ? length : 0;
}

}  // namespace

std::string TJsonWriter::Quoted(const std::string& text) {
    std::string result = "\"";
    for (size_t at = 0; at < text.size(); ++at) {
        const size_t length = sequenceLength(std::string_view(text).substr(at));
        if (length == 0) {
            // Bytes an older version stored: the JSON text stays valid; the document is
            // left as it is.
            result += "\xEF\xBF\xBD";  // U+FFFD
            // One byte is passed over for each U+FFFD, so the next byte is tried as a fresh start.
            continue;
        }
        if (length > 1) {
            result.append(text, at, length);
            // The loop's own ++at takes the last step.
            at += length - 1;
            continue;
        }
        const auto ch = static_cast<unsigned char>(text[at]);
        switch (ch) {
            case '"':
                result += "\\\"";
                break;
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            default:
                if (ch < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
                    result += escaped;
                } else {
                    result += static_cast<char>(ch);
                }
        }
    }
    return result + "\"";
}

void TJsonWriter::beforeValue() {
    // The comma was already put before the key, so the value behind it gets none: in {"a":1,"b":2}
    // the comma comes from the second Key call.
    if (AfterKey) {
        AfterKey = false;
        return;
    }
    if (!Filled.empty()) {
        if (Filled.back()) Out += ",";
        Filled.back() = true;
    }
}

TJsonWriter& TJsonWriter::BeginObject() {
    beforeValue();
    Out += "{";
    // beforeValue has already marked the parent as filled, so EndObject only has to pop this
    // entry.
    Filled.push_back(false);
    return *this;
}

TJsonWriter& TJsonWriter::EndObject() {
    Out += "}";
    Filled.pop_back();
    return *this;
}

TJsonWriter& TJsonWriter::BeginArray() {
    beforeValue();
    Out += "[";
    Filled.push_back(false);
    return *this;
}

TJsonWriter& TJsonWriter::EndArray() {
    Out += "]";
    Filled.pop_back();
    return *this;
}

TJsonWriter& TJsonWriter::Key(const std::string& key) {
    beforeValue();
    Out += Quoted(key) + ":";
    AfterKey = true;
    return *this;
}

TJsonWriter& TJsonWriter::String(const std::string& value) {
    beforeValue();
    Out += Quoted(value);
    return *this;
}

TJsonWriter& TJsonWriter::Integer(long long value) {
    beforeValue();
    Out += std::to_string(value);
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
    beforeValue();
    Out += value ? "true" : "false";
    return *this;
}

TJsonWriter& TJsonWriter::Null() {
    beforeValue();
    Out += "null";
    return *this;
}
