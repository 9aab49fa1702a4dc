/*
 * Takes a document through a whole session and records it as text and pictures. The handler copies
 * the document, and its project group where one is found, into the output folder and opens the
 * copy with the plug-in. It then lists title items, runs the check, changes the region class,
 * renders the pages, saves and closes. The text gathers in one string stream, which goes to
 * demo.txt first and to the command's output after that. The size of the session's call log is
 * noted between the stages, and these marks cut the log into the four lists at the end.
 */
#include "app/commands/DemoCommand.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/NewDocumentFile.h"
#include "app/PluginLibrary.h"
#include "app/commands/CheckCommand.h"
#include "app/commands/WindowDriver.h"
#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "platform/Render.h"
#include "shared/AppFuncs.h"

namespace fs = std::filesystem;

namespace {

// Shows the module's window off screen, opens every page through its navigation button as
// a user would, and writes a picture of each; the file names, one a line, go to out.
void renderPages(TIntfBaseInfo& module, const fs::path& folder, std::ostream& out) {
    TIntfForm* form = module.Form;
    // A module without a window is told in the text and is no error; the demo goes on without
    // pictures.
    if (!form) {
        out << "  (the module has no window)\n";
        return;
    }
    TWindowDriver window(module);
    for (const TWindowPage& page : WindowPages()) {
        // A page that does not open is passed over without a line in the text, while a picture
        // that cannot be written gets a line of its own.
        if (!window.Open(page)) continue;
        const fs::path file = folder / page.File;
        out << "  "
            << (platform::renderToPng(*form, file.string()) ? file.string()
                                                            : "cannot write " + file.string())
            << "\n";
    }
}

// Copies a closed document file with its write-ahead log, if any, replacing what an
// earlier run left at the target.
void copyDocument(const fs::path& from, const fs::path& to) {
    // The copy below writes a log only if the source has one, so a log from an earlier run must go
    // first, or it would sit beside a file it does not belong to.
    RemoveDocumentFiles(to.string());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    std::error_code ec;
    // In write-ahead mode the newest commits may still be in the log alone, so Sample.db has to
    // travel with Sample.db-wal. With the error code, a failed lookup counts as no log instead of
    // throwing.
    if (fs::exists(from.string() + "-wal", ec))
        fs::copy_file(from.string() + "-wal", to.string() + "-wal",
                      fs::copy_options::overwrite_existing);
}

// Copies a document into the demonstration's folder as a file, also one from a server,
// replacing what an earlier run left there.
void copyForDemo(const std::string& from, const fs::path& to) {
    if (!TIoModule::IsServerName(from)) {
        copyDocument(from, to);
        return;
    }
    // CopyDocument never replaces a target, so the copy of an earlier run has to be removed before
    // it.
    RemoveDocumentFiles(to.string());
    TIoModule::CopyDocument(from, to.string());
}

// Whether the named document is there to copy: a file, or a document on the server.
bool documentToCopy(const std::string& name) {
    std::error_code ec;
    return TIoModule::IsServerName(name) ? TIoModule::DocumentExists(name)
                                         : fs::is_regular_file(name, ec);
}

// The exit code says nothing of what the demo found: the results of InitModule, OpenModule and the
// check are only printed, and what stops the demo leaves as an exception.
int commandDemo(Context& c, const std::string& document, const std::string& folder) {
    // Comes before the folder is made, so a document refused here leaves no new folder behind.
    requireDocumentNow(document);
    fs::create_directories(folder);
    // The demonstration changes the document; it works on a copy, a file in the folder (of
    // a document on a server too), so the original stays as it was and every run shows the
    // same.
    const bool onServer = TIoModule::IsServerName(document);
    // A server name is no path; fs::absolute would put the current directory in front of it.
    const std::string original = onServer ? document : fs::absolute(document).string();
    std::string name = TIoModule::OwnName(original);
    // A server document's name need not work as a file name; the copy then becomes document.db.
    // Otherwise .db is added where it is not the extension already: Project gives Project.db, and
    // Project.v2 gives Project.v2.db.
    if (onServer && !IsPlainFileName(name)) name = "document";
    if (onServer && fs::path(name).extension() != ".db") name += ".db";
    const fs::path copy = fs::absolute(fs::path(folder) / name);
    // True when the folder already holds the document itself. Copying would then remove the target
    // first, which is also the source. The files are compared rather than the paths, so a link or
    // another spelling is recognised too; exists is asked first because equivalent may report an
    // error for a missing file.
    const bool inPlace = !onServer && fs::exists(copy) && fs::equivalent(original, copy);
    if (!inPlace) copyForDemo(original, copy);
    {
        // This opening only serves to read the group's name; the block closes it before the
        // session opens the same copy.
        std::unique_ptr<TIoModule> data = TIoModule::OpenDocument(copy.string(), false);
        const std::string group = THostSession::ReadHostKey(*data, HostKey::ProjectGroup);
        // The stored name also becomes the name of the group's copy in the folder, so one that is
        // not a plain file name is not followed.
        if (!inPlace && IsPlainFileName(group)) {
            // The group is looked for beside the original, since the copy's folder does not have
            // it yet. One that is not there is passed over, and the text below tells what the
            // session found.
            const std::string groupSource = TIoModule::NameBeside(original, group);
            if (documentToCopy(groupSource)) copyForDemo(groupSource, copy.parent_path() / group);
        }
    }

    // Declared before the session so that it outlives it: locals are destroyed in reverse order.
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, copy.string(), writingOptions());
    THostSession& session = *opened;
    TIntfBaseInfo& module = session.Module();
    std::ostringstream out;
    out << "baseinfo-host demo\n";
    out << "document: " << copy.string() << (inPlace ? "\n" : " (copy of " + original + ")\n");
    if (TIoModule* group = session.GroupDocument())
        out << "project group: " << group->GetDBFile() << "\n";
    else
        out << "project group: none"
            << (session.GroupNote().empty() ? "" : " (" + session.GroupNote() + ")") << "\n";
    out << "InitModule: " << yesNo(session.InitResult)
        << ", OpenModule: " << yesNo(session.OpenResult) << "\n";
    const size_t openedCalls = session.Log().Records().size();

