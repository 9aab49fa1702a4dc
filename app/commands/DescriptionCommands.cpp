/*
 * Reads and stores a document's compile description, which is RTF kept in the blob of one
 * basic-information item. Reading takes either the stored bytes or what the window's editor shows
 * with its markers filled in, and sends the result to a file or the standard output. Storing reads
 * the input file, converts word-processor formats, checks that the result is RTF and passes it to
 * a routine that opens a session, writes and commits, and that can be repeated as a whole after a
 * conflict. The input is checked before a session is opened, so a bad file never reaches the
 * document.
 */
#include "app/commands/DescriptionCommands.h"

#include <stdlib.h>
#include <optional>

#include <QTextEdit>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/HostCommands.h"
#include "app/HostSession.h"
#include "app/InputFile.h"
#include "app/PluginLibrary.h"
#include "app/commands/JsonWriter.h"
#include "app/commands/OutputFile.h"
#include "app/commands/WindowDriver.h"
#include "host/BaseInfo.h"
#include "host/ChangeLog.h"
#include "host/IoModule.h"
#include "intf/IntfBaseInfo.h"
#include "intf/IntfForm.h"
#include "platform/Controls.h"
#include "platform/richedit/RichEditDocument.h"
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "platform/richedit/WordConverter.h"
#include "shared/AppFuncs.h"

namespace fs = std::filesystem;

