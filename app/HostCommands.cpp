#include "app/HostCommands.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "app/DocumentSource.h"
#include "app/HostApplication.h"
#include "app/HostSession.h"
#include "app/NewDocumentFile.h"
#include "app/PluginLibrary.h"
#include "app/ReadOnlyWindow.h"
#include "app/commands/Command.h"
#include "app/commands/CopyCommand.h"
#include "app/commands/DescriptionCommands.h"
#include "app/commands/DesktopCommand.h"
#include "app/commands/ExportCommand.h"
#include "app/commands/JsonWriter.h"
#include "app/commands/OutputFile.h"
#include "app/commands/RenderCommand.h"
#include "app/commands/ReportCommand.h"
#include "app/commands/TemplateCommands.h"
#include "app/commands/WindowDriver.h"
#include "host/BaseInfo.h"
#include "host/DocumentHold.h"
#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/ProjectObjects.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "platform/Dialogs.h"
#include "platform/Render.h"
#include "shared/AppFuncs.h"

namespace fs = std::filesystem;

namespace {

const char* yesNo(bool value) {
    return value ? "true" : "false";
}

// A content on one line: line breaks, tabs and the backslash written as \r, \n, \t, \\, so
// every line reads back to one value.
std::string oneLine(const std::string& text) {
    std::string result;
    for (char ch : text) {
        if (ch == '\\')
            result += "\\\\";
        else if (ch == '\n')
            result += "\\n";
        else if (ch == '\r')
            result += "\\r";
        else if (ch == '\t')
            result += "\\t";
        else
            result += ch;
    }
    return result;
}

// The report of the check with line feeds for a terminal.
std::string withLineFeeds(const std::string& text) {
    return ReplaceAll(text, "\r\n", "\n");
}

// The mask the window's check uses: the compile status with bit 4, or 4 alone.
int statusMask(THostSession& session) {
    const std::string status = Trim(session.Module().GetValue("BZZT"));
    if (status == "招标") return 5;
    if (status == "投标") return 6;
    return 4;
}

// A field of RFC 4180: quoted, with its quotes doubled, when it holds a comma, a quote or a
// line break.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    return "\"" + ReplaceAll(text, "\"", "\"\"") + "\"";
}

