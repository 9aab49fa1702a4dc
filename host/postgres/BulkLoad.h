#pragma once
// A new document on a server from the rows of another, and what killed copies of older
// versions left there.
#include <string>
#include <vector>

class TIoConnection;

namespace hostpg {

// Makes document target, which must not exist, with every row of source's tables in row
// order. The document is created and filled in one transaction, with the rows sent as COPY
// data: until it commits nobody sees it, and a copy that fails or is killed leaves nothing.
// Throws EHostError naming the target (never a password).
void LoadNewDocument(TIoConnection& source, const std::string& target);

// Drops the temporary documents ("NAME.copy-<process>") that copies made in their own
// transaction before the one that filled them: those of the named document, or of every
// document when the name gives none. One that a session still works on (it holds a lock on
// one of its tables) stays, and so does a schema of that name that is not a document. The
// names dropped, as shown to users.
std::vector<std::string> DropDeadCopies(const std::string& server);

}  // namespace hostpg
