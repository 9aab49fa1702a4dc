#include "platform/richedit/RtfReader.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/richedit/Codepage.h"

namespace platform::rtf {

namespace {

// Deeper groups are skipped whole: no writer nests this far, and the state stack stays small.
constexpr size_t kMaxDepth = 4096;
// Tables larger than this come only from damaged or hostile files.
constexpr size_t kMaxFonts = 8192;
constexpr size_t kMaxColors = 8192;
constexpr size_t kMaxFontName = 255;  // bytes of UTF-8
constexpr char32_t kReplacement = 0xFFFD;

enum class Dest {
    Body,        // document text
    FontTable,   // \fonttbl: text is font names
    ColorTable,  // \colortbl
    Skip,        // destinations whose text is not part of the document
    Upr,         // \upr: skip the ANSI copy, read the \ud copy
};

struct State {
    Dest dest = Dest::Body;
    Dest uprParent = Dest::Body;  // where \ud inside \upr sends its text
    int font = -1;                // -1: the default font
    // Word names the font of double-byte text apart (\dbch\af13 after \loch\f0): text
    // after \dbch decodes with that font's charset.
    bool doubleByteRun = false;
    int doubleByteFont = -1;
    bool afNamesDoubleByteFont = false;  // \af after \dbch; after \rtlch it is another font
    // LibreOffice gives double-byte text its size and styles as associated properties
    // (\dbch\afs32\ab); -1 where none is given.
    int doubleByteSize = -1;
    int doubleByteBold = -1;
    int doubleByteItalic = -1;
    int sizeHalfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int color = 0;
    Alignment alignment = Alignment::Left;
    int uc = 1;
};

struct Font {
    std::string name;
    int codepage = 0;  // 0: the document's code page
};

struct Token {
    enum Kind { End, OpenGroup, CloseGroup, Word, Symbol, Hex, Text } kind = End;
    std::string_view word;
    bool hasParam = false;
    std::int32_t param = 0;
    unsigned char byte = 0;  // Symbol, Hex, Text
};

class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}

    ReadResult run();

private:
    // Tokenizer
    Token next();
    void skipBinary(std::int64_t count);

    // Handlers
    void openGroup();
    void closeGroup();
    void controlWord(const Token& t);
    void controlSymbol(unsigned char c);
    void textByte(unsigned char b);
    void hexByte(unsigned char b);
    void addByte(unsigned char b);

    // Output
    void flushBytes();
    void emitUtf8(const std::string& utf8);
    void emitCodepoint(char32_t cp);
    void loneSurrogate();
    void emitUnicodeWord(std::int32_t value);
    void endParagraph();
    void finishFontEntry();
    void finishColorEntry();
    int currentCodepage() const;
    CharFormat currentFormat() const;
    bool consumeFallback();
    void resetCharFormat(State& s) const;

    State& st() { return stack_.back(); }
    const State& st() const { return stack_.back(); }

    std::string_view data_;
    size_t pos_ = 0;

    std::vector<State> stack_;
    size_t overflowDepth_ = 0;  // groups beyond kMaxDepth, skipped
    size_t skipDepth_ = 0;      // nesting inside a skipped destination
    bool rootClosed_ = false;
    bool starPending_ = false;
    bool sawDeepNesting_ = false;

    int ansiCodepage_ = 1252;
    int defaultFont_ = 0;
    std::map<int, Font> fonts_;
    std::vector<std::optional<std::uint32_t>> colors_;

    // Font table entry being read
    int entryFont_ = -1;
    int entryCodepage_ = 0;
    std::string entryName_;
    bool entryOpen_ = false;

    // Colour table entry being read
    int red_ = -1, green_ = -1, blue_ = -1;

    // Bytes of text waiting to be decoded in one go, and their code page
    std::string pendingBytes_;
    int pendingCodepage_ = 0;
    Dest pendingDest_ = Dest::Body;

    int fallbackLeft_ = 0;      // \uc characters still to skip after a \u
    char32_t pendingHigh_ = 0;  // high surrogate waiting for its low half

    Document doc_;
    Paragraph paragraph_;
    Alignment paragraphAlignment_ = Alignment::Left;
    bool paragraphHasText_ = false;
};

