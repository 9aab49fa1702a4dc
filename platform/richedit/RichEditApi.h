#pragma once

// Symbols of libplatform_richedit that the description editor and the tests reach.
#define RICHEDIT_API __attribute__((visibility("default")))
