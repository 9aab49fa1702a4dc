/*
 * Appends JSON text to one string, with a stack of flags, one for each open object or array,
 * deciding where commas go. Keys, values and opening brackets pass through beforeValue first;
 * closing brackets pop the stack. Nesting is not checked, so the caller must pair each Begin with
 * its End and follow a key with one value.
 */
#include "app/commands/JsonWriter.h"

#include <cstdio>

std::string TJsonWriter::Quoted(const std::string& text) {
    std::string result = "\"";
    // Unsigned matters: as a signed char a UTF-8 byte such as 0xC3 would be negative, pass the
    // test below 0x20 and be escaped wrongly.
    for (unsigned char ch : text) {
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

// Writing "a":1,"b":2 in an object: key a finds the flag false and sets it, 1 follows a key and
// adds nothing, key b finds the flag true and puts the comma.
void TJsonWriter::beforeValue() {
    if (AfterKey) {
        AfterKey = false;
        return;
    }
    // Empty at the top level, where the document's single value takes no comma.
    if (!Filled.empty()) {
        if (Filled.back()) Out += ",";
        Filled.back() = true;
    }
}

TJsonWriter& TJsonWriter::BeginObject() {
    beforeValue();
    Out += "{";
    Filled.push_back(false);
    return *this;
}

TJsonWriter& TJsonWriter::EndObject() {
    Out += "}";
    // The enclosing level was already marked as filled when this object began, so its next element
    // gets a comma.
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