bool isLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Token Reader::next() {
    Token t;
    if (pos_ >= data_.size()) return t;
    auto c = static_cast<unsigned char>(data_[pos_]);
    if (c == '{') {
        ++pos_;
        t.kind = Token::OpenGroup;
        return t;
    }
    if (c == '}') {
        ++pos_;
        t.kind = Token::CloseGroup;
        return t;
    }
    if (c != '\\') {
        ++pos_;
        t.kind = Token::Text;
        t.byte = c;
        return t;
    }
    ++pos_;
    if (pos_ >= data_.size()) return t;  // a lone backslash at the end: truncated
    c = static_cast<unsigned char>(data_[pos_]);
    if (isLetter(c)) {
        size_t start = pos_;
        while (pos_ < data_.size() && isLetter(static_cast<unsigned char>(data_[pos_]))) ++pos_;
        t.kind = Token::Word;
        t.word = data_.substr(start, std::min<size_t>(pos_ - start, 32));
        bool negative = false;
        if (pos_ + 1 < data_.size() && data_[pos_] == '-' &&
            isDigit(static_cast<unsigned char>(data_[pos_ + 1]))) {
            negative = true;
            ++pos_;
        }
        if (pos_ < data_.size() && isDigit(static_cast<unsigned char>(data_[pos_]))) {
            std::int64_t value = 0;
            while (pos_ < data_.size() && isDigit(static_cast<unsigned char>(data_[pos_]))) {
                if (value < 100000000000LL) value = value * 10 + (data_[pos_] - '0');
                ++pos_;
            }
            if (negative) value = -value;
            value = std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
            t.hasParam = true;
            t.param = static_cast<std::int32_t>(value);
        }
        if (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
        return t;
    }
    ++pos_;
    if (c == '\'') {
        int hi = pos_ < data_.size() ? hexValue(static_cast<unsigned char>(data_[pos_])) : -1;
        int lo =
            pos_ + 1 < data_.size() ? hexValue(static_cast<unsigned char>(data_[pos_ + 1])) : -1;
        if (hi < 0 || lo < 0) {
            // Not a hex escape: drop the escape and read what follows as text.
            t.kind = Token::Symbol;
            t.byte = 0;
            return t;
        }
        pos_ += 2;
        t.kind = Token::Hex;
        t.byte = static_cast<unsigned char>(hi * 16 + lo);
        return t;
    }
    t.kind = Token::Symbol;
    t.byte = c;
    return t;
}

void Reader::skipBinary(std::int64_t count) {
    if (count <= 0) return;
    size_t left = data_.size() - pos_;
    pos_ += static_cast<size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(left)));
}

ReadResult Reader::run() {
    ReadResult result;
    size_t start = 0;
    while (start < data_.size() && (data_[start] == ' ' || data_[start] == '\r' ||
                                    data_[start] == '\n' || data_[start] == '\t'))
        ++start;
    if (data_.substr(start, 5) != "{\\rtf") {
        result.error = data_.empty() ? "no data to read" : "not an RTF document";
        return result;
    }
    pos_ = start;
    stack_.reserve(64);
    while (!rootClosed_) {
        Token t = next();
        if (t.kind == Token::End) break;
        if (t.kind != Token::Hex && t.kind != Token::Text) flushBytes();
        if (skipDepth_ > 0 || overflowDepth_ > 0) {
            // Inside a skipped group only braces and binary data matter.
            if (t.kind == Token::OpenGroup) {
                if (overflowDepth_ > 0)
                    ++overflowDepth_;
                else
                    ++skipDepth_;
            } else if (t.kind == Token::CloseGroup) {
                if (overflowDepth_ > 0)
                    --overflowDepth_;
                else if (--skipDepth_ == 0)
                    closeGroup();
            } else if (t.kind == Token::Word && t.word == "bin" && t.hasParam) {
                skipBinary(t.param);
            }
            continue;
        }
        switch (t.kind) {
            case Token::OpenGroup:
                openGroup();
                break;
            case Token::CloseGroup:
                closeGroup();
                break;
            case Token::Word:
                controlWord(t);
                break;
            case Token::Symbol:
                controlSymbol(t.byte);
                break;
            case Token::Hex:
                hexByte(t.byte);
                break;
            case Token::Text:
                textByte(t.byte);
                break;
            case Token::End:
                break;
        }
    }
    flushBytes();
    loneSurrogate();
    if (!paragraph_.runs.empty() || paragraphHasText_) {
        paragraph_.alignment = paragraphAlignment_;
        doc_.paragraphs.push_back(std::move(paragraph_));
    }
    result.ok = true;
    if (!rootClosed_)
        result.error = "the RTF data ends before its last group closes";
    else if (sawDeepNesting_)
        result.error = "groups nested too deep were skipped";
    result.document = std::move(doc_);
    return result;
}

