#pragma once
#include <string>

// The document password of the new-project wizard is kept in the item "PWD" only as a salted
// one-way hash (yescrypt, the crypt(5) form "$y$..."), never as the password itself.

// The hash to store; empty when no hash could be made (nothing is stored then).
std::string HashDocumentPassword(const std::string& password);

// Whether the password is the one whose hash is stored.
bool DocumentPasswordMatches(const std::string& password, const std::string& stored);
