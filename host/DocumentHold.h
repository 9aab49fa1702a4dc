#pragma once
#include <memory>
#include <string>

#include "host/HostApi.h"
#include "host/HostError.h"

struct TServerLock;  // the hold on a document on a server
namespace hostpg {
struct Holder;
}

// Who holds a document: written beside a file by the program that holds it; on a server
// the holder's database role, with the host and program its connection names.
struct HOST_API TDocumentHolder {
    std::string User;  // the user; on a server, the database role
    std::string Host;
    std::string Program;  // on a server: the program's name
    long Process = 0;
    bool OnServer = false;

    // "user on host, process 1234"; on a server "role engineer on host, baseinfo-host
    // process 1234"; "another program" when nothing is known.
    std::string describe() const;
    static TDocumentHolder fromServer(const hostpg::Holder& other);
};

// A command's hold refused at the document's open: a window holds the document (Holder says
// who, as far as known). Nothing was written.
class HOST_API EDocumentHeld : public EHostError {
public:
    EDocumentHeld(const std::string& document, TDocumentHolder holder)
        : EHostError("cannot open document \"" + document + "\" for writing: it is held by " +
                     holder.describe() + ", whose window edits it"),
          Holder(std::move(holder)) {}
    TDocumentHolder Holder;
};

// A program's hold on a document file. A window editing a document holds it alone
// (exclusive); a command that writes holds it for the write (shared, so several such
// commands may run at once and meet in the database's own transactions, but none while
// a window edits it). The hold is an flock on the database file itself: it ends with the
// process however the process ends, and it is separate from the database's own locks.
// The exclusive holder also writes who it is into "<file>-holder" for the others'
// message; that file means nothing without the flock, so a crash leaves nothing stale.
// A document on a server ("postgresql://...") is held the same way by an advisory lock of
// the server's. A window's hold is kept by a connection of the hold's own (a command's
// short hold is taken by TIoModule::OpenAndHold on the document's own connection instead);
// that hold ends with its connection (a restart, a failover, a session the server ended),
// so a holder that lives long asks stillHeld now and then and takes it again.
class HOST_API TDocumentHold {
public:
    enum class Mode { Exclusive, Shared };

    // Takes the hold without waiting; none when another program holds the document
    // against this mode (holder then tells who, as far as known). Throws EHostError when
    // the file cannot be opened at all, and EDocumentReadOnly for an exclusive hold on a
    // server document the role may not write (a reader keeps no writer out).
    static std::unique_ptr<TDocumentHold> tryTake(const std::string& path, Mode mode,
                                                  TDocumentHolder* holder = nullptr);
    // As tryTake, but keeps trying for up to waitMs milliseconds (a write command
    // waiting for another's short write to end).
    static std::unique_ptr<TDocumentHold> take(const std::string& path, Mode mode, int waitMs,
                                               TDocumentHolder* holder = nullptr);

    ~TDocumentHold();
    TDocumentHold(const TDocumentHold&) = delete;
    TDocumentHold& operator=(const TDocumentHold&) = delete;

    Mode mode() const { return Held; }
    bool isOnServer() const { return Server != nullptr; }
    // False when the hold has ended without this program letting go of it: a server's hold
    // whose connection no longer answers (one round trip). A file's hold lasts as long as
    // the process.
    bool stillHeld() const;
    // Takes a lost server hold again in the same mode, on a new connection (on a multi-host
    // name, to whichever server takes writes now). False when another program holds the
    // document meanwhile (holder tells who); throws EHostError when no server answers and
    // EDocumentReadOnly when the role may no longer write it.
    bool takeAgain(TDocumentHolder* holder = nullptr);
    static std::string holderFile(const std::string& path);

private:
    TDocumentHold(int fd, std::string path, Mode mode, bool wroteHolder);
    static std::unique_ptr<TDocumentHold> takeServer(const std::string& path, Mode mode, int waitMs,
                                                     TDocumentHolder* holder);
    int Fd;
    std::unique_ptr<TServerLock> Server;
    std::string Path;
    std::string Name;  // a server document's name as given, for taking the hold again
    Mode Held;
    bool WroteHolder;
};
