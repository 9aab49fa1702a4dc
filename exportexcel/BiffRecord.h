/*
 * Gives the 16-bit type codes that begin each BIFF8 record. BiffBuffer::begin writes a code low
 * byte first, so Bof (0x0809) reaches the stream as 09 08. The values go into the file unchanged,
 * so altering one alters the output format.
 */
#pragma once

// The BIFF8 record types the workbook writer emits, by their names in the format.

#include <cstdint>

namespace xls {

enum class BiffRecord : std::uint16_t {
    // Workbook globals
    Bof = 0x0809,
    Eof = 0x000A,
    InterfaceHdr = 0x00E1,
    Mms = 0x00C1,
    InterfaceEnd = 0x00E2,
    WriteAccess = 0x005C,
    CodePage = 0x0042,
    Dsf = 0x0161,
    TabId = 0x013D,
    FnGroupCount = 0x009C,
    WindowProtect = 0x0019,
    Protect = 0x0012,
    Password = 0x0013,
    Prot4Rev = 0x01AF,
    Prot4RevPass = 0x01BC,
    Window1 = 0x003D,
    Backup = 0x0040,
    HideObj = 0x008D,
    DateMode = 0x0022,
    Precision = 0x000E,
    RefreshAll = 0x01B7,
    BookBool = 0x00DA,
    Font = 0x0031,
    Format = 0x041E,
    Xf = 0x00E0,
    Style = 0x0293,
    UsesElfs = 0x0160,
    BoundSheet = 0x0085,
    Country = 0x008C,
    Sst = 0x00FC,
    // Carries on the data of the record before it when that would pass kMaxRecordData (8224)
    // bytes, the length at which BiffBuffer::end throws.
    Continue = 0x003C,
    ExtSst = 0x00FF,
    // Worksheet
    Index = 0x020B,
    CalcMode = 0x000D,
    CalcCount = 0x000C,
    RefMode = 0x000F,
    Iteration = 0x0011,
    Delta = 0x0010,
    SaveRecalc = 0x005F,
    PrintHeaders = 0x002A,
    PrintGridlines = 0x002B,
    GridSet = 0x0082,
    Guts = 0x0080,
    DefaultRowHeight = 0x0225,
    WsBool = 0x0081,
    Header = 0x0014,
    Footer = 0x0015,
    HCenter = 0x0083,
    VCenter = 0x0084,
    DefColWidth = 0x0055,
    ColInfo = 0x007D,
    Dimensions = 0x0200,
    Row = 0x0208,
    Blank = 0x0201,
    Number = 0x0203,
    // A text cell that holds an index into the Sst table, not the characters.
    LabelSst = 0x00FD,
    Rk = 0x027E,
    DbCell = 0x00D7,
    Window2 = 0x023E,
};

}  // namespace xls