    out << "\n[title items]\n";
    struct Shown {
        const char* Code;
        // -1 marks an item that is read by its code alone; another number selects GetGroupValue
        // with that group, as for DQLB in group 1.
        int Group;
    };
    const Shown shown[] = {{"YSMC", -1},   {"YSBH", -1},     {"GCLX", -1},     {"YSLB", -1},
                           {"BZZT", -1},   {"DQLB", 1},      {"BD", -1},       {"WJCJSJ", -1},
                           {"WJXGSJ", -1}, {"WJJJYJZY", -1}, {"WJFBJJYJ", -1}, {"WJQDK", -1},
                           {"WJDEK", -1},  {"BZDW", -1},     {"ZJZXBZR", -1},  {"ZJZSBH", -1},
                           {"GUID", -1}};
    for (const Shown& s : shown) {
        std::optional<int> group;
        if (s.Group != -1) group = s.Group;
        TBaseInfo* item = findItem(session, s.Code, group);
        // An item that is not found, or has no name, is still listed, with its code in place of
        // the name.
        const std::string name = item ? item->Name : std::string();
        const std::string value =
            group ? module.GetGroupValue(s.Code, *group) : module.GetValue(s.Code);
        out << "  " << (name.empty() ? s.Code : name) << " (" << s.Code << "): " << value << "\n";
    }

    const int mask = statusMask(session);
    out << "\n[required-item check] mask " << mask << "\n";
    std::string message;
    // True means that the check could run, not that it passed: its findings come in the message,
    // and an empty message is a pass.
    if (module.CheckRequired(message, mask, false))
        out << (message.empty() ? std::string("检测通过!") : withLineFeeds(message)) << "\n";
    else
        out << "no basic-information table\n";

