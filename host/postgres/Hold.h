#pragma once
// A program's hold on a document on the server: an advisory lock of the document's own,
// kept by a connection of its own. It ends when the connection ends, however the program
// ends (and with a restart, a failover or a terminated session); the exclusive holder
// names its host and program in the connection's application name, and the server names
// its role, so the others can say who holds the document.
#include <cstdint>
#include <string>

#include "host/postgres/Pq.h"

struct TServerLock {
    hostpg::ConnHandle Conn;
};

namespace hostpg {

struct Holder {
    std::string User;  // the database role of the holder's connection
    std::string Host, Program;
    long Process = 0;
};

// The lock's connection; none when another program holds the document against the mode
// for waitMs milliseconds (holder then tells who, as far as known). Throws EHostError
// naming the document when the server or the document cannot be reached (EDocumentNotFound
// for a document that is not there), and for an exclusive hold EDocumentReadOnly when the
// role may not write the document's tables (a reader takes no hold that would keep the
// writers out). me.User is not used: the server knows the role.
ConnHandle TryHold(const std::string& name, bool exclusive, const Holder& me, Holder* holder,
                   int waitMs = 0);

// A command's short hold, taken on the document's own connection (key: the document's
// number): a shared lock of the session that a window's hold keeps out, and that ends with
// the connection, so with the command. False at once when a window holds the document
// (holder then tells who); throws EHostError naming the document when the server refuses.
bool HoldForCommand(PGconn* conn, const std::string& display, int32_t key, Holder* holder);

// Whether the hold's connection still answers, by one round trip: an idle socket tells
// nothing of a server that restarted or a session that was ended.
bool StillAnswers(PGconn* conn);

}  // namespace hostpg
