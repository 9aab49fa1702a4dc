#pragma once
#include <stdexcept>
#include <string>

#include "host/HostApi.h"

// Raised by the host runtime for a document that cannot be used: missing, not a
// document, corrupt, locked, or a statement that the database refused.
class HOST_API EHostError : public std::runtime_error {
public:
    explicit EHostError(const std::string& message) : std::runtime_error(message) {}
};