// The lines of the check's report, without the empty ones.
std::vector<std::string> reportLines(const std::string& message) {
    std::vector<std::string> lines;
    std::istringstream in(withLineFeeds(message));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

int commandInfo(Context& c, bool json) {
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    const TModuleInfo& info = library.Info();
    if (json) {
        c.Out << TJsonWriter()
                     .BeginObject()
                     .Key("id")
                     .Integer(info.ModuleID)
                     .Key("displayName")
                     .String(info.DisplayName)
                     .Key("entryName")
                     .String(info.EntryName)
                     .EndObject()
                     .Text();
        return HostExit::Ok;
    }
    c.Out << "id: " << info.ModuleID << "\n"
          << "display name: " << info.DisplayName << "\n"
          << "entry name: " << info.EntryName << "\n";
    return HostExit::Ok;
}

int commandOpen(Context& c, const std::string& document) {
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    // Opened as a host opens it, for writing, unless this program may not write it.
    const bool writable = TIoModule::CanWrite(document);
    const auto hold = writable ? holdForWriting(document) : nullptr;
    auto opened = openSession(library, document, writable ? writingOptions() : readingOptions());
    THostSession& session = *opened;
    c.Out << "document: " << session.Document().GetDBFile()
          << (session.IsReadOnly() ? " (read-only)" : "") << "\n";
    if (TIoModule* group = session.GroupDocument())
        c.Out << "project group: " << group->GetDBFile() << "\n";
    if (!session.GroupNote().empty())
        c.Err << "baseinfo-host: note: " << session.GroupNote() << "\n";
    c.Out << "InitModule: " << yesNo(session.InitResult) << "\n";
    c.Out << "OpenModule: " << yesNo(session.OpenResult) << "\n";
    session.Close();
    c.Out << "CloseModule: true\n";
    printTrace(c, session);
    return HostExit::Ok;
}

// An item with children totals its children; the description gives the leaves.
double sourceTotal(const TBillItemSource& item) {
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
        item->ID = prefix + std::to_string(++seq);
        item->PARENTID = parentId;
        item->SEQ = seq;
        item->Kind = source.Kind;
        item->Code = source.Code;
        item->Name = source.Name;
        item->Features = source.Features;
        item->Unit = source.Unit;
        item->Quantity = source.Quantity;
        item->Total = sourceTotal(source);
        item->IndexText = source.IndexText;
        item->Save(0);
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
        project->Total = source.Total;
        project->IndexText = source.IndexText;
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
    TMemoryStream rtf;
    if (!rtf.LoadFromFile(rtfFile))
        throw ECommandError(HostExit::Source, "cannot read the compile description " + rtfFile);
    StoreDescription(document, rtf.AsString());
}

// Everything of the new document: the host's part (kind, group, bill or projects), then the
// module opens it as a new document and the description's values are written.
std::string buildDocument(Context& c, TPluginLibrary& library, const TDocumentSource& source,
                          const std::string& sourcePath, const std::string& file,
                          const std::string& groupBeside) {
    {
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
    options.NewDocument = true;
    options.WizardAnswers = source.Wizard;
    options.GroupBeside = groupBeside;
    auto opened = openSession(library, file, std::move(options));
    THostSession& session = *opened;
    if (!session.GroupNote().empty())
        c.Err << "baseinfo-host: note: " << session.GroupNote() << "\n";
    if (!session.OpenResult)
        throw ECommandError(HostExit::Failure, "the module could not open the new document");
    for (const TItemValueSource& item : source.Items) {
        std::optional<int> group;
        if (item.Group != -1) group = item.Group;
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
        const std::string built = folder.File((IsPlainFileName(own) ? own : "document") + ".db");
        const std::string summary = buildDocument(c, library, source, sourcePath, built, document);
        TIoModule::CopyDocument(built, document);
        c.Out << "created " << document << " (" << summary << ")\n";
        return HostExit::Ok;
    }
    const fs::path target = fs::absolute(document).lexically_normal();
    RemoveDeadBuilds(target);
    // A kill at any moment leaves no document or a whole one, never half of one.
    const fs::path built = BuildingFile(target);
    std::string summary;
    try {
        summary = buildDocument(c, library, source, sourcePath, built.string(), target.string());
        if (!MoveIntoPlace(built, target))
            throw ECommandError(HostExit::Document, "document exists: " + target.string() +
                                                        " (new never replaces a document)");
    } catch (...) {
        RemoveDocumentFiles(built.string());
        throw;
    }
    c.Out << "created " << target.string() << " (" << summary << ")\n";
    return HostExit::Ok;
}

int commandGet(Context& c, const std::string& document, const std::string& code,
               std::optional<int> group, bool json) {
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    const std::string value =
        group ? session.Module().GetGroupValue(code, *group) : session.Module().GetValue(code);
    // Some codes stand for other items (the signers of the compile status).
    if (value.empty() && !findItem(session, code, group))
        throw ECommandError(HostExit::NoItem,
                            "no item " + describeItem(code, group) + " in " + document);
    if (json) {
        TJsonWriter out;
        out.BeginObject().Key("document").String(document).Key("code").String(code);
        out.Key("group");
        if (group)
            out.Integer(*group);
        else
            out.Null();
        c.Out << out.Key("value").String(value).EndObject().Text();
    } else {
        c.Out << value << "\n";
    }
    session.Close();
    printTrace(c, session);
    return HostExit::Ok;
}

// A date as the window takes it from the keyboard: 2009-8-1, 2009/08/01, 20090801 or
// 2009年8月1日; none when the text is no date.
std::optional<std::chrono::year_month_day> typedDate(const std::string& text) {
    const std::string t = Trim(text);
    int parts[3] = {0, 0, 0};
    const auto digits = [&](size_t& i, size_t most) {
        const size_t start = i;
        int value = 0;
        while (i < t.size() && i - start < most && t[i] >= '0' && t[i] <= '9')
            value = value * 10 + (t[i++] - '0');
        return i > start ? value : -1;
    };
    size_t i = 0;
    if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) {
        parts[0] = digits(i, 4);
        parts[1] = digits(i, 2);
        parts[2] = digits(i, 2);
    } else {
        const auto take = [&](const std::string& mark) {
            if (t.compare(i, mark.size(), mark) != 0) return false;
            i += mark.size();
            return true;
        };
        parts[0] = digits(i, 4);
        std::string second, third;
        if (take("-")) {
            second = third = "-";
        } else if (take("/")) {
            second = third = "/";
        } else if (take("年")) {
            second = "月";
            third = "日";
        } else {
            return std::nullopt;
        }
        parts[1] = digits(i, 2);
        if (!take(second)) return std::nullopt;
        parts[2] = digits(i, 2);
        if (third == "日" && !take(third)) return std::nullopt;
    }
    if (i != t.size() || parts[0] < 1 || parts[1] < 0 || parts[2] < 0) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{parts[0]},
                                           std::chrono::month{static_cast<unsigned>(parts[1])},
                                           std::chrono::day{static_cast<unsigned>(parts[2])}};
    if (!date.ok()) return std::nullopt;
    return date;
}

