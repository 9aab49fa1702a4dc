/*
 * Prints what the plug-in library says of itself, as labelled lines or as one JSON object; the
 * command's Run hands the --json flag to commandInfo, which loads the library from its default
 * path and opens no document.
 */
#include "app/commands/InfoCommand.h"

#include "app/HostCommands.h"
#include "app/PluginLibrary.h"
#include "app/commands/JsonWriter.h"

namespace {

int commandInfo(Context& c, bool json) {
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    // Three of the values come from this record; the interface version is asked of the library
    // itself, so the library has to stay alive until the output is done.
    const TModuleInfo& info = library.Info();
    if (json) {
        // Both forms carry the same four values, so a field added here belongs in the plain lines
        // and in the Details text too.
        c.Out << TJsonWriter()
                     .BeginObject()
                     .Key("id")
                     .Integer(info.ModuleID)
                     .Key("displayName")
                     .String(info.DisplayName)
                     .Key("entryName")
                     .String(info.EntryName)
                     .Key("interfaceVersion")
                     .Integer(library.InterfaceVersion())
                     .EndObject()
                     .Text();
        return HostExit::Ok;
    }
    c.Out << "id: " << info.ModuleID << "\n"
          << "display name: " << info.DisplayName << "\n"
          << "entry name: " << info.EntryName << "\n"
          << "interface version: " << library.InterfaceVersion() << "\n";
    return HostExit::Ok;
}

}  // namespace

TCommand InfoCommand() {
    return {.Name = "info",
            .Arguments = "[--json]",
            .Usage =
                "print the plug-in's module id, display name, entry name and interface\n"
                "version\n",
            .MinPlain = 0,
            .MaxPlain = 0,
            .Flags = {"--json"},
            .Run = [](Context& c, const TArguments& a) { return commandInfo(c, a.Flag("--json")); },
            .Details =
                "  --json    print {\"id\", \"displayName\", \"entryName\", "
                "\"interfaceVersion\"}\n",
            .Exits = {HostExit::Plugin},
            .Example = "info --json"};
}