namespace {

// Serves both to find the item and to label a newly made one; if the two differed, a stored
// description would not be found again.
constexpr const char* kDescriptionCode = "BZXX";
// Must be a page that FindWindowPage knows, since browseEditor dereferences the result.
constexpr int kDescriptionPage = 1;

// Gives callers a table that is open, without opening it a second time. A missing table and one
// that does not open both end the command with Failure.
TBaseInfoTable& openTable(TIoModule& document) {
    TBaseInfoTable* table = document.BaseInfoTable();
    if (!table || (!table->IsOpen() && !table->Open()))
        throw ECommandError(HostExit::Failure,
                            "no basic-information table in " + document.GetDBFile());
    return *table;
}

// The stored RTF; none is an error of its own, so a script can tell it from an empty text.
std::string storedDescription(THostSession& session, const std::string& document) {
    TBaseInfoTable& table = openTable(session.Document());
    // Locate makes the matching record the current one and GetCurObject then fetches it, so the
    // order matters. A current object of another type counts as no item.
    TBaseInfo* item = table.Locate("Code", TFieldValue{std::string(kDescriptionCode)})
                          ? dynamic_cast<TBaseInfo*>(table.GetCurObject())
                          : nullptr;
    const std::string rtf = item ? item->Blob.AsString() : std::string();
    // An item that exists with an empty blob is reported just like a missing item.
    if (rtf.empty())
        throw ECommandError(HostExit::NoItem,
                            "no compile description (item \"BZXX\") in " + document);
    return rtf;
}

// The editor of the window's compile-description page, in browse mode.
QTextEdit& browseEditor(TWindowDriver& window, const std::string& document) {
    if (!window.Open(*FindWindowPage(kDescriptionPage)))
        throw ECommandError(HostExit::Failure,
                            "the window of " + document + " does not show the compile description");
    // Searched only after the page was opened. A control of this name that is not backed by a
    // QTextEdit is treated as an editor that did not open.
    platform::TControl* editor = window.Find("tabCompileInfo", "RichEdt");
    auto* edit = editor ? qobject_cast<QTextEdit*>(editor->widget()) : nullptr;
    if (!edit)
        throw ECommandError(HostExit::Failure, "the compile-description editor did not open");
    return *edit;
}

// What browse mode shows: the editor's text with the markers replaced by the values.
std::string filledDescription(THostSession& session, const std::string& document) {
    // The driver stays in scope until the RTF has been built, because the editor is reached
    // through its window.
    TWindowDriver window(session.Module());
    QTextEdit& edit = browseEditor(window, document);
    // This RTF is generated from the editor's document, so it need not match the stored bytes even
    // where no marker was replaced.
    return platform::rtf::writeRtf(platform::modelOfTextDocument(*edit.document()));
}

// What both commands print with --json: the files, how the text was taken, its size.
std::string resultJson(const std::string& document, const std::string& file, const char* how,
                       bool value, size_t bytes) {
    // The third key is the caller's: "filled" when reading, "converted" when storing. The order of
    // the keys is the one that the commands' help texts give.
    return TJsonWriter()
        .BeginObject()
        .Key("document")
        .String(document)
        .Key("file")
        .String(file)
        .Key(how)
        .Bool(value)
        .Key("bytes")
        .Integer(static_cast<long long>(bytes))
        .EndObject()
        .Text();
}

int getDescription(Context& c, const std::string& document, const std::string& file, bool filled,
                   bool json) {
    requireDocument(document);
    // "-": the RTF alone on the standard output, for a pipe.
    const bool toStandardOutput = file == "-";
    if (toStandardOutput && json)
        throw EUsageError("--json and the standard output (-) would mix; give a file name");
    // Set up before the session opens and written only once the RTF is at hand. With - it stays
    // empty, and the branch that returns early never touches it.
    std::optional<TOutputFile> output;
    if (!toStandardOutput) output.emplace(file, document);
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    auto opened = openSession(library, document, readingOptions());
    THostSession& session = *opened;
    const std::string rtf =
        filled ? filledDescription(session, document) : storedDescription(session, document);
    // Returns before the closing message below, which would otherwise end up inside the piped RTF.
    if (toStandardOutput) {
        c.Out << rtf;
        session.Close();
        printTrace(c, session);
        return HostExit::Ok;
    }
    // Comes before the report, so a write that throws is not followed by a line claiming success.
    output->Write(rtf);
    session.Close();
    if (json)
        c.Out << resultJson(document, file, "filled", filled, rtf.size());
    else
        c.Out << "wrote the compile description of " << document << " to " << file << " ("
              << rtf.size() << " bytes" << (filled ? ", filled in" : "") << ")\n";
    printTrace(c, session);
    return HostExit::Ok;
}

// A word-processor file as RTF, converted by LibreOffice as the editor's template loading
// does; in a folder of its own, so no .rtf beside the original is replaced or taken. The
// copy is made from the bytes read, so LibreOffice meets the file that was checked.
std::string convertedToRtf(const std::string& file, const std::string& bytes) {
    const TScratchFolder folder;
    // The extension is kept because it tells the converter the format; the rest of the name is
    // fixed, so 编制说明.docx is copied as description.docx.
    const fs::path copy = folder.File("description" + fs::path(file).extension().string());
    {
        std::ofstream out(copy, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Written bytes may still sit in the stream's buffer, so only the flush shows whether they
        // all reached the disk. The block then closes the file before LibreOffice opens it.
        if (!out.flush())
            throw ECommandError(HostExit::Failure, "cannot copy " + file + " to convert it");
    }
    const platform::ConversionResult converted = platform::convertToRtf(copy.string());
    if (!converted.ok)
        throw ECommandError(HostExit::Source,
                            "cannot convert " + file + " to RTF: " + converted.error);
    // The result is held to the same limit as RTF given directly, since a conversion can yield
    // more bytes than it was fed. It must be read before this function returns, while the scratch
    // folder is still in scope.
    return readInputFile(converted.outputPath, InputLimit::Rtf,
                         "the compile description converted from " + file);
}

int setDescription(Context& c, const std::string& document, const std::string& file, bool json) {
    requireDocument(document);
    const std::string bytes = readInputFile(file, InputLimit::Rtf, "the compile description");
    // Upper case makes the comparison ignore case: report.Docx gives .DOCX and is converted. Any
    // other extension is taken as RTF and judged by its content below, so a .txt file passes if it
    // holds RTF.
    const std::string extension = UpperCase(fs::path(file).extension().string());
    const bool word = extension == ".DOC" || extension == ".DOCX" || extension == ".ODT";
    const std::string rtf = word ? convertedToRtf(file, bytes) : bytes;
    // The parsed result serves as a test only; what gets stored is the input text itself. Not ok
    // refuses the file, while ok together with an error text stores it and adds a note.
    const platform::rtf::ReadResult read = platform::rtf::readRtf(rtf);
    if (!read.ok)
        throw ECommandError(HostExit::Source,
                            "not RTF: " + file + " (give .rtf, or .doc, .docx, .odt to convert)");
    // Damaged data is stored as given; what the editor cannot read of it is said here.
    const std::string note = read.error.empty() ? std::string()
                                                : "note: " + file + " is damaged: " + read.error +
                                                      "; stored as given, the editor shows "
                                                      "what could be read\n";
    // The messages are printed from the callback, which runs after the commit, so an attempt that
    // fails before that has reported nothing. It captures by reference because it runs before this
    // call returns.
    return storeDescriptionAs(c, document, rtf, ChangeOrigin::Set, [&](THostSession&) {
        if (json)
            c.Out << resultJson(document, file, "converted", word, rtf.size());
        else
            c.Out << "stored " << file << (word ? " (converted to RTF)" : "")
                  << " as the compile description of " << document << " (" << rtf.size()
                  << " bytes)\n";
        c.Err << note;
    });
}

}  // namespace

// Works through a fixed order: store, save, commit, close, then done. The callback therefore gets
// a session that is already closed and can report on it, but no longer take part in the
// transaction.
int storeDescriptionAs(Context& c, const std::string& document, const std::string& rtf,
                       const std::string& origin, const std::function<void(THostSession&)>& done) {
    TPluginLibrary library(TPluginLibrary::DefaultPath());
    // All of this body is repeated after a conflict, while the library is loaded once for all
    // attempts. The options are built inside because openSession takes them by move, and rtf and
    // origin must stay unmoved for a further attempt.
    return RetryOnConflict([&] {
        // One transaction: a failure stores nothing, not even what the opening wrote.
        TSessionOptions options = holdingOptions();
        options.OneTransaction = true;
        options.Origin = origin;
        auto opened = openSession(library, document, std::move(options));
        THostSession& session = *opened;
        StoreDescription(session.Document(), rtf);
        session.Save();
        // With one transaction around the session, saving alone does not finish it; the commit
        // does and has to come before Close.
        session.Commit();
        session.Close();
        done(session);
        printTrace(c, session);
        return HostExit::Ok;
    });
}

// Changes the open document but does not commit, which is left to the caller. An existing item is
// reused, so storing twice replaces the description instead of adding a second item.
void StoreDescription(TIoModule& document, const std::string& rtf) {
    TBaseInfoTable& table = openTable(document);
    TBaseInfo* item = table.Locate("Code", TFieldValue{std::string(kDescriptionCode)})
                          ? dynamic_cast<TBaseInfo*>(table.GetCurObject())
                          : dynamic_cast<TBaseInfo*>(table.NewObject(""));
    // Catches both a failed creation and an object of an unexpected type, as the casts above give
    // null for either.
    if (!item) throw ECommandError(HostExit::Failure, "cannot store the compile description");
    // Needed for a new item, which was created without a code; for a located one it sets the same
    // code again.
    item->Code = kDescriptionCode;
    // Copied as a range of bytes, so zero bytes in the RTF do not cut it short.
    item->Blob.SetBytes(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    item->Save(2);
}

// Gives browse mode's text without formatting, as UTF-8, with the markers already replaced. The
// string is returned by value and so does not depend on the window driver that ends here.
std::string BrowsedDescriptionText(THostSession& session, const std::string& document) {
    TWindowDriver window(session.Module());
    return browseEditor(window, document).toPlainText().toStdString();
}

TCommand DescriptionGetCommand() {
    return {.Name = "description get",
            .Arguments = "DOCUMENT FILE [--filled] [--json]",
            .Usage =
                "write the compile description (RTF) to FILE: as stored,\n"
                "with its markers <#code#>, or as browse mode shows it\n",
            .MinPlain = 2,
            .MaxPlain = 2,
            .Flags = {"--filled", "--json"},
            .Run =
                [](Context& c, const TArguments& a) {
                    // Both plain arguments are read without a test, which rests on MinPlain and
                    // MaxPlain being 2.
                    return getDescription(c, a[0], a[1], a.Flag("--filled"), a.Flag("--json"));
                },
            .Details =
                "  DOCUMENT  the document (.db)\n"
                "  FILE      the RTF file to write; - writes the RTF alone to the\n"
                "            standard output\n"
                "  --filled  the markers replaced by the items' values, as the\n"
                "            editor's browse mode shows them\n"
                "  --json    print {\"document\", \"file\", \"filled\", \"bytes\"}\n",
            .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::NoItem,
                      HostExit::Output, HostExit::NoSpace, HostExit::Busy},
            .Example = "description get Samples/Sample.db description.rtf --filled"};
}

// Markers such as <#code#> in FILE are stored as they stand, and nothing fills them in on the way;
// an RTF file therefore comes back unchanged from "description get" without --filled.
TCommand DescriptionSetCommand() {
    return {
        .Name = "description set",
        .Arguments = "DOCUMENT FILE [--json]",
        .Usage =
            "store FILE as the compile description and save; .doc,\n"
            ".docx and .odt are converted to RTF by LibreOffice first\n",
        .MinPlain = 2,
        .MaxPlain = 2,
        .Flags = {"--json"},
        .Run = [](Context& c,
                  const TArguments& a) { return setDescription(c, a[0], a[1], a.Flag("--json")); },
        .Details =
            "  DOCUMENT  the document (.db)\n"
            "  FILE      RTF, stored byte for byte; or .doc, .docx, .odt\n"
            "  --json    print {\"document\", \"file\", \"converted\", \"bytes\"}\n",
        .Exits = {HostExit::Plugin, HostExit::Document, HostExit::Failure, HostExit::Source,
                  HostExit::Held, HostExit::ReadOnly, HostExit::Refused, HostExit::NoSpace,
                  HostExit::Busy},
        .Example = "description set Project.db 编制说明.docx"};
}
