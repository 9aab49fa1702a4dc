/*
 * Takes, describes and releases a program's hold on a document. For a file, tryTake locks an open
 * descriptor with flock and an exclusive holder then records itself in the holder file, which a
 * refused program reads to name it. For a server name, takeServer gets the lock through
 * hostpg::TryHold and keeps its connection in Server. The hold lives as long as the TDocumentHold
 * object, whose destructor lets it go; stillHeld and takeAgain matter only for server holds.
 */
#include "host/DocumentHold.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/HostError.h"
#include "host/postgres/DocumentName.h"
#include "host/postgres/Hold.h"

namespace {

TDocumentHolder currentProgram() {
    TDocumentHolder me;
    // A user id without a password entry gives null, and User stays empty.
    if (const passwd* pw = getpwuid(geteuid())) me.User = pw->pw_name;
    char host[256] = {};
    // One byte less than the buffer, which is zeroed, so a cut-off host name still ends in a zero.
    if (gethostname(host, sizeof host - 1) == 0) me.Host = host;
    me.Process = static_cast<long>(getpid());
    me.Program = program_invocation_short_name;
    return me;
}

hostpg::Holder serverHolder(const TDocumentHolder& me) {
    // Filled by position: the order must match the fields of hostpg::Holder.
    return {me.User, me.Host, me.Program, me.Process};
}

}  // namespace

TDocumentHolder TDocumentHolder::fromServer(const hostpg::Holder& other) {
    TDocumentHolder holder;
    holder.User = other.User;
    holder.Host = other.Host;
    holder.Program = other.Program;
    holder.Process = other.Process;
    holder.OnServer = true;
    return holder;
}

namespace {

// One line: user, host and process separated by tabs.
TDocumentHolder readHolder(const std::string& file) {
    TDocumentHolder holder;
    std::ifstream in(file);
    std::string line;
    // A missing or empty file gives a blank holder, which describe turns into "another program".
    if (!std::getline(in, line)) return holder;
    std::istringstream fields(line);
    std::string process;
    std::getline(fields, holder.User, '\t');
    std::getline(fields, holder.Host, '\t');
    std::getline(fields, process, '\t');
    // A missing or unreadable number becomes 0, which describe leaves out. Program is not in the
    // line and stays empty.
    holder.Process = std::strtol(process.c_str(), nullptr, 10);
    return holder;
}

// Written beside the document and renamed into place, so a reader never sees half a line.
bool writeHolder(const std::string& file, const TDocumentHolder& me) {
    // The process number keeps two programs from writing the same temporary file.
    const std::string temporary = file + ".tmp" + std::to_string(me.Process);
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) return false;
        out << me.User << '\t' << me.Host << '\t' << me.Process << '\n';
        // Flushed before the rename, so a failed write is noticed while the old holder file is
        // still in place.
        if (!out.flush()) return false;
    }
    // rename replaces a holder file that an earlier program left behind.
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string TDocumentHolder::describe() const {
    if (User.empty() && Host.empty() && Process == 0) return "another program";
    // A server's holder is named by its role; a file's by the system's user.
    std::string text = User.empty() ? "another user" : (OnServer ? "role " : "") + User;
    if (!Host.empty()) text += " on " + Host;
    // User "ann", Host "ws-12" and Process 42 from a file give "ann on ws-12, process 42"; a known
    // Program goes before the word "process".
    if (Process > 0)
        text +=
            ", " + (Program.empty() ? "" : Program + " ") + "process " + std::to_string(Process);
    return text;
}

std::string TDocumentHold::holderFile(const std::string& path) {
    return path + "-holder";
}