    out << "\n[region class]\n";
    const std::string region = "二类地区";
    const std::string before = module.GetGroupValue("DQLB", 1);
    out << "  before: " << before << "\n";
    if (TIntfBaseInfo* group = session.GroupModule()) {
        // The group's region class changes; the unit project follows it and passes the
        // region number on to the modules that depend on it.
        out << "  project group: SetGroupValue(\"DQLB\", 1, \"" << region
            << "\"): " << yesNo(group->SetGroupValue("DQLB", 1, region)) << "\n";
        out << "  unit project: RefreshRegionClass\n";
        module.RefreshRegionClass();
    } else {
        // Without a project group there is nothing to follow, so the unit project's own value is
        // set directly.
        out << "  unit project: SetGroupValue(\"DQLB\", 1, \"" << region
            << "\"): " << yesNo(module.SetGroupValue("DQLB", 1, region)) << "\n";
    }
    out << "  after: " << module.GetGroupValue("DQLB", 1) << "\n";
    const size_t regionCalls = session.Log().Records().size();

    out << "\n[pictures of the pages (page 5 has no button and cannot be reached)]\n";
    renderPages(module, fs::absolute(folder), out);
    const size_t pageCalls = session.Log().Records().size();

    session.Save();
    session.Close();

    // Read after Close so that the last list also holds the calls that closing caused; the session
    // object still exists and with it the log.
    const auto& calls = session.Log().Records();
    // Prints the calls from one mark up to, but not including, the next: marks 12 and 15 give
    // calls 12, 13 and 14, and equal marks give (none).
    auto printCalls = [&](const char* title, size_t from, size_t to) {
        out << "\n[" << title << "]\n";
        if (from == to) out << "  (none)\n";
        for (size_t i = from; i < to; ++i) out << "  " << TCallLog::Line(calls[i]) << "\n";
    };
    printCalls("calls the other modules received on opening", 0, openedCalls);
    printCalls("calls after the region class changed", openedCalls, regionCalls);
    printCalls("calls while the pages were opened", regionCalls, pageCalls);
    printCalls("calls on saving and closing", pageCalls, calls.size());

    const fs::path report = fs::path(folder) / "demo.txt";
    std::ofstream file(report, std::ios::binary);
    file << out.str();
    // Closing writes out what is still buffered, so a full disk shows in the stream state only
    // after it; a test before this line could miss the failure.
    file.close();
    if (!file) throw ECommandError(HostExit::Failure, "cannot write " + report.string());
    c.Out << out.str() << "\nwritten: " << report.string() << "\n";
    return HostExit::Ok;
}

}  // namespace

TCommand DemoCommand() {
    return {.Name = "demo",
            .Arguments = "DOCUMENT --out FOLDER",
            .Usage =
                "open a copy of DOCUMENT in FOLDER with all stand-ins, show\n"
                "the title items and the check, change the region class,\n"
                "render every page of the window to FOLDER/page*.png,\n"
                "and show what reached the other modules; FOLDER/demo.txt\n",
            .MinPlain = 1,
            .MaxPlain = 1,
            .Options = {"--out"},
            .Run =
                [](Context& c, const TArguments& a) {
                    const std::optional<std::string> folder = a.Option("--out");
                    // MinPlain and MaxPlain count plain arguments only, so a missing or empty
                    // folder has to be refused here, before anything is copied.
                    if (!folder || folder->empty()) throw EUsageError("demo needs --out FOLDER");
                    return commandDemo(c, a[0], *folder);
                },
            .Details =
                "  DOCUMENT      the document (.db); it stays as it is\n"
                "  --out FOLDER  where the copy, demo.txt and the pictures go (pages\n"
                "                0-4 and 6; page 5 has no button and cannot be reached)\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::NoSpace,
                      HostExit::Busy},
            .Example = "demo Samples/Sample.db --out out"};
}
