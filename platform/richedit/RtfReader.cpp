#include "platform/richedit/RtfReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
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
// Word's own limit of columns; further cells of a row go into its last cell.
constexpr size_t kMaxCells = 63;
constexpr int kMaxListLevel = 8;
constexpr std::int32_t kMaxTwips = 1 << 20;
constexpr std::int32_t kMaxPixels = 1 << 16;
constexpr std::int32_t kMaxShownTwips = 31680;  // 22 inches
constexpr char32_t kReplacement = 0xFFFD;

// The destination is part of the group state: it is inherited by inner groups and ends with the
// group that set it.
enum class Dest {
    Body,        // document text
    FontTable,   // \fonttbl: text is font names
    ColorTable,  // \colortbl
    Skip,        // destinations whose text is not part of the document
    Keep,        // destinations the control cannot show: kept as RTF
    Upr,         // \upr: skip the ANSI copy, read the \ud copy
    Picture,     // \pict: the picture's properties and hex data
    ListText,    // \listtext, \pntext: the bullet or number as shown
    ListDef,     // \pn: the paragraph's old-style list properties
};

// A paragraph's own properties; colours are entries of the colour table (-1: none).
struct ParaFormat {
    Alignment alignment = Alignment::Left;
    int firstIndent = 0, leftIndent = 0, rightIndent = 0;
    int spaceBefore = 0, spaceAfter = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    bool keepTogether = false, keepWithNext = false, pageBreakBefore = false;
    int shading = -1;
    int style = -1;
};

struct State {
    Dest dest = Dest::Body;
    Dest uprParent = Dest::Body;  // where \ud inside \upr sends its text
    // Where a picture or kept destination starts: its word, or the \\* before it. What
    // stood in the group before it is text of its own.
    size_t destStart = 0;
    int font = -1;  // -1: the default font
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
    CharFormat::Position position = CharFormat::Position::Normal;
    bool strike = false;
    int highlight = -1;
    int background = -1;
    ParaFormat para;
    // The group that holds \field, where its instruction started; fieldOpen once its
    // start was kept, so that its close ends the field.
    bool fieldOwner = false;
    bool fieldOpen = false;
    size_t fieldStart = 0;
    // What the paragraph held at \field (its paragraph, runs and the last run's text): what
    // was read between there and the instruction is kept with the field's start, not shown.
    size_t fieldParagraph = 0;
    size_t fieldRuns = 0;
    size_t fieldLastText = 0;
    bool inTable = false;
    std::optional<ListItem> list;
    // Held apart from list because \\ilvl may come before the word or label that makes the
    // paragraph a list item.
    int listLevel = 0;
    int uc = 1;
};

struct Font {
    std::string name;
    int codepage = 0;  // 0: the document's code page
    int charset = 0;
};

// One unit of input. The kind stays End at the end of the data, which is also what a truncated
// escape yields.
struct Token {
    enum Kind { End, OpenGroup, CloseGroup, Word, Symbol, Hex, Text } kind = End;
    // Points into the data rather than owning its letters, so the data must outlive the token.
    std::string_view word;
    bool hasParam = false;
    std::int32_t param = 0;
    unsigned char byte = 0;  // Symbol, Hex, Text
    size_t start = 0;        // offset in the data
};

// The words the reader knows; every other word is ignored.
enum class Word {
    Unknown,
    // document
    Rtf,
    Ansi,
    Mac,
    Pc,
    Pca,
    Ansicpg,
    Deff,
    Bin,
    // destinations
    Fonttbl,
    Colortbl,
    SkipDest,
    KeepDest,
    Header,
    Footer,
    Footnote,
    Field,
    Fldinst,
    ListTable,
    ListOverrideTable,
    StyleSheet,
    Pict,
    Shppict,
    Upr,
    Ud,
    Listtext,
    Pn,
    // font and colour tables
    Fcharset,
    Cpg,
    Red,
    Green,
    Blue,
    // character format
    F,
    Af,
    Loch,
    Hich,
    Dbch,
    Rtlch,
    Ltrch,
    Afs,
    Ab,
    Ai,
    Fs,
    B,
    I,
    Ul,
    Ulnone,
    UlKind,
    Cf,
    Plain,
    Super,
    Sub,
    Nosupersub,
    Up,
    Dn,
    Strike,
    Highlight,
    Cb,
    // paragraph format
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Fi,
    Li,
    Ri,
    Sb,
    Sa,
    Sl,
    Slmult,
    Keep,
    Keepn,
    Pagebb,
    Cbpat,
    S,
    Column,
    SectionWord,  // words of a section's properties, kept as given
    PageWord,     // words of the document's page, kept as given
    Intbl,
    Ls,
    Ilvl,
    // tables
    Trowd,
    Cellx,
    Clmgf,
    Clmrg,
    Clvmgf,
    Clvmrg,
    Cell,
    Row,
    NestCell,
    NestRow,
    // pictures
    Picw,
    Pich,
    Picwgoal,
    Pichgoal,
    Picscalex,
    Picscaley,
    Pngblip,
    Jpegblip,
    Wmetafile,
    Emfblip,
    // old-style lists
    Pnlvlblt,
    Pnlvlbody,
    Pnlvl,
    PnNumbered,
    // special characters and breaks
    Par,
    Line,
    Tab,
    Page,
    Sect,
    U,
    Uc,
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

class Reader {
public:
    // The bytes are not copied; they have to stay alive as long as the reader.
    explicit Reader(std::string_view data) : data_(data) {}
    // Reads the text of one kept header or footer group, with the fonts of its document.
    Reader(std::string_view group, const Reader& parent)
        : data_(group),
          groupText_(true),
          ansiCodepage_(parent.ansiCodepage_),
          defaultFont_(parent.defaultFont_),
          fonts_(parent.fonts_),
          colors_(parent.colors_) {}

    ReadResult run();
    std::string groupText();

private:
    // Tokenizer
    Token next();
    void skipBinary(std::int64_t count);
    void readTokens();
    void skippedToken(const Token& t);

    // Handlers
    void openGroup();
    void closeGroup();
    void controlWord(const Token& t);
    void controlSymbol(unsigned char c);
    void textByte(unsigned char b);
    void hexByte(unsigned char b);
    void addByte(unsigned char b);

    // Control words, by what they read
    bool destination(Word w, bool star);
    void fontTableWord(Word w, const Token& t);
    void colorTableWord(Word w, const Token& t);
    void pictureWord(Word w, const Token& t);
    void listDefinitionWord(Word w, const Token& t);
    bool documentWord(Word w, const Token& t);
    bool characterFormatWord(Word w, const Token& t);
    bool paragraphFormatWord(Word w, const Token& t);
    bool tableWord(Word w, const Token& t);
    bool specialCharacterWord(Word w, const Token& t);

    // Destinations that end with their group
    void markDestinationStart(bool star);
    std::string destinationRtf(const State& closed) const;
    void startKeeping(KeptGroup::Kind kind, bool star);
    void finishKept(const State& closed);
    void finishPicture(const State& closed);
    void finishListText();
    void pictureHexDigit(unsigned char c);

    // Output
    void flushBytes();
    void emitUtf8(const std::string& utf8);
    void emitCodepoint(char32_t cp);
    void loneSurrogate();
    void emitUnicodeWord(std::int32_t value);
    void noteParagraphState();
    void endParagraph();
    void endCell();
    void endRow();
    void finishFontEntry();
    void finishColorEntry();
    int currentCodepage() const;
    CharFormat currentFormat() const;
    std::string fontName(int font) const;
    bool consumeFallback();
    void resetCharFormat(State& s) const;
    void applyParaFormat(Paragraph& p, const ParaFormat& f) const;
    std::optional<std::uint32_t> colorAt(int index) const;

    State& st() { return stack_.back(); }
    const State& st() const { return stack_.back(); }

    std::string_view data_;
    size_t pos_ = 0;
    // Reading a header or footer group on its own: its destination word is the body.
    bool groupText_ = false;

    std::vector<State> stack_;
    size_t overflowDepth_ = 0;  // groups beyond kMaxDepth, skipped
    size_t skipDepth_ = 0;      // nesting inside a skipped or kept destination
    bool rootClosed_ = false;
    bool starPending_ = false;
    bool sawDeepNesting_ = false;
    bool binPastEnd_ = false;  // a \bin counted more bytes than the data has left
    size_t deepNestings_ = 0;  // times groups went beyond kMaxDepth
    size_t tokenStart_ = 0;
    // Offset of the last \\*, so that a kept group can be written with its star.
    size_t starStart_ = 0;

    // Used for text whose font gives no code page; stays 1252 unless a word of the document says
    // otherwise.
    int ansiCodepage_ = 1252;
    // Kept groups are written again under the code page, default font and font table they
    // were read with, so once one is kept these stay.
    bool codepageFixed_ = false;
    int defaultFont_ = 0;
    std::map<int, Font> fonts_;
    std::vector<std::optional<std::uint32_t>> colors_;

