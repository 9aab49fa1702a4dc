#pragma once

#include <ostream>

#include "platform/richedit/RtfDocument.h"

// Readable failure messages for the model.
namespace platform::rtf {

inline void PrintTo(const CharFormat& f, std::ostream* os) {
    *os << "[" << f.fontName << " " << f.size << (f.bold ? " b" : "") << (f.italic ? " i" : "")
        << (f.underline ? " u" : "");
    if (f.color) *os << " #" << std::hex << *f.color << std::dec;
    *os << "]";
}

inline void PrintTo(const Run& r, std::ostream* os) {
    PrintTo(r.format, os);
    *os << "\"" << r.text << "\"";
}

inline void PrintTo(const Paragraph& p, std::ostream* os) {
    *os << "{align " << static_cast<int>(p.alignment);
    for (const Run& r : p.runs) {
        *os << " ";
        PrintTo(r, os);
    }
    *os << "}";
}

inline void PrintTo(const Document& d, std::ostream* os) {
    for (const Paragraph& p : d.paragraphs) {
        PrintTo(p, os);
        *os << "\n";
    }
}

}  // namespace platform::rtf
