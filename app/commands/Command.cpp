/*
 * Holds what the commands share: reading arguments, mapping errors to exit codes, opening
 * documents and wording messages. requireDocument tests a path before the open; openSession and
 * openHeld then do the open and hand a refusal to openingFailed, which words it and takes the code
 * from hostErrorExit where it has none of its own. The option functions build on one another, so a
 * change to writingOptions also reaches holdingOptions and the wait of openHeld.
 */
#include "app/commands/Command.h"

#include <algorithm>
#include <filesystem>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "host/BaseInfo.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "platform/Dialogs.h"
#include "shared/AppFuncs.h"

namespace fs = std::filesystem;

// A missing word is no error and gives none; a word that is there but is no integer throws from
// parseInteger.
std::optional<int> TArguments::Integer(size_t index, const std::string& what) const {
    if (index >= Plain.size()) return std::nullopt;
    return parseInteger(Plain[index], what);
}

std::optional<std::string> TArguments::Option(const std::string& name) const {
    auto it = Options.find(name);
    if (it == Options.end()) return std::nullopt;
    return it->second;
}

bool TArguments::Flag(const std::string& name) const {
    return std::find(Flags.begin(), Flags.end(), name) != Flags.end();
}

// The empty text for an unknown code is also a stop mark: UsageText counts upwards until it meets
// one. The codes must therefore follow one another without a gap, and a new code needs its case
// here or the list in the help ends before it.
const char* ExitMeaning(int code) {
    switch (code) {
        case HostExit::Ok:
            return "success";
        case HostExit::Usage:
            return "wrong usage";
        case HostExit::Plugin:
            return "plug-in missing or unusable";
        case HostExit::Document:
            return "document missing or unreadable, or (new) already there";
        case HostExit::Failure:
            return "any other error";
        case HostExit::NoItem:
            return "no such item";
        case HostExit::Source:
            return "input file missing or invalid";
        case HostExit::Incomplete:
            return "required items missing";
        case HostExit::Held:
            return "document held by another program's window";
        case HostExit::Output:
            return "output file cannot be written";
        case HostExit::ReadOnly:
            return "document cannot be written here (read-only server or role)";
        case HostExit::Refused:
            return "value refused";
        case HostExit::NoSpace:
            return "disk full or file-size limit reached";
        case HostExit::Busy:
            return "another program's lock or statement did not end in time";
        default:
            return "";
    }
}

namespace {

std::string notFound(const std::string& document) {
    return "document not found: " + document;
}

// An open the data package refused, as the command says it.
[[noreturn]] void openingFailed(const std::string& document, const EHostError& e) {
    // Worded by notFound as in requireDocument, so a missing file and a missing document on a
    // server read the same.
    if (dynamic_cast<const EDocumentNotFound*>(&e))
        throw ECommandError(HostExit::Document, notFound(document));
    if (const auto* held = dynamic_cast<const EDocumentHeld*>(&e))
        throw ECommandError(HostExit::Held,
                            heldMessage(document, held->Holder) + "; nothing was written");
    // The data package names the document itself (a server's without its secrets); say it
    // once.
    const std::string what = e.what();
    const int code = hostErrorExit(e);
    if (what.find(document) != std::string::npos || TIoModule::IsServerName(document))
        throw ECommandError(code, what);
    throw ECommandError(code, "cannot open document " + document + ": " + what);
}

}  // namespace

int hostErrorExit(const EHostError& error) {
    // The type of the thrown object decides, so a caller passes the reference it caught; a copy
    // made as EHostError would lose that type and come out as Document.
    if (dynamic_cast<const EStoreReadOnly*>(&error)) return HostExit::ReadOnly;
    if (dynamic_cast<const EDocumentBusy*>(&error)) return HostExit::Busy;
    if (dynamic_cast<const EDiskFull*>(&error)) return HostExit::NoSpace;
    if (dynamic_cast<const EValueRefused*>(&error)) return HostExit::Refused;
    return HostExit::Document;
}

void requireDocument(const std::string& document) {
    // A name on a database server: its open says whether it is there (and refuses a name
    // with a password in it, without showing it), on the command's one connection.
    if (TIoModule::IsServerName(document)) return;
    std::error_code ec;
    // The error_code forms do not throw, so a path that cannot be looked up ends as a document
    // error with its exit code and not as a filesystem exception.
    if (!fs::exists(document, ec)) throw ECommandError(HostExit::Document, notFound(document));
    if (!fs::is_regular_file(document, ec))
        throw ECommandError(HostExit::Document, "not a document file: " + document);
}

void requireDocumentNow(const std::string& document) {
    // For a file the look-up is skipped and requireDocument does the tests; for a server name
    // requireDocument returns at once, so the look-up here is the whole test.
    if (TIoModule::IsServerName(document) && !TIoModule::DocumentExists(document))
        throw ECommandError(HostExit::Document, notFound(document));
    requireDocument(document);
}

void requireOutputFolder(const std::string& file) {
    // Made absolute first, because a bare "out.pdf" has an empty parent path; this way its folder
    // is the current one.
    const fs::path folder = fs::absolute(fs::path(file)).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw ECommandError(HostExit::Output,
                            "cannot write " + file + ": no folder " + folder.string());
}

