#include "app/commands/TemplateCommands.h"

#include <algorithm>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/InputFile.h"
#include "app/PluginLibrary.h"
#include "app/commands/JsonWriter.h"
#include "app/commands/OutputFile.h"
#include "app/commands/WindowDriver.h"
#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/Stream.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "platform/Menus.h"
#include "records/InfoMan.h"
#include "records/TemplateFile.h"
#include "shared/AppFuncs.h"

namespace {

// These are the names the menu items are looked up by, not their captions; the captions stand
// beside them.
constexpr const char* kApplyItem = "TBXItem3";  // "套用模板"
constexpr const char* kSaveItem = "TBXItem4";   // "另存模板"

// The records of a template file; a file that is no template is the caller's input error.
std::vector<std::unique_ptr<TBaseInfo>> readTemplate(const std::string& file) {
    const std::string bytes = readInputFile(file, InputLimit::Template, "the template");
    if (bytes.empty()) throw ECommandError(HostExit::Source, "the template " + file + " is empty");
    TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    std::vector<std::unique_ptr<TBaseInfo>> records;
    try {
        stream.SetPosition(0);
        ReadTemplateRecords(stream, records);
    } catch (const std::exception& e) {
        throw ECommandError(HostExit::Source,
                            "not a template file: " + file + " (" + e.what() + ")");
    }
    if (records.empty())
        throw ECommandError(HostExit::Source, "the template " + file + " holds no items");
    return records;
}

// Chooses the item of the tree menu on the page, as a user does with a right click there.
void chooseTreeMenuItem(TWindowDriver& window, const TWindowPage& page, const char* item) {
    if (!window.Open(page))
        throw ECommandError(HostExit::Failure,
                            "the window does not show page " + std::to_string(page.Number));
    // The tree is found by the name in the page entry. A missing tree, a tree without a menu and a
    // menu without the item all lead to a null entry and one error.
    platform::TControl* tree = window.Form().findControl(page.Tree);
    platform::TPopupMenu* menu = tree ? tree->popupMenu() : nullptr;
    platform::TMenuItem* entry = menu ? menu->findItem(item) : nullptr;
    if (!entry)
        throw ECommandError(HostExit::Failure, std::string("the window has no menu item ") + item);
    // The item is clicked directly, without the menu being shown, so the handler that normally
    // runs on showing has to be called by hand first.
    if (menu->OnPopup) menu->OnPopup(menu);
    entry->click();
}

int saveTemplate(Context& c, const std::string& document, const std::string& file, bool json) {
    requireDocument(document);
    TOutputFile output(file, document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    {
        TWindowDriver window(session.Module());
        // The template takes the items of every tree, so every tree is loaded first.
        for (const TWindowPage& page : WindowPages())
            if (page.Group != 0) window.Open(page);
        TScriptedFileDialogs dialogs(output.Partial());
        chooseTreeMenuItem(window, *FindWindowPage(0), kSaveItem);
        if (dialogs.Answered() == 0)
            throw ECommandError(HostExit::Failure, "the window did not offer to save a template");
    }
    output.Commit("the module (the document has no items?)");
    const size_t items = readTemplate(file).size();
    session.Close();
    if (json)
        c.Out << TJsonWriter()
                     .BeginObject()
                     .Key("document")
                     .String(document)
                     .Key("file")
                     .String(file)
                     .Key("items")
                     .Integer(static_cast<long long>(items))
                     .EndObject()
                     .Text();
    else
        c.Out << "saved " << items << " items of " << document << " to " << file << "\n";
    printTrace(c, session);
    return HostExit::Ok;
}

// Pages with group 0 are passed over, so asking for group 0 gives false and applyTemplate refuses
// it; the 0 it hands on itself can then only mean that no group was chosen.
bool isTreeGroup(int group) {
    for (const TWindowPage& page : WindowPages())
        if (page.Group != 0 && page.Group == group) return true;
    return false;
}

// Counts by walking the table from the first record, which leaves the table at its end; a caller
// that needs a current record must locate it again.
long long itemCount(TBaseInfoTable& table) {
    long long count = 0;
    for (table.MoveFirst(); !table.Eof(); table.MoveNext()) ++count;
    return count;
}

// The records manager's own template application on the document, without a window: whole
// as opening a document applies its type's template, or one group as a tree's menu does.
// It runs in one transaction of the document.
int applyTemplate(Context& c, const std::string& document, const std::string& file,
                  std::optional<int> group, bool json) {
    if (group && !isTreeGroup(*group))
        throw ECommandError(HostExit::Usage,
                            "GROUP must be 1, 2, 3 or 8, not " + std::to_string(*group));
    requireDocument(document);
    // Read once: what is applied is what was checked.
    std::vector<std::unique_ptr<TBaseInfo>> templateRecords = readTemplate(file);
    std::unique_ptr<TIoModule> data = openHeld(document);
    TBaseInfoTable* table = data->BaseInfoTable();
    if (!table || (!table->IsOpen() && !table->Open()))
        throw ECommandError(HostExit::Document, "no basic-information table in " + document);
    TInfoMan records(nullptr);
    records.Table = table;
    records.GroupMode = THostSession::ReadHostKey(*data, HostKey::DocumentKind) == "group";
    records.TemplateList = std::move(templateRecords);
    records.ApplyTemplateList(!group, group.value_or(0));
    const long long items = itemCount(*table);
    if (json) {
        TJsonWriter out;
        out.BeginObject().Key("document").String(document).Key("file").String(file);
        out.Key("group");
        if (group)
            out.Integer(*group);
        else
            out.Null();
        c.Out << out.Key("items").Integer(items).EndObject().Text();
    } else {
        c.Out << "applied " << file << " to " << document << " ("
              << (group ? "group " + std::to_string(*group) : std::string("whole")) << "; " << items
              << " items now)\n";
    }
    return HostExit::Ok;
}

}  // namespace

TCommand TemplateSaveCommand() {
    return {
        .Name = "template save",
        .Arguments = "DOCUMENT FILE [--json]",
        .Usage =
            "save the items of DOCUMENT as an item template (.Data),\n"
            "as the trees' menu \"另存模板\" does\n",
        .MinPlain = 2,
        .MaxPlain = 2,
        .Flags = {"--json"},
        .Run = [](Context& c,
                  const TArguments& a) { return saveTemplate(c, a[0], a[1], a.Flag("--json")); },
        .Details =
            "  DOCUMENT  the document (.db)\n"
            "  FILE      the template file to write; replaced only when complete\n"
            "  --json    print {\"document\", \"file\", \"items\"}\n",
        .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::Output,
                  HostExit::NoSpace, HostExit::Busy},
        .Example = "template save Samples/Sample.db Sample.Data"};
}