void Reader::openGroup() {
    fallbackLeft_ = 0;
    if (stack_.size() >= kMaxDepth) {
        sawDeepNesting_ = true;
        overflowDepth_ = 1;
        return;
    }
    if (stack_.empty()) {
        stack_.emplace_back();
    } else {
        State copy = st();
        stack_.push_back(copy);
    }
    starPending_ = false;
}

void Reader::closeGroup() {
    fallbackLeft_ = 0;
    starPending_ = false;
    if (stack_.empty()) return;
    Dest closing = st().dest;
    if (closing == Dest::FontTable) finishFontEntry();
    // The root's state stays: what is left to finish at the end still needs one.
    if (stack_.size() == 1) {
        rootClosed_ = true;
        return;
    }
    stack_.pop_back();
}

void Reader::resetCharFormat(State& s) const {
    s.font = -1;
    s.doubleByteRun = false;
    s.doubleByteFont = -1;
    s.afNamesDoubleByteFont = false;
    s.doubleByteSize = s.doubleByteBold = s.doubleByteItalic = -1;
    s.sizeHalfPoints = 24;
    s.bold = s.italic = s.underline = false;
    s.color = 0;
}

int Reader::currentCodepage() const {
    if (st().dest == Dest::FontTable) return entryCodepage_ != 0 ? entryCodepage_ : ansiCodepage_;
    if (st().doubleByteRun && st().doubleByteFont >= 0) {
        auto it = fonts_.find(st().doubleByteFont);
        if (it != fonts_.end() && it->second.codepage != 0) return it->second.codepage;
    }
    int font = st().font < 0 ? defaultFont_ : st().font;
    auto it = fonts_.find(font);
    if (it != fonts_.end() && it->second.codepage != 0) return it->second.codepage;
    return ansiCodepage_;
}

CharFormat Reader::currentFormat() const {
    const State& s = st();
    CharFormat f;
    int font = s.font < 0 ? defaultFont_ : s.font;
    if (s.doubleByteRun && s.doubleByteFont >= 0 && fonts_.count(s.doubleByteFont) != 0)
        font = s.doubleByteFont;
    auto it = fonts_.find(font);
    if (it != fonts_.end()) f.fontName = it->second.name;
    bool db = s.doubleByteRun;
    f.size = (db && s.doubleByteSize > 0 ? s.doubleByteSize : s.sizeHalfPoints) / 2.0;
    f.bold = db && s.doubleByteBold >= 0 ? s.doubleByteBold != 0 : s.bold;
    f.italic = db && s.doubleByteItalic >= 0 ? s.doubleByteItalic != 0 : s.italic;
    f.underline = st().underline;
    if (st().color >= 0 && static_cast<size_t>(st().color) < colors_.size())
        f.color = colors_[st().color];
    return f;
}

// Text and \'hh bytes between \u and the end of its fallback are dropped.
bool Reader::consumeFallback() {
    if (fallbackLeft_ <= 0) return false;
    --fallbackLeft_;
    return true;
}

void Reader::flushBytes() {
    if (pendingBytes_.empty()) return;
    std::string utf8 = decodeCodepage(pendingCodepage_, pendingBytes_);
    pendingBytes_.clear();
    if (pendingHigh_ != 0) {
        pendingHigh_ = 0;
        std::string lone;
        appendUtf8(lone, kReplacement);
        utf8.insert(0, lone);
    }
    Dest saved = st().dest;
    st().dest = pendingDest_;
    emitUtf8(utf8);
    st().dest = saved;
}

void Reader::emitUtf8(const std::string& raw) {
    // Decoded bytes may hold control characters; like the control, keep only tabs.
    bool tabAllowed = st().dest == Dest::Body;
    std::string utf8;
    utf8.reserve(raw.size());
    for (char c : raw) {
        if (static_cast<unsigned char>(c) >= 0x20 || (c == '\t' && tabAllowed)) utf8 += c;
    }
    if (utf8.empty()) return;
    switch (st().dest) {
        case Dest::Body:
            paragraphAlignment_ = st().alignment;
            paragraphHasText_ = true;
            appendText(paragraph_, utf8, currentFormat());
            break;
        case Dest::FontTable:
            if (entryName_.size() < 4 * kMaxFontName) entryName_ += utf8;
            break;
        default:
            break;
    }
}

