/*
 * Turns a worksheet into an .xls file on disk. The sheet is encoded into one stream, framed by the
 * compound file's prefix and suffix, and handed to the atomic writer. Both public overloads run
 * this path inside one guard, which turns standard exceptions into false with a reason.
 */
#include "exportexcel/WorkbookFile.h"

#include <array>
#include <stdexcept>

#include "exportexcel/Biff8Writer.h"
#include "exportexcel/CompoundFile.h"
#include "host/AtomicFile.h"

namespace xls {
namespace {

bool writeStream(const Worksheet& sheet, const std::string& path, std::string& error) {
    std::vector<std::uint8_t> stream;
    if (!buildWorkbookStream(sheet, stream, error)) return false;
    const CompoundFileFrame frame = buildCompoundFileFrame(stream.size(), u"Workbook");
    // These spans only point into frame and stream, which must stay alive and unchanged until the
    // write returns.
    const std::array<std::span<const std::uint8_t>, 3> parts = {
        std::span<const std::uint8_t>(frame.prefix), std::span<const std::uint8_t>(stream),
        std::span<const std::uint8_t>(frame.suffix)};
    return WriteFileAtomically(path, parts, ".ExportExcel", error);
}

// Failures become a reason in error, never an exception for the caller.
template <typename Write>
bool guarded(const std::string& path, std::string& error, Write write) {
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    try {
        return write();
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

}  // namespace

bool writeWorkbookFile(const Worksheet& sheet, const std::string& path, std::string& error) {
    return guarded(path, error, [&] { return writeStream(sheet, path, error); });
}

bool writeWorkbookFile(const Workbook& book, const std::string& path, std::string& error) {
    // Converting inside the lambda puts toWorksheet under the guard too.
    return guarded(path, error, [&] { return writeStream(toWorksheet(book), path, error); });
}

}  // namespace xls