// Items the module computes from the costs and writes itself; a value set by hand would not
// stay. A project group's totals and cost composition come from its projects.
bool isComputedItem(const std::string& code, bool projectGroup) {
    static const std::set<std::string> always = {"GCJSJ", "JSJJZB", "ORGTOTAL"};
    static const std::set<std::string> group = {
        "TOTAL", "CONTROLPRICE", "ZZJ", "ZZJDX", "QDF", "QSF", "QTCSF",           "ZCSB", "RGF",
        "CLF",   "JXF",          "GLF", "LR",    "GF",  "SJ",  "KZXMAQFHWMSGCSF", "QTF"};
    const std::string folded = UpperCase(Trim(code));
    return always.count(folded) || (projectGroup && group.count(folded));
}

// The value as the window would take it into the item; a value the window would not take
// is refused, with the reason, before anything is written.
std::string windowValue(THostSession& session, const TBaseInfo& item, const std::string& value) {
    const std::string name = "\"" + item.Code + "\"";
    const auto refuse = [](const std::string& why) {
        throw ECommandError(HostExit::Failure, why + "; nothing was written");
    };
    if (!session.IsProjectGroup() && session.GroupDocument() &&
        UpperCase(Trim(item.Code)) == "DQLB")
        refuse("the region class " + name +
               " of a unit project follows its project group; change it in the group's "
               "document " +
               session.GroupDocument()->GetDBFile());
    if (isComputedItem(item.Code, session.IsProjectGroup()))
        refuse(name + " is computed from the costs and cannot be set");
    if (value.empty()) return value;  // the window clears any content
    if (item.Kind == 2) {
        std::vector<std::string> entries;
        for (size_t start = 0; start <= item.ExtValue.size();) {
            const size_t end = std::min(item.ExtValue.find('\\', start), item.ExtValue.size());
            entries.push_back(item.ExtValue.substr(start, end - start));
            start = end + 1;
        }
        if (std::find(entries.begin(), entries.end(), value) == entries.end()) {
            std::string list;
            for (const std::string& entry : entries)
                if (!entry.empty()) list += (list.empty() ? "" : ", ") + entry;
            refuse(name + " takes one of its entries (" + (list.empty() ? "none" : list) +
                   "), not \"" + value + "\"");
        }
    }
    if (item.Kind == 4 || item.Kind == 5) {
        const auto date = typedDate(value);
        if (!date)
            refuse(name + " takes a date (2009-8-1, 2009/08/01, 20090801 or 2009年8月1日), not \"" +
                   value + "\"");
        return FormatItemDate(*date);
    }
    return value;
}

int commandSet(Context& c, const std::string& document, const std::string& code,
               const std::string& value, std::optional<int> group) {
    // A blank code would name the first heading row, which has none.
    if (Trim(code).empty())
        throw ECommandError(HostExit::NoItem, "no item has an empty code; give an item's code");
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    const auto hold = holdForWriting(document);
    auto opened = openSession(library, document, writingOptions());
    THostSession& session = *opened;
    // SetValue would make a new item of a misspelt code; refuse it instead.
    TBaseInfo* item = findItem(session, code, group);
    if (!item)
        throw ECommandError(HostExit::NoItem,
                            "no item " + describeItem(code, group) + " in " + document);
    const std::string stored = windowValue(session, *item, value);
    const bool written = group ? session.Module().SetGroupValue(code, *group, stored)
                               : session.Module().SetValue(code, stored);
    if (!written)
        throw ECommandError(HostExit::Failure,
                            "the module did not write " + describeItem(code, group));
    session.Save();
    const std::string now =
        group ? session.Module().GetGroupValue(code, *group) : session.Module().GetValue(code);
    c.Out << code << " = " << now << "\n";
    session.Close();
    printTrace(c, session);
    return HostExit::Ok;
}

// How list prints: a tab between the fields with \n, \t, \\ escaped; CSV; or JSON.
enum class TListForm { Plain, Csv, Json };

