/*
 * Copies a document between stores and reports what arrived. The entry passes its two plain
 * arguments to the handler, which leaves the copying to TIoModule and then opens the target for
 * counting, so the printed numbers come from the copy and not from the source.
 */
#include "app/commands/CopyCommand.h"

#include "app/HostCommands.h"
#include "host/IoModule.h"

namespace {

int commandCopy(Context& c, const std::string& source, const std::string& target) {
    TIoModule::CopyDocument(source, target);
    std::unique_ptr<TIoModule> copy = TIoModule::OpenDocument(target, false);
    auto count = [&](TTableClass tableClass) {
        TIoTable* table = copy->GetIoTable(tableClass);
        // A document without this table counts as 0, so the report line stays complete for a copy
        // that has, say, items but no bill items.
        return table ? table->GetRecordCount() : 0;
    };
    c.Out << "copied to " << copy->GetDBFile() << " (" << count(TTableClass::BaseInfo) << " items, "
          << count(TTableClass::BQItem) << " bill items, " << count(TTableClass::Project)
          << " projects)\n";
    return HostExit::Ok;
}

}  // namespace

TCommand CopyCommand() {
    return {.Name = "copy",
            .Arguments = "SOURCE TARGET",
            .Usage =
                "copy a document to a new one, file to server, server to\n"
                "file or server to server, all or nothing; never replaces\n"
                "TARGET\n",
            .MinPlain = 2,
            .MaxPlain = 2,
            .Run = [](Context& c, const TArguments& a) { return commandCopy(c, a[0], a[1]); },
            .Details =
                "  SOURCE  the document to copy: a file (.db) or\n"
                "          postgresql://[user@]host[:port]/database?document=NAME\n"
                "  TARGET  the new document, in either form; it must not exist\n",
            .Exits = {HostExit::Document, HostExit::Failure, HostExit::ReadOnly, HostExit::NoSpace,
                      HostExit::Busy},
            .Example = "copy Project.db \"postgresql://cost@db.office/projects?document=Project\""};
}
