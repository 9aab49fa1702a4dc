#pragma once
// A program's hold on a document on the server: an advisory lock of the document's own,
// kept by a connection of its own. It ends when the connection ends, however the program
// ends; the exclusive holder names itself in the connection's application name, so the
// others can say who holds the document.
#include <string>

#include "host/postgres/Pq.h"

struct TServerLock {
    hostpg::ConnHandle Conn;
};

namespace hostpg {

struct Holder {
    std::string User, Host;
    long Process = 0;
};

// The lock's connection; none when another program holds the document against the mode
// for waitMs milliseconds (holder then tells who, as far as known). Throws EHostError
// naming the document when the server or the document cannot be reached.
ConnHandle TryHold(const std::string& name, bool exclusive, const Holder& me, Holder* holder,
                   int waitMs = 0);

}  // namespace hostpg
