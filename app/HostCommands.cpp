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
#include "app/HostMainWindow.h"
#include "app/HostSession.h"
#include "app/NewDocumentFile.h"
#include "app/PluginLibrary.h"
#include "app/ReadOnlyWindow.h"
#include "app/ReportCommand.h"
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

// A failure with the exit code it maps to.
struct ECommandError : std::runtime_error {
    ECommandError(int code, const std::string& message) : std::runtime_error(message), Code(code) {}
    int Code;
};

// A command line that does not fit its command; answered with the usage text.
struct EUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Context {
    std::ostream& Out;
    std::ostream& Err;
    bool Trace = false;
};

void requireDocument(const std::string& document) {
    std::error_code ec;
    if (!fs::exists(document, ec))
        throw ECommandError(HostExit::Document, "document not found: " + document);
    if (!fs::is_regular_file(document, ec))
        throw ECommandError(HostExit::Document, "not a document file: " + document);
}

int parseInteger(const std::string& text, const std::string& what) {
    const std::string t = Trim(text);
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(t, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (t.empty() || used != t.size())
        throw ECommandError(HostExit::Usage, what + " must be an integer, not \"" + text + "\"");
    return value;
}

// The session of a document; a document the data package refuses is a document error.
std::unique_ptr<THostSession> openSession(TPluginLibrary& library, const std::string& document,
                                          TSessionOptions options = {}) {
    try {
        return std::make_unique<THostSession>(library, document, std::move(options));
    } catch (const EHostError& e) {
        throw ECommandError(HostExit::Document,
                            "cannot open document " + document + ": " + e.what());
    }
}

// A command waits this long for another program's short write to end.
constexpr int kCommandWaitMs = 5000;
// A window waits this long for the commands that write the document to end.
constexpr int kShowWaitMs = 2000;

TSessionOptions readingOptions() {
    TSessionOptions options;
    options.ReadOnly = true;
    return options;
}

TSessionOptions writingOptions() {
    TSessionOptions options;
    options.WaitMs = kCommandWaitMs;
    return options;
}

std::string heldMessage(const std::string& document, const TDocumentHolder& holder) {
    return "document " + document + " is held by " + holder.describe() + ", whose window edits it";
}

// The hold of a command that writes: refused while a window holds the document.
std::unique_ptr<TDocumentHold> holdForWriting(const std::string& document) {
    TDocumentHolder holder;
    auto hold = TDocumentHold::tryTake(document, TDocumentHold::Mode::Shared, &holder);
    if (!hold)
        throw ECommandError(HostExit::Held,
                            heldMessage(document, holder) + "; nothing was written");
    return hold;
}

const char* yesNo(bool value) {
    return value ? "true" : "false";
}

void printTrace(Context& c, THostSession& session) {
    if (c.Trace) c.Out << session.Log().Text();
}

// The item with the code (and group), or none.
TBaseInfo* findItem(THostSession& session, const std::string& code, std::optional<int> group) {
    TBaseInfoTable* table = session.Document().BaseInfoTable();
    if (!table || (!table->IsOpen() && !table->Open())) return nullptr;
    const bool found =
        group ? table->Locate("Code;GroupNo", {TFieldValue{code}, TFieldValue{int64_t{*group}}})
              : table->Locate("Code", TFieldValue{code});
    return found ? dynamic_cast<TBaseInfo*>(table->GetCurObject()) : nullptr;
}

std::string describeItem(const std::string& code, std::optional<int> group) {
    return "\"" + code + "\"" + (group ? " in group " + std::to_string(*group) : "");
}

// A content on one line: line breaks and tabs written as \r, \n, \t.
std::string oneLine(const std::string& text) {
    std::string result;
    for (char ch : text) {
        if (ch == '\n')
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

int commandInfo(Context& c) {
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    const TModuleInfo& info = library.Info();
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
    TBaseInfoTable* table = document.BaseInfoTable();
    if (!table || (!table->IsOpen() && !table->Open()))
        throw ECommandError(HostExit::Failure, "no basic-information table");
    TBaseInfo* item = table->Locate("Code", TFieldValue{std::string("BZXX")})
                          ? dynamic_cast<TBaseInfo*>(table->GetCurObject())
                          : dynamic_cast<TBaseInfo*>(table->NewObject(""));
    if (!item) throw ECommandError(HostExit::Failure, "cannot store the compile description");
    item->Code = "BZXX";
    item->Blob = std::move(rtf);
    item->Save(2);
}

// Everything of the new document: the host's part (kind, group, bill or projects), then the
// module opens it as a new document and the description's values are written.
std::string buildDocument(Context& c, TPluginLibrary& library, const TDocumentSource& source,
                          const std::string& sourcePath, const std::string& file) {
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
    auto opened = openSession(library, file, {true, source.Wizard});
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
    std::error_code ec;
    if (fs::exists(document, ec) || fs::is_symlink(document, ec))
        throw ECommandError(HostExit::Document,
                            "document exists: " + document + " (new never replaces a document)");
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    const fs::path target = fs::absolute(document).lexically_normal();
    RemoveDeadBuilds(target);
    // A kill at any moment leaves no document or a whole one, never half of one.
    const fs::path built = BuildingFile(target);
    std::string summary;
    try {
        summary = buildDocument(c, library, source, sourcePath, built.string());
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
               std::optional<int> group) {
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
    c.Out << value << "\n";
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

int commandList(Context& c, const std::string& document) {
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    TBaseInfoTable* table = session.Document().BaseInfoTable();
    if (!table || (!table->IsOpen() && !table->Open()))
        throw ECommandError(HostExit::Failure, "no basic-information table in " + document);
    c.Out << "组别\t代号\t名称\t内容\n";
    for (table->MoveFirst(); !table->Eof(); table->MoveNext()) {
        auto* item = dynamic_cast<TBaseInfo*>(table->GetCurObject());
        if (!item) continue;
        c.Out << item->GroupNo << "\t" << oneLine(item->Code) << "\t" << oneLine(item->Name) << "\t"
              << oneLine(item->Content) << "\n";
    }
    session.Close();
    printTrace(c, session);
    return HostExit::Ok;
}

int commandCheck(Context& c, const std::string& document, std::optional<int> mask) {
    requireDocument(document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    const int used = mask ? *mask : statusMask(session);
    std::string message;
    if (!session.Module().CheckRequired(message, used, false))
        throw ECommandError(HostExit::Failure, "no basic-information table in " + document);
    session.Close();
    c.Out << (message.empty() ? std::string("检测通过!") : withLineFeeds(message)) << "\n";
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
        // A command's short write ends soon; a window's hold does not.
        hold = TDocumentHold::take(document, TDocumentHold::Mode::Exclusive, kShowWaitMs, &holder);
        if (!hold) {
            const std::string held = heldMessage(document, holder);
            // A person at the screen is asked; without one the message says what to run.
            if (platform::ShowQueryMsg("文档 " + document + " 正由 " + holder.describe() +
                                       " 编辑。\n以只读方式打开？") != platform::idYes)
                throw ECommandError(
                    HostExit::Held,
                    held + "; to read it: baseinfo-host show --read-only " + document);
            readOnly = true;
            why = "held by " + holder.describe();
        }
    }
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readOnly ? readingOptions() : TSessionOptions{});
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
    QTimer readOnlyWatch;
    if (readOnly) {
        KeepReadOnly(*form);
        QObject::connect(&readOnlyWatch, &QTimer::timeout, [form] { KeepReadOnly(*form); });
        readOnlyWatch.start(200);
    }
    if (seconds) QTimer::singleShot(std::max(0, *seconds) * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    readOnlyWatch.stop();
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
    struct Page {
        const char* Button;
        const char* File;
    };
    static const Page pages[] = {
        {"btnBudgetInfo", "page0-budget.png"},        {"btnCompileInfo", "page1-description.png"},
        {"btnAttrInfo", "page2-characteristics.png"}, {"btnCalcInfo", "page3-calculation.png"},
        {"btnTechNorm", "page4-indicators.png"},      {"btnOnlineFiling", "page6-filing.png"},
    };
    form->show();
    for (const Page& page : pages) {
        platform::TControl* button = form->findControl(page.Button);
        if (!button || !button->visible()) continue;
        button->click();
        module.RefreshView();
        const fs::path file = folder / page.File;
        out << "  "
            << (platform::renderToPng(*form, file.string()) ? file.string()
                                                            : "cannot write " + file.string())
            << "\n";
    }
    form->hide();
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

int commandDemo(Context& c, const std::string& document, const std::string& folder) {
    requireDocument(document);
    fs::create_directories(folder);
    // The demonstration changes the document; it works on a copy, so the sample stays as
    // built and every run shows the same.
    const fs::path original = fs::absolute(document);
    const fs::path copy = fs::absolute(fs::path(folder) / original.filename());
    const bool inPlace = fs::exists(copy) && fs::equivalent(original, copy);
    if (!inPlace) copyDocument(original, copy);
    {
        std::unique_ptr<TIoModule> data = TIoModule::OpenDocument(copy.string(), false);
        const std::string group = THostSession::ReadHostKey(*data, HostKey::ProjectGroup);
        const fs::path groupFile = original.parent_path() / group;
        std::error_code ec;
        if (!inPlace && IsPlainFileName(group) && fs::is_regular_file(groupFile, ec))
            copyDocument(groupFile, copy.parent_path() / group);
    }

    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, copy.string());
    THostSession& session = *opened;
    TIntfBaseInfo& module = session.Module();
    std::ostringstream out;
    out << "baseinfo-host demo\n";
    out << "document: " << copy.string()
        << (inPlace ? "\n" : " (copy of " + original.string() + ")\n");
    if (TIoModule* group = session.GroupDocument())
        out << "project group: " << group->GetDBFile() << "\n";
    else
        out << "project group: none"
            << (session.GroupNote().empty() ? "" : " (" + session.GroupNote() + ")") << "\n";
    out << "InitModule: " << yesNo(session.InitResult)
        << ", OpenModule: " << yesNo(session.OpenResult) << "\n";
    const size_t openedCalls = session.Log().Records().size();

    out << "\n[标题项]\n";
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
    out << "\n[检查必填项] mask " << mask << "\n";
    std::string message;
    if (module.CheckRequired(message, mask, false))
        out << (message.empty() ? std::string("检测通过!") : withLineFeeds(message)) << "\n";
    else
        out << "no basic-information table\n";

    out << "\n[地区类别]\n";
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

    out << "\n[页面图片]\n";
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
    printCalls("打开文档时其他模块收到的调用", 0, openedCalls);
    printCalls("修改地区类别后其他模块收到的调用", openedCalls, regionCalls);
    printCalls("打开各页面时其他模块收到的调用", regionCalls, pageCalls);
    printCalls("保存与关闭时其他模块收到的调用", pageCalls, calls.size());

    const fs::path report = fs::path(folder) / "demo.txt";
    std::ofstream file(report, std::ios::binary);
    file << out.str();
    file.close();
    if (!file) throw ECommandError(HostExit::Failure, "cannot write " + report.string());
    c.Out << out.str() << "\nwritten: " << report.string() << "\n";
    return HostExit::Ok;
}

// The words after a command's name: the plain ones in order, and the values of its options.
struct TArguments {
    std::vector<std::string> Plain;
    std::map<std::string, std::string> Options;
    std::set<std::string> Flags;

    bool Flag(const std::string& name) const { return Flags.count(name) > 0; }

    const std::string& operator[](size_t index) const { return Plain[index]; }
    // The plain word at index as an integer, none when the word is not there.
    std::optional<int> Integer(size_t index, const std::string& what) const {
        if (index >= Plain.size()) return std::nullopt;
        return parseInteger(Plain[index], what);
    }
    std::optional<std::string> Option(const std::string& name) const {
        auto it = Options.find(name);
        if (it == Options.end()) return std::nullopt;
        return it->second;
    }
};

// One command of the host: how it is called, what the usage text says of it, and what it
// runs. Options take one value each, flags none; both may stand anywhere after the name.
struct TCommand {
    const char* Name;
    const char* Arguments;  // as the usage text shows them
    const char* Usage;      // what it does; lines end with '\n'
    size_t MinPlain;
    size_t MaxPlain;
    std::vector<std::string> Options;
    std::function<int(Context&, const TArguments&)> Run;
    std::vector<std::string> Flags = {};
};

const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"info",
         "",
         "print the plug-in's module id, display name and entry name\n",
         0,
         0,
         {},
         [](Context& c, const TArguments&) { return commandInfo(c); }},
        {"open",
         "DOCUMENT",
         "run the module through InitModule, OpenModule and\n"
         "CloseModule on DOCUMENT\n",
         1,
         1,
         {},
         [](Context& c, const TArguments& a) { return commandOpen(c, a[0]); }},
        {"show",
         "DOCUMENT [--seconds N] [--read-only]",
         "show the module's window on DOCUMENT until it is closed\n"
         "(or for N seconds), then save and close; the window holds\n"
         "the document meanwhile. Read-only (asked, held by another\n"
         "window, or not writable): nothing is edited or written\n",
         1,
         1,
         {"--seconds"},
         [](Context& c, const TArguments& a) {
             std::optional<int> seconds;
             if (auto text = a.Option("--seconds")) seconds = parseInteger(*text, "SECONDS");
             return commandShow(c, a[0], seconds, a.Flag("--read-only"));
         },
         {"--read-only"}},
        {"new",
         "SOURCE DOCUMENT",
         "create DOCUMENT from the description SOURCE (JSON): the\n"
         "new-project wizard answers from it, the module applies\n"
         "the template, then the item values of SOURCE are written\n",
         2,
         2,
         {},
         [](Context& c, const TArguments& a) { return commandNew(c, a[0], a[1]); }},
        {"get",
         "DOCUMENT CODE [GROUP]",
         "print the content of an item\n",
         2,
         3,
         {},
         [](Context& c, const TArguments& a) {
             const std::optional<int> group = a.Integer(2, "GROUP");
             return commandGet(c, a[0], a[1], group);
         }},
        {"set",
         "DOCUMENT CODE VALUE [GROUP]",
         "change the content of an item and save, as the window\n"
         "would: a pick-list item takes one of its entries, a date\n"
         "item a date (2009-8-1, 2009/08/01, 20090801, 2009年8月1日);\n"
         "computed items are refused\n",
         3,
         4,
         {},
         [](Context& c, const TArguments& a) {
             const std::optional<int> group = a.Integer(3, "GROUP");
             return commandSet(c, a[0], a[1], a[2], group);
         }},
        {"list",
         "DOCUMENT",
         "print every item: group, code, name, content\n",
         1,
         1,
         {},
         [](Context& c, const TArguments& a) { return commandList(c, a[0]); }},
        {"check",
         "DOCUMENT [MASK]",
         "run the required-item check (MASK: 1 tender, 2 bid,\n"
         "4 project characteristics; default from the compile status)\n",
         1,
         2,
         {},
         [](Context& c, const TArguments& a) {
             const std::optional<int> mask = a.Integer(1, "MASK");
             return commandCheck(c, a[0], mask);
         }},
        {"desktop",
         "[DOCUMENT]",
         "the host's main window with menus, on DOCUMENT\n",
         0,
         1,
         {},
         [](Context& c, const TArguments& a) {
             return RunDesktopCommand(a.Plain.empty() ? std::string() : a[0], c.Out, c.Err);
         }},
        {"report",
         "DOCUMENT OUT.pdf",
         "write the printed basic information (A4) to OUT.pdf\n",
         2,
         2,
         {},
         [](Context& c, const TArguments& a) {
             return RunReportCommand(a[0], a[1], c.Out, c.Err);
         }},
        {"demo",
         "DOCUMENT --out FOLDER",
         "open a copy of DOCUMENT in FOLDER with all stand-ins, show\n"
         "the title items and the check, change the region class,\n"
         "render every page of the window to FOLDER/page*.png,\n"
         "and show what reached the other modules; FOLDER/demo.txt\n",
         1,
         1,
         {"--out"},
         [](Context& c, const TArguments& a) {
             const std::optional<std::string> folder = a.Option("--out");
             if (!folder || folder->empty()) throw EUsageError("demo needs --out FOLDER");
             return commandDemo(c, a[0], *folder);
         }},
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

std::string commandUsage(const TCommand& command) {
    const std::string call =
        std::string(command.Name) + (*command.Arguments ? " " : "") + command.Arguments;
    return usageEntry(call, command.Usage);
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
        for (const TCommand& command : Commands()) t += commandUsage(command);
        t += usageEntry("--help, -h", "show this text\n");
        t += "\n"
             "--trace prints the calls that reached the other host modules.\n"
             "\n"
             "Exit status: 0 success, 1 wrong usage, 2 plug-in missing or unusable,\n"
             "3 document missing, unreadable or (new) already there, 4 any other error,\n"
             "5 no such item, 6 description missing or invalid, 7 required items missing,\n"
             "8 document held by another program's window.\n";
        return t;
    }();
    return text;
}

// The words after the command's name, sorted into plain words and option values.
TArguments parseArguments(const TCommand& command, const std::vector<std::string>& words) {
    const std::string wrong = std::string("wrong arguments for ") + command.Name;
    TArguments arguments;
    for (size_t i = 0; i < words.size(); ++i) {
        if (std::find(command.Flags.begin(), command.Flags.end(), words[i]) !=
            command.Flags.end()) {
            if (!arguments.Flags.insert(words[i]).second) throw EUsageError(wrong);
            continue;
        }
        const bool isOption = std::find(command.Options.begin(), command.Options.end(), words[i]) !=
                              command.Options.end();
        if (!isOption) {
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
int guarded(Context& c, const std::function<int()>& command) {
    try {
        return command();
    } catch (const EUsageError& e) {
        c.Err << "baseinfo-host: " << e.what() << "\n" << UsageText();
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

}  // namespace

const char* HostUsage() {
    return UsageText().c_str();
}

int RunHost(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    Context c{out, err};
    std::vector<std::string> args;
    for (const std::string& a : arguments) {
        if (a == "--trace")
            c.Trace = true;
        else
            args.push_back(a);
    }
    if (args.empty()) {
        err << UsageText();
        return HostExit::Usage;
    }
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        out << UsageText();
        return HostExit::Ok;
    }
    const auto& commands = Commands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const TCommand& k) { return name == k.Name; });
    if (command == commands.end()) {
        err << "baseinfo-host: unknown command: " << name << "\n" << UsageText();
        return HostExit::Usage;
    }
    // The arguments are read inside the guard too: a bad one is a message, not a crash.
    return guarded(c, [&] {
        const TArguments parsed =
            parseArguments(*command, std::vector<std::string>(args.begin() + 1, args.end()));
        return command->Run(c, parsed);
    });
}
