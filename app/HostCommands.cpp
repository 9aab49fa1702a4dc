/*
 * Joins the host's commands into one table from which the usage text, the command-line runner and
 * the callers of HostCommandTable all take them, so a command added to it is known to all three.
 */
#include "app/HostCommands.h"

#include "app/commands/CheckCommand.h"
#include "app/commands/CleanCommand.h"
#include "app/commands/CommandLine.h"
#include "app/commands/CopyCommand.h"
#include "app/commands/DemoCommand.h"
#include "app/commands/DescriptionCommands.h"
#include "app/commands/DesktopCommand.h"
#include "app/commands/DiffCommand.h"
#include "app/commands/ExportCommand.h"
#include "app/commands/GetCommand.h"
#include "app/commands/HistoryCommands.h"
#include "app/commands/InfoCommand.h"
#include "app/commands/ListCommand.h"
#include "app/commands/NewCommand.h"
#include "app/commands/OpenCommand.h"
#include "app/commands/RenderCommand.h"
#include "app/commands/ReportCommand.h"
#include "app/commands/SetCommand.h"
#include "app/commands/ShowCommand.h"
#include "app/commands/TemplateCommands.h"

namespace {

// The host's commands, in the order the usage text lists them. Each names the exit codes
// it gives besides 0 and 1, for its help.
const std::vector<TCommand>& Commands() {
    // Built on the first call and kept for the rest of the run, so the references handed out stay
    // valid.
    static const std::vector<TCommand> commands = {
        InfoCommand(),
        OpenCommand(),
        ShowCommand(),
        NewCommand(),
        GetCommand(),
        SetCommand(),
        ListCommand(),
        CheckCommand(),
        TemplateSaveCommand(),
        TemplateApplyCommand(),
        ExportCommand(),
        DescriptionGetCommand(),
        DescriptionSetCommand(),
        RenderCommand(),
        ReportCommand(),
        DesktopCommand(),
        DemoCommand(),
        CopyCommand(),
        CleanCommand(),
        HistoryRestoreCommand(),
        HistoryCommand(),
        DiffCommand(),
    };
    return commands;
}

}  // namespace

const std::vector<TCommand>& HostCommandTable() {
    return Commands();
}

const char* HostUsage() {
    // Static because the caller gets a bare pointer into this text; a plain local string would be
    // gone on return.
    static const std::string text = UsageText(Commands());
    return text.c_str();
}

// Uses the same table as the usage text, so a command that is listed there can also be run.
int RunHost(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return RunCommandLine(Commands(), arguments, out, err);
}