// A high surrogate that no low one followed stands for one replacement character.
void Reader::loneSurrogate() {
    if (pendingHigh_ == 0) return;
    pendingHigh_ = 0;
    emitCodepoint(kReplacement);
}

void Reader::emitCodepoint(char32_t cp) {
    if (!(cp >= 0xDC00 && cp <= 0xDFFF)) loneSurrogate();
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        pendingHigh_ = cp;
        return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (pendingHigh_ == 0) {
            cp = kReplacement;
        } else {
            cp = 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (cp - 0xDC00);
            pendingHigh_ = 0;
        }
    }
    // Control characters other than tab carry no text, and font names hold none at all.
    if (cp < 0x20 && (cp != '\t' || st().dest == Dest::FontTable)) return;
    if (cp == 0x2028 && st().dest == Dest::FontTable) return;
    std::string utf8;
    appendUtf8(utf8, cp);
    emitUtf8(utf8);
}

void Reader::emitUnicodeWord(std::int32_t value) {
    char32_t cp;
    if (value < 0 && value >= -32768)
        cp = static_cast<char32_t>(value + 65536);
    else if (value >= 0 && value <= 0x10FFFF)
        cp = static_cast<char32_t>(value);  // above 32767 as LibreOffice writes it, or beyond
    else
        cp = kReplacement;
    emitCodepoint(cp);
    fallbackLeft_ = std::max(0, st().uc);
}

void Reader::endParagraph() {
    if (st().dest != Dest::Body) return;
    loneSurrogate();
    paragraph_.alignment = st().alignment;
    doc_.paragraphs.push_back(std::move(paragraph_));
    paragraph_ = Paragraph{};
    paragraphHasText_ = false;
    paragraphAlignment_ = st().alignment;
}