    // Font table entry being read
    int entryFont_ = -1;
    int entryCodepage_ = 0;
    int entryCharset_ = 0;
    std::string entryName_;
    // True between an \\f in the font table and the end of its entry. It lets finishFontEntry be
    // called from several places and store the entry once.
    bool entryOpen_ = false;

    // Colour table entry being read
    int red_ = -1, green_ = -1, blue_ = -1;

    // Bytes of text waiting to be decoded in one go, and their code page
    std::string pendingBytes_;
    // Fixed by the waiting bytes; a byte in another code page has to flush them first.
    int pendingCodepage_ = 0;
    Dest pendingDest_ = Dest::Body;

    int fallbackLeft_ = 0;      // \uc characters still to skip after a \u
    char32_t pendingHigh_ = 0;  // high surrogate waiting for its low half

    // Kept group being skipped over
    KeptGroup::Kind keptKind_ = KeptGroup::Kind::Other;
    // The document's table being kept: 1 \listtable, 2 \listoverridetable, 3 \stylesheet
    int keptListTable_ = 0;
    int keptUc_ = 1;

    // Picture being read
    Picture picture_;
    int pictureNibble_ = -1;
    size_t deepNestingsBeforePicture_ = 0;

    // List paragraphs: what the last \listtext showed, and the \pn group being read
    std::string listText_;
    ListItem listDef_;

    // Table row being read
    TableRow rowDef_;
    TableCell::Merge pendingHorizontal_ = TableCell::Merge::None;
    TableCell::Merge pendingVertical_ = TableCell::Merge::None;
    bool rowDefinitionOpen_ = false;  // from \trowd to the row's first paragraph
    std::string cellWords_;           // of the cell the next \cellx defines
    int cellShading_ = -1;
    // Cells ended since the last \\row. It counts content, independently of the cells rowDef_
    // defines.
    size_t cellsInRow_ = 0;

    Document doc_;
    Paragraph paragraph_;
    ParaFormat paragraphFormat_;
    bool pageBreakPending_ = false;    // \page: the next paragraph starts a page
    bool columnBreakPending_ = false;  // \column: the next one starts a column
    std::string sectionWords_;         // of the section the next paragraph starts
    bool paragraphHasText_ = false;
    bool paragraphInTable_ = false;
    std::optional<ListItem> paragraphList_;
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

// A field instruction's plain text: what follows \fldinst, without control words.
std::string instructionText(std::string_view rtf) {
    size_t at = rtf.find("fldinst");
    std::string out;
    if (at == std::string_view::npos) return out;
    for (size_t i = at + 7; i < rtf.size() && out.size() < 2048; ++i) {
        char c = rtf[i];
        if (c == '{' || c == '}' || c == '\r' || c == '\n') continue;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 < rtf.size() && !isLetter(static_cast<unsigned char>(rtf[i + 1]))) {
            char sym = rtf[++i];
            if (sym == '\\' || sym == '{' || sym == '}') out += sym;
            continue;
        }
        size_t word = i + 1;
        while (i + 1 < rtf.size() && isLetter(static_cast<unsigned char>(rtf[i + 1]))) ++i;
        bool unicode = i == word && rtf[word] == 'u';
        size_t number = i + 1;
        while (i + 1 < rtf.size() &&
               (rtf[i + 1] == '-' || isDigit(static_cast<unsigned char>(rtf[i + 1]))))
            ++i;
        if (i + 1 < rtf.size() && rtf[i + 1] == ' ') ++i;
        if (unicode && i >= number && i + 1 - number < 8) {
            // \\uN as its character; its fallback, one character or \\'hh, goes.
            long value =
                std::strtol(std::string(rtf.substr(number, i + 1 - number)).c_str(), nullptr, 10);
            if (value < 0) value += 65536;
            if (value > 0 && value < 0x110000 && !(value >= 0xD800 && value <= 0xDFFF))
                appendUtf8(out, static_cast<char32_t>(value));
            if (i + 2 < rtf.size() && rtf[i + 1] == '\\' && rtf[i + 2] == '\'')
                i = std::min(i + 4, rtf.size() - 1);
            else if (i + 1 < rtf.size() && rtf[i + 1] != '\\' && rtf[i + 1] != '{' &&
                     rtf[i + 1] != '}')
                ++i;
        }
    }
    size_t first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first);
}

// The list tables' levels, by \ls number: enough of \listtable and \listoverridetable to
// show each item's label the way its list numbers it.
std::map<int, std::vector<ListLevel>> listLevels(std::string_view table,
                                                 std::string_view overrides) {
    std::map<int, std::vector<ListLevel>> byList;
    std::map<int, std::vector<ListLevel>> byOverride;
    // A small scan: control words with their numbers, group depth and \leveltext's bytes.
    auto scan = [](std::string_view rtf, auto&& onWord, auto&& onText, auto&& onClose) {
        int depth = 0, uc = 1, skip = 0;
        for (size_t i = 0; i < rtf.size(); ++i) {
            char c = rtf[i];
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                onClose(depth--);
            } else if (c == '\\' && i + 1 < rtf.size()) {
                unsigned char n = static_cast<unsigned char>(rtf[i + 1]);
                if (n == '\'' && i + 3 < rtf.size()) {
                    int v = hexValue(static_cast<unsigned char>(rtf[i + 2])) * 16 +
                            hexValue(static_cast<unsigned char>(rtf[i + 3]));
                    i += 3;
                    if (skip > 0)
                        --skip;
                    else
                        onText(depth, static_cast<char32_t>(v & 0xFF), true);
                    continue;
                }
                if (!isLetter(n)) {
                    ++i;
                    continue;
                }
                size_t start = ++i;
                while (i < rtf.size() && isLetter(static_cast<unsigned char>(rtf[i]))) ++i;
                std::string_view word = rtf.substr(start, i - start);
                long value = 0;
                bool negative = i < rtf.size() && rtf[i] == '-';
                if (negative) ++i;
                bool has = false;
                while (i < rtf.size() && isDigit(static_cast<unsigned char>(rtf[i])) &&
                       value < 1000000) {
                    value = value * 10 + (rtf[i++] - '0');
                    has = true;
                }
                if (negative) value = -value;
                if (!(i < rtf.size() && rtf[i] == ' ')) --i;
                if (word == "uc" && has) uc = static_cast<int>(std::clamp(value, 0L, 16L));
                if (word == "u" && has) {
                    onText(depth, static_cast<char32_t>(value < 0 ? value + 65536 : value), false);
                    skip = uc;
                    continue;
                }
                onWord(depth, word, has ? static_cast<int>(value) : -1);
            } else if (c != '\r' && c != '\n') {
                if (skip > 0)
                    --skip;
                else
                    onText(depth, static_cast<unsigned char>(c), true);
            }
        }
    };
    std::vector<ListLevel> levels;
    ListLevel level;
    int listDepth = 0, levelDepth = 0, textDepth = 0, listId = -1;
    std::u32string text;  // \leveltext: its length byte, then characters and level places
    std::vector<bool> places;
    auto finishText = [&] {
        // The first byte counts what follows; \'00 to \'08 stand for the levels' numbers.
        size_t first = places.size(), last = 0;
        for (size_t k = 1; k < text.size(); ++k)
            if (places[k]) first = std::min(first, k), last = k;
        std::string prefix, suffix;
        for (size_t k = 1; k < text.size() && k < first; ++k)
            if (text[k] != ';') appendUtf8(prefix, text[k]);
        for (size_t k = last + 1; first < places.size() && k < text.size(); ++k)
            if (text[k] != ';') appendUtf8(suffix, text[k]);
        level.prefix = prefix;
        level.suffix = suffix;
    };
    scan(
        table,
        [&](int depth, std::string_view word, int value) {
            if (word == "list" && listDepth == 0) {
                listDepth = depth;
                levels.clear();
                listId = -1;
            } else if (word == "listlevel" && listDepth != 0 && levelDepth == 0) {
                levelDepth = depth;
                level = ListLevel{};
            } else if (word == "levelnfc" && levelDepth != 0 && value >= 0) {
                level.format = value;
            } else if (word == "levelstartat" && levelDepth != 0 && value >= 0) {
                level.start = value;
            } else if (word == "leveltext" && levelDepth != 0) {
                textDepth = depth;
                text.clear();
                places.clear();
            } else if (word == "listid" && depth == listDepth) {
                listId = value;
            }
        },
        [&](int depth, char32_t c, bool byte) {
            if (textDepth == 0 || depth != textDepth || text.size() > 64) return;
            places.push_back(byte && c <= 8 && !text.empty());
            text.push_back(c);
        },
        [&](int depth) {
            if (depth == textDepth && textDepth != 0) {
                finishText();
                textDepth = 0;
            } else if (depth == levelDepth && levelDepth != 0) {
                if (levels.size() < 9) levels.push_back(level);
                levelDepth = 0;
            } else if (depth == listDepth && listDepth != 0) {
                if (listId >= 0 && byList.size() < 4096) byList[listId] = levels;
                listDepth = 0;
            }
        });
    int overrideDepth = 0, overrideList = -1, overrideNumber = -1;
    scan(
        overrides,
        [&](int depth, std::string_view word, int value) {
            if (word == "listoverride" && overrideDepth == 0) {
                overrideDepth = depth;
                overrideList = overrideNumber = -1;
            } else if (word == "listid" && depth == overrideDepth) {
                overrideList = value;
            } else if (word == "ls" && depth == overrideDepth) {
                overrideNumber = value;
            }
        },
        [](int, char32_t, bool) {},
        [&](int depth) {
            if (depth != overrideDepth || overrideDepth == 0) return;
            auto it = byList.find(overrideList);
            if (it != byList.end() && overrideNumber > 0) byOverride[overrideNumber] = it->second;
            overrideDepth = 0;
        });
    return byOverride;
}

