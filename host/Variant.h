#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// A field value passed to look-ups: nothing, an integer, a float or a text.
using TFieldValue = std::variant<std::monostate, int64_t, double, std::string>;
// A field of a record in place, without copying its text (a blob's bytes as text); nothing
// for a record class that cannot give one.
using TFieldView = std::variant<std::monostate, int64_t, double, std::string_view>;