void Reader::finishFontEntry() {
    if (!entryOpen_) return;
    entryOpen_ = false;
    std::string name = entryName_;
    entryName_.clear();
    if (name.size() > kMaxFontName) {
        size_t cut = kMaxFontName;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    auto notBlank = [](unsigned char c) { return c != ' '; };
    name.erase(name.begin(), std::find_if(name.begin(), name.end(), notBlank));
    name.erase(std::find_if(name.rbegin(), name.rend(), notBlank).base(), name.end());
    if (fonts_.size() >= kMaxFonts && fonts_.find(entryFont_) == fonts_.end()) return;
    fonts_[entryFont_] = Font{name, entryCodepage_};
}

void Reader::finishColorEntry() {
    if (colors_.size() >= kMaxColors) return;
    if (red_ < 0 && green_ < 0 && blue_ < 0) {
        colors_.push_back(std::nullopt);
    } else {
        auto part = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
        colors_.push_back(part(red_) << 16 | part(green_) << 8 | part(blue_));
    }
    red_ = green_ = blue_ = -1;
}

void Reader::textByte(unsigned char b) {
    starPending_ = false;
    if (b == '\r' || b == '\n') return;
    if (consumeFallback()) return;
    Dest dest = st().dest;
    if (dest == Dest::FontTable && b == ';') {
        flushBytes();
        finishFontEntry();
        return;
    }
    if (dest == Dest::ColorTable) {
        if (b == ';') finishColorEntry();
        return;
    }
    if (dest != Dest::Body && dest != Dest::FontTable) return;
    if (b == '\t') {
        flushBytes();
        emitCodepoint('\t');
        return;
    }
    if (b < 0x20) return;
    addByte(b);
}

void Reader::hexByte(unsigned char b) {
    starPending_ = false;
    if (consumeFallback()) return;
    Dest dest = st().dest;
    if (dest == Dest::Body || dest == Dest::FontTable) addByte(b);
}

// Bytes of one code page are decoded together, so a double-byte character may come as
// two \'hh escapes, or as one escape and a raw byte.
void Reader::addByte(unsigned char b) {
    Dest dest = st().dest;
    int codepage = currentCodepage();
    if (!pendingBytes_.empty() && (codepage != pendingCodepage_ || dest != pendingDest_))
        flushBytes();
    pendingCodepage_ = codepage;
    pendingDest_ = dest;
    pendingBytes_ += static_cast<char>(b);
}

void Reader::controlSymbol(unsigned char c) {
    bool star = c == '*';
    starPending_ = star;
    if (star) return;
    if (consumeFallback()) return;
    switch (c) {
        case '\\':
        case '{':
        case '}':
            if (st().dest == Dest::Body || st().dest == Dest::FontTable) addByte(c);
            break;
        case '~':
            emitCodepoint(0x00A0);
            break;
        case '_':
            emitCodepoint(0x2011);
            break;
        case '\r':
        case '\n':
            endParagraph();
            break;
        default:
            break;  // \- \: \| and invalid \'hh carry no text
    }
}

// The text words and destinations the reader knows; every other word is ignored.
enum class Word {
    Unknown,
    Rtf,
    Ansi,
    Mac,
    Pc,
    Pca,
    Ansicpg,
    Deff,
    Fonttbl,
    Colortbl,
    SkipDest,
    Upr,
    Ud,
    F,
    Af,
    Loch,
    Hich,
    Dbch,
    Rtlch,
    Afs,
    Ab,
    Ai,
    Ltrch,
    Fcharset,
    Cpg,
    Fs,
    B,
    I,
    Ul,
    Ulnone,
    UlKind,
    Cf,
    Plain,
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Par,
    Line,
    Tab,
    Cell,
    Row,
    Page,
    Sect,
    Red,
    Green,
    Blue,
    U,
    Uc,
    Bin,
    Emdash,
    Endash,
    Emspace,
    Enspace,
    Bullet,
    Lquote,
    Rquote,
    Ldblquote,
    Rdblquote,
};

Word lookup(std::string_view w) {
    static const std::unordered_map<std::string_view, Word> table = {
        {"rtf", Word::Rtf},
        {"ansi", Word::Ansi},
        {"mac", Word::Mac},
        {"pc", Word::Pc},
        {"pca", Word::Pca},
        {"ansicpg", Word::Ansicpg},
        {"deff", Word::Deff},
        {"fonttbl", Word::Fonttbl},
        {"colortbl", Word::Colortbl},
        {"stylesheet", Word::SkipDest},
        {"info", Word::SkipDest},
        {"pict", Word::SkipDest},
        {"object", Word::SkipDest},
        {"header", Word::SkipDest},
        {"headerl", Word::SkipDest},
        {"headerr", Word::SkipDest},
        {"headerf", Word::SkipDest},
        {"footer", Word::SkipDest},
        {"footerl", Word::SkipDest},
        {"footerr", Word::SkipDest},
        {"footerf", Word::SkipDest},
        {"footnote", Word::SkipDest},
        {"annotation", Word::SkipDest},
        {"fldinst", Word::SkipDest},
        {"xe", Word::SkipDest},
        {"tc", Word::SkipDest},
        {"txe", Word::SkipDest},
        {"rxe", Word::SkipDest},
        {"bkmkstart", Word::SkipDest},
        {"bkmkend", Word::SkipDest},
        {"listtable", Word::SkipDest},
        {"listoverridetable", Word::SkipDest},
        {"revtbl", Word::SkipDest},
        {"rsidtbl", Word::SkipDest},
        {"generator", Word::SkipDest},
        {"filetbl", Word::SkipDest},
        {"nonshppict", Word::SkipDest},
        {"themedata", Word::SkipDest},
        {"colorschememapping", Word::SkipDest},
        {"datastore", Word::SkipDest},
        {"latentstyles", Word::SkipDest},
        {"pgdsctbl", Word::SkipDest},
        {"xmlnstbl", Word::SkipDest},
        {"template", Word::SkipDest},
        {"upr", Word::Upr},
        {"ud", Word::Ud},
        {"f", Word::F},
        {"af", Word::Af},
        {"loch", Word::Loch},
        {"hich", Word::Hich},
        {"dbch", Word::Dbch},
        {"rtlch", Word::Rtlch},
        {"afs", Word::Afs},
        {"ab", Word::Ab},
        {"ai", Word::Ai},
        {"ltrch", Word::Ltrch},
        {"fcharset", Word::Fcharset},
        {"cpg", Word::Cpg},
        {"fs", Word::Fs},
        {"b", Word::B},
        {"i", Word::I},
        {"ul", Word::Ul},
        {"ulnone", Word::Ulnone},
        {"uld", Word::UlKind},
        {"uldash", Word::UlKind},
        {"uldashd", Word::UlKind},
        {"uldashdd", Word::UlKind},
        {"uldb", Word::UlKind},
        {"ulhwave", Word::UlKind},
        {"ulldash", Word::UlKind},
        {"ulth", Word::UlKind},
        {"ulthd", Word::UlKind},
        {"ulthdash", Word::UlKind},
        {"ulthdashd", Word::UlKind},
        {"ulthdashdd", Word::UlKind},
        {"ulthldash", Word::UlKind},
        {"ululdbwave", Word::UlKind},
        {"ulw", Word::UlKind},
        {"ulwave", Word::UlKind},
        {"cf", Word::Cf},
        {"plain", Word::Plain},
        {"pard", Word::Pard},
        {"ql", Word::Ql},
        {"qc", Word::Qc},
        {"qr", Word::Qr},
        {"qj", Word::Qj},
        {"qd", Word::Qj},
        {"par", Word::Par},
        {"line", Word::Line},
        {"tab", Word::Tab},
        {"cell", Word::Cell},
        {"nestcell", Word::Cell},
        {"row", Word::Row},
        {"nestrow", Word::Row},
        {"page", Word::Page},
        {"sect", Word::Sect},
        {"red", Word::Red},
        {"green", Word::Green},
        {"blue", Word::Blue},
        {"u", Word::U},
        {"uc", Word::Uc},
        {"bin", Word::Bin},
        {"emdash", Word::Emdash},
        {"endash", Word::Endash},
        {"emspace", Word::Emspace},
        {"enspace", Word::Enspace},
        {"bullet", Word::Bullet},
        {"lquote", Word::Lquote},
        {"rquote", Word::Rquote},
        {"ldblquote", Word::Ldblquote},
        {"rdblquote", Word::Rdblquote},
    };
    auto it = table.find(w);
    return it == table.end() ? Word::Unknown : it->second;
}

void Reader::controlWord(const Token& t) {
    bool star = starPending_;
    starPending_ = false;
    Word w = lookup(t.word);
    State& s = st();
    auto flag = [&] { return !t.hasParam || t.param != 0; };

    if (w == Word::Bin) {
        // Binary data is never text; in a \u fallback it counts as one character.
        consumeFallback();
        if (t.hasParam) skipBinary(t.param);
        return;
    }

    // Destinations
    if (w == Word::Ud && s.dest == Dest::Upr) {
        s.dest = s.uprParent;
        return;
    }
    if (star && w != Word::Fonttbl && w != Word::Colortbl) {
        s.dest = Dest::Skip;
        skipDepth_ = 1;
        return;
    }
    switch (w) {
        case Word::Fonttbl:
            s.dest = Dest::FontTable;
            return;
        case Word::Colortbl:
            s.dest = Dest::ColorTable;
            red_ = green_ = blue_ = -1;
            return;
        case Word::SkipDest:
            s.dest = Dest::Skip;
            skipDepth_ = 1;
            return;
        case Word::Upr:
            s.uprParent = s.dest;
            s.dest = Dest::Upr;
            return;
        default:
            break;
    }

    if (s.dest == Dest::FontTable) {
        switch (w) {
            case Word::F:
                finishFontEntry();
                entryOpen_ = true;
                entryFont_ = t.param;
                entryCodepage_ = 0;
                entryName_.clear();
                break;
            case Word::Fcharset:
                if (entryOpen_) entryCodepage_ = codepageOfCharset(t.param);
                break;
            case Word::Cpg:
                if (entryOpen_ && t.hasParam) entryCodepage_ = t.param;
                break;
            case Word::U:
                emitUnicodeWord(t.param);
                break;
            case Word::Uc:
                s.uc = std::clamp(t.param, 0, 16);
                break;
            default:
                break;
        }
        return;
    }
    if (s.dest == Dest::ColorTable) {
        switch (w) {
            case Word::Red:
                red_ = t.param;
                break;
            case Word::Green:
                green_ = t.param;
                break;
            case Word::Blue:
                blue_ = t.param;
                break;
            default:
                break;
        }
        return;
    }

    switch (w) {
        case Word::Ansi:
            ansiCodepage_ = 1252;
            break;
        case Word::Mac:
            ansiCodepage_ = 10000;
            break;
        case Word::Pc:
            ansiCodepage_ = 437;
            break;
        case Word::Pca:
            ansiCodepage_ = 850;
            break;
        case Word::Ansicpg:
            if (t.hasParam && t.param > 0) ansiCodepage_ = t.param;
            break;
        case Word::Deff:
            if (t.hasParam) defaultFont_ = t.param;
            break;
        case Word::F:
            if (!t.hasParam) break;
            s.font = t.param;
            if (s.doubleByteRun) s.doubleByteFont = t.param;
            break;
        case Word::Af:
            if (t.hasParam && s.afNamesDoubleByteFont) s.doubleByteFont = t.param;
            break;
        case Word::Afs:
            if (s.afNamesDoubleByteFont && t.hasParam && t.param > 0)
                s.doubleByteSize = std::min(t.param, 3276);
            break;
        case Word::Ab:
            if (s.afNamesDoubleByteFont) s.doubleByteBold = flag();
            break;
        case Word::Ai:
            if (s.afNamesDoubleByteFont) s.doubleByteItalic = flag();
            break;
        case Word::Loch:
        case Word::Hich:
            s.doubleByteRun = false;
            s.afNamesDoubleByteFont = false;
            break;
        case Word::Dbch:
            s.doubleByteRun = true;
            s.afNamesDoubleByteFont = true;
            break;
        case Word::Rtlch:
        case Word::Ltrch:
            s.afNamesDoubleByteFont = false;
            break;
        case Word::Fs:
            if (t.hasParam && t.param > 0) s.sizeHalfPoints = std::min(t.param, 3276);
            break;
        case Word::B:
            s.bold = flag();
            break;
        case Word::I:
            s.italic = flag();
            break;
        case Word::Ul:
            s.underline = flag();
            break;
        case Word::UlKind:
            s.underline = flag();
            break;
        case Word::Ulnone:
            s.underline = false;
            break;
        case Word::Cf:
            s.color = t.hasParam ? t.param : 0;
            break;
        case Word::Plain:
            resetCharFormat(s);
            break;
        case Word::Pard:
            s.alignment = Alignment::Left;
            break;
        case Word::Ql:
            s.alignment = Alignment::Left;
            break;
        case Word::Qc:
            s.alignment = Alignment::Center;
            break;
        case Word::Qr:
            s.alignment = Alignment::Right;
            break;
        case Word::Qj:
            s.alignment = Alignment::Justify;
            break;
        case Word::Uc:
            s.uc = std::clamp(t.param, 0, 16);
            break;
        case Word::U:
            emitUnicodeWord(t.param);
            break;
        case Word::Par:
        case Word::Row:
        case Word::Page:
        case Word::Sect:
            fallbackLeft_ = 0;
            endParagraph();
            break;
        case Word::Line:
            fallbackLeft_ = 0;
            emitCodepoint(0x2028);
            break;
        case Word::Tab:
        case Word::Cell:
            if (!consumeFallback()) emitCodepoint('\t');
            break;
        case Word::Emdash:
            if (!consumeFallback()) emitCodepoint(0x2014);
            break;
        case Word::Endash:
            if (!consumeFallback()) emitCodepoint(0x2013);
            break;
        case Word::Emspace:
            if (!consumeFallback()) emitCodepoint(0x2003);
            break;
        case Word::Enspace:
            if (!consumeFallback()) emitCodepoint(0x2002);
            break;
        case Word::Bullet:
            if (!consumeFallback()) emitCodepoint(0x2022);
            break;
        case Word::Lquote:
            if (!consumeFallback()) emitCodepoint(0x2018);
            break;
        case Word::Rquote:
            if (!consumeFallback()) emitCodepoint(0x2019);
            break;
        case Word::Ldblquote:
            if (!consumeFallback()) emitCodepoint(0x201C);
            break;
        case Word::Rdblquote:
            if (!consumeFallback()) emitCodepoint(0x201D);
            break;
        default:
            break;
    }
}

}  // namespace

ReadResult readRtf(std::string_view data) {
    return Reader(data).run();
}

}  // namespace platform::rtf