int commandList(Context& c, const std::string& document, TListForm form) {
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    TBaseInfoTable* table = session.Document().BaseInfoTable();
    if (!table || (!table->IsOpen() && !table->Open()))
        throw ECommandError(HostExit::Failure, "no basic-information table in " + document);
    TJsonWriter json;
    if (form == TListForm::Json)
        json.BeginObject().Key("document").String(document).Key("items").BeginArray();
    else if (form == TListForm::Csv)
        c.Out << "group,code,name,content\r\n";
    else
        c.Out << "组别\t代号\t名称\t内容\n";
    for (table->MoveFirst(); !table->Eof(); table->MoveNext()) {
        auto* item = dynamic_cast<TBaseInfo*>(table->GetCurObject());
        if (!item) continue;
        if (form == TListForm::Json)
            json.BeginObject()
                .Key("group")
                .Integer(item->GroupNo)
                .Key("code")
                .String(item->Code)
                .Key("name")
                .String(item->Name)
                .Key("content")
                .String(item->Content)
                .EndObject();
        else if (form == TListForm::Csv)
            c.Out << item->GroupNo << "," << csvField(item->Code) << "," << csvField(item->Name)
                  << "," << csvField(item->Content) << "\r\n";
        else
            c.Out << item->GroupNo << "\t" << oneLine(item->Code) << "\t" << oneLine(item->Name)
                  << "\t" << oneLine(item->Content) << "\n";
    }
    if (form == TListForm::Json) c.Out << json.EndArray().EndObject().Text();
    session.Close();
    printTrace(c, session);
    return HostExit::Ok;
}

int commandCheck(Context& c, const std::string& document, std::optional<int> mask, bool json) {
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    const int used = mask ? *mask : statusMask(session);
    std::string message;
    if (!session.Module().CheckRequired(message, used, false))
        throw ECommandError(HostExit::Failure, "no basic-information table in " + document);
    session.Close();
    if (json) {
        TJsonWriter out;
        out.BeginObject().Key("document").String(document).Key("mask").Integer(used);
        out.Key("passed").Bool(message.empty()).Key("report").BeginArray();
        for (const std::string& line : reportLines(message)) out.String(line);
        c.Out << out.EndArray().EndObject().Text();
    } else {
        c.Out << (message.empty() ? std::string("检测通过!") : withLineFeeds(message)) << "\n";
    }
    printTrace(c, session);
    return message.empty() ? HostExit::Ok : HostExit::Incomplete;
}

