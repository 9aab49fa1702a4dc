#include "Biff8Writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "CompoundFile.h"
#include "Utf16.h"

namespace xls {
namespace {

// Record types.
enum : std::uint16_t {
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabelSst = 0x00FD,
    kRk = 0x027E,
    kRow = 0x0208,
    kDbCell = 0x00D7,
    kIndex = 0x020B,
    kBof = 0x0809,
    kEof = 0x000A,
    kContinue = 0x003C,
    kSst = 0x00FC,
    kExtSst = 0x00FF,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kColInfo = 0x007D,
    kDefColWidth = 0x0055,
    kWindow1 = 0x003D,
    kWindow2 = 0x023E,
};

constexpr std::size_t kMaxRecordData = 8224;
constexpr std::size_t kRowsPerBlock = 32;
constexpr int kDigitWidthPixels = 7;  // 10-point SimSun at 96 dpi
constexpr std::uint16_t kDefaultCellXf = 15;
constexpr std::uint16_t kNormalFont = 0;
constexpr std::uint16_t kBoldFont = 5;  // there is no font 4: the fifth FONT record is number 5
constexpr std::uint16_t kFirstCustomFormat = 164;
constexpr std::uint16_t kRowHeightTwips = 270;
constexpr int kMaxDecimals = 15;

class Buffer {
public:
    explicit Buffer(std::vector<std::uint8_t>& b) : b_(b) {}

    std::size_t pos() const { return b_.size(); }
    void u8(std::uint8_t v) { b_.push_back(v); }
    void u16(std::uint16_t v) {
        b_.push_back(static_cast<std::uint8_t>(v));
        b_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) b_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void zeros(std::size_t n) { b_.insert(b_.end(), n, 0); }
    void patch16(std::size_t at, std::uint16_t v) {
        b_[at] = static_cast<std::uint8_t>(v);
        b_[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    // Characters of a string, one byte each when all fit (the "compressed" form), else two.
    static bool compressible(const std::u16string& s) {
        return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x100; });
    }
    void chars(const std::u16string& s, std::size_t from, std::size_t count, bool compressed) {
        for (std::size_t i = from; i < from + count; ++i) {
            if (compressed) {
                u8(static_cast<std::uint8_t>(s[i]));
            } else {
                u16(s[i]);
            }
        }
    }
    // ShortXLUnicodeString (8-bit length) and XLUnicodeString (16-bit length).
    void shortString(const std::u16string& s) {
        const bool c = compressible(s);
        u8(static_cast<std::uint8_t>(s.size()));
        u8(c ? 0 : 1);
        chars(s, 0, s.size(), c);
    }
    void string16(const std::u16string& s) {
        const bool c = compressible(s);
        u16(static_cast<std::uint16_t>(s.size()));
        u8(c ? 0 : 1);
        chars(s, 0, s.size(), c);
    }

    std::size_t begin(std::uint16_t type) {
        u16(type);
        const std::size_t at = pos();
        u16(0);
        return at;
    }
    void end(std::size_t lengthAt) {
        const std::size_t len = pos() - lengthAt - 2;
        if (len > kMaxRecordData) throw std::logic_error("BIFF record too long");
        patch16(lengthAt, static_cast<std::uint16_t>(len));
    }
    void record16(std::uint16_t type, std::uint16_t v) {
        const auto at = begin(type);
        u16(v);
        end(at);
    }
    void record0(std::uint16_t type) { end(begin(type)); }

private:
    std::vector<std::uint8_t>& b_;
};

// A cell format: font, horizontal alignment, wrapping and number format.
struct XfKey {
    bool bold = false;
    Align align = Align::Left;
    bool wrap = false;
    int decimals = -1;  // -1 General

