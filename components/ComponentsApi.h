#pragma once

// Symbols of libcomponents that the window and the tests reach.
#define COMPONENTS_API __attribute__((visibility("default")))
