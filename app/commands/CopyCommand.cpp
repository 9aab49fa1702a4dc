#include "app/commands/CopyCommand.h"

#include "app/HostCommands.h"
#include "host/IoModule.h"

int commandCopy(std::ostream& out, const std::string& source, const std::string& target) {
    TIoModule::CopyDocument(source, target);
    std::unique_ptr<TIoModule> copy = TIoModule::OpenDocument(target, false);
    auto count = [&](TTableClass tableClass) {
        TIoTable* table = copy->GetIoTable(tableClass);
        return table ? table->GetRecordCount() : 0;
    };
    out << "copied to " << copy->GetDBFile() << " (" << count(TTableClass::BaseInfo) << " items, "
        << count(TTableClass::BQItem) << " bill items, " << count(TTableClass::Project)
        << " projects)\n";
    return HostExit::Ok;
}
