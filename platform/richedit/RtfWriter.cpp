#include "platform/richedit/RtfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/richedit/Codepage.h"

namespace platform::rtf {

namespace {

constexpr int kCodepage = 936;

void appendHex(std::string& out, unsigned char b) {
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[b >> 4];
    out += digits[b & 0xF];
}

void appendNumber(std::string& out, const char* word, long value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "\\%s%ld", word, value);
    out += buffer;
}

class Writer {
public:
    std::string write(const Document& doc);

private:
    void writeText(const std::string& utf8);
    void writeFontName(const std::string& utf8);
    void writeUnicode(char32_t cp, const std::string& fallback);
    int fontIndex(const std::string& name) const;

    std::string out_;
    int uc_ = 1;
    std::map<std::string, int> fonts_;
    std::map<std::uint32_t, int> colors_;
};

int Writer::fontIndex(const std::string& name) const {
    auto it = fonts_.find(name.empty() ? kChineseFont : name);
    return it == fonts_.end() ? 0 : it->second;
}

void Writer::writeUnicode(char32_t cp, const std::string& fallback) {
    int uc = static_cast<int>(fallback.size());
    if (uc != uc_) {
        appendNumber(out_, "uc", uc);
        uc_ = uc;
    }
    long value = cp > 32767 ? static_cast<long>(cp) - 65536 : static_cast<long>(cp);
    appendNumber(out_, "u", value);
    // Only '?' goes out raw: any other byte could run into the number or be taken for RTF.
    for (unsigned char b : fallback) {
        if (b == '?')
            out_ += '?';
        else
            appendHex(out_, b);
    }
}

void Writer::writeText(const std::string& utf8) {
    for (char32_t cp : utf8ToCodepoints(utf8)) {
        if (cp == '\\' || cp == '{' || cp == '}') {
            out_ += '\\';
            out_ += static_cast<char>(cp);
        } else if (cp == '\t') {
            out_ += "\\tab ";
        } else if (cp == 0x2028) {
            out_ += "\\line ";
        } else if (cp == 0x00A0) {
            out_ += "\\~";
        } else if (cp < 0x20) {
            // other control characters have no RTF form
        } else if (cp < 0x7F) {
            out_ += static_cast<char>(cp);
        } else if (cp >= 0x10000) {
            char32_t v = cp - 0x10000;
            writeUnicode(0xD800 + (v >> 10), "?");
            writeUnicode(0xDC00 + (v & 0x3FF), "?");
        } else {
            std::string fallback = encodeCodepage(kCodepage, cp);
            writeUnicode(cp, fallback.empty() ? "?" : fallback);
        }
    }
}

// In the font table ';' ends a name, so it and the other RTF characters go out as \'hh.
void Writer::writeFontName(const std::string& utf8) {
    for (char32_t cp : utf8ToCodepoints(utf8)) {
        if (cp == ';' || cp == '\\' || cp == '{' || cp == '}') {
            appendHex(out_, static_cast<unsigned char>(cp));
        } else if (cp < 0x20) {
            // no control characters in names
        } else if (cp < 0x7F) {
            out_ += static_cast<char>(cp);
        } else {
            std::string bytes = cp < 0x10000 ? encodeCodepage(kCodepage, cp) : std::string();
            if (bytes.empty()) {
                std::string one;
                appendUtf8(one, cp);
                writeText(one);
            } else {
                for (unsigned char b : bytes) appendHex(out_, b);
            }
        }
    }
}

std::string Writer::write(const Document& doc) {
    fonts_[kChineseFont] = 0;
    for (const Paragraph& p : doc.paragraphs) {
        for (const Run& r : p.runs) {
            if (!r.format.fontName.empty() && fonts_.count(r.format.fontName) == 0) {
                int index = static_cast<int>(fonts_.size());
                fonts_[r.format.fontName] = index;
            }
            if (r.format.color && colors_.count(*r.format.color) == 0) {
                int index = static_cast<int>(colors_.size()) + 1;
                colors_[*r.format.color] = index;
            }
        }
    }

    out_ = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052";
    out_ += "{\\fonttbl";
    std::map<int, std::string> byIndex;
    for (const auto& [name, index] : fonts_) byIndex[index] = name;
    for (const auto& [index, name] : byIndex) {
        out_ += '{';
        appendNumber(out_, "f", index);
        out_ += "\\fnil\\fcharset134 ";
        writeFontName(name);
        out_ += ";}";
    }
    out_ += "}\r\n";
    if (!colors_.empty()) {
        std::map<int, std::uint32_t> colorsByIndex;
        for (const auto& [rgb, index] : colors_) colorsByIndex[index] = rgb;
        out_ += "{\\colortbl ;";
        for (const auto& [index, rgb] : colorsByIndex) {
            appendNumber(out_, "red", (rgb >> 16) & 0xFF);
            appendNumber(out_, "green", (rgb >> 8) & 0xFF);
            appendNumber(out_, "blue", rgb & 0xFF);
            out_ += ';';
        }
        out_ += "}\r\n";
    }
    out_ += "\\viewkind4\\uc1";
    uc_ = 1;

    for (const Paragraph& p : doc.paragraphs) {
        out_ += "\\pard";
        switch (p.alignment) {
            case Alignment::Left:
                break;
            case Alignment::Center:
                out_ += "\\qc";
                break;
            case Alignment::Right:
                out_ += "\\qr";
                break;
            case Alignment::Justify:
                out_ += "\\qj";
                break;
        }
        for (const Run& r : p.runs) {
            out_ += "\\plain";
            appendNumber(out_, "f", fontIndex(r.format.fontName));
            double size = std::isfinite(r.format.size) ? r.format.size : 12.0;
            long halfPoints = std::lround(std::clamp(size, 0.5, 1638.0) * 2);
            appendNumber(out_, "fs", halfPoints);
            if (r.format.bold) out_ += "\\b";
            if (r.format.italic) out_ += "\\i";
            if (r.format.underline) out_ += "\\ul";
            if (r.format.color) appendNumber(out_, "cf", colors_[*r.format.color]);
            out_ += ' ';
            writeText(r.text);
        }
        out_ += "\\par\r\n";
    }
    out_ += "}";
    return std::move(out_);
}

}  // namespace

std::string writeRtf(const Document& document) {
    return Writer().write(document);
}

}  // namespace platform::rtf