// Cell paragraphs that no \row ends are no table: word processors show them as paragraphs.
void unrowedCellsToParagraphs(Document& doc) {
    auto& ps = doc.paragraphs;
    for (size_t i = ps.size(); i-- > 0;) {
        if (!ps[i].inTable || ps[i].endsRow) continue;
        bool rowEnds = false;
        for (size_t k = i + 1; k < ps.size() && ps[k].inTable && !rowEnds; ++k)
            rowEnds = ps[k].endsRow.has_value();
        if (rowEnds) continue;
        ps[i].inTable = ps[i].endsCell = false;
    }
}

// Items of the tables' lists show their level's format; a label tells where they do not.
void applyListTables(Document& doc) {
    // Old-style items are written with labels of the writer's own.
    auto oldStyle = [](ListItem& item) {
        item.override = 0;
        item.label.clear();
    };
    if (doc.listTable.empty() || doc.listOverrideTable.empty()) {
        for (Paragraph& p : doc.paragraphs)
            if (p.list) oldStyle(*p.list);
        return;
    }
    auto levels = listLevels(doc.listTable, doc.listOverrideTable);
    for (Paragraph& p : doc.paragraphs) {
        if (!p.list) continue;
        auto it = levels.find(p.list->override);
        if (it == levels.end() || it->second.empty()) {
            oldStyle(*p.list);
            continue;
        }
        const auto& lv = it->second;
        p.list->format = lv[std::min<size_t>(p.list->level, lv.size() - 1)];
        p.list->numbered = p.list->format.format != 23 && p.list->format.format != 255;
    }
}

// Reads one token and leaves pos_ behind it. Progress is at least one byte except at the end of
// the data, so the reading loop cannot stall.
Token Reader::next() {
    Token t;
    t.start = pos_;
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
        // The token's word is cut at 32 letters while pos_ passes all of them; the known words are
        // shorter, so a cut one matches none.
        t.word = data_.substr(start, std::min<size_t>(pos_ - start, 32));
        bool negative = false;
        // A hyphen is a sign only when a digit follows. In \\b-x it is left in the data and read
        // as text.
        if (pos_ + 1 < data_.size() && data_[pos_] == '-' &&
            isDigit(static_cast<unsigned char>(data_[pos_ + 1]))) {
            negative = true;
            ++pos_;
        }
        if (pos_ < data_.size() && isDigit(static_cast<unsigned char>(data_[pos_]))) {
            std::int64_t value = 0;
            while (pos_ < data_.size() && isDigit(static_cast<unsigned char>(data_[pos_]))) {
                // Digits beyond this size are passed over without being added, so a number of any
                // length cannot overflow 64 bits.
                if (value < 100000000000LL) value = value * 10 + (data_[pos_] - '0');
                ++pos_;
            }
            if (negative) value = -value;
            value = std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
            t.hasParam = true;
            t.param = static_cast<std::int32_t>(value);
        }
        // One space ends the word and belongs to it. A second space is text.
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
            // Byte 0 matches no case in controlSymbol, and pos_ stands just behind the quote, so
            // the next characters are read afresh.
            t.byte = 0;
            return t;
        }
        pos_ += 2;
        t.kind = Token::Hex;
        // \\'e9 has the digits 14 and 9, so the byte is 14 * 16 + 9 = 233.
        t.byte = static_cast<unsigned char>(hi * 16 + lo);
        return t;
    }
    t.kind = Token::Symbol;
    t.byte = c;
    return t;
}

// Moves past binary data without looking at it. A count larger than what is left stops at the end
// of the data, and zero or less moves nothing.
void Reader::skipBinary(std::int64_t count) {
    if (count <= 0) return;
    size_t left = data_.size() - pos_;
    pos_ += static_cast<size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(left)));
}

// Destinations whose text is read: the body, font names and the shown list labels.
bool readsText(Dest d) {
    return d == Dest::Body || d == Dest::FontTable || d == Dest::ListText;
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
    readTokens();
    result.ok = true;
    std::vector<std::string> notes;
    if (!rootClosed_) notes.push_back("the RTF data ends before its last group closes");
    if (binPastEnd_) notes.push_back("binary data (\\bin) is longer than the data after it");
    if (sawDeepNesting_) notes.push_back("groups nested too deep were skipped");
    for (const std::string& note : notes) result.error += (result.error.empty() ? "" : "; ") + note;
    for (const auto& [index, font] : fonts_)
        doc_.fonts.push_back(FontEntry{index, font.name, font.charset});
    doc_.colors = colors_;
    doc_.codepage = ansiCodepage_;
    applyListTables(doc_);
    unrowedCellsToParagraphs(doc_);
    // Styles are numbers in the style sheet: without one kept they mean nothing.
    if (doc_.styleSheet.empty())
        for (Paragraph& p : doc_.paragraphs) p.style = -1;
    doc_.defaultFont = defaultFont_;
    result.document = std::move(doc_);
    return result;
}

// Returns plain text only, and skips the check for an RTF start because a kept group begins with
// its own destination word.
std::string Reader::groupText() {
    readTokens();
    return doc_.text();
}

void Reader::readTokens() {
    stack_.reserve(64);
    while (!rootClosed_) {
        Token t = next();
        if (t.kind == Token::End) break;
        if (t.kind != Token::Hex && t.kind != Token::Text) flushBytes();
        if (skipDepth_ > 0 || overflowDepth_ > 0) {
            skippedToken(t);
            continue;
        }
        tokenStart_ = t.start;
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
    // Fields the data ends inside end where it does, as the writer closes them.
    for (size_t k = stack_.size(); k-- > 0 && !groupText_;) {
        if (!stack_[k].fieldOwner || !stack_[k].fieldOpen) continue;
        if (k > 0 && stack_[k - 1].dest != Dest::Body) continue;
        KeptGroup end;
        end.kind = KeptGroup::Kind::FieldEnd;
        end.rtf = "}}";
        end.uc = 1;  // an end writes no text: the \uc after it is the one before the field
        appendKept(paragraph_, std::move(end), CharFormat());
    }
    if (!paragraph_.runs.empty() || paragraphHasText_) {
        noteParagraphState();
        applyParaFormat(paragraph_, paragraphFormat_);
        if (pageBreakPending_) paragraph_.pageBreakBefore = true;
        if (columnBreakPending_) paragraph_.columnBreakBefore = true;
        paragraph_.section = std::move(sectionWords_);
        paragraph_.inTable = paragraphInTable_;
        paragraph_.list = paragraphList_;
        doc_.paragraphs.push_back(std::move(paragraph_));
    }
}

// Inside a skipped or kept group only braces and binary data matter.
void Reader::skippedToken(const Token& t) {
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
        binPastEnd_ =
            binPastEnd_ || (t.param > 0 && static_cast<size_t>(t.param) > data_.size() - pos_);
        skipBinary(t.param);
    }
}

