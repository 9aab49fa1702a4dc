#pragma once
#include <cstdint>
#include <string>
#include <variant>

// A cell or field value as the callers hand it over: nothing, an integer, a float, a text or a
// Boolean. The alternatives extend the host's field value in the same order, so a std::variant
// with this exact list is this very type.
using TVariant = std::variant<std::monostate, int64_t, double, std::string, bool>;
