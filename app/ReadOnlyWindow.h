#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QTimer;
class TDocumentHold;
class THostSession;
class TIntfForm;

// Makes a module's window read-only: no cell editor of its trees opens and its rich-text
// editors take no typing; the caption says "（只读）". Controls made later (the compile
// description's editor appears with its page) need another call.
void KeepReadOnly(TIntfForm& form);

// A window's hold on its document, for as long as the window is open. A hold on a server
// ends with its connection (a restart, a failover, a session the server ended) without a
// word, so every couple of seconds the window asks whether it still stands. A lost hold is
// taken again on a new connection, the document's connection is made again, and the window
// reads the document again, since others may have written meanwhile. The document's own
// connection is asked too, and made again when a server ended it as idle. When another program
// took the document in the gap, the role may no longer write it, or no server answers for
// half a minute, the window turns read-only for good and says so; what it then shows is
// never written. Without a hold the window is read-only from the start.
class TWindowHold {
public:
    // tell: a note for the user besides the window's own message (stderr, a status bar).
    using Tell = std::function<void(const std::string& note)>;
    // form: the module's window, if it has one.
    TWindowHold(std::unique_ptr<TDocumentHold> hold, THostSession& session, TIntfForm* form,
                Tell tell = {});
    ~TWindowHold();
    TWindowHold(const TWindowHold&) = delete;
    TWindowHold& operator=(const TWindowHold&) = delete;

    // True once the window may not write the document (nothing is saved at its close).
    bool readOnly() const { return ReadOnly; }
    // One look at the hold, as the timer takes it.
    void check();

    static constexpr int kCheckMs = 2000;
    static constexpr int kRetakeForMs = 30000;

private:
    void turnReadOnly(const std::string& note, const std::string& message);

    std::unique_ptr<TDocumentHold> Hold;
    THostSession& Session;
    TIntfForm* Form;
    Tell Note;
    bool ReadOnly = false;
    bool Lost = false;
    std::chrono::steady_clock::time_point LostSince;
    std::unique_ptr<QTimer> Watch;  // asks the hold
    std::unique_ptr<QTimer> Keep;   // keeps controls made later read-only
};
