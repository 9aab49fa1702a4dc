#pragma once

// Writes a file so that its name shows either the complete new content or what was there
// before: the data goes to a temporary file in the same folder, is flushed to disk and then
// renamed over the target. On failure the temporary file is removed.

#include <cstdint>
#include <span>
#include <string>

namespace xls {

// The parts are written one after the other. false with a reason in error on failure.
bool writeFileAtomically(const std::string& path,
                         std::span<const std::span<const std::uint8_t>> parts, std::string& error);

}  // namespace xls
