/*
 * Removes leftovers in one place, a folder or a database server, and prints a line for each thing
 * removed and a closing count. Which leftovers are dead is decided by the RemoveDead functions;
 * commandClean picks those that fit the place and joins their results. Finding nothing is a
 * success too, so the command can be run again at will.
 */
#include "app/commands/CleanCommand.h"

#include <filesystem>

#include "app/HostCommands.h"
#include "app/NewDocumentFile.h"
#include "app/commands/OutputFile.h"
#include "host/DocumentFiles.h"
#include "host/IoModule.h"

namespace fs = std::filesystem;

namespace {

int commandClean(Context& c, const std::string& place) {
    std::vector<std::string> removed;
    // Tested first, because a server name is no path and would fail the folder test below.
    if (TIoModule::IsServerName(place)) {
        removed = RemoveDeadCopiesIn(place);
    } else {
        std::error_code ec;
        // With an error_code the test gives false instead of throwing, so a path that cannot be
        // looked up gets the same message as one that is missing.
        if (!fs::is_directory(place, ec))
            throw ECommandError(HostExit::Failure, "no such folder: " + place);
        removed = RemoveDeadCopiesIn(place);
        for (const std::string& file : RemoveDeadBuildsIn(place)) removed.push_back(file);
        for (const std::string& folder : RemoveDeadOutputs(place)) removed.push_back(folder);
    }
    for (const std::string& name : removed) c.Out << "removed " << name << "\n";
    // Three names end in "3 removed in PLACE", none in "nothing to remove in PLACE".
    c.Out << (removed.empty() ? "nothing to remove" : std::to_string(removed.size()) + " removed")
          << " in " << place << "\n";
    return HostExit::Ok;
}

}  // namespace

TCommand CleanCommand() {
    return {.Name = "clean",
            .Arguments = "FOLDER|SERVER-NAME",
            .Usage =
                "remove what killed copies, new documents and outputs\n"
                "left; what a running program works on stays\n",
            .MinPlain = 1,
            .MaxPlain = 1,
            .Run = [](Context& c, const TArguments& a) { return commandClean(c, a[0]); },
            .Details =
                "  FOLDER       a folder: removes copies being made (NAME.copy-N with\n"
                "               their -wal, -shm, -journal), documents being built\n"
                "               (NAME.building-N-N) and partial outputs\n"
                "               (.baseinfo-host-N-*/) whose process N has ended\n"
                "  SERVER-NAME  postgresql://[user@]host[:port]/database[?document=NAME]:\n"
                "               drops the documents NAME.copy-N that copies of earlier\n"
                "               versions left and no session works on (of NAME only, when\n"
                "               given); a copy now leaves nothing on a server\n",
            .Exits = {HostExit::Document, HostExit::Failure, HostExit::ReadOnly, HostExit::Busy},
            .Example = "clean ."};
}