    int slot() const {
        return (((decimals + 1) * 2 + (bold ? 1 : 0)) * 3 + static_cast<int>(align)) * 2 +
               (wrap ? 1 : 0);
    }
};
constexpr int kXfSlots = (kMaxDecimals + 2) * 12;

std::uint8_t horizontal(Align a) {
    switch (a) {
        case Align::Center:
            return 2;
        case Align::Right:
            return 3;
        case Align::Left:
            break;
    }
    return 1;
}

class XfTable {
public:
    XfTable() { slots_.fill(-1); }
    std::uint16_t index(const XfKey& k) {
        auto& s = slots_[k.slot()];
        if (s < 0) {
            s = static_cast<int>(kDefaultCellXf + 1 + keys_.size());
            keys_.push_back(k);
        }
        return static_cast<std::uint16_t>(s);
    }
    const std::vector<XfKey>& keys() const { return keys_; }

private:
    std::array<int, kXfSlots> slots_;
    std::vector<XfKey> keys_;
};

// The shared string table, in order of first use.
class StringTable {
public:
    std::uint32_t add(std::u16string s) {
        ++total_;
        auto [it, inserted] = index_.try_emplace(std::move(s), static_cast<std::uint32_t>(0));
        if (inserted) {
            it->second = static_cast<std::uint32_t>(strings_.size());
            strings_.push_back(&it->first);
        }
        return it->second;
    }
    std::uint32_t total() const { return total_; }
    const std::vector<const std::u16string*>& strings() const { return strings_; }

private:
    std::unordered_map<std::u16string, std::uint32_t> index_;
    std::vector<const std::u16string*> strings_;
    std::uint32_t total_ = 0;
};

int clampDecimals(int d) {
    return d < 0 ? -1 : std::min(d, kMaxDecimals);
}

bool isText(const Cell& c) {
    return c.kind == Cell::Kind::Text;
}
bool isNumber(const Cell& c) {
    return c.kind == Cell::Kind::Number && std::isfinite(c.number);
}

std::u16string cellText(const std::string& utf8) {
    return truncateUtf16(utf8ToUtf16(utf8), kMaxCellChars);
}

// What the cell records need, worked out before the globals are written: string indices (in
// cell order, captions first) and the formats in use.
struct Prepared {
    StringTable sst;
    std::vector<std::uint32_t> sstOfTextCell;
    XfTable xfs;
    std::vector<std::uint16_t> headerXf;
    std::vector<std::uint16_t> textXf;                 // per column: plain text
    std::vector<std::uint16_t> wrapXf;                 // per column: text with line breaks
    std::vector<std::vector<std::uint16_t>> numberXf;  // per column, per decimals + 1
    std::vector<int> formatDecimals;                   // custom number formats, in FORMAT order
    int maxLevel = 0;
    std::size_t columnsUsed = 0;
};

void prepare(const Workbook& book, Prepared& p) {
    const std::size_t ncols = book.columns.size();
    p.headerXf.resize(ncols);
    p.textXf.resize(ncols);
    p.wrapXf.resize(ncols);
    p.numberXf.assign(ncols, std::vector<std::uint16_t>(kMaxDecimals + 2, 0));
    for (std::size_t c = 0; c < ncols; ++c) {
        const Align align = book.columns[c].align;
        p.headerXf[c] = p.xfs.index({true, align, false, -1});
        p.textXf[c] = p.xfs.index({false, align, false, -1});
        if (!book.columns[c].caption.empty()) {
            p.sstOfTextCell.push_back(p.sst.add(cellText(book.columns[c].caption)));
        }
    }
    std::array<bool, kMaxDecimals + 1> decimalsUsed{};
    p.columnsUsed = ncols;
    for (const Row& row : book.rows) {
        p.maxLevel = std::max(p.maxLevel, std::clamp(row.level, 0, kMaxOutlineLevel));
        const std::size_t n = std::min(row.cells.size(), ncols);
        for (std::size_t c = 0; c < n; ++c) {
            const Cell& cell = row.cells[c];
            if (isText(cell)) {
                if (cell.text.empty()) continue;
                auto s = cellText(cell.text);
                if (s.find(u'\n') != std::u16string::npos && p.wrapXf[c] == 0) {
                    p.wrapXf[c] = p.xfs.index({false, book.columns[c].align, true, -1});
                }
                p.sstOfTextCell.push_back(p.sst.add(std::move(s)));
            } else if (isNumber(cell)) {
                const int d = clampDecimals(cell.decimals);
                auto& xf = p.numberXf[c][d + 1];
                if (xf == 0) xf = p.xfs.index({false, book.columns[c].align, false, d});
                if (d >= 0) decimalsUsed[d] = true;
            }
        }
    }
    for (int d = 0; d <= kMaxDecimals; ++d) {
        if (decimalsUsed[d]) p.formatDecimals.push_back(d);
    }
}

std::uint16_t formatIndex(const Prepared& p, int decimals) {
    if (decimals < 0) return 0;
    const auto it = std::find(p.formatDecimals.begin(), p.formatDecimals.end(), decimals);
    return static_cast<std::uint16_t>(kFirstCustomFormat + (it - p.formatDecimals.begin()));
}

void writeBof(Buffer& b, std::uint16_t kind) {
    const auto at = b.begin(kBof);
    b.u16(0x0600);      // BIFF8
    b.u16(kind);        // 0x0005 globals, 0x0010 worksheet
    b.u16(0x0DBB);      // build
    b.u16(0x07CC);      // year
    b.u32(0);           // file history
    b.u32(0x00000006);  // lowest BIFF version that can read all records
    b.end(at);
}

void writeFont(Buffer& b, bool bold) {
    const auto at = b.begin(kFont);
    b.u16(200);           // 10 points
    b.u16(bold ? 1 : 0);  // old readers take bold from this bit rather than the weight
    b.u16(0x7FFF);        // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);    // no super/subscript
    b.u8(0);     // no underline
    b.u8(0);     // family: don't care
    b.u8(0x86);  // GB2312 character set
    b.u8(0);
    b.shortString(u"宋体");
    b.end(at);
}

void writeXf(Buffer& b, std::uint16_t font, std::uint16_t format, bool style,
             std::uint8_t horizontal, bool wrap, std::uint16_t usedAttributes) {
    const auto at = b.begin(kXf);
    b.u16(font);
    b.u16(format);
    // Locked; a style XF has no parent (0xFFF), a cell XF has the Normal style (0) as parent.
    b.u16(style ? 0xFFF5 : 0x0001);
    b.u8(static_cast<std::uint8_t>(horizontal | (wrap ? 0x08 : 0) | 0x20));  // vertical: bottom
    b.u8(0);                                                                 // no rotation
    b.u16(usedAttributes);
    b.u32(0);       // no borders
    b.u32(0);       // border colours, no diagonal
    b.u16(0x20C0);  // pattern colours: automatic
    b.end(at);
}

void writeGlobals(Buffer& b, const Workbook& book, const Prepared& p, std::size_t& sheetPosAt) {
    writeBof(b, 0x0005);
    b.record16(0x00E1, 0x04B0);  // INTERFACEHDR: UTF-16
    b.record16(0x00C1, 0);       // MMS
    b.record0(0x00E2);           // INTERFACEEND
    {
        const auto at = b.begin(0x005C);  // WRITEACCESS: user name padded to 112 bytes
        const std::size_t start = b.pos();
        b.string16(u"BaseInfo");
        while (b.pos() - start < 112) b.u8(0x20);
        b.end(at);
    }
    b.record16(0x0042, 0x04B0);  // CODEPAGE: UTF-16
    b.record16(0x0161, 0);       // DSF: no double stream
    b.record16(0x013D, 1);       // TABID: one sheet
    b.record16(0x009C, 0x000E);  // FNGROUPCOUNT
    b.record16(0x0019, 0);       // WINDOWPROTECT
    b.record16(0x0012, 0);       // PROTECT
    b.record16(0x0013, 0);       // PASSWORD
    b.record16(0x01AF, 0);       // PROT4REV
    b.record16(0x01BC, 0);       // PROT4REVPASS
    {
        const auto at = b.begin(kWindow1);
        b.u16(0x0168);
        b.u16(0x001E);
        b.u16(0x3A5C);
        b.u16(0x23BE);
        b.u16(0x0038);  // horizontal and vertical scroll bars, sheet tabs
        b.u16(0);       // active sheet
        b.u16(0);       // first visible tab
        b.u16(1);       // selected sheets
        b.u16(0x0258);  // tab bar width ratio
        b.end(at);
    }
    b.record16(0x0040, 0);  // BACKUP
    b.record16(0x008D, 0);  // HIDEOBJ
    b.record16(0x0022, 0);  // DATEMODE: 1900 date system
    b.record16(0x000E, 1);  // PRECISION: full precision
    b.record16(0x01B7, 0);  // REFRESHALL
    b.record16(0x00DA, 0);  // BOOKBOOL

    for (int i = 0; i < 4; ++i) writeFont(b, false);
    writeFont(b, true);  // number 5

    for (std::size_t i = 0; i < p.formatDecimals.size(); ++i) {
        const int d = p.formatDecimals[i];
        std::u16string code = u"0";
        if (d > 0) code += u"." + std::u16string(static_cast<std::size_t>(d), u'0');
        const auto at = b.begin(kFormat);
        b.u16(static_cast<std::uint16_t>(kFirstCustomFormat + i));
        b.string16(code);
        b.end(at);
    }

    // Fifteen style XFs, then the default cell XF (15), then ours.
    for (int i = 0; i < 15; ++i) writeXf(b, kNormalFont, 0, true, 0, false, 0xF400);
    writeXf(b, kNormalFont, 0, false, 0, false, 0);
    for (const XfKey& k : p.xfs.keys()) {
        std::uint16_t used = 0x1000;          // alignment
        if (k.bold) used |= 0x0800;           // font
        if (k.decimals >= 0) used |= 0x0400;  // number format
        writeXf(b, k.bold ? kBoldFont : kNormalFont, formatIndex(p, k.decimals), false,
                horizontal(k.align), k.wrap, used);
    }
    {
        const auto at = b.begin(kStyle);  // built-in "Normal"
        b.u16(0x8000);
        b.u8(0);
        b.u8(0xFF);
        b.end(at);
    }
    b.record16(0x0160, 1);  // USESELFS

    {
        const auto at = b.begin(kBoundSheet);
        sheetPosAt = b.pos();
        b.u32(0);  // patched with the position of the sheet's BOF
        b.u8(0);   // visible
        b.u8(0);   // worksheet
        b.shortString(validSheetName(book.sheetName));
        b.end(at);
    }
    {
        const auto at = b.begin(0x008C);  // COUNTRY: China
        b.u16(86);
        b.u16(86);
        b.end(at);
    }

    // Shared strings, split across CONTINUE records; a string's characters may continue in
    // the next record, which then starts with the string's flag byte again.
    const auto& strings = p.sst.strings();
    const std::size_t perBucket = std::max<std::size_t>(8, (strings.size() + 127) / 128);
    struct BucketInfo {
        std::uint32_t streamPos;
        std::uint16_t offsetInRecord;
    };
    std::vector<BucketInfo> buckets;
    std::size_t recordStart = b.pos();
    std::size_t lengthAt = b.begin(kSst);
    b.u32(p.sst.total());
    b.u32(static_cast<std::uint32_t>(strings.size()));
    auto room = [&] { return kMaxRecordData - (b.pos() - lengthAt - 2); };
    auto nextRecord = [&] {
        b.end(lengthAt);
        recordStart = b.pos();
        lengthAt = b.begin(kContinue);
    };
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const std::u16string& s = *strings[i];
        const bool compressed = Buffer::compressible(s);
        const std::size_t charSize = compressed ? 1 : 2;
        if (room() < 3 + (s.empty() ? 0 : charSize)) nextRecord();
        if (i % perBucket == 0) {
            buckets.push_back({static_cast<std::uint32_t>(b.pos()),
                               static_cast<std::uint16_t>(b.pos() - recordStart)});
        }
        b.u16(static_cast<std::uint16_t>(s.size()));
        b.u8(compressed ? 0 : 1);
        std::size_t done = 0;
        while (done < s.size()) {
            std::size_t fit = std::min(s.size() - done, room() / charSize);
            // Readers decode each piece on its own: keep surrogate pairs together.
            if (done + fit < s.size() && fit > 0 && s[done + fit - 1] >= 0xD800 &&
                s[done + fit - 1] <= 0xDBFF) {
                --fit;
            }
            b.chars(s, done, fit, compressed);
            done += fit;
            if (done < s.size()) {
                nextRecord();
                b.u8(compressed ? 0 : 1);
            }
        }
    }
    b.end(lengthAt);
    {
        const auto at = b.begin(kExtSst);
        b.u16(static_cast<std::uint16_t>(perBucket));
        for (const auto& k : buckets) {
            b.u32(k.streamPos);
            b.u16(k.offsetInRecord);
            b.u16(0);
        }
        b.end(at);
    }
    b.record0(kEof);
}

bool encodeRk(double v, std::uint32_t& rk) {
    constexpr double kLimit = 536870912.0;  // 2^29: RK integers have 30 bits
    if (v == std::floor(v) && v >= -kLimit && v < kLimit) {
        rk = (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | 2;
        return true;
    }
    const double h = v * 100;
    if (h == std::floor(h) && h >= -kLimit && h < kLimit) {
        const auto i = static_cast<std::int32_t>(h);
        if (static_cast<double>(i) / 100 == v) {
            rk = (static_cast<std::uint32_t>(i) << 2) | 3;
            return true;
        }
    }
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    if ((bits & 0x3FFFFFFFFull) == 0) {
        rk = static_cast<std::uint32_t>(bits >> 32);
        return true;
    }
    return false;
}

void writeSheet(Buffer& b, const Workbook& book, const Prepared& p) {
    const std::size_t ncols = book.columns.size();
    const std::size_t nrows = book.rows.size() + 1;  // with the caption row
    const std::size_t blocks = (nrows + kRowsPerBlock - 1) / kRowsPerBlock;

    writeBof(b, 0x0010);
    const auto indexAt = b.begin(kIndex);
    b.u32(0);
    b.u32(0);  // first row
    b.u32(static_cast<std::uint32_t>(nrows));
    const std::size_t defColWidthPosAt = b.pos();
    b.u32(0);  // patched: position of DEFCOLWIDTH
    const std::size_t dbCellPosAt = b.pos();
    b.zeros(4 * blocks);  // patched: positions of the DBCELL records
    b.end(indexAt);

    b.record16(0x000D, 1);    // CALCMODE: automatic
    b.record16(0x000C, 100);  // CALCCOUNT
    b.record16(0x000F, 1);    // REFMODE: A1
    b.record16(0x0011, 0);    // ITERATION
    {
        const auto at = b.begin(0x0010);  // DELTA
        b.f64(0.001);
        b.end(at);
    }
    b.record16(0x005F, 1);  // SAVERECALC
    b.record16(0x002A, 0);  // PRINTHEADERS
    b.record16(0x002B, 0);  // PRINTGRIDLINES
    b.record16(0x0082, 1);  // GRIDSET
    {
        const auto at = b.begin(0x0080);  // GUTS: room for the row outline buttons
        b.u16(static_cast<std::uint16_t>(p.maxLevel > 0 ? 12 * (p.maxLevel + 1) + 5 : 0));
        b.u16(0);
        b.u16(static_cast<std::uint16_t>(p.maxLevel > 0 ? p.maxLevel + 1 : 0));
        b.u16(0);
        b.end(at);
    }
    {
        const auto at = b.begin(0x0225);  // DEFAULTROWHEIGHT
        b.u16(0);
        b.u16(kRowHeightTwips);
        b.end(at);
    }
    // WSBOOL: automatic page breaks, outline symbols shown, summary rows above their detail
    // (as in a tree), summary columns right.
    b.record16(0x0081, 0x0481);
    b.record0(0x0014);      // HEADER
    b.record0(0x0015);      // FOOTER
    b.record16(0x0083, 0);  // HCENTER
    b.record16(0x0084, 0);  // VCENTER

    b.patch32(defColWidthPosAt, static_cast<std::uint32_t>(b.pos()));
    b.record16(kDefColWidth, 8);
    for (std::size_t c = 0; c < ncols; ++c) {
        const Column& col = book.columns[c];
        const auto at = b.begin(kColInfo);
        b.u16(static_cast<std::uint16_t>(c));
        b.u16(static_cast<std::uint16_t>(c));
        b.u16(columnWidthUnits(col.widthPixels));
        b.u16(p.textXf[c]);
        b.u16(col.hidden ? 0x0001 : 0x0000);
        b.u16(0);
        b.end(at);
    }
    {
        const auto at = b.begin(kDimensions);
        b.u32(0);
        b.u32(static_cast<std::uint32_t>(nrows));
        b.u16(0);
        b.u16(static_cast<std::uint16_t>(ncols));
        b.u16(0);
        b.end(at);
    }

    std::size_t textCell = 0;
    auto cellsOf = [&](std::size_t r) -> const std::vector<Cell>* {
        return r == 0 ? nullptr : &book.rows[r - 1].cells;
    };
    for (std::size_t blk = 0; blk < blocks; ++blk) {
        const std::size_t first = blk * kRowsPerBlock;
        const std::size_t last = std::min(nrows, first + kRowsPerBlock);
        const std::size_t firstRowPos = b.pos();
        for (std::size_t r = first; r < last; ++r) {
            std::size_t colMin = 0, colMax = 0;
            int level = 0;
            if (const auto* cells = cellsOf(r)) {
                level = std::clamp(book.rows[r - 1].level, 0, kMaxOutlineLevel);
                const std::size_t n = std::min(cells->size(), ncols);
                std::size_t lo = n, hi = 0;
                for (std::size_t c = 0; c < n; ++c) {
                    const Cell& cell = (*cells)[c];
                    if ((isText(cell) && !cell.text.empty()) || isNumber(cell)) {
                        lo = std::min(lo, c);
                        hi = c + 1;
                    }
                }
                if (hi > 0) colMin = lo, colMax = hi;
            } else if (ncols > 0) {
                colMax = ncols;
            }
            const auto at = b.begin(kRow);
            b.u16(static_cast<std::uint16_t>(r));
            b.u16(static_cast<std::uint16_t>(colMin));
            b.u16(static_cast<std::uint16_t>(colMax));
            b.u16(kRowHeightTwips);
            b.u16(0);
            b.u16(0);
            b.u16(static_cast<std::uint16_t>(0x0100 | level));
            b.u16(kDefaultCellXf);
            b.end(at);
        }
        // Cells, remembering where each row's first cell record starts.
        std::vector<std::size_t> rowCellPos;
        for (std::size_t r = first; r < last; ++r) {
            rowCellPos.push_back(b.pos());
            const auto row = static_cast<std::uint16_t>(r);
            if (r == 0) {
                for (std::size_t c = 0; c < ncols; ++c) {
                    if (book.columns[c].caption.empty()) {
                        const auto at = b.begin(kBlank);
                        b.u16(row);
                        b.u16(static_cast<std::uint16_t>(c));
                        b.u16(p.headerXf[c]);
                        b.end(at);
                        continue;
                    }
                    const auto at = b.begin(kLabelSst);
                    b.u16(row);
                    b.u16(static_cast<std::uint16_t>(c));
                    b.u16(p.headerXf[c]);
                    b.u32(p.sstOfTextCell[textCell++]);
                    b.end(at);
                }
                continue;
            }
            const auto& cells = *cellsOf(r);
            const std::size_t n = std::min(cells.size(), ncols);
            for (std::size_t c = 0; c < n; ++c) {
                const Cell& cell = cells[c];
                const auto col = static_cast<std::uint16_t>(c);
                if (isText(cell) && !cell.text.empty()) {
                    const std::uint32_t isst = p.sstOfTextCell[textCell++];
                    const bool wrap = p.sst.strings()[isst]->find(u'\n') != std::u16string::npos;
                    const auto at = b.begin(kLabelSst);
                    b.u16(row);
                    b.u16(col);
                    b.u16(wrap ? p.wrapXf[c] : p.textXf[c]);
                    b.u32(isst);
                    b.end(at);
                } else if (isNumber(cell)) {
                    const std::uint16_t xf = p.numberXf[c][clampDecimals(cell.decimals) + 1];
                    std::uint32_t rk;
                    if (encodeRk(cell.number, rk)) {
                        const auto at = b.begin(kRk);
                        b.u16(row);
                        b.u16(col);
                        b.u16(xf);
                        b.u32(rk);
                        b.end(at);
                    } else {
                        const auto at = b.begin(kNumber);
                        b.u16(row);
                        b.u16(col);
                        b.u16(xf);
                        b.f64(cell.number);
                        b.end(at);
                    }
                }
            }
        }
        // DBCELL: back to the first ROW record, then each row's first cell relative to the
        // previous one (the first relative to the second ROW record).
        const std::size_t dbCellPos = b.pos();
        b.patch32(dbCellPosAt + 4 * blk, static_cast<std::uint32_t>(dbCellPos));
        const auto at = b.begin(kDbCell);
        b.u32(static_cast<std::uint32_t>(dbCellPos - firstRowPos));
        std::size_t base = firstRowPos + 20;
        for (const std::size_t pos : rowCellPos) {
            b.u16(static_cast<std::uint16_t>(pos - base));
            base = pos;
        }
        b.end(at);
    }

    {
        const auto at = b.begin(kWindow2);
        // Grid lines, headers, zeros, outline symbols, default grid colour; selected, shown.
        b.u16(0x06B6);
        b.u16(0);   // top row
        b.u16(0);   // left column
        b.u16(64);  // grid colour: automatic
        b.u16(0);
        b.u16(0);
        b.u16(0);
        b.u32(0);
        b.end(at);
    }
    b.record0(kEof);
}

}  // namespace

std::u16string validSheetName(const std::string& utf8) {
    std::u16string s = utf8ToUtf16(utf8);
    for (char16_t& c : s) {
        if (c < 0x20 || c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' ||
            c == u'/' || c == u'\\') {
            c = u'_';
        }
    }
    s = truncateUtf16(std::move(s), kMaxSheetNameChars);
    if (!s.empty() && s.front() == u'\'') s.front() = u'_';
    if (!s.empty() && s.back() == u'\'') s.back() = u'_';
    if (s.empty()) s = u"Sheet1";
    return s;
}

std::uint16_t columnWidthUnits(int pixels) {
    if (pixels <= 0) pixels = 64;  // Excel's standard width: 8 digits and the cell margins
    const long units =
        (static_cast<long>(pixels) * 256 + kDigitWidthPixels / 2) / kDigitWidthPixels;
    return static_cast<std::uint16_t>(std::min<long>(units, 255 * 256));
}

bool buildWorkbookStream(const Workbook& book, std::vector<std::uint8_t>& out, std::string& error) {
    out.clear();
    if (book.rows.size() > kMaxDataRows) {
        error =
            "too many rows for an Excel 97-2003 worksheet: " + std::to_string(book.rows.size()) +
            " data rows, at most " + std::to_string(kMaxDataRows);
        return false;
    }
    if (book.columns.size() > kMaxColumns) {
        error = "too many columns for an Excel 97-2003 worksheet: " +
                std::to_string(book.columns.size()) + ", at most " + std::to_string(kMaxColumns);
        return false;
    }
    Prepared p;
    prepare(book, p);

    out.reserve(8192 + book.rows.size() * (24 + 14 * book.columns.size()));
    Buffer b(out);
    std::size_t sheetPosAt = 0;
    writeGlobals(b, book, p, sheetPosAt);
    b.patch32(sheetPosAt, static_cast<std::uint32_t>(b.pos()));
    writeSheet(b, book, p);
    // Stay out of the compound file's mini stream; readers stop at the EOF record.
    if (out.size() < kMiniStreamCutoff) out.resize(kMiniStreamCutoff, 0);
    return true;
}

}  // namespace xls
