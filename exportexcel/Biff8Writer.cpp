#include "exportexcel/Biff8Writer.h"

#include <algorithm>
#include <stdexcept>

#include "exportexcel/BiffBuffer.h"
#include "exportexcel/CompoundFile.h"
#include "exportexcel/Utf16.h"

namespace xls {
namespace {

constexpr std::size_t kRowsPerBlock = 32;
constexpr int kDigitWidthPixels = 7;  // 10-point SimSun at 96 dpi
constexpr std::uint16_t kNormalFont = 0;
constexpr std::uint16_t kBoldFont = 5;  // there is no font 4: the fifth FONT record is number 5
constexpr std::uint16_t kFirstCustomFormat = 164;
constexpr std::uint16_t kRowHeightTwips = 270;
constexpr std::size_t kRowRecordSize = 20;
constexpr std::uint16_t kBofGlobals = 0x0005;
constexpr std::uint16_t kBofWorksheet = 0x0010;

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

// --- Both substreams

void writeBof(BiffBuffer& b, std::uint16_t kind) {
    const auto at = b.begin(BiffRecord::Bof);
    b.u16(0x0600);      // BIFF8
    b.u16(kind);        // globals or worksheet
    b.u16(0x0DBB);      // build
    b.u16(0x07CC);      // year
    b.u32(0);           // file history
    b.u32(0x00000006);  // lowest BIFF version that can read all records
    b.end(at);
}

// --- Workbook globals

void writeInterface(BiffBuffer& b) {
    b.record16(BiffRecord::InterfaceHdr, 0x04B0);  // UTF-16
    b.record16(BiffRecord::Mms, 0);
    b.record0(BiffRecord::InterfaceEnd);
}

void writeWriteAccess(BiffBuffer& b) {
    const auto at = b.begin(BiffRecord::WriteAccess);  // user name padded to 112 bytes
    const std::size_t start = b.pos();
    b.string16(u"BaseInfo");
    while (b.pos() - start < 112) b.u8(0x20);
    b.end(at);
}

void writeBookIdentity(BiffBuffer& b) {
    b.record16(BiffRecord::CodePage, 0x04B0);  // UTF-16
    b.record16(BiffRecord::Dsf, 0);            // no double stream
    b.record16(BiffRecord::TabId, 1);          // one sheet
    b.record16(BiffRecord::FnGroupCount, 0x000E);
}

void writeProtection(BiffBuffer& b) {
    b.record16(BiffRecord::WindowProtect, 0);
    b.record16(BiffRecord::Protect, 0);
    b.record16(BiffRecord::Password, 0);
    b.record16(BiffRecord::Prot4Rev, 0);
    b.record16(BiffRecord::Prot4RevPass, 0);
}

void writeWindow1(BiffBuffer& b) {
    const auto at = b.begin(BiffRecord::Window1);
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

void writeBookSettings(BiffBuffer& b) {
    b.record16(BiffRecord::Backup, 0);
    b.record16(BiffRecord::HideObj, 0);
    b.record16(BiffRecord::DateMode, 0);   // 1900 date system
    b.record16(BiffRecord::Precision, 1);  // full precision
    b.record16(BiffRecord::RefreshAll, 0);
    b.record16(BiffRecord::BookBool, 0);
}

void writeFont(BiffBuffer& b, bool bold) {
    const auto at = b.begin(BiffRecord::Font);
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

void writeFonts(BiffBuffer& b) {
    for (int i = 0; i < 4; ++i) writeFont(b, false);
    writeFont(b, true);  // number 5
}

// One FORMAT per fixed number of decimals in use: "0", "0.0", "0.00", ...
void writeFormats(BiffBuffer& b, const std::vector<int>& numberFormats) {
    for (std::size_t i = 0; i < numberFormats.size(); ++i) {
        const int d = numberFormats[i];
        std::u16string code = u"0";
        if (d > 0) code += u"." + std::u16string(static_cast<std::size_t>(d), u'0');
        const auto at = b.begin(BiffRecord::Format);
        b.u16(static_cast<std::uint16_t>(kFirstCustomFormat + i));
        b.string16(code);
        b.end(at);
    }
}

std::uint16_t formatIndex(const std::vector<int>& numberFormats, int decimals) {
    if (decimals < 0) return 0;
    const auto it = std::find(numberFormats.begin(), numberFormats.end(), decimals);
    return static_cast<std::uint16_t>(kFirstCustomFormat + (it - numberFormats.begin()));
}

void writeXf(BiffBuffer& b, std::uint16_t font, std::uint16_t format, bool style,
             std::uint8_t horizontal, bool wrap, std::uint16_t usedAttributes) {
    const auto at = b.begin(BiffRecord::Xf);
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

// Fifteen style XFs, then the default cell XF (15), then the worksheet's.
void writeXfs(BiffBuffer& b, const CellFormats& formats, const std::vector<int>& numberFormats) {
    for (int i = 0; i < 15; ++i) writeXf(b, kNormalFont, 0, true, 0, false, 0xF400);
    writeXf(b, kNormalFont, 0, false, 0, false, 0);
    for (const XfKey& k : formats.keys()) {
        std::uint16_t used = 0x1000;          // alignment
        if (k.bold) used |= 0x0800;           // font
        if (k.decimals >= 0) used |= 0x0400;  // number format
        writeXf(b, k.bold ? kBoldFont : kNormalFont, formatIndex(numberFormats, k.decimals), false,
                horizontal(k.align), k.wrap, used);
    }
}

void writeStyles(BiffBuffer& b) {
    const auto at = b.begin(BiffRecord::Style);  // built-in "Normal"
    b.u16(0x8000);
    b.u8(0);
    b.u8(0xFF);
    b.end(at);
    b.record16(BiffRecord::UsesElfs, 1);
}

// The result is where the position of the sheet's BOF goes once it is known.
std::size_t writeBoundSheet(BiffBuffer& b, const std::string& sheetName) {
    const auto at = b.begin(BiffRecord::BoundSheet);
    const std::size_t sheetPosAt = b.pos();
    b.u32(0);
    b.u8(0);  // visible
    b.u8(0);  // worksheet
    b.shortString(validSheetName(sheetName));
    b.end(at);
    return sheetPosAt;
}

void writeCountry(BiffBuffer& b) {
    const auto at = b.begin(BiffRecord::Country);  // China
    b.u16(86);
    b.u16(86);
    b.end(at);
}

struct SstBucket {
    std::uint32_t streamPos;
    std::uint16_t offsetInRecord;
};

// Shared strings, split across CONTINUE records; a string's characters may continue in the
// next record, which then starts with the string's flag byte again. Every perBucket-th string's
// place is noted for EXTSST.
std::vector<SstBucket> writeSst(BiffBuffer& b, const StringPool& strings, std::size_t perBucket) {
    std::vector<SstBucket> buckets;
    buckets.reserve(strings.size() / perBucket + 1);
    std::size_t recordStart = b.pos();
    std::size_t lengthAt = b.begin(BiffRecord::Sst);
    b.u32(strings.references());
    b.u32(static_cast<std::uint32_t>(strings.size()));
    auto room = [&] { return kMaxRecordData - b.recordSize(lengthAt); };
    auto nextRecord = [&] {
        b.end(lengthAt);
        recordStart = b.pos();
        lengthAt = b.begin(BiffRecord::Continue);
    };
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const std::u16string_view s = strings.text(i);
        const bool compressed = strings.compressed(i);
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
            b.chars(s.substr(done, fit), compressed);
            done += fit;
            if (done < s.size()) {
                nextRecord();
                b.u8(compressed ? 0 : 1);
            }
        }
    }
    b.end(lengthAt);
    return buckets;
}

void writeExtSst(BiffBuffer& b, std::size_t perBucket, const std::vector<SstBucket>& buckets) {
    const auto at = b.begin(BiffRecord::ExtSst);
    b.u16(static_cast<std::uint16_t>(perBucket));
    for (const auto& k : buckets) {
        b.u32(k.streamPos);
        b.u16(k.offsetInRecord);
        b.u16(0);
    }
    b.end(at);
}

void writeSharedStrings(BiffBuffer& b, const StringPool& strings) {
    const std::size_t perBucket = std::max<std::size_t>(8, (strings.size() + 127) / 128);
    writeExtSst(b, perBucket, writeSst(b, strings, perBucket));
}

// The result is where the position of the sheet's BOF goes.
std::size_t writeGlobals(BiffBuffer& b, const Worksheet& sheet) {
    const std::vector<int> numberFormats = sheet.formats().numberFormats();
    writeBof(b, kBofGlobals);
    writeInterface(b);
    writeWriteAccess(b);
    writeBookIdentity(b);
    writeProtection(b);
    writeWindow1(b);
    writeBookSettings(b);
    writeFonts(b);
    writeFormats(b, numberFormats);
    writeXfs(b, sheet.formats(), numberFormats);
    writeStyles(b);
    const std::size_t sheetPosAt = writeBoundSheet(b, sheet.sheetName());
    writeCountry(b);
    writeSharedStrings(b, sheet.strings());
    b.record0(BiffRecord::Eof);
    return sheetPosAt;
}

// --- Worksheet

// Where INDEX keeps the positions filled in later.
struct IndexSlots {
    std::size_t defColWidthAt;
    std::size_t dbCellsAt;  // one per block of rows
};

IndexSlots writeIndex(BiffBuffer& b, std::size_t nrows, std::size_t blocks) {
    const auto at = b.begin(BiffRecord::Index);
    b.u32(0);
    b.u32(0);  // first row
    b.u32(static_cast<std::uint32_t>(nrows));
    IndexSlots slots{b.pos(), b.pos() + 4};
    b.u32(0);
    b.zeros(4 * blocks);
    b.end(at);
    return slots;
}

void writeCalcSettings(BiffBuffer& b) {
    b.record16(BiffRecord::CalcMode, 1);  // automatic
    b.record16(BiffRecord::CalcCount, 100);
    b.record16(BiffRecord::RefMode, 1);  // A1
    b.record16(BiffRecord::Iteration, 0);
    const auto at = b.begin(BiffRecord::Delta);
    b.f64(0.001);
    b.end(at);
    b.record16(BiffRecord::SaveRecalc, 1);
}

void writePrintSettings(BiffBuffer& b) {
    b.record16(BiffRecord::PrintHeaders, 0);
    b.record16(BiffRecord::PrintGridlines, 0);
    b.record16(BiffRecord::GridSet, 1);
}

// Room for the row outline buttons.
void writeGuts(BiffBuffer& b, int maxLevel) {
    const auto at = b.begin(BiffRecord::Guts);
    b.u16(static_cast<std::uint16_t>(maxLevel > 0 ? 12 * (maxLevel + 1) + 5 : 0));
    b.u16(0);
    b.u16(static_cast<std::uint16_t>(maxLevel > 0 ? maxLevel + 1 : 0));
    b.u16(0);
    b.end(at);
}

void writeDefaultRowHeight(BiffBuffer& b) {
    const auto at = b.begin(BiffRecord::DefaultRowHeight);
    b.u16(0);
    b.u16(kRowHeightTwips);
    b.end(at);
}

void writePageSetup(BiffBuffer& b) {
    // Automatic page breaks, outline symbols shown, summary rows above their detail (as in a
    // tree), summary columns right.
    b.record16(BiffRecord::WsBool, 0x0481);
    b.record0(BiffRecord::Header);
    b.record0(BiffRecord::Footer);
    b.record16(BiffRecord::HCenter, 0);
    b.record16(BiffRecord::VCenter, 0);
}

void writeColumns(BiffBuffer& b, const Worksheet& sheet) {
    b.record16(BiffRecord::DefColWidth, 8);
    for (std::size_t c = 0; c < sheet.columns().size(); ++c) {
        const Column& col = sheet.columns()[c];
        const auto at = b.begin(BiffRecord::ColInfo);
        b.u16(static_cast<std::uint16_t>(c));
        b.u16(static_cast<std::uint16_t>(c));
        b.u16(columnWidthUnits(col.widthPixels));
        b.u16(sheet.columnXf(c));
        b.u16(col.hidden ? 0x0001 : 0x0000);
        b.u16(0);
        b.end(at);
    }
}

void writeDimensions(BiffBuffer& b, std::size_t nrows, std::size_t ncols) {
    const auto at = b.begin(BiffRecord::Dimensions);
    b.u32(0);
    b.u32(static_cast<std::uint32_t>(nrows));
    b.u16(0);
    b.u16(static_cast<std::uint16_t>(ncols));
    b.u16(0);
    b.end(at);
}

void writeRowRecord(BiffBuffer& b, std::size_t r, const Worksheet::RowInfo& row) {
    const auto at = b.begin(BiffRecord::Row);
    b.u16(static_cast<std::uint16_t>(r));
    b.u16(row.colMin);
    b.u16(row.colMax);
    b.u16(kRowHeightTwips);
    b.u16(0);
    b.u16(0);
    b.u16(static_cast<std::uint16_t>(0x0100 | row.level));
    b.u16(kDefaultCellXf);
    b.end(at);
}

// One block of rows: their ROW records, their cells, and the DBCELL that leads back to the
// first ROW record and from each row's first cell to the next (the first relative to the
// second ROW record). The result is the DBCELL's position.
std::size_t writeRowBlock(BiffBuffer& b, const Worksheet& sheet, std::size_t first,
                          std::size_t last) {
    const auto& rows = sheet.rows();
    const std::size_t firstRowPos = b.pos();
    for (std::size_t r = first; r < last; ++r) writeRowRecord(b, r, rows[r]);

    const auto& cells = sheet.cellRecords();
    const std::size_t from = rows[first].cellsAt;
    const std::size_t to = last < rows.size() ? rows[last].cellsAt : cells.size();
    const std::size_t cellsPos = b.pos();
    b.bytes(cells.data() + from, to - from);

    const std::size_t dbCellPos = b.pos();
    const auto at = b.begin(BiffRecord::DbCell);
    b.u32(static_cast<std::uint32_t>(dbCellPos - firstRowPos));
    std::size_t base = firstRowPos + kRowRecordSize;
    for (std::size_t r = first; r < last; ++r) {
        const std::size_t pos = cellsPos + (rows[r].cellsAt - from);
        b.u16(static_cast<std::uint16_t>(pos - base));
        base = pos;
    }
    b.end(at);
    return dbCellPos;
}

void writeWindow2(BiffBuffer& b) {
    const auto at = b.begin(BiffRecord::Window2);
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

void writeSheet(BiffBuffer& b, const Worksheet& sheet) {
    const std::size_t nrows = sheet.rows().size();  // with the caption row
    const std::size_t blocks = (nrows + kRowsPerBlock - 1) / kRowsPerBlock;

    writeBof(b, kBofWorksheet);
    const IndexSlots index = writeIndex(b, nrows, blocks);
    writeCalcSettings(b);
    writePrintSettings(b);
    writeGuts(b, sheet.maxLevel());
    writeDefaultRowHeight(b);
    writePageSetup(b);
    b.patch32(index.defColWidthAt, static_cast<std::uint32_t>(b.pos()));
    writeColumns(b, sheet);
    writeDimensions(b, nrows, sheet.columns().size());
    for (std::size_t blk = 0; blk < blocks; ++blk) {
        const std::size_t first = blk * kRowsPerBlock;
        const std::size_t dbCellPos =
            writeRowBlock(b, sheet, first, std::min(nrows, first + kRowsPerBlock));
        b.patch32(index.dbCellsAt + 4 * blk, static_cast<std::uint32_t>(dbCellPos));
    }
    writeWindow2(b);
    b.record0(BiffRecord::Eof);
}

// Bytes the stream will take, near enough to reserve them once.
std::size_t expectedStreamSize(const Worksheet& sheet) {
    const auto& strings = sheet.strings();
    const std::size_t nrows = sheet.rows().size();
    return 8192 + strings.size() * 3 + strings.characters() * 2 + nrows * (kRowRecordSize + 2) +
           (nrows / kRowsPerBlock + 1) * 12 + sheet.cellRecords().size();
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

bool buildWorkbookStream(const Worksheet& sheet, std::vector<std::uint8_t>& out,
                         std::string& error) {
    out.clear();
    if (!sheet.finished()) throw std::logic_error("worksheet written before finish()");
    if (sheet.dataRows() > kMaxDataRows) {
        error =
            "too many rows for an Excel 97-2003 worksheet: " + std::to_string(sheet.dataRows()) +
            " data rows, at most " + std::to_string(kMaxDataRows);
        return false;
    }
    if (sheet.columns().size() > kMaxColumns) {
        error = "too many columns for an Excel 97-2003 worksheet: " +
                std::to_string(sheet.columns().size()) + ", at most " + std::to_string(kMaxColumns);
        return false;
    }
    out.reserve(expectedStreamSize(sheet));
    BiffBuffer b(out);
    const std::size_t sheetPosAt = writeGlobals(b, sheet);
    b.patch32(sheetPosAt, static_cast<std::uint32_t>(b.pos()));
    writeSheet(b, sheet);
    // Stay out of the compound file's mini stream; readers stop at the EOF record.
    if (out.size() < kMiniStreamCutoff) out.resize(kMiniStreamCutoff, 0);
    return true;
}

bool buildWorkbookStream(const Workbook& book, std::vector<std::uint8_t>& out, std::string& error) {
    return buildWorkbookStream(toWorksheet(book), out, error);
}

}  // namespace xls