void Reader::openGroup() {
    fallbackLeft_ = 0;
    if (stack_.size() >= kMaxDepth) {
        sawDeepNesting_ = true;
        ++deepNestings_;
        overflowDepth_ = 1;
        return;
    }
    if (stack_.empty()) {
        stack_.emplace_back();
    } else {
        State copy = st();
        copy.fieldOwner = copy.fieldOpen = false;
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
    State closed = std::move(stack_.back());
    stack_.pop_back();
    if (closed.fieldOwner && closed.fieldOpen && st().dest == Dest::Body) {
        KeptGroup end;
        end.kind = KeptGroup::Kind::FieldEnd;
        end.rtf = "}}";
        end.uc = 1;  // an end writes no text: the \uc after it is the one before the field
        // The end marks no content: the paragraph keeps the properties its content had
        // inside the field, not those outside it.
        appendKept(paragraph_, std::move(end), CharFormat());
    }
    switch (closing) {
        case Dest::Keep:
            finishKept(closed);
            break;
        case Dest::Picture:
            if (st().dest == Dest::Body) finishPicture(closed);
            break;
        case Dest::ListText:
            if (st().dest == Dest::Body) finishListText();
            break;
        case Dest::ListDef:
            if (st().dest == Dest::Body)
                st().list = ListItem{.numbered = listDef_.numbered, .level = st().listLevel};
            break;
        default:
            break;
    }
}

// The group as it is written again: an opening brace and the destination to its end.
std::string Reader::destinationRtf(const State& closed) const {
    std::string rtf = "{";
    // pos_ is just behind the closing brace. In {abc\\footnote x} the slice starts at \\footnote,
    // giving {\\footnote x}; the "abc" was already emitted as text.
    rtf += data_.substr(closed.destStart, pos_ - closed.destStart);
    return rtf;
}

void Reader::startKeeping(KeptGroup::Kind kind, bool star) {
    markDestinationStart(star);
    st().dest = Dest::Keep;
    keptKind_ = kind;
    // From here tokens go to skippedToken, which pushes no states. The top state therefore is
    // still this group's when its brace brings the count to 0.
    skipDepth_ = 1;
}

// Only a group that closed is kept: one cut off by the end of the data (or holding binary
// data that runs past it) would swallow what follows it when written out again.
void Reader::markDestinationStart(bool star) {
    st().destStart = star ? starStart_ : tokenStart_;
    // Noted now, because a kept group is not interpreted and its fallbacks can be counted later
    // only with the value in force outside it.
    keptUc_ = st().uc;
}

void Reader::finishKept(const State& closed) {
    int listTable = std::exchange(keptListTable_, 0);
    if (st().dest != Dest::Body) return;
    if (listTable != 0) {
        (listTable == 1   ? doc_.listTable
         : listTable == 2 ? doc_.listOverrideTable
                          : doc_.styleSheet) = destinationRtf(closed);
        codepageFixed_ = true;  // its bullets name fonts by number
        return;
    }
    KeptGroup group;
    group.kind = keptKind_;
    group.rtf = destinationRtf(closed);
    group.uc = keptUc_;
    if (!groupText_ &&
        (group.kind == KeptGroup::Kind::Header || group.kind == KeptGroup::Kind::Footer))
        group.text = Reader(group.rtf, *this).groupText();
    if (group.kind == KeptGroup::Kind::FieldStart) {
        group.text = instructionText(group.rtf);
        st().fieldOpen = true;
    }
    noteParagraphState();
    appendKept(paragraph_, std::move(group), CharFormat());
    codepageFixed_ = true;
}

void Reader::finishPicture(const State& closed) {
    Picture p = std::move(picture_);
    picture_ = Picture{};
    pictureNibble_ = -1;
    if (p.kind == Picture::Kind::Other) {
        // Its RTF is written back as it stood, groups too deep and all, and would read
        // differently from what was read here (and be too deep again): the picture goes.
        if (deepNestings_ != deepNestingsBeforePicture_) return;
        if (p.metafile.empty()) p.data.clear();  // a metafile's bytes are shown converted
        p.rtf = destinationRtf(closed);
    } else {
        p.metafile.clear();  // a PNG or JPEG is written anew as what it is
    }
    noteParagraphState();
    appendPicture(paragraph_, std::move(p), CharFormat());
}

void Reader::finishListText() {
    bool numbered = false;
    for (char c : listText_) numbered = numbered || (c >= '0' && c <= '9');
    // Lettered and roman labels end in '.' or ')'; bullets never hold an ASCII letter.
    if (!numbered && !listText_.empty()) {
        size_t end = listText_.find_last_not_of("\t ");
        char last = end == std::string::npos ? 0 : listText_[end];
        numbered = (last == '.' || last == ')') &&
                   std::any_of(listText_.begin(), listText_.end(), [](char c) {
                       return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                   });
    }
    ListItem item{.numbered = numbered, .level = st().listLevel};
    item.label = listText_;
    while (!item.label.empty() && (item.label.back() == '\t' || item.label.back() == ' '))
        item.label.pop_back();
    if (st().list) item.override = st().list->override;
    listText_.clear();
    st().list = item;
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
    s.position = CharFormat::Position::Normal;
    s.strike = false;
    s.highlight = s.background = -1;
}

std::optional<std::uint32_t> Reader::colorAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= colors_.size()) return std::nullopt;
    return colors_[index];
}

void Reader::applyParaFormat(Paragraph& p, const ParaFormat& f) const {
    p.alignment = f.alignment;
    p.firstIndent = f.firstIndent;
    p.leftIndent = f.leftIndent;
    p.rightIndent = f.rightIndent;
    p.spaceBefore = f.spaceBefore;
    p.spaceAfter = f.spaceAfter;
    p.lineSpacing = f.lineSpacing;
    p.lineMultiple = f.lineMultiple && f.lineSpacing != 0;
    p.keepTogether = f.keepTogether;
    p.keepWithNext = f.keepWithNext;
    p.pageBreakBefore = f.pageBreakBefore;
    p.shading = colorAt(f.shading);
    p.style = f.style;
}

int Reader::currentCodepage() const {
    // Names in the font table decode with the charset of their own entry, not with the font last
    // chosen for text.
    if (st().dest == Dest::FontTable) return entryCodepage_ != 0 ? entryCodepage_ : ansiCodepage_;
    // The order of choice is the double-byte font after \\dbch, then the plain or default font,
    // then the document. A font without a code page, or one missing from the table, passes the
    // choice on.
    if (st().doubleByteRun && st().doubleByteFont >= 0) {
        auto it = fonts_.find(st().doubleByteFont);
        if (it != fonts_.end() && it->second.codepage != 0) return it->second.codepage;
    }
    int font = st().font < 0 ? defaultFont_ : st().font;
    auto it = fonts_.find(font);
    if (it != fonts_.end() && it->second.codepage != 0) return it->second.codepage;
    return ansiCodepage_;
}

std::string Reader::fontName(int font) const {
    auto it = fonts_.find(font);
    return it == fonts_.end() ? std::string() : it->second.name;
}

CharFormat Reader::currentFormat() const {
    const State& s = st();
    CharFormat f;
    int latin = s.font < 0 ? defaultFont_ : s.font;
    int asian =
        s.doubleByteFont >= 0 && fonts_.count(s.doubleByteFont) != 0 ? s.doubleByteFont : -1;
    bool db = s.doubleByteRun;
    f.fontName = fontName(db && asian >= 0 ? asian : latin);
    std::string other = db ? fontName(latin) : (asian >= 0 ? fontName(asian) : std::string());
    if (!other.empty() && other != f.fontName) (db ? f.latinFontName : f.asianFontName) = other;
    f.size = (db && s.doubleByteSize > 0 ? s.doubleByteSize : s.sizeHalfPoints) / 2.0;
    f.bold = db && s.doubleByteBold >= 0 ? s.doubleByteBold != 0 : s.bold;
    f.italic = db && s.doubleByteItalic >= 0 ? s.doubleByteItalic != 0 : s.italic;
    f.underline = s.underline;
    if (s.color >= 0 && static_cast<size_t>(s.color) < colors_.size()) f.color = colors_[s.color];
    f.position = s.position;
    f.strike = s.strike;
    f.highlight = colorAt(s.highlight);
    f.background = colorAt(s.background);
    return f;
}

void Reader::emitUtf8(const std::string& raw) {
    // Decoded bytes may hold control characters; like the control, keep only tabs.
    bool tabAllowed = st().dest == Dest::Body;
    std::string utf8;
    utf8.reserve(raw.size());
    for (char c : raw) {
        // Works on UTF-8 bytes: parts of multi-byte characters are 0x80 or more and pass, so
        // dropping control bytes cannot split a character.
        if (static_cast<unsigned char>(c) >= 0x20 || (c == '\t' && tabAllowed)) utf8 += c;
    }
    // When nothing is left the paragraph is not marked as having text, so stray control bytes
    // alone do not create one.
    if (utf8.empty()) return;
    switch (st().dest) {
        case Dest::Body:
            noteParagraphState();
            paragraphHasText_ = true;
            appendText(paragraph_, utf8, currentFormat());
            break;
        case Dest::FontTable:
            // Stops a damaged table from growing a name without end; finishFontEntry cuts it to
            // its final length.
            if (entryName_.size() < 4 * kMaxFontName) entryName_ += utf8;
            break;
        case Dest::ListText:
            if (listText_.size() < 64) listText_ += utf8;
            break;
        default:
            break;
    }
}

// Paragraph properties count where the paragraph's content stands, also when its end comes
// after a group that held them closed.
void Reader::noteParagraphState() {
    paragraphFormat_ = st().para;
    paragraphInTable_ = paragraphInTable_ || st().inTable;
    if (st().list) paragraphList_ = st().list;
}

void Reader::endParagraph() {
    if (st().dest != Dest::Body) return;
    loneSurrogate();
    applyParaFormat(paragraph_, st().para);
    if (pageBreakPending_) paragraph_.pageBreakBefore = true;
    if (columnBreakPending_) paragraph_.columnBreakBefore = true;
    pageBreakPending_ = columnBreakPending_ = false;
    paragraph_.section = std::move(sectionWords_);
    sectionWords_.clear();
    paragraph_.inTable = paragraphInTable_ || st().inTable;
    paragraph_.list = st().list ? st().list : paragraphList_;
    // A paragraph outside the table ends the count of a row's cells: a \row after it marks
    // nothing, so in the data written again the cells after it would count on.
    if (!paragraph_.inTable) cellsInRow_ = 0;
    doc_.paragraphs.push_back(std::move(paragraph_));
    paragraph_ = Paragraph{};
    paragraphHasText_ = false;
    paragraphFormat_ = st().para;
    paragraphInTable_ = false;
    paragraphList_.reset();
}

