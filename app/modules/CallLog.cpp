/*
 * Keeps the calls the modules report, in order of arrival, and turns them into text. Modules
 * format their arguments before Add, with QuoteArgument for strings, so searching and printing
 * work on that finished text.
 */
#include "app/modules/CallLog.h"

#include <algorithm>

void TCallLog::Add(int32_t moduleId, std::string operation, std::string arguments) {
    Calls.push_back({moduleId, std::move(operation), std::move(arguments)});
}

std::vector<TCallRecord> TCallLog::Of(int32_t moduleId) const {
    std::vector<TCallRecord> result;
    std::copy_if(Calls.begin(), Calls.end(), std::back_inserter(result),
                 [&](const TCallRecord& call) { return call.ModuleId == moduleId; });
    return result;
}

bool TCallLog::Has(int32_t moduleId, const std::string& operation,
                   const std::string& arguments) const {
    // Compares the whole record, so the arguments must be spelled as logged, quotes included: "2"
    // does not match "\"2\"".
    return std::find(Calls.begin(), Calls.end(), TCallRecord{moduleId, operation, arguments}) !=
           Calls.end();
}

std::string TCallLog::Line(const TCallRecord& call) {
    const std::string who = call.ModuleId == DocumentRegistry
                                ? std::string("document registry")
                                : "module " + std::to_string(call.ModuleId);
    return who + " received " + call.Operation + "(" + call.Arguments + ")";
}

std::string TCallLog::Text() const {
    std::string text;
    for (const TCallRecord& call : Calls) text += Line(call) + "\n";
    return text;
}

std::string QuoteArgument(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Escaping quotes and backslashes keeps the end of an argument recognizable: a"b is logged
        // as "a\"b".
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}
