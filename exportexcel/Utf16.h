#pragma once

#include <string>
#include <string_view>

namespace xls {

// UTF-8 to UTF-16; malformed sequences become U+FFFD so a bad byte never breaks the file.
std::u16string utf8ToUtf16(std::string_view s);
// The same, appended to out.
void appendUtf16(std::string_view s, std::u16string& out);

// The first max units of s, never cutting a surrogate pair in two.
std::u16string truncateUtf16(std::u16string s, std::size_t max);

}  // namespace xls
