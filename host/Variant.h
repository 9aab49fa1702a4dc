#pragma once
#include <cstdint>
#include <string>
#include <variant>

// A field value passed to look-ups: nothing, an integer, a float or a text.
using TFieldValue = std::variant<std::monostate, int64_t, double, std::string>;
