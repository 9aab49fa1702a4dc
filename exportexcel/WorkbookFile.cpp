#include "WorkbookFile.h"

#include <array>
#include <stdexcept>

#include "AtomicFile.h"
#include "Biff8Writer.h"
#include "CompoundFile.h"

namespace xls {

bool writeWorkbookFile(const Workbook& book, const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    try {
        std::vector<std::uint8_t> stream;
        if (!buildWorkbookStream(book, stream, error)) return false;
        const CompoundFileFrame frame = buildCompoundFileFrame(stream.size(), u"Workbook");
        const std::array<std::span<const std::uint8_t>, 3> parts = {
            std::span<const std::uint8_t>(frame.prefix), std::span<const std::uint8_t>(stream),
            std::span<const std::uint8_t>(frame.suffix)};
        return writeFileAtomically(path, parts, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

}  // namespace xls