TCommand TemplateApplyCommand() {
    return {.Name = "template apply",
            .Arguments = "DOCUMENT FILE [GROUP] [--json]",
            .Usage =
                "apply an item template to DOCUMENT and save: the items take\n"
                "the template's shape, values already entered stay\n",
            .MinPlain = 2,
            .MaxPlain = 3,
            .Flags = {"--json"},
            .Run =
                [](Context& c, const TArguments& a) {
                    const std::optional<int> group = a.Integer(2, "GROUP");
                    return applyTemplate(c, a[0], a[1], group, a.Flag("--json"));
                },
            .Details =
                "  DOCUMENT  the document (.db)\n"
                "  FILE      the template file (.Data)\n"
                "  GROUP     replace the items of one group as the tree's menu\n"
                "            \"套用模板\" does: 1 budget, 2 characteristics,\n"
                "            3 calculation, 8 filing. Items of the group that the\n"
                "            template lacks go, hidden ones too (in group 1 the file\n"
                "            identifier \"GUID\"); values of shared codes stay.\n"
                "            Without GROUP the whole template is merged in, as opening\n"
                "            a document applies its type's template: every item keeps\n"
                "            its value, items the template lacks stay.\n"
                "            All or nothing, in one transaction.\n"
                "  --json    print {\"document\", \"file\", \"group\", \"items\"}\n",
            .Exits = {HostExit::Document, HostExit::Failure, HostExit::Source, HostExit::Held,
                      HostExit::ReadOnly, HostExit::Refused, HostExit::NoSpace, HostExit::Busy},
            .Example = "template apply Project.db Sample.Data 2"};
}
