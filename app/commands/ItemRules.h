#pragma once
// What the commands may write into an item, as the window would take it, and how they
// describe an item to a script: its kind, marks, pick-list entries, group and whether it may
// be set. set, set --from, get and list follow one set of rules.
#include <string>
#include <vector>

class TBaseInfo;
class THostSession;
class TJsonWriter;

// Why the item may not be set from a command ("... is computed from the costs and cannot be
// set"); empty when it may.
std::string notSettableReason(THostSession& session, const TBaseInfo& item);

// The value as the window would store it in the item (a typed date in the stored form).
// Throws ECommandError (HostExit::Refused) with the reason, without "nothing was written",
// for a value the window would not take or an item that may not be set.
std::string windowValue(THostSession& session, const TBaseInfo& item, const std::string& value);

// The entries of a pick-list item; none for another kind.
std::vector<std::string> pickEntries(const TBaseInfo& item);

// "pick", "date" or "text", as the window edits the item.
const char* kindType(const TBaseInfo& item);

// The name of the window's page the item's group stands for ("" for none).
std::string groupName(const TBaseInfo& item);

// The fields that describe the item beyond group, code, name and content, written into an
// open JSON object: "group_name", "kind", "type", "flag", "required", "entries", "settable",
// "reason".
void writeItemFields(TJsonWriter& json, THostSession& session, const TBaseInfo& item);

// The same for a CSV line: the header's names and one item's fields, each quoted as RFC 4180
// wants it (entries between backslashes, as the item stores them).
const char* itemCsvHeader();
std::string itemCsvFields(THostSession& session, const TBaseInfo& item);
std::string csvField(const std::string& text);