void requireCode(const std::string& code) {
    // Trimmed, so a code of blanks alone is refused like an empty one. EUsageError makes the
    // answer include the command's usage line.
    if (Trim(code).empty()) throw EUsageError("CODE is empty; give an item's code (\"BZDW\")");
}

int parseInteger(const std::string& text, const std::string& what) {
    const std::string t = Trim(text);
    size_t used = 0;
    int value = 0;
    try {
        // stoi stops at the first character that is no digit and says in used how far it came:
        // "12abc" gives 12 with used 2 of 5 characters, and is refused below. A number too large
        // for int throws and ends with used 0.
        value = std::stoi(t, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Empty text needs its own test, since used and the size are then both 0 and would agree.
    if (t.empty() || used != t.size())
        throw ECommandError(HostExit::Usage, what + " must be an integer, not \"" + text + "\"");
    return value;
}

std::unique_ptr<THostSession> openSession(TPluginLibrary& library, const std::string& document,
                                          TSessionOptions options) {
    // Handlers are tried in order. The two that rethrow must stay above the one for EHostError, or
    // an error that is of both types would be reworded by openingFailed and reach the caller as an
    // ECommandError.
    try {
        return std::make_unique<THostSession>(library, document, std::move(options));
    } catch (const EDocumentConflict&) {
        throw;  // the caller's to do anew
    } catch (const EValueRefused&) {
        throw;
    } catch (const EHostError& e) {
        openingFailed(document, e);
    }
}

std::unique_ptr<TIoModule> openHeld(const std::string& document) {
    try {
        // Takes the wait from writingOptions, so a document opened alone waits as long as one
        // opened with a session.
        return TIoModule::OpenAndHold(document, writingOptions().WaitMs);
    } catch (const EHostError& e) {
        openingFailed(document, e);
    }
}

// A command waits this long for another program's short write to end.
constexpr int kCommandWaitMs = 5000;
// A window waits this long for the commands that write the document to end.
constexpr int kWindowWaitMs = 2000;

TSessionOptions readingOptions() {
    TSessionOptions options;
    options.ReadOnly = true;
    return options;
}

TSessionOptions writingOptions() {
    TSessionOptions options;
    options.WaitMs = kCommandWaitMs;
    return options;
}

TSessionOptions holdingOptions() {
    TSessionOptions options = writingOptions();
    options.Hold = true;
    return options;
}

// Works on its own copy and returns it, so it can wrap a call directly:
// withoutWindows(readingOptions()).
TSessionOptions withoutWindows(TSessionOptions options) {
    options.Windowless = true;
    return options;
}

std::string heldMessage(const std::string& document, const TDocumentHolder& holder) {
    return "document " + document + " is held by " + holder.describe() + ", whose window edits it";
}

std::string holderInWords(const TDocumentHolder& holder) {
    // With no user, host or process known there is nothing to tell the holder by, so it is just
    // "another program".
    if (holder.User.empty() && holder.Host.empty() && holder.Process == 0) return "另一程序";
    std::string who = holder.User.empty() ? std::string("另一用户")
                      : holder.OnServer   ? "数据库角色 " + holder.User
                                          : "用户 " + holder.User;
    // The parts are added only where known: host vm without a user or process gives "计算机 vm
    // 上的另一用户", and process 7 alone gives "另一用户（进程 7）".
    if (!holder.Host.empty()) who = "计算机 " + holder.Host + " 上的" + who;
    if (holder.Process > 0)
        who += "（" + (holder.Program.empty() ? std::string() : holder.Program + "，") + "进程 " +
               std::to_string(holder.Process) + "）";
    return who;
}

bool askReadOnly(const std::string& document, const TDocumentHolder& holder) {
    // Any answer other than idYes counts as no.
    return platform::ShowQueryMsg("文档 " + document + " 正由" + holderInWords(holder) +
                                  "编辑。\n以只读方式打开？") == platform::idYes;
}

std::unique_ptr<TDocumentHold> holdForWindow(const std::string& document, TDocumentHolder& holder) {
    try {
        // A command's short write ends soon; another window's hold does not.
        return TDocumentHold::take(document, TDocumentHold::Mode::Exclusive, kWindowWaitMs,
                                   &holder);
    } catch (const EDocumentNotFound&) {
        throw ECommandError(HostExit::Document, notFound(document));
    }
}

void printTrace(Context& c, THostSession& session) {
    // Written to Err, so that the trace does not mix with a result on Out such as JSON.
    if (c.Trace) c.Err << session.Log().Text();
}

const char* yesNo(bool value) {
    return value ? "true" : "false";
}

TBaseInfo* findItem(THostSession& session, const std::string& code, std::optional<int> group) {
    TBaseInfoTable* table = session.Document().BaseInfoTable();
    // Opens the table when it is still closed. None is returned for a missing table, one that does
    // not open, a code not found and a row that is no TBaseInfo, so a caller cannot tell these
    // apart.
    if (!table || (!table->IsOpen() && !table->Open())) return nullptr;
    const bool found =
        group ? table->Locate("Code;GroupNo", {TFieldValue{code}, TFieldValue{int64_t{*group}}})
              : table->Locate("Code", TFieldValue{code});
    return found ? dynamic_cast<TBaseInfo*>(table->GetCurObject()) : nullptr;
}

std::string describeItem(const std::string& code, std::optional<int> group) {
    return "\"" + code + "\"" + (group ? " in group " + std::to_string(*group) : "");
}