void Reader::endCell() {
    if (st().dest != Dest::Body) return;
    // With 63 cells ended, a further \\cell makes a plain table paragraph without endsCell. endRow
    // then moves the cell's end to the last of these.
    if (cellsInRow_ >= kMaxCells) {
        // The row has all the cells it can; what follows belongs to its last one.
        paragraphInTable_ = true;
        endParagraph();
        return;
    }
    paragraphInTable_ = true;
    // Set before endParagraph, which moves the paragraph away. An empty cell still yields a
    // paragraph, so columns keep their places.
    paragraph_.endsCell = true;
    endParagraph();
    ++cellsInRow_;
}

void Reader::endRow() {
    if (st().dest != Dest::Body) return;
    loneSurrogate();
    // Groups kept after the last cell (AbiWord's cell marks) are no cell of their own:
    // they go to the end of the last one.
    bool keptOnly = !paragraphHasText_ && !paragraph_.runs.empty() &&
                    std::all_of(paragraph_.runs.begin(), paragraph_.runs.end(),
                                [](const Run& r) { return r.kept.has_value(); });
    if (keptOnly && cellsInRow_ > 0 && !doc_.paragraphs.empty() && doc_.paragraphs.back().inTable &&
        !doc_.paragraphs.back().endsRow) {
        auto& last = doc_.paragraphs.back().runs;
        for (Run& r : paragraph_.runs) last.push_back(std::move(r));
        paragraph_.runs.clear();
    }
    if (!paragraph_.runs.empty() || paragraphHasText_) endCell();
    // The row's last paragraph ends its last cell, also when the row had more cells than
    // it can hold and the last ones became paragraphs of it.
    if (cellsInRow_ > 0 && !doc_.paragraphs.empty()) {
        Paragraph& last = doc_.paragraphs.back();
        if (last.inTable && !last.endsRow) {
            last.endsCell = true;
            last.endsRow = rowDef_;
        }
    }
    cellsInRow_ = 0;
}

void Reader::textByte(unsigned char b) {
    starPending_ = false;
    if (b == '\r' || b == '\n') return;
    Dest dest = st().dest;
    if (dest == Dest::Picture) {
        pictureHexDigit(b);
        return;
    }
    if (consumeFallback()) return;
    if (dest == Dest::FontTable && b == ';') {
        // A semicolon is an ordinary byte token, which does not flush; the end of the name is
        // still in the buffer and must reach entryName_ first.
        flushBytes();
        finishFontEntry();
        return;
    }
    if (dest == Dest::ColorTable) {
        if (b == ';') finishColorEntry();
        return;
    }
    if (!readsText(dest)) return;
    if (b == '\t') {
        // The tab is emitted at once, so the bytes before it have to go first or it would overtake
        // them.
        flushBytes();
        emitCodepoint('\t');
        return;
    }
    if (b < 0x20) return;
    addByte(b);
}

void Reader::pictureHexDigit(unsigned char c) {
    int v = hexValue(c);
    // Blanks and other characters are ignored without disturbing a half-read pair.
    if (v < 0) return;
    if (pictureNibble_ < 0) {
        pictureNibble_ = v;
        return;
    }
    // The digits 8 and 9 give the byte 0x89. An odd digit at the end of the data is dropped.
    picture_.data += static_cast<char>(pictureNibble_ * 16 + v);
    pictureNibble_ = -1;
}

void Reader::hexByte(unsigned char b) {
    starPending_ = false;
    if (consumeFallback()) return;
    // Added directly, past the checks in textByte, so \\'3b in a font name is a character of the
    // name and does not end the entry.
    if (readsText(st().dest)) addByte(b);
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
    // The high surrogate came before these bytes, so its replacement character goes in front of
    // them.
    if (pendingHigh_ != 0) {
        pendingHigh_ = 0;
        std::string lone;
        appendUtf8(lone, kReplacement);
        utf8.insert(0, lone);
    }
    // emitUtf8 picks its target from the state, so the destination the bytes were read in is put
    // there for the call and then restored.
    Dest saved = st().dest;
    st().dest = pendingDest_;
    emitUtf8(utf8);
    st().dest = saved;
}

// A high surrogate that no low one followed stands for one replacement character.
void Reader::loneSurrogate() {
    if (pendingHigh_ == 0) return;
    // Cleared before the call, because emitCodepoint calls back here and would otherwise recurse
    // without end.
    pendingHigh_ = 0;
    emitCodepoint(kReplacement);
}

// Writes one code point, or holds it if it is a high surrogate. Waiting bytes must have been
// flushed by then, or they would come out after it.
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
    // A \\line inside a font table must not put a line separator into the name.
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