// The module's window on the screen until the user closes it (or for the given seconds);
// then the host saves and closes the document as it does when its own window closes. The
// window holds the document meanwhile; a document held by another window, or one this
// program may not write, is shown read-only (asked first when held) and never written.
int commandShow(Context& c, const std::string& document, std::optional<int> seconds,
                bool readOnly) {
    requireDocument(document);
    std::string why = "as asked";
    std::unique_ptr<TDocumentHold> hold;
    if (!readOnly && !TIoModule::CanWrite(document)) {
        readOnly = true;
        why = "this program may not write it";
    }
    if (!readOnly) {
        TDocumentHolder holder;
        try {
            hold = holdForWindow(document, holder);
        } catch (const EDocumentReadOnly& e) {  // a role that may only read takes no hold
            readOnly = true;
            const std::string what = e.what();
            why = what.substr(what.rfind(": ") + 2);
        }
        if (!hold && !readOnly) {
            const std::string held = heldMessage(document, holder);
            // A person at the screen is asked; without one the message says what to run.
            if (!askReadOnly(document, holder))
                throw ECommandError(
                    HostExit::Held,
                    held + "; to read it: baseinfo-host show --read-only " + document);
            readOnly = true;
            why = "held by " + holder.describe();
        }
    }
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    TSessionOptions options = readOnly ? readingOptions() : TSessionOptions{};
    options.Window = true;
    auto opened = openSession(library, document, std::move(options));
    THostSession& session = *opened;
    TIntfForm* form = session.Module().Form;
    if (!form) throw ECommandError(HostExit::Failure, "the module has no window");
    if (!session.GroupNote().empty())
        c.Err << "baseinfo-host: note: " << session.GroupNote() << "\n";
    if (readOnly)
        c.Err << "baseinfo-host: note: " << document << " is shown read-only (" << why
              << "); nothing is written\n";
    form->show();
    session.Module().RefreshView();
    // A save another user's change refused: the window shows the document as it now is.
    const TConflictReload reload([&session] { session.Reload(); });
    // The hold lasts as long as the window; one lost and not taken again leaves it read-only.
    TWindowHold windowHold(std::move(hold), session, form, [&c](const std::string& note) {
        c.Err << "baseinfo-host: note: " << note << std::endl;
    });
    if (seconds) QTimer::singleShot(std::max(0, *seconds) * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    readOnly = windowHold.readOnly();
    if (!readOnly) session.Save();
    session.Close();
    c.Out << "closed " << session.Document().GetDBFile() << (readOnly ? " (read-only)" : "")
          << "\n";
    printTrace(c, session);
    return HostExit::Ok;
}

// Shows the module's window off screen, opens every page through its navigation button as
// a user would, and writes a picture of each; the file names, one a line, go to out.
void renderPages(TIntfBaseInfo& module, const fs::path& folder, std::ostream& out) {
    TIntfForm* form = module.Form;
    if (!form) {
        out << "  (the module has no window)\n";
        return;
    }
    TWindowDriver window(module);
    for (const TWindowPage& page : WindowPages()) {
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
    RemoveDocumentFiles(to.string());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    std::error_code ec;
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
    RemoveDocumentFiles(to.string());
    TIoModule::CopyDocument(from, to.string());
}

// Whether the named document is there to copy: a file, or a document on the server.
bool documentToCopy(const std::string& name) {
    std::error_code ec;
    return TIoModule::IsServerName(name) ? TIoModule::DocumentExists(name)
                                         : fs::is_regular_file(name, ec);
}

int commandDemo(Context& c, const std::string& document, const std::string& folder) {
    requireDocument(document);
    fs::create_directories(folder);
    // The demonstration changes the document; it works on a copy, a file in the folder (of
    // a document on a server too), so the original stays as it was and every run shows the
    // same.
    const bool onServer = TIoModule::IsServerName(document);
    const std::string original = onServer ? document : fs::absolute(document).string();
    std::string name = TIoModule::OwnName(original);
    if (onServer && !IsPlainFileName(name)) name = "document";
    if (onServer && fs::path(name).extension() != ".db") name += ".db";
    const fs::path copy = fs::absolute(fs::path(folder) / name);
    const bool inPlace = !onServer && fs::exists(copy) && fs::equivalent(original, copy);
    if (!inPlace) copyForDemo(original, copy);
    {
        std::unique_ptr<TIoModule> data = TIoModule::OpenDocument(copy.string(), false);
        const std::string group = THostSession::ReadHostKey(*data, HostKey::ProjectGroup);
        if (!inPlace && IsPlainFileName(group)) {
            const std::string groupSource = TIoModule::NameBeside(original, group);
            if (documentToCopy(groupSource)) copyForDemo(groupSource, copy.parent_path() / group);
        }
    }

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
        const std::string name = item ? item->Name : std::string();
        const std::string value =
            group ? module.GetGroupValue(s.Code, *group) : module.GetValue(s.Code);
        out << "  " << (name.empty() ? s.Code : name) << " (" << s.Code << "): " << value << "\n";
    }

    const int mask = statusMask(session);
    out << "\n[required-item check] mask " << mask << "\n";
    std::string message;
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

    const auto& calls = session.Log().Records();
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
    file.close();
    if (!file) throw ECommandError(HostExit::Failure, "cannot write " + report.string());
    c.Out << out.str() << "\nwritten: " << report.string() << "\n";
    return HostExit::Ok;
}

// The host's commands, in the order the usage text lists them. Each names the exit codes
// it gives besides 0 and 1, for its help.
const std::vector<TCommand>& Commands() {
    using namespace HostExit;
    static const std::vector<TCommand> commands = {
        {"info",
         "[--json]",
         "print the plug-in's module id, display name and entry name\n",
         0,
         0,
         {},
         {"--json"},
         [](Context& c, const TArguments& a) { return commandInfo(c, a.Flag("--json")); },
         "  --json    print {\"id\", \"displayName\", \"entryName\"}\n",
         {Plugin},
         "info --json"},
        {"open",
         "DOCUMENT",
         "run the module through InitModule, OpenModule and\n"
         "CloseModule on DOCUMENT\n",
         1,
         1,
         {},
         {},
         [](Context& c, const TArguments& a) { return commandOpen(c, a[0]); },
         "  DOCUMENT  the document (.db)\n",
         {Plugin, Document, Failure, Held},
         "open Samples/Sample.db"},
        {"show",
         "DOCUMENT [--seconds N] [--read-only]",
         "show the module's window on DOCUMENT until it is closed\n"
         "(or for N seconds); closing the window saves. The window\n"
         "holds the document meanwhile. Read-only (asked, held by\n"
         "another window, or not writable): nothing is edited or written\n",
         1,
         1,
         {"--seconds"},
         {"--read-only"},
         [](Context& c, const TArguments& a) {
             std::optional<int> seconds;
             if (auto text = a.Option("--seconds")) seconds = parseInteger(*text, "SECONDS");
             return commandShow(c, a[0], seconds, a.Flag("--read-only"));
         },
         "  DOCUMENT     the document (.db)\n"
         "  --seconds N  close the window after N seconds\n"
         "  --read-only  open the window read-only: nothing is edited or written\n",
         {Plugin, Document, Failure, Held},
         "show Samples/Sample.db"},
        {"new",
         "SOURCE DOCUMENT",
         "create DOCUMENT from the description SOURCE (JSON): the\n"
         "new-project wizard answers from it, the module applies\n"
         "the template, then the item values of SOURCE are written\n",
         2,
         2,
         {},
         {},
         [](Context& c, const TArguments& a) { return commandNew(c, a[0], a[1]); },
         "  SOURCE    the description (JSON, see app/sample/documents/README.md)\n"
         "  DOCUMENT  the document to create; never replaces one\n",
         {Plugin, Document, Failure, NoItem, Source},
         "new app/sample/documents/Sample.json Project.db"},
        {"get",
         "DOCUMENT CODE [GROUP] [--json]",
         "print the content of an item\n",
         2,
         3,
         {},
         {"--json"},
         [](Context& c, const TArguments& a) {
             const std::optional<int> group = a.Integer(2, "GROUP");
             return commandGet(c, a[0], a[1], group, a.Flag("--json"));
         },
         "  DOCUMENT  the document (.db)\n"
         "  CODE      the item's code (\"YSMC\")\n"
         "  GROUP     the item's group, where a code is in several\n"
         "  --json    print {\"document\", \"code\", \"group\", \"value\"}; without\n"
         "            it the content as stored, then a line feed\n",
         {Plugin, Document, Failure, NoItem},
         "get Samples/Sample.db YSMC --json"},
        {"set",
         "DOCUMENT CODE VALUE [GROUP]",
         "change the content of an item and save, as the window\n"
         "would: a pick-list item takes one of its entries, a date\n"
         "item a date (2009-8-1, 2009/08/01, 20090801, 2009年8月1日);\n"
         "computed items are refused\n",
         3,
         4,
         {},
         {},
         [](Context& c, const TArguments& a) {
             const std::optional<int> group = a.Integer(3, "GROUP");
             return commandSet(c, a[0], a[1], a[2], group);
         },
         "  DOCUMENT  the document (.db)\n"
         "  CODE      the item's code\n"
         "  VALUE     the new content\n"
         "  GROUP     the item's group, where a code is in several\n",
         {Plugin, Document, Failure, NoItem, Held},
         "set Project.db BZDW \"某某设计院\""},
        {"list",
         "DOCUMENT [--csv | --json]",
         "print every item: group, code, name, content\n",
         1,
         1,
         {},
         {"--csv", "--json"},
         [](Context& c, const TArguments& a) {
             if (a.Flag("--csv") && a.Flag("--json"))
                 throw EUsageError("list takes --csv or --json, not both");
             return commandList(c, a[0],
                                a.Flag("--json")  ? TListForm::Json
                                : a.Flag("--csv") ? TListForm::Csv
                                                  : TListForm::Plain);
         },
         "  DOCUMENT  the document (.db)\n"
         "  --csv     RFC 4180: a header line, fields quoted where needed,\n"
         "            lines ending in CR LF\n"
         "  --json    print {\"document\", \"items\": [{\"group\", \"code\",\n"
         "            \"name\", \"content\"}]}\n"
         "  Without either: one item a line, fields between tabs, with\n"
         "  line breaks, tabs and backslashes written \\n, \\r, \\t, \\\\.\n",
         {Plugin, Document, Failure},
         "list Samples/Sample.db --csv"},
        {"check",
         "DOCUMENT [MASK] [--json]",
         "run the required-item check (MASK: 1 tender, 2 bid,\n"
         "4 project characteristics; default from the compile status)\n",
         1,
         2,
         {},
         {"--json"},
         [](Context& c, const TArguments& a) {
             const std::optional<int> mask = a.Integer(1, "MASK");
             return commandCheck(c, a[0], mask, a.Flag("--json"));
         },
         "  DOCUMENT  the document (.db)\n"
         "  MASK      the sum of 1 tender, 2 bid, 4 project characteristics\n"
         "  --json    print {\"document\", \"mask\", \"passed\", \"report\": [lines]}\n",
         {Plugin, Document, Failure, Incomplete},
         "check Samples/Sample.db 1 --json"},
        TemplateSaveCommand(),
        TemplateApplyCommand(),
        ExportCommand(),
        DescriptionGetCommand(),
        DescriptionSetCommand(),
        RenderCommand(),
        ReportCommand(),
        DesktopCommand(),
        {"demo",
         "DOCUMENT --out FOLDER",
         "open a copy of DOCUMENT in FOLDER with all stand-ins, show\n"
         "the title items and the check, change the region class,\n"
         "render every page of the window to FOLDER/page*.png,\n"
         "and show what reached the other modules; FOLDER/demo.txt\n",
         1,
         1,
         {"--out"},
         {},
         [](Context& c, const TArguments& a) {
             const std::optional<std::string> folder = a.Option("--out");
             if (!folder || folder->empty()) throw EUsageError("demo needs --out FOLDER");
             return commandDemo(c, a[0], *folder);
         },
         "  DOCUMENT      the document (.db); it stays as it is\n"
         "  --out FOLDER  where the copy, demo.txt and the pictures go (pages\n"
         "                0-4 and 6; page 5 has no button and cannot be reached)\n",
         {Plugin, Document, Failure},
         "demo Samples/Sample.db --out out"},
        CopyCommand(),
    };
    return commands;
}

// One entry of the usage text: the call, and beside it (or below it, when the call is long)
// what it does.
std::string usageEntry(const std::string& call, const std::string& usage) {
    constexpr size_t column = 30;
    std::string entry = "  " + call;
    if (entry.size() < column)
        entry.append(column - entry.size(), ' ');
    else
        entry += "\n" + std::string(column, ' ');
    for (size_t begin = 0; begin < usage.size();) {
        size_t end = usage.find('\n', begin);
        end = end == std::string::npos ? usage.size() : end + 1;
        if (begin > 0) entry.append(column, ' ');
        entry.append(usage, begin, end - begin);
        begin = end;
    }
    return entry;
}

std::string commandCall(const TCommand& command) {
    return std::string(command.Name) + (*command.Arguments ? " " : "") + command.Arguments;
}

// The exit codes, one a line: 0 and 1, then the given ones.
std::string exitLines(const std::vector<int>& codes) {
    std::string lines;
    std::vector<int> all = {HostExit::Ok, HostExit::Usage};
    all.insert(all.end(), codes.begin(), codes.end());
    for (int code : all) lines += "  " + std::to_string(code) + "  " + ExitMeaning(code) + "\n";
    return lines;
}

// What `help COMMAND` and `COMMAND --help` print.
std::string commandHelp(const TCommand& command) {
    std::string text =
        "Usage: baseinfo-host " + commandCall(command) + " [--trace]\n\n" + command.Usage + "\n";
    if (*command.Details) text += std::string("Arguments and options:\n") + command.Details;
    text += "  --trace   print the calls that reached the other host modules\n\n";
    text += "Exit status:\n" + exitLines(command.Exits) + "\n";
    text += std::string("Example:\n  baseinfo-host ") + command.Example + "\n";
    return text;
}

const std::string& UsageText() {
    static const std::string text = [] {
        std::string t =
            "Usage: baseinfo-host COMMAND [ARGUMENTS] [--trace]\n"
            "\n"
            "The reference host of the basic-information module. It loads libBaseInfo.so from\n"
            "its own folder and gives the module stand-ins of the other host modules.\n"
            "\n"
            "Commands:\n";
        for (const TCommand& command : Commands())
            t += usageEntry(commandCall(command), command.Usage);
        t += usageEntry("help COMMAND, COMMAND --help", "show what COMMAND takes and gives\n");
        t += usageEntry("--help, -h", "show this text\n");
        t += "\n"
             "--trace prints the calls that reached the other host modules. A lone -- ends the\n"
             "options: the words after it are arguments (set DOC CODE -- --text).\n"
             "\n"
             "Exit status:\n";
        std::vector<int> codes;
        for (int code = HostExit::Usage + 1; *ExitMeaning(code); ++code) codes.push_back(code);
        t += exitLines(codes);
        return t;
    }();
    return text;
}

// The words after the command's name, sorted into plain words, option values and flags.
TArguments parseArguments(const TCommand& command, const std::vector<std::string>& words) {
    const std::string wrong = std::string("wrong arguments for ") + command.Name;
    auto among = [](const std::vector<std::string>& list, const std::string& word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    TArguments arguments;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        // After a lone "--" every word is plain, so a value may begin with "--".
        if (!optionsEnded && words[i] == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded) {
            arguments.Plain.push_back(words[i]);
            continue;
        }
        if (among(command.Flags, words[i])) {
            if (among(arguments.Flags, words[i])) throw EUsageError(wrong);
            arguments.Flags.push_back(words[i]);
            continue;
        }
        if (!among(command.Options, words[i])) {
            if (words[i].size() > 2 && words[i].compare(0, 2, "--") == 0)
                throw EUsageError(command.Name + std::string(" has no option ") + words[i]);
            arguments.Plain.push_back(words[i]);
            continue;
        }
        if (i + 1 >= words.size() || arguments.Options.count(words[i])) throw EUsageError(wrong);
        arguments.Options[words[i]] = words[i + 1];
        ++i;
    }
    if (arguments.Plain.size() < command.MinPlain || arguments.Plain.size() > command.MaxPlain)
        throw EUsageError(wrong);
    return arguments;
}

// Every command ends here on an error, with a message instead of a crash.
int guarded(Context& c, const TCommand& command, const std::function<int()>& run) {
    try {
        return run();
    } catch (const EUsageError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n"
              << "Usage: baseinfo-host " << commandCall(command) << "\n"
              << "See: baseinfo-host help " << command.Name << "\n";
        return HostExit::Usage;
    } catch (const ECommandError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n";
        return e.Code;
    } catch (const EPluginError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n";
        return HostExit::Plugin;
    } catch (const EHostError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n";
        return HostExit::Document;
    } catch (const ESourceError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n";
        return HostExit::Source;
    } catch (const std::exception& e) {
        c.Err << "baseinfo-host: error: " << e.what() << "\n";
        return HostExit::Failure;
    } catch (...) {
        c.Err << "baseinfo-host: unknown error\n";
        return HostExit::Failure;
    }
}

// The command the words begin with, and how many words its name takes.
std::pair<const TCommand*, size_t> findCommand(const std::vector<std::string>& words) {
    for (const TCommand& command : Commands()) {
        const std::string name = command.Name;
        if (!words.empty() && words[0] == name) return {&command, 1};
        if (words.size() >= 2 && words[0] + " " + words[1] == name) return {&command, 2};
    }
    return {nullptr, 0};
}

// The commands whose name begins with the word ("template": save and apply).
std::vector<const TCommand*> commandFamily(const std::string& word) {
    std::vector<const TCommand*> family;
    for (const TCommand& command : Commands()) {
        const std::string name = command.Name;
        if (name.compare(0, word.size() + 1, word + " ") == 0) family.push_back(&command);
    }
    return family;
}

// help COMMAND: the command's help; for a family, each of its commands'.
int printHelp(Context& c, const std::vector<std::string>& words) {
    auto [command, used] = findCommand(words);
    if (command && used == words.size()) {
        c.Out << commandHelp(*command);
        return HostExit::Ok;
    }
    const auto family =
        words.size() == 1 ? commandFamily(words[0]) : std::vector<const TCommand*>{};
    if (family.empty()) {
        c.Err << "baseinfo-host: no command " << (words.empty() ? "" : words[0])
              << (words.size() > 1 ? " " + words[1] : "") << "\n"
              << "See: baseinfo-host --help\n";
        return HostExit::Usage;
    }
    for (size_t i = 0; i < family.size(); ++i) c.Out << (i ? "\n" : "") << commandHelp(*family[i]);
    return HostExit::Ok;
}

}  // namespace

