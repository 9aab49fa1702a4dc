#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/DocumentHold.h"

class EHostError;
class TIoModule;
class TBaseInfo;
class THostSession;
class TPluginLibrary;
struct TSessionOptions;

// A failure with the exit code it maps to.
struct ECommandError : std::runtime_error {
    ECommandError(int code, const std::string& message) : std::runtime_error(message), Code(code) {}
    int Code;
};

// A command line that does not fit its command; answered with that command's usage line.
struct EUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Context {
    std::ostream& Out;
    std::ostream& Err;
    bool Trace = false;
};

// The words after a command's name: the plain ones in order, the values of its options and
// the flags given.
struct TArguments {
    std::vector<std::string> Plain;
    std::map<std::string, std::string> Options;
    std::vector<std::string> Flags;

    const std::string& operator[](size_t index) const { return Plain[index]; }
    // The plain word at index as an integer, none when the word is not there.
    std::optional<int> Integer(size_t index, const std::string& what) const;
    std::optional<std::string> Option(const std::string& name) const;
    bool Flag(const std::string& name) const;
};

// One command of the host: how it is called, what its help says, and what it runs. Options
// take one value each, flags none; both may stand anywhere after the name. A name of two
// words ("template save") is matched against the first two words of the command line. Rows
// name their fields ({.Name = "info", .Arguments = "[--json]", ...}).
struct TCommand {
    const char* Name;
    const char* Arguments = "";  // as the usage line shows them
    const char* Usage = "";      // what it does; lines end with '\n'
    size_t MinPlain = 0;
    size_t MaxPlain = 0;
    std::vector<std::string> Options = {};
    std::vector<std::string> Flags = {};
    std::function<int(Context&, const TArguments&)> Run;
    const char* Details = "";  // the arguments and options, one a line, for its help
    std::vector<int> Exits;    // exit codes besides 0 and 1 it gives
    const char* Example = "";  // one command line, without the program name
};

// What an exit code means, as the help texts say it.
const char* ExitMeaning(int code);

// The exit code of an error of the data package: a store that takes no writes (a read-only
// server or role), a wait for another program that ran out, or else a document error.
int hostErrorExit(const EHostError& error);

// A file given as the document must be a regular file; a name on a server is looked up by
// the open (openSession, openHeld), which says "document not found" the same way.
void requireDocument(const std::string& document);
// As requireDocument, with a name on a server looked up there now (a connection of its own):
// for a command that does not open the document itself first (a copy, the desktop's window).
void requireDocumentNow(const std::string& document);
// The output file's folder must exist: a typo there is the caller's, said before any work.
void requireOutputFolder(const std::string& file);
int parseInteger(const std::string& text, const std::string& what);
// A blank code would name the first heading row, which has none: wrong usage.
void requireCode(const std::string& code);
// The session of a document; a document the data package refuses is a document error, one
// that is not there "document not found" and one a window holds against a command's hold
// exit 8.
std::unique_ptr<THostSession> openSession(TPluginLibrary& library, const std::string& document,
                                          TSessionOptions options);
// The document alone, held for a command's write (as holdingOptions), refused as by
// openSession.
std::unique_ptr<TIoModule> openHeld(const std::string& document);
// A command that only reads opens the document so that nothing is written to it; one that
// writes waits a while for another program's short write and holds the document meanwhile.
TSessionOptions readingOptions();
TSessionOptions writingOptions();
// A command that writes the document it is given: as writingOptions, and the document held
// for the write while the session lives, on the document's own connection on a server;
// refused (exit 8) while a window holds it.
TSessionOptions holdingOptions();
// The same options for a command that shows no window (TSessionOptions::Windowless).
TSessionOptions withoutWindows(TSessionOptions options);
std::string heldMessage(const std::string& document, const TDocumentHolder& holder);
// Asks the person at the screen whether to show the document another window holds
// read-only; true for yes (without a person: no).
bool askReadOnly(const std::string& document, const TDocumentHolder& holder);
// Who holds a document as the window tells it: "计算机 vm 上的用户 anna（baseinfo-host，进程
// 1234）"; on a server the database role.
std::string holderInWords(const TDocumentHolder& holder);
// The hold of a window that edits the document: exclusive, once the commands' short writes
// have ended; none while another window holds it (holder then says who).
std::unique_ptr<TDocumentHold> holdForWindow(const std::string& document, TDocumentHolder& holder);
void printTrace(Context& c, THostSession& session);
// "true" or "false", as the commands print a result of the module.
const char* yesNo(bool value);
// The item with the code (and group), or none.
TBaseInfo* findItem(THostSession& session, const std::string& code, std::optional<int> group);
std::string describeItem(const std::string& code, std::optional<int> group);
