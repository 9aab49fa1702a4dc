#pragma once
#include <string>

// A value on one line, as list prints it: line breaks, tabs and the backslash written as
// \n, \r, \t and \\, so every line reads back to one value.
inline std::string oneLine(const std::string& text) {
    std::string result;
    for (char ch : text) {
        if (ch == '\\')
            result += "\\\\";
        else if (ch == '\n')
            result += "\\n";
        else if (ch == '\r')
            result += "\\r";
        else if (ch == '\t')
            result += "\\t";
        else
            result += ch;
    }
    return result;
}
