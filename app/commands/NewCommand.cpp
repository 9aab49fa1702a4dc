/*
 * Creates a document from a JSON description. commandNew loads and checks the description, has
 * buildDocument make the whole document under a temporary path, and puts it under its final name
 * as the last step, so a failure while building leaves nothing there. buildDocument works in two
 * phases: the host writes its keys, the bill and the projects in one transaction; then a session
 * opens the same file with the wizard answers, and the item values and the compile description are
 * written through it.
 */
#include "app/commands/NewCommand.h"

#include <filesystem>
#include <optional>
#include <sstream>

#include "app/DocumentSource.h"
#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/InputFile.h"
#include "app/NewDocumentFile.h"
#include "app/PluginLibrary.h"
#include "app/commands/DescriptionCommands.h"
#include "app/commands/OutputFile.h"
#include "host/BaseInfo.h"
#include "host/ChangeLog.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/ProjectObjects.h"
#include "host/Stream.h"
#include "intf/IntfBaseInfo.h"

namespace fs = std::filesystem;

namespace {

// An item with children totals its children; the description gives the leaves.
double sourceTotal(const TBillItemSource& item) {
    // A parent's own Total is not looked at. With leaves of 100, 30 and 20, the last two under one
    // parent, that parent gets 50 and the top 150.
    if (item.Children.empty()) return item.Total;
    double sum = 0;
    for (const TBillItemSource& child : item.Children) sum += sourceTotal(child);
    return sum;
}

// The bill of quantities of a new document, ids by outline ("Q1", "Q1.2", ...).
void writeBill(TIoModule& document, const std::vector<TBillItemSource>& items,
               const std::string& parentId, const std::string& prefix) {
    TIoTable* table = document.GetIoTable(TTableClass::BQItem);
    int seq = 0;
    for (const TBillItemSource& source : items) {
        auto* item = dynamic_cast<TBQItem*>(table->NewObject(""));
        if (!item) throw EHostError("cannot add to the bill of quantities");
        // Numbers restart at 1 under each parent, and the prefix carries the path: the second
        // child of Q1 is Q1.2. Top items have the parent id -1.
        item->ID = prefix + std::to_string(++seq);
        item->PARENTID = parentId;
        item->SEQ = seq;
        item->Kind = source.Kind;
        item->Code = source.Code;
        item->Name = source.Name;
        item->Features = source.Features;
        item->Unit = source.Unit;
        item->Quantity = source.Quantity;
        // Worked out from the source tree, as the children are not in the table yet at this point.
        item->Total = sourceTotal(source);
        item->IndexText = source.IndexText;
        item->Save(0);
        // The parent is saved before its children are added; they go into the same table and point
        // to it by its ID.
        writeBill(document, source.Children, item->ID, item->ID + ".");
    }
}

void writeProjects(TIoModule& document, const std::vector<TProjectSource>& projects,
                   const std::string& parentId, const std::string& prefix) {
    TIoTable* table = document.GetIoTable(TTableClass::Project);
    int seq = 0;
    for (const TProjectSource& source : projects) {
        auto* project = dynamic_cast<TProject*>(table->NewObject(""));
        if (!project) throw EHostError("cannot add to the projects");
        project->ID = prefix + std::to_string(++seq);
        project->PARENTID = parentId;
        project->SEQ = seq;
        project->Kind = source.Kind;
        project->Code = source.Code;
        project->Name = source.Name;
        project->Unit = source.Unit;
        project->Quantity = source.Quantity;
        // Taken as given at each level; projects are not summed from their children as bill items
        // are.
        project->Total = source.Total;
        project->IndexText = source.IndexText;
        // Costs come by field name, while SetField wants an index, so each name is looked up among
        // the fields. This has to happen before Save.
        const auto& fields = project->Fields();
        for (const auto& [name, amount] : source.Costs) {
            for (size_t i = 0; i < fields.size(); ++i)
                if (name == fields[i].Name) project->SetField(i, TFieldValue{amount});
        }
        project->Save(0);
        writeProjects(document, source.Children, project->ID, project->ID + ".");
    }
}

// The compile description of a new document: the RTF file's bytes in the blob of "BZXX".
void writeDescription(TIoModule& document, const std::string& rtfFile) {
    StoreDescription(document, readInputFile(rtfFile, InputLimit::Rtf, "the compile description"));
}

// Everything of the new document: the host's part (kind, group, bill or projects), then the
// module opens it as a new document and the description's values are written.
std::string buildDocument(Context& c, TPluginLibrary& library, const TDocumentSource& source,
                          const std::string& sourcePath, const std::string& file,
                          const std::string& groupBeside) {
    {
        // At the closing brace the transaction is destroyed first, then the document, so this use
        // of the file is over before the session opens it again.
        std::unique_ptr<TIoModule> data = TIoModule::OpenDocument(file, true);
        TIoTransaction transaction(data.get());
        THostSession::WriteHostKey(*data, HostKey::DocumentKind,
                                   source.ProjectGroup ? "group" : "unit");
        if (!source.GroupFile.empty())
            THostSession::WriteHostKey(*data, HostKey::ProjectGroup, source.GroupFile);
        writeBill(*data, source.Bill, "-1", "Q");
        writeProjects(*data, source.Projects, "-1", "P");
        transaction.Commit();
    }
    TSessionOptions options;
    options.Origin = ChangeOrigin::New;
    options.NewDocument = true;
    options.WizardAnswers = source.Wizard;
    // In both calls file is a temporary place, so the final name is passed along for the group,
    // which the description names as a file in the document's folder.
    options.GroupBeside = groupBeside;
    auto opened = openSession(library, file, std::move(options));
    THostSession& session = *opened;
    // Given before the result is tested, so the note shows even when opening failed.
    if (!session.GroupNote().empty())
        c.Err << "baseinfo-host: note: " << session.GroupNote() << "\n";
    if (!session.OpenResult)
        throw ECommandError(HostExit::Failure, "the module could not open the new document");
    for (const TItemValueSource& item : source.Items) {
        std::optional<int> group;
        // A group of -1 stands for an item given without one; it is then found and set by code
        // alone, otherwise by code and group together.
        if (item.Group != -1) group = item.Group;
        // Looked up first so that a missing item ends in NoItem and names the source file, apart
        // from the case of a module that did not write.
        if (!findItem(session, item.Code, group))
            throw ECommandError(HostExit::NoItem, sourcePath + ": the document has no item " +
                                                      describeItem(item.Code, group) + " to write");
        const bool written = group ? session.Module().SetGroupValue(item.Code, *group, item.Value)
                                   : session.Module().SetValue(item.Code, item.Value);
        if (!written)
            throw ECommandError(HostExit::Failure,
                                "the module did not write " + describeItem(item.Code, group));
    }
    if (!source.DescriptionFile.empty())
        writeDescription(session.Document(), source.DescriptionFile);
    session.Save();
    session.Close();
    // Returned and not printed, since the document is not at its final place yet. The counts are
    // table records, so nested projects or bill items count too.
    std::ostringstream summary;
    summary << (source.ProjectGroup ? "project group" : "unit project") << ", "
            << session.Document().BaseInfoTable()->GetRecordCount() << " items, "
            << session.Document()
                   .GetIoTable(source.ProjectGroup ? TTableClass::Project : TTableClass::BQItem)
                   ->GetRecordCount()
            << (source.ProjectGroup ? " projects" : " bill items");
    printTrace(c, session);
    return summary.str();
}

int commandNew(Context& c, const std::string& sourcePath, const std::string& document) {
    TDocumentSource source;
    try {
        // A fault in the description gets an exit code of its own, so a script can tell it from
        // trouble with the document.
        source = TDocumentSource::Load(sourcePath);
    } catch (const ESourceError& e) {
        throw ECommandError(HostExit::Source, e.what());
    }
    if (!source.GroupFile.empty() && !IsPlainFileName(source.GroupFile))
        throw ECommandError(HostExit::Source,
                            sourcePath +
                                ": \"projectGroup\" must be a file name in the document's "
                                "folder, not \"" +
                                source.GroupFile + "\"");
    // Tested early to spare the building; a document that appears in the meantime is met again
    // when the finished one is moved or copied.
    if (TIoModule::DocumentExists(document))
        throw ECommandError(HostExit::Document,
                            "document exists: " + document + " (new never replaces a document)");
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    if (TIoModule::IsServerName(document)) {
        // Built in a folder of its own under the document's name, then copied to the server
        // whole; the copy never replaces a document that appeared meanwhile. The group the
        // description names is the server's document of that name.
        const TScratchFolder folder;
        const std::string own = TIoModule::OwnName(document);
        // When the server name's own part cannot serve as a file name, the scratch file is called
        // document.db; the final name is not affected, as the copy below goes to the full server
        // name.
        const std::string built = folder.File((IsPlainFileName(own) ? own : "document") + ".db");
        const std::string summary = buildDocument(c, library, source, sourcePath, built, document);
        TIoModule::CopyDocument(built, document);
        c.Out << "created " << document << " (" << summary << ")\n";
        return HostExit::Ok;
    }
    // Made absolute and cleared of . and .. as text, without following links: from /work,
    // a/../Project.db becomes /work/Project.db. The messages and the group lookup use this form.
    const fs::path target = fs::absolute(document).lexically_normal();
    // Comes before this run's own building file exists.
    RemoveDeadBuilds(target);
    // A kill at any moment leaves no document or a whole one, never half of one.
    const fs::path built = BuildingFile(target);
    std::string summary;
    try {
        summary = buildDocument(c, library, source, sourcePath, built.string(), target.string());
        // False is taken to mean that the target exists by now, though the early test did not find
        // it.
        if (!MoveIntoPlace(built, target))
            throw ECommandError(HostExit::Document, "document exists: " + target.string() +
                                                        " (new never replaces a document)");
    } catch (...) {
        // Runs for a failure in building as well as in moving. The session inside buildDocument is
        // gone by then, and the bare throw passes the same exception on, so its exit code is kept.
        RemoveDocumentFiles(built.string());
        throw;
    }
    c.Out << "created " << target.string() << " (" << summary << ")\n";
    return HostExit::Ok;
}

}  // namespace

// Run reads a[0] and a[1] without a test of its own and relies on the bounds of exactly two plain
// arguments.
TCommand NewCommand() {
    return {.Name = "new",
            .Arguments = "SOURCE DOCUMENT",
            .Usage =
                "create DOCUMENT from the description SOURCE (JSON): the\n"
                "new-project wizard answers from it, the module applies\n"
                "the template, then the item values of SOURCE are written\n",
            .MinPlain = 2,
            .MaxPlain = 2,
            .Run = [](Context& c, const TArguments& a) { return commandNew(c, a[0], a[1]); },
            .Details =
                "  SOURCE    the description (JSON, see app/sample/documents/README.md)\n"
                "  DOCUMENT  the document to create; never replaces one\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::NoItem,
                      HostExit::Source, HostExit::ReadOnly, HostExit::Refused, HostExit::NoSpace,
                      HostExit::Busy},
            .Example = "new app/sample/documents/Sample.json Project.db"};
}
