#pragma once

// The template-edit button's tag, set where the window is built and read by its handlers;
// internal to window/.
#include <cstdint>

constexpr std::intptr_t TemplateEditOff = 1;
constexpr std::intptr_t TemplateEditOn = 2;
