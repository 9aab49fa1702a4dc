/*
 * Defines the copy command: its entry for the command table and the function that runs it. The
 * copy is made first, then the target is opened and its records counted for the message. Errors
 * are not caught here and reach the caller.
 */
#include "app/commands/CopyCommand.h"

#include "app/HostCommands.h"
#include "host/IoModule.h"

namespace {

int commandCopy(Context& c, const std::string& source, const std::string& target) {
    TIoModule::CopyDocument(source, target);
    // Opened afresh, so the numbers reported come from the target and not from the source.
    std::unique_ptr<TIoModule> copy = TIoModule::OpenDocument(target, false);
    auto count = [&](TTableClass tableClass) {
        TIoTable* table = copy->GetIoTable(tableClass);
        // A table the copy does not have counts as 0.
        return table ? table->GetRecordCount() : 0;
    };
    c.Out << "copied to " << copy->GetDBFile() << " (" << count(TTableClass::BaseInfo) << " items, "
          << count(TTableClass::BQItem) << " bill items, " << count(TTableClass::Project)
          << " projects)\n";
    return HostExit::Ok;
}

}  // namespace

TCommand CopyCommand() {
    // Minimum and maximum are both 2, which the lambda relies on: a[0] and a[1] are read without a
    // bounds check.
    return {"copy",
            "SOURCE TARGET",
            "copy a document to a new one, file to server, server to\n"
            "file or server to server, all or nothing; never replaces\n"
            "TARGET\n",
            2,
            2,
            {},
            {},
            [](Context& c, const TArguments& a) { return commandCopy(c, a[0], a[1]); },
            "  SOURCE  the document to copy: a file (.db) or\n"
            "          postgresql://[user@]host[:port]/database?document=NAME\n"
            "  TARGET  the new document, in either form; it must not exist\n",
            {HostExit::Document, HostExit::Failure},
            "copy Project.db \"postgresql://cost@db.office/projects?document=Project\""};
}