const char* HostUsage() {
    return UsageText().c_str();
}

int RunHost(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    Context c{out, err};
    std::vector<std::string> args;
    bool optionsEnded = false;
    for (const std::string& a : arguments) {
        optionsEnded = optionsEnded || a == "--";
        if (a == "--trace" && !optionsEnded)
            c.Trace = true;
        else
            args.push_back(a);
    }
    if (args.empty()) {
        err << UsageText();
        return HostExit::Usage;
    }
    const std::string& name = args[0];
    if (name == "--help" || name == "-h") {
        out << UsageText();
        return HostExit::Ok;
    }
    if (name == "help") {
        if (args.size() == 1) {
            out << UsageText();
            return HostExit::Ok;
        }
        return printHelp(c, std::vector<std::string>(args.begin() + 1, args.end()));
    }
    auto [command, used] = findCommand(args);
    const std::vector<std::string> words(args.begin() + static_cast<long>(used), args.end());
    if (!command) {
        // "template" alone, or "template frobnicate": what the family offers.
        const auto family = commandFamily(name);
        err << "baseinfo-host: unknown command: " << name
            << (family.empty() || args.size() < 2 ? "" : " " + args[1]) << "\n";
        for (const TCommand* k : family) err << "Usage: baseinfo-host " << commandCall(*k) << "\n";
        err << "See: baseinfo-host --help\n";
        return HostExit::Usage;
    }
    const auto optionsEnd = std::find(words.begin(), words.end(), "--");
    if (std::find(words.begin(), optionsEnd, "--help") != optionsEnd ||
        std::find(words.begin(), optionsEnd, "-h") != optionsEnd) {
        out << commandHelp(*command);
        return HostExit::Ok;
    }
    // The arguments are read inside the guard too: a bad one is a message, not a crash.
    return guarded(c, *command, [&] { return command->Run(c, parseArguments(*command, words)); });
}
