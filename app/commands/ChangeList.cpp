/*
 * Turns the text of a change list into TItemChange records, from JSON or from CSV. readChanges
 * drops a byte-order mark, refuses text that is not UTF-8 and picks the reader by the first
 * character that is not blank. Both readers note in Where the place a change came from and stop
 * through fail at the first bad one, so a caller gets the whole list or an ECommandError. CSV
 * takes two passes: csvRecords splits the text into records, then readCsv finds the columns by the
 * names in the first record.
 */
#include "app/commands/ChangeList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <cmath>

#include "app/HostCommands.h"
#include "app/JsonScan.h"
#include "app/commands/Command.h"
#include "host/HostError.h"

namespace {

// Being noreturn, it lets the readers go on after a failed test without an else: what follows may
// rely on the test having passed.
[[noreturn]] void fail(const std::string& name, const std::string& what) {
    throw ECommandError(HostExit::Source, "cannot read the changes in " + name + ": " + what);
}

std::vector<TItemChange> readJson(const std::string& text, const std::string& name) {
    QJsonParseError error{};
    // fromRawData copies nothing: the array borrows the bytes of text, which must stay alive and
    // unchanged until the parse is done.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(text.data(), static_cast<int>(text.size())), &error);
    if (error.error != QJsonParseError::NoError)
        fail(name, "not valid JSON at offset " + std::to_string(error.offset) + ": " +
                       error.errorString().toStdString());
    // What the reader would change silently is refused, not stored changed.
    if (const auto fault = FindJsonFault(text)) fail(name, *fault);
    QJsonArray items;
    if (doc.isArray()) {
        items = doc.array();
    } else {
        // A missing key gives an undefined value, which is no array either, so an object without
        // "items" and one whose "items" is of another kind fail alike.
        const QJsonValue value = doc.object().value("items");
        if (!value.isArray()) fail(name, "the object has no array \"items\"");
        items = value.toArray();
    }
    std::vector<TItemChange> changes;
    for (qsizetype i = 0; i < items.size(); ++i) {
        TItemChange change;
        // Counted from 1 for the reader of the message: items[0] is "item 1".
        change.Where = "item " + std::to_string(i + 1);
        if (!items[i].isObject()) fail(name, change.Where + " is not an object");
        const QJsonObject item = items[i].toObject();
        const QJsonValue code = item.value("code");
        const QJsonValue content = item.value("content");
        const QJsonValue group = item.value("group");
        if (!code.isString()) fail(name, change.Where + " has no text \"code\"");
        if (!content.isString()) fail(name, change.Where + " has no text \"content\"");
        // A group that is absent or null leaves Group empty, and the item is then named by its
        // code alone.
        if (!group.isUndefined() && !group.isNull()) {
            // The floor test lets 3.0 pass as 3 and refuses 2.5, whose floor is 2. The bound of
            // 1e9 lies within the range of a 32-bit int, so the cast below cannot overflow.
            const double number = group.toDouble(NAN);
            if (!group.isDouble() || number != std::floor(number) || std::fabs(number) > 1e9)
                fail(name, change.Where + ": \"group\" must be an integer");
            change.Group = static_cast<int>(number);
        }
        change.Code = code.toString().toStdString();
        change.Content = content.toString().toStdString();
        changes.push_back(std::move(change));
    }
    return changes;
}

// The records of RFC 4180 text, each with the line it starts on; a line may end in CR LF or
// LF alone.
std::vector<std::pair<size_t, std::vector<std::string>>> csvRecords(const std::string& text,
                                                                    const std::string& name) {
    std::vector<std::pair<size_t, std::vector<std::string>>> records;
    // line counts every line feed passed, also those inside quotes; i is the next character to
    // read.
    size_t line = 1, i = 0;
    while (i < text.size()) {
        const size_t start = line;
        // A record starts with one empty field, so a blank line is a record of one field. A line
        // end that closes the text starts no further record, because the outer loop ends there.
        std::vector<std::string> fields(1);
        for (;;) {
            // Taken anew for each field, since emplace_back below may move the strings and leave
            // an older reference dangling.
            std::string& field = fields.back();
            if (i < text.size() && text[i] == '"') {
                for (++i;; ++i) {
                    if (i >= text.size())
                        fail(name, "line " + std::to_string(start) + ": a quote is not closed");
                    if (text[i] == '"') {
                        // Two quotes inside a quoted field stand for one: "a""b" in the file gives
                        // a"b.
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        // Past the closing quote. Only a comma, a line end or the end of the text
                        // may follow; the tests after the field see to that.
                        ++i;
                        break;
                    }
                    if (text[i] == '\n') ++line;
                    field += text[i];
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    if (text[i] == '"')
                        fail(name, "line " + std::to_string(line) +
                                       ": a quote inside a field that does not start with one");
                    field += text[i++];
                }
            }
            if (i < text.size() && text[i] == ',') {
                ++i;
                fields.emplace_back();
                continue;
            }
            // After a CR there must be an LF, unless the text ends with the CR.
            if (i < text.size() && text[i] == '\r') ++i;
            if (i < text.size() && text[i] == '\n') {
                ++i;
                ++line;
            } else if (i < text.size()) {
                fail(name, "line " + std::to_string(line) + ": a field goes on after its quote");
            }
            break;
        }
        records.emplace_back(start, std::move(fields));
    }
    return records;
}

std::vector<TItemChange> readCsv(const std::string& text, const std::string& name) {
    const auto records = csvRecords(text, name);
    if (records.empty()) fail(name, "no header line (group,code,name,content)");
    const std::vector<std::string>& header = records[0].second;
    // The name must match exactly, blanks and case included; of two columns with the same name the
    // first is used.
    const auto column = [&](const std::string& wanted) -> long {
        for (size_t k = 0; k < header.size(); ++k)
            if (header[k] == wanted) return static_cast<long>(k);
        return -1;
    };
    const long code = column("code"), content = column("content"), group = column("group");
    if (code < 0 || content < 0)
        fail(name, "the header line names no \"code\" and \"content\" columns");
    std::vector<TItemChange> changes;
    for (size_t r = 1; r < records.size(); ++r) {
        const auto& [line, fields] = records[r];
        TItemChange change;
        change.Where = "line " + std::to_string(line);
        // With as many fields as the header has, the column numbers found there are valid indexes
        // into this record too.
        if (fields.size() != header.size())
            fail(name, change.Where + " has " + std::to_string(fields.size()) +
                           " fields, the header " + std::to_string(header.size()));
        change.Code = fields[static_cast<size_t>(code)];
        change.Content = fields[static_cast<size_t>(content)];
        if (group >= 0 && !fields[static_cast<size_t>(group)].empty()) {
            const std::string& g = fields[static_cast<size_t>(group)];
            // parseInteger reports wrong usage, which would blame the command line; caught here,
            // the error becomes one of the source file and names the line.
            try {
                change.Group = parseInteger(g, "the group");
            } catch (const ECommandError& e) {
                fail(name, change.Where + ": " + e.what());
            }
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

}  // namespace

std::vector<TItemChange> readChanges(const std::string& input, const std::string& name) {
    std::string text = input;
    // A byte-order mark, as some spreadsheets write one before UTF-8.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (!IsValidUtf8(text)) fail(name, "it is not valid UTF-8");
    // Text that is empty or all blanks also goes to readCsv, which refuses it for want of a header
    // with the needed columns.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && (text[first] == '{' || text[first] == '['))
        return readJson(text, name);
    return readCsv(text, name);
}