void Reader::finishFontEntry() {
    // Called at a semicolon, at the next \\f and when a font table group closes; whichever comes
    // first stores the entry.
    if (!entryOpen_) return;
    entryOpen_ = false;
    std::string name = entryName_;
    entryName_.clear();
    if (name.size() > kMaxFontName) {
        // Steps back from the middle of a character to its start. After one ASCII letter,
        // three-byte characters start at 1, 4, ... 253, so the cut moves from 255 to 253.
        size_t cut = kMaxFontName;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    auto notBlank = [](unsigned char c) { return c != ' '; };
    name.erase(name.begin(), std::find_if(name.begin(), name.end(), notBlank));
    name.erase(std::find_if(name.rbegin(), name.rend(), notBlank).base(), name.end());
    // A full table takes no new numbers but still lets a known one be redefined.
    if (fonts_.size() >= kMaxFonts && fonts_.find(entryFont_) == fonts_.end()) return;
    if (codepageFixed_) return;  // kept groups were read with the table as it was
    fonts_[entryFont_] = Font{name, entryCodepage_, entryCharset_};
}

void Reader::finishColorEntry() {
    // Checked first, so the positions of the colours already stored never change and \\cf numbers
    // keep their meaning.
    if (colors_.size() >= kMaxColors) return;
    // An entry without any component, such as the lone semicolon that often opens the table,
    // stands for the automatic colour.
    if (red_ < 0 && green_ < 0 && blue_ < 0) {
        colors_.push_back(std::nullopt);
    } else {
        // A component that was not given is -1 and becomes 0: \\red255 alone gives 0xFF0000.
        auto part = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
        colors_.push_back(part(red_) << 16 | part(green_) << 8 | part(blue_));
    }
    // The next entry must start empty, or it would inherit these components and could not be
    // automatic.
    red_ = green_ = blue_ = -1;
}

// Bytes of one code page are decoded together, so a double-byte character may come as
// two \'hh escapes, or as one escape and a raw byte.
void Reader::addByte(unsigned char b) {
    Dest dest = st().dest;
    int codepage = currentCodepage();
    // Flushed before the two fields are overwritten, since flushBytes decodes and routes the old
    // bytes by them.
    if (!pendingBytes_.empty() && (codepage != pendingCodepage_ || dest != pendingDest_))
        flushBytes();
    pendingCodepage_ = codepage;
    pendingDest_ = dest;
    pendingBytes_ += static_cast<char>(b);
}

void Reader::controlSymbol(unsigned char c) {
    bool star = c == '*';
    starPending_ = star;
    if (star) {
        // Kept destinations begin at the star, so its offset is noted before the word is read.
        starStart_ = tokenStart_;
        return;
    }
    // A symbol counts as one fallback character, an escaped brace included.
    if (consumeFallback()) return;
    switch (c) {
        case '\\':
        case '{':
        case '}':
            if (readsText(st().dest)) addByte(c);
            break;
        case '~':
            // Given as a code point, so the result does not depend on the code page of the font.
            emitCodepoint(0x00A0);
            break;
        case '_':
            emitCodepoint(0x2011);
            break;
        case '\r':
        // A backslash before a line break means the same as \\par.
        case '\n':
            endParagraph();
            break;
        default:
            break;  // \- \: \| and invalid \'hh carry no text
    }
}

Word lookup(std::string_view w) {
    static const std::unordered_map<std::string_view, Word> table = {
        {"rtf", Word::Rtf},
        {"ansi", Word::Ansi},
        {"mac", Word::Mac},
        {"pc", Word::Pc},
        {"pca", Word::Pca},
        {"ansicpg", Word::Ansicpg},
        {"deff", Word::Deff},
        {"bin", Word::Bin},
        {"fonttbl", Word::Fonttbl},
        {"colortbl", Word::Colortbl},
        // Tables and settings of the document as a whole, which the writer makes anew or has
        // no use for
        {"stylesheet", Word::StyleSheet},
        {"info", Word::SkipDest},
        {"listtable", Word::ListTable},
        {"listoverridetable", Word::ListOverrideTable},
        {"revtbl", Word::SkipDest},
        {"rsidtbl", Word::SkipDest},
        {"generator", Word::SkipDest},
        {"filetbl", Word::SkipDest},
        {"themedata", Word::SkipDest},
        {"colorschememapping", Word::SkipDest},
        {"datastore", Word::SkipDest},
        {"latentstyles", Word::SkipDest},
        {"pgdsctbl", Word::SkipDest},
        {"xmlnstbl", Word::SkipDest},
        {"template", Word::SkipDest},
        {"userprops", Word::SkipDest},
        {"defchp", Word::SkipDest},
        {"defpap", Word::SkipDest},
        {"picprop", Word::SkipDest},
        {"ftnsep", Word::SkipDest},
        {"ftnsepc", Word::SkipDest},
        {"ftncn", Word::SkipDest},
        {"aftnsep", Word::SkipDest},
        {"aftnsepc", Word::SkipDest},
        {"aftncn", Word::SkipDest},
        // Content the control cannot show: kept where it stands
        {"header", Word::Header},
        {"headerl", Word::Header},
        {"headerr", Word::Header},
        {"headerf", Word::Header},
        {"footer", Word::Footer},
        {"footerl", Word::Footer},
        {"footerr", Word::Footer},
        {"footerf", Word::Footer},
        {"footnote", Word::Footnote},
        {"field", Word::Field},
        {"fldinst", Word::Fldinst},
        {"object", Word::KeepDest},
        {"annotation", Word::KeepDest},
        {"xe", Word::KeepDest},
        {"tc", Word::KeepDest},
        {"txe", Word::KeepDest},
        {"rxe", Word::KeepDest},
        {"bkmkstart", Word::KeepDest},
        {"bkmkend", Word::KeepDest},
        {"nonshppict", Word::KeepDest},
        {"pict", Word::Pict},
        {"shppict", Word::Shppict},
        {"upr", Word::Upr},
        {"ud", Word::Ud},
        {"listtext", Word::Listtext},
        {"pntext", Word::Listtext},
        {"pn", Word::Pn},
        {"fcharset", Word::Fcharset},
        {"cpg", Word::Cpg},
        {"red", Word::Red},
        {"green", Word::Green},
        {"blue", Word::Blue},
        {"f", Word::F},
        {"af", Word::Af},
        {"loch", Word::Loch},
        {"hich", Word::Hich},
        {"dbch", Word::Dbch},
        {"rtlch", Word::Rtlch},
        {"ltrch", Word::Ltrch},
        {"afs", Word::Afs},
        {"ab", Word::Ab},
        {"ai", Word::Ai},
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
        {"super", Word::Super},
        {"sub", Word::Sub},
        {"nosupersub", Word::Nosupersub},
        {"up", Word::Up},
        {"dn", Word::Dn},
        {"strike", Word::Strike},
        {"striked", Word::Strike},
        {"highlight", Word::Highlight},
        {"cb", Word::Cb},
        {"chcbpat", Word::Cb},
        {"fi", Word::Fi},
        {"li", Word::Li},
        {"ri", Word::Ri},
        {"sb", Word::Sb},
        {"sa", Word::Sa},
        {"sl", Word::Sl},
        {"slmult", Word::Slmult},
        {"keep", Word::Keep},
        {"keepn", Word::Keepn},
        {"pagebb", Word::Pagebb},
        {"cbpat", Word::Cbpat},
        {"s", Word::S},
        {"column", Word::Column},
        {"sectunlocked", Word::SectionWord},
        {"ltrsect", Word::SectionWord},
        {"rtlsect", Word::SectionWord},
        {"sectd", Word::SectionWord},
        {"sbknone", Word::SectionWord},
        {"sbkcol", Word::SectionWord},
        {"sbkpage", Word::SectionWord},
        {"sbkeven", Word::SectionWord},
        {"sbkodd", Word::SectionWord},
        {"cols", Word::SectionWord},
        {"colsx", Word::SectionWord},
        {"colno", Word::SectionWord},
        {"colsr", Word::SectionWord},
        {"colw", Word::SectionWord},
        {"linebetcol", Word::SectionWord},
        {"lndscpsxn", Word::SectionWord},
        {"pgwsxn", Word::SectionWord},
        {"pghsxn", Word::SectionWord},
        {"marglsxn", Word::SectionWord},
        {"margrsxn", Word::SectionWord},
        {"margtsxn", Word::SectionWord},
        {"margbsxn", Word::SectionWord},
        {"guttersxn", Word::SectionWord},
        {"headery", Word::SectionWord},
        {"footery", Word::SectionWord},
        {"titlepg", Word::SectionWord},
        {"pgnstarts", Word::SectionWord},
        {"pgnrestart", Word::SectionWord},
        {"pgncont", Word::SectionWord},
        {"vertalt", Word::SectionWord},
        {"vertalc", Word::SectionWord},
        {"vertalb", Word::SectionWord},
        {"vertalj", Word::SectionWord},
        {"paperw", Word::PageWord},
        {"paperh", Word::PageWord},
        {"margl", Word::PageWord},
        {"margr", Word::PageWord},
        {"margt", Word::PageWord},
        {"margb", Word::PageWord},
        {"gutter", Word::PageWord},
        {"landscape", Word::PageWord},
        {"facingp", Word::PageWord},
        {"margmirror", Word::PageWord},
        {"pard", Word::Pard},
        {"ql", Word::Ql},
        {"qc", Word::Qc},
        {"qr", Word::Qr},
        {"qj", Word::Qj},
        {"qd", Word::Qj},
        {"intbl", Word::Intbl},
        {"ls", Word::Ls},
        {"ilvl", Word::Ilvl},
        {"trowd", Word::Trowd},
        {"cellx", Word::Cellx},
        {"clmgf", Word::Clmgf},
        {"clmrg", Word::Clmrg},
        {"clvmgf", Word::Clvmgf},
        {"clvmrg", Word::Clvmrg},
        {"cell", Word::Cell},
        {"row", Word::Row},
        {"nestcell", Word::NestCell},
        {"nestrow", Word::NestRow},
        {"picw", Word::Picw},
        {"pich", Word::Pich},
        {"picwgoal", Word::Picwgoal},
        {"pichgoal", Word::Pichgoal},
        {"picscalex", Word::Picscalex},
        {"picscaley", Word::Picscaley},
        {"pngblip", Word::Pngblip},
        {"jpegblip", Word::Jpegblip},
        {"wmetafile", Word::Wmetafile},
        {"emfblip", Word::Emfblip},
        {"pnlvlblt", Word::Pnlvlblt},
        {"pnlvlbody", Word::Pnlvlbody},
        {"pnlvl", Word::Pnlvl},
        {"pndec", Word::PnNumbered},
        {"pnucltr", Word::PnNumbered},
        {"pnlcltr", Word::PnNumbered},
        {"pnucrm", Word::PnNumbered},
        {"pnlcrm", Word::PnNumbered},
        {"par", Word::Par},
        {"line", Word::Line},
        {"tab", Word::Tab},
        {"page", Word::Page},
        {"sect", Word::Sect},
        {"u", Word::U},
        {"uc", Word::Uc},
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

// \\b and \\b1 switch on, \\b0 switches off.
bool flagOf(const Token& t) {
    return !t.hasParam || t.param != 0;
}

// Words of a row's or cell's definition: borders, shading, padding, widths, alignment.
bool isRowDefinitionWord(std::string_view w) {
    auto starts = [&](std::string_view p) { return w.substr(0, p.size()) == p; };
    return starts("cl") || starts("tr") || starts("brdr") || starts("brsp") || starts("tbl");
}

// Indents and spacing: within a page's reach either way.
int twipsOf(const Token& t) {
    return t.hasParam ? std::clamp(t.param, -kMaxShownTwips, kMaxShownTwips) : 0;
}

void Reader::controlWord(const Token& t) {
    bool star = starPending_;
    starPending_ = false;
    Word w = lookup(t.word);
    if (w == Word::Bin) {
        // Binary data is never text; in a \u fallback it counts as one character.
        consumeFallback();
        if (!t.hasParam || t.param <= 0) return;
        binPastEnd_ = binPastEnd_ || static_cast<size_t>(t.param) > data_.size() - pos_;
        size_t count = std::min<size_t>(static_cast<size_t>(t.param), data_.size() - pos_);
        if (st().dest == Dest::Picture) picture_.data.append(data_.substr(pos_, count));
        skipBinary(t.param);
        return;
    }
    if (destination(w, star)) return;
    switch (st().dest) {
        case Dest::FontTable:
            fontTableWord(w, t);
            return;
        case Dest::ColorTable:
            colorTableWord(w, t);
            return;
        case Dest::Picture:
            pictureWord(w, t);
            return;
        case Dest::ListDef:
            listDefinitionWord(w, t);
            return;
        default:
            break;
    }
    if (w == Word::Unknown && rowDefinitionOpen_ && isRowDefinitionWord(t.word)) {
        if (cellWords_.size() < 2048) {
            cellWords_ += '\\';
            cellWords_ += t.word;
            if (t.hasParam) cellWords_ += std::to_string(t.param);
        }
        if (t.word == "clcbpat") cellShading_ = t.hasParam ? t.param : -1;
        return;
    }
    if (w == Word::Pard) rowDefinitionOpen_ = false;
    if (documentWord(w, t) || characterFormatWord(w, t) || paragraphFormatWord(w, t) ||
        tableWord(w, t))
        return;
    specialCharacterWord(w, t);
}

// Words that start a destination; true when the word was one.
bool Reader::destination(Word w, bool star) {
    State& s = st();
    bool inBody = s.dest == Dest::Body;
    if (w == Word::Ud && s.dest == Dest::Upr) {
        s.dest = s.uprParent;
        return true;
    }
    // A header or footer read on its own for its text: its own group is the body.
    if (groupText_ && stack_.size() == 1 && (w == Word::Header || w == Word::Footer)) return true;
    switch (w) {
        // The tables belong to the document; inside a picture or a label they are skipped.
        case Word::Fonttbl:
            if (!inBody) break;
            s.dest = Dest::FontTable;
            return true;
        case Word::Colortbl:
            if (!inBody) break;
            // A colour table belongs before the text: one after it would give colours to
            // what was read with none, and is passed over.
            if (!doc_.paragraphs.empty() || !paragraph_.runs.empty()) break;
            s.dest = Dest::ColorTable;
            red_ = green_ = blue_ = -1;
            return true;
        case Word::Upr:
            s.uprParent = s.dest;
            s.dest = Dest::Upr;
            return true;
        case Word::Shppict:
            return true;  // the picture inside is read as any other
        case Word::Pict:
            if (!inBody) break;
            markDestinationStart(star);
            s.dest = Dest::Picture;
            picture_ = Picture{};
            pictureNibble_ = -1;
            deepNestingsBeforePicture_ = deepNestings_;
            return true;
        case Word::Listtext:
            if (!inBody) break;
            s.dest = Dest::ListText;
            listText_.clear();
            return true;
        case Word::Pn:
            if (!inBody) break;
            s.dest = Dest::ListDef;
            listDef_ = ListItem{};
            return true;
        case Word::Field:
            if (!inBody) return false;
            // A second \field in a group whose field is open is no new field: the open one
            // still ends with the group.
            if (s.fieldOwner && s.fieldOpen) return true;
            // The group's own word: its instruction and result follow in groups of their own.
            s.fieldOwner = true;
            s.fieldOpen = false;
            s.fieldStart = tokenStart_;
            s.fieldParagraph = doc_.paragraphs.size();
            s.fieldRuns = paragraph_.runs.size();
            s.fieldLastText = paragraph_.runs.empty() ? 0 : paragraph_.runs.back().text.size();
            return true;
        case Word::Fldinst:
            if (!inBody) break;
            if (stack_.size() >= 2) {
                const State& field = stack_[stack_.size() - 2];
                if (field.fieldOwner && !field.fieldOpen) {
                    // The kept start reaches back to \field: what was shown since goes,
                    // paragraphs ended there too.
                    if (doc_.paragraphs.size() > field.fieldParagraph) {
                        paragraph_ = std::move(doc_.paragraphs[field.fieldParagraph]);
                        doc_.paragraphs.resize(field.fieldParagraph);
                    }
                    if (paragraph_.runs.size() >= field.fieldRuns) {
                        paragraph_.runs.resize(field.fieldRuns);
                        if (!paragraph_.runs.empty() &&
                            paragraph_.runs.back().text.size() > field.fieldLastText)
                            paragraph_.runs.back().text.resize(field.fieldLastText);
                    }
                    startKeeping(KeptGroup::Kind::FieldStart, star);
                    s.destStart = field.fieldStart;
                    return true;
                }
            }
            startKeeping(KeptGroup::Kind::Other, star);
            return true;
        case Word::ListTable:
        case Word::ListOverrideTable:
        case Word::StyleSheet:
            if (!inBody || stack_.size() != 2) break;
            startKeeping(KeptGroup::Kind::Other, star);
            keptListTable_ = w == Word::ListTable ? 1 : w == Word::ListOverrideTable ? 2 : 3;
            return true;
        case Word::Header:
        case Word::Footer:
        case Word::Footnote:
        case Word::KeepDest:
            if (!inBody) break;
            startKeeping(w == Word::Header     ? KeptGroup::Kind::Header
                         : w == Word::Footer   ? KeptGroup::Kind::Footer
                         : w == Word::Footnote ? KeptGroup::Kind::Footnote
                                               : KeptGroup::Kind::Other,
                         star);
            return true;
        case Word::SkipDest:
            break;  // skipped below
        default:
            // Unknown destinations marked \* in the body are kept; elsewhere they go.
            if (!star) return false;
            if (inBody) {
                startKeeping(KeptGroup::Kind::Other, star);
                return true;
            }
            break;
    }
    s.dest = Dest::Skip;
    skipDepth_ = 1;
    return true;
}

void Reader::fontTableWord(Word w, const Token& t) {
    switch (w) {
        case Word::F:
            // Entries may follow each other without braces, and one without a semicolon ends where
            // the next begins.
            finishFontEntry();
            entryOpen_ = true;
            entryFont_ = t.param;
            entryCodepage_ = 0;
            entryCharset_ = 0;
            entryName_.clear();
            break;
        case Word::Fcharset:
            if (!entryOpen_) break;
            // A \\cpg that comes later in the entry replaces this code page.
            entryCodepage_ = codepageOfCharset(t.param);
            entryCharset_ = std::clamp(t.param, 0, 255);
            break;
        case Word::Cpg:
            if (entryOpen_ && t.hasParam) entryCodepage_ = t.param;
            break;
        case Word::U:
            emitUnicodeWord(t.param);
            break;
        case Word::Uc:
            st().uc = std::clamp(t.param, 0, 16);
            break;
        default:
            break;
    }
}

// Components are stored as they come; finishColorEntry brings them into the range 0 to 255.
void Reader::colorTableWord(Word w, const Token& t) {
    if (w == Word::Red) red_ = t.param;
    if (w == Word::Green) green_ = t.param;
    if (w == Word::Blue) blue_ = t.param;
}

void Reader::pictureWord(Word w, const Token& t) {
    auto pixels = [&] { return std::clamp(t.param, 0, kMaxPixels); };
    auto twips = [&] { return std::clamp(t.param, 0, kMaxTwips); };
    auto scale = [&] { return std::clamp(t.param, 1, 10000); };
    switch (w) {
        case Word::Picw:
            picture_.width = pixels();
            break;
        case Word::Pich:
            picture_.height = pixels();
            break;
        case Word::Picwgoal:
            picture_.goalWidth = twips();
            break;
        case Word::Pichgoal:
            picture_.goalHeight = twips();
            break;
        case Word::Picscalex:
            picture_.scaleX = scale();
            break;
        case Word::Picscaley:
            picture_.scaleY = scale();
            break;
        case Word::Pngblip:
            picture_.kind = Picture::Kind::Png;
            break;
        case Word::Jpegblip:
            picture_.kind = Picture::Kind::Jpeg;
            break;
        case Word::Wmetafile:
            picture_.metafile = "wmf";
            break;
        case Word::Emfblip:
            picture_.metafile = "emf";
            break;
        default:
            break;
    }
}

void Reader::listDefinitionWord(Word w, const Token& t) {
    switch (w) {
        case Word::Pnlvlblt:
            listDef_.numbered = false;
            break;
        case Word::Pnlvlbody:
        case Word::PnNumbered:
            listDef_.numbered = true;
            break;
        case Word::Pnlvl:
            listDef_.numbered = true;
            st().listLevel = std::clamp(t.param - 1, 0, kMaxListLevel);
            break;
        default:
            break;
    }
}

bool Reader::documentWord(Word w, const Token& t) {
    bool codepageWord =
        w == Word::Ansi || w == Word::Mac || w == Word::Pc || w == Word::Pca || w == Word::Ansicpg;
    // The word is claimed but has no effect once a group is kept, because that group's bytes were
    // written in the code page known so far.
    if (codepageWord && codepageFixed_) return true;
    switch (w) {
        case Word::Ansi:
            ansiCodepage_ = 1252;
            return true;
        case Word::Mac:
            ansiCodepage_ = 10000;
            return true;
        case Word::Pc:
            ansiCodepage_ = 437;
            return true;
        case Word::Pca:
            ansiCodepage_ = 850;
            return true;
        case Word::Ansicpg:
            // Usually follows \\ansi and replaces the 1252 set there; a number of 0 or less is
            // ignored.
            if (t.hasParam && t.param > 0) ansiCodepage_ = t.param;
            return true;
        case Word::Deff:
            if (t.hasParam && !codepageFixed_) defaultFont_ = t.param;
            return true;
        default:
            return false;
    }
}

bool Reader::characterFormatWord(Word w, const Token& t) {
    State& s = st();
    switch (w) {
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
            if (s.afNamesDoubleByteFont) s.doubleByteBold = flagOf(t);
            break;
        case Word::Ai:
            if (s.afNamesDoubleByteFont) s.doubleByteItalic = flagOf(t);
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
            s.bold = flagOf(t);
            break;
        case Word::I:
            s.italic = flagOf(t);
            break;
        case Word::Ul:
        case Word::UlKind:
            s.underline = flagOf(t);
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
        case Word::Super:
        case Word::Up:
            s.position = flagOf(t) ? CharFormat::Position::Super : CharFormat::Position::Normal;
            break;
        case Word::Sub:
        case Word::Dn:
            s.position = flagOf(t) ? CharFormat::Position::Sub : CharFormat::Position::Normal;
            break;
        case Word::Nosupersub:
            s.position = CharFormat::Position::Normal;
            break;
        case Word::Strike:
            s.strike = flagOf(t);
            break;
        case Word::Highlight:
            s.highlight = t.hasParam && t.param > 0 ? t.param : -1;
            break;
        case Word::Cb:
            s.background = t.hasParam && t.param > 0 ? t.param : -1;
            break;
        default:
            return false;
    }
    return true;
}

bool Reader::paragraphFormatWord(Word w, const Token& t) {
    State& s = st();
    switch (w) {
        case Word::Pard:
            s.para = ParaFormat{};
            s.inTable = false;
            s.list.reset();
            s.listLevel = 0;
            break;
        case Word::Ql:
            s.para.alignment = Alignment::Left;
            break;
        case Word::Qc:
            s.para.alignment = Alignment::Center;
            break;
        case Word::Qr:
            s.para.alignment = Alignment::Right;
            break;
        case Word::Qj:
            s.para.alignment = Alignment::Justify;
            break;
        case Word::Intbl:
            s.inTable = flagOf(t);
            break;
        case Word::Fi:
            s.para.firstIndent = twipsOf(t);
            break;
        case Word::Li:
            s.para.leftIndent = twipsOf(t);
            break;
        case Word::Ri:
            s.para.rightIndent = twipsOf(t);
            break;
        case Word::Sb:
            s.para.spaceBefore = std::max(0, twipsOf(t));
            break;
        case Word::Sa:
            s.para.spaceAfter = std::max(0, twipsOf(t));
            break;
        case Word::Sl:
            s.para.lineSpacing = twipsOf(t);
            break;
        case Word::Slmult:
            s.para.lineMultiple = flagOf(t);
            break;
        case Word::Keep:
            s.para.keepTogether = flagOf(t);
            break;
        case Word::Keepn:
            s.para.keepWithNext = flagOf(t);
            break;
        case Word::Pagebb:
            s.para.pageBreakBefore = flagOf(t);
            break;
        case Word::Cbpat:
            s.para.shading = t.hasParam ? t.param : -1;
            break;
        case Word::S:
            s.para.style = t.hasParam ? std::clamp(t.param, 0, 32767) : -1;
            break;
        case Word::SectionWord:
        case Word::PageWord: {
            // The page's and sections' words are kept as given, number and all.
            if (stack_.size() > 2 && w == Word::PageWord) break;
            std::string& into = w == Word::PageWord ? doc_.page : sectionWords_;
            if (t.word == "sectd") into.clear();
            if (into.size() > 4096) break;
            into += '\\';
            into += t.word;
            if (t.hasParam) into += std::to_string(t.param);
            break;
        }
        case Word::Ls:
            // The label \listtext showed tells the kind where the list tables do not.
            if (!s.list) s.list = ListItem{.numbered = false, .level = s.listLevel};
            s.list->override = t.hasParam ? std::max(0, t.param) : 0;
            break;
        case Word::Ilvl:
            s.listLevel = std::clamp(t.param, 0, kMaxListLevel);
            if (s.list) s.list->level = s.listLevel;
            break;
        default:
            return false;
    }
    return true;
}

bool Reader::tableWord(Word w, const Token& t) {
    switch (w) {
        case Word::Trowd:
            rowDef_ = TableRow{};
            pendingHorizontal_ = pendingVertical_ = TableCell::Merge::None;
            cellWords_.clear();
            rowDefinitionOpen_ = true;
            break;
        case Word::Clmgf:
            pendingHorizontal_ = TableCell::Merge::First;
            break;
        case Word::Clmrg:
            pendingHorizontal_ = TableCell::Merge::Continue;
            break;
        case Word::Clvmgf:
            pendingVertical_ = TableCell::Merge::First;
            break;
        case Word::Clvmrg:
            pendingVertical_ = TableCell::Merge::Continue;
            break;
        case Word::Cellx:
            if (rowDef_.cells.size() < kMaxCells) {
                TableCell cell{.rightEdge = std::clamp(t.param, 0, kMaxTwips),
                               .horizontal = pendingHorizontal_,
                               .vertical = pendingVertical_};
                cell.properties = std::move(cellWords_);
                cell.shading = colorAt(cellShading_);
                rowDef_.cells.push_back(std::move(cell));
            }
            cellWords_.clear();
            cellShading_ = -1;
            pendingHorizontal_ = pendingVertical_ = TableCell::Merge::None;
            break;
        case Word::Cell:
            fallbackLeft_ = 0;
            endCell();
            break;
        case Word::Row:
            fallbackLeft_ = 0;
            endRow();
            break;
        // Tables inside cells are shown flat: a cell as a tab, a row as a paragraph.
        case Word::NestCell:
            if (!consumeFallback()) emitCodepoint('\t');
            break;
        case Word::NestRow:
            fallbackLeft_ = 0;
            endParagraph();
            break;
        default:
            return false;
    }
    return true;
}

bool Reader::specialCharacterWord(Word w, const Token& t) {
    auto character = [&](char32_t cp) {
        if (!consumeFallback()) emitCodepoint(cp);
    };
    switch (w) {
        case Word::Uc:
            st().uc = std::clamp(t.param, 0, 16);
            break;
        case Word::U:
            emitUnicodeWord(t.param);
            break;
        case Word::Par:
            fallbackLeft_ = 0;
            endParagraph();
            break;
        case Word::Page:
        case Word::Column:
            // A break inside a paragraph: what follows starts a page (or column) of its own;
            // at a paragraph's start, the paragraph does.
            fallbackLeft_ = 0;
            if (st().dest != Dest::Body) break;
            if (!paragraph_.runs.empty() || paragraphHasText_) endParagraph();
            (w == Word::Page ? pageBreakPending_ : columnBreakPending_) = true;
            break;
        case Word::Sect:
            fallbackLeft_ = 0;
            endParagraph();
            if (st().dest == Dest::Body && !doc_.paragraphs.empty())
                doc_.paragraphs.back().endsSection = true;
            break;
        case Word::Line:
            fallbackLeft_ = 0;
            emitCodepoint(0x2028);
            break;
        case Word::Tab:
            character('\t');
            break;
        case Word::Emdash:
            character(0x2014);
            break;
        case Word::Endash:
            character(0x2013);
            break;
        case Word::Emspace:
            character(0x2003);
            break;
        case Word::Enspace:
            character(0x2002);
            break;
        case Word::Bullet:
            character(0x2022);
            break;
        case Word::Lquote:
            character(0x2018);
            break;
        case Word::Rquote:
            character(0x2019);
            break;
        case Word::Ldblquote:
            character(0x201C);
            break;
        case Word::Rdblquote:
            character(0x201D);
            break;
        default:
            return false;
    }
    return true;
}

}  // namespace

// A fresh reader for each call, so nothing carries over between documents. The document stores its
// text, picture bytes and kept RTF in strings of its own and does not depend on the data
// afterwards.
ReadResult readRtf(std::string_view data) {
    return Reader(data).run();
}

std::optional<Picture> shapePicture(std::string_view rtf) {
    if (rtf.rfind("{\\*\\shpinst", 0) != 0) return std::nullopt;
    size_t start = rtf.find("{\\pict");
    if (start == std::string_view::npos) return std::nullopt;
    // The picture's group, to its closing brace (its hex data holds none).
    size_t end = start;
    for (int depth = 0; end < rtf.size(); ++end) {
        if (rtf[end] == '\\') {
            ++end;
        } else if (rtf[end] == '{') {
            ++depth;
        } else if (rtf[end] == '}' && --depth == 0) {
            break;
        }
    }
    if (end >= rtf.size()) return std::nullopt;
    std::string one = "{\\rtf1 ";
    one += rtf.substr(start, end + 1 - start);
    one += '}';
    ReadResult read = readRtf(one);
    for (const Paragraph& p : read.document.paragraphs)
        for (const Run& r : p.runs)
            if (r.picture) {
                Picture picture = *r.picture;
                auto shape = [&](const char* word) {
                    size_t at = rtf.find(word);
                    return at == std::string_view::npos
                               ? 0L
                               : std::strtol(
                                     std::string(rtf.substr(at + std::strlen(word), 12)).c_str(),
                                     nullptr, 10);
                };
                long width = shape("\\shpright") - shape("\\shpleft");
                long height = shape("\\shpbottom") - shape("\\shptop");
                if (picture.goalWidth == 0 && width > 0 && width < kMaxShownTwips)
                    picture.goalWidth = static_cast<int>(width);
                if (picture.goalHeight == 0 && height > 0 && height < kMaxShownTwips)
                    picture.goalHeight = static_cast<int>(height);
                return picture;
            }
    return std::nullopt;
}

}  // namespace platform::rtf
