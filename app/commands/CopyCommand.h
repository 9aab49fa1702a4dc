#pragma once
#include <ostream>
#include <string>

// baseinfo-host copy SOURCE TARGET: copies a document between any two stores (file to
// server, server to file, server to server), all or nothing; never replaces a target.
// Errors of the data package pass to the caller.
int commandCopy(std::ostream& out, const std::string& source, const std::string& target);
