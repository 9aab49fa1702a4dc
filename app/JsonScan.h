#pragma once
#include <optional>
#include <string>

// What a JSON reader would change silently in a text that is valid JSON: a NUL in a
// string or key, a lone surrogate in a \u escape, a key given twice in one object. The
// fault is described with its byte offset; none when there is none. The text's syntax is
// checked by the reader itself.
std::optional<std::string> FindJsonFault(const std::string& json);