std::unique_ptr<TDocumentHold> TDocumentHold::takeServer(const std::string& path, Mode mode,
                                                         int waitMs, TDocumentHolder* holder) {
    hostpg::Holder other;
    hostpg::ConnHandle conn = hostpg::TryHold(path, mode == Mode::Exclusive,
                                              serverHolder(currentProgram()), &other, waitMs);
    if (!conn) {
        if (holder) *holder = TDocumentHolder::fromServer(other);
        return nullptr;
    }
    // Descriptor -1 and no holder file leave the destructor nothing of a file's to release. Path
    // gets the redacted name, while Name below keeps the full one that takeAgain needs to connect.
    std::unique_ptr<TDocumentHold> hold(new TDocumentHold(-1, hostpg::Redact(path), mode, false));
    hold->Server = std::make_unique<TServerLock>(TServerLock{std::move(conn)});
    hold->Name = path;
    return hold;
}

bool TDocumentHold::stillHeld() const {
    return !Server || hostpg::StillAnswers(Server->Conn.get());
}

bool TDocumentHold::takeAgain(TDocumentHolder* holder) {
    if (!Server) return true;
    // The old connection goes first: should it still live, it would keep the lock from us.
    Server->Conn.reset();
    hostpg::Holder other;
    // Asked once, without waiting. After a refusal Server stays set with no connection, so the
    // object still counts as a server hold and takeAgain can be tried later.
    hostpg::ConnHandle conn =
        hostpg::TryHold(Name, Held == Mode::Exclusive, serverHolder(currentProgram()), &other, 0);
    if (!conn) {
        if (holder) *holder = TDocumentHolder::fromServer(other);
        return false;
    }
    Server->Conn = std::move(conn);
    return true;
}

std::unique_ptr<TDocumentHold> TDocumentHold::tryTake(const std::string& path, Mode mode,
                                                      TDocumentHolder* holder) {
    if (hostpg::IsServerName(path)) return takeServer(path, mode, 0, holder);
    // Reading rights are enough for flock. O_CLOEXEC keeps a started program from inheriting the
    // descriptor, which would keep the lock alive after this hold ends.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EHostError("cannot open document \"" + path + "\": " + std::strerror(errno));
    const int operation = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (::flock(fd, operation) != 0) {
        // Saved first, as close may change errno.
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK)
            throw EHostError("cannot hold document \"" + path + "\": " + std::strerror(error));
        // Only exclusive holders write this file, so a refusal caused by a shared hold may leave
        // the holder blank.
        if (holder) *holder = readHolder(holderFile(path));
        return nullptr;
    }
    // A folder the user may not write still lets the document be held; the others then
    // learn only that somebody holds it.
    const bool wrote = mode == Mode::Exclusive && writeHolder(holderFile(path), currentProgram());
    // The object owns the descriptor from here on; closing it is what ends the lock.
    return std::unique_ptr<TDocumentHold>(new TDocumentHold(fd, path, mode, wrote));
}

std::unique_ptr<TDocumentHold> TDocumentHold::take(const std::string& path, Mode mode, int waitMs,
                                                   TDocumentHolder* holder) {
    // The server's lock is asked for again on one connection, not a new one each time.
    if (hostpg::IsServerName(path)) return takeServer(path, mode, waitMs, holder);
    // The steady clock keeps the wait right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // Tried before the deadline is looked at, so waitMs 0 still makes one attempt. With 25,
        // attempts come at about 0, 10, 20 and 30 ms, and the last one ends the wait. Each refusal
        // fills holder anew; an exception from tryTake ends the loop at once.
        if (auto hold = tryTake(path, mode, holder)) return hold;
        if (std::chrono::steady_clock::now() >= deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TDocumentHold::TDocumentHold(int fd, std::string path, Mode mode, bool wroteHolder)
    : Fd(fd), Path(std::move(path)), Held(mode), WroteHolder(wroteHolder) {}

TDocumentHold::~TDocumentHold() {
    // The holder file goes first, while the hold still keeps the next holder out.
    if (WroteHolder) std::remove(holderFile(Path).c_str());
    // Closing the descriptor releases the flock. A server hold has -1 here and ends when Server is
    // destroyed with its connection.
    if (Fd >= 0) ::close(Fd);
}
