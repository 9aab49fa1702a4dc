#pragma once
// The document's change log: one entry for every stored change of an item, written by the
// store in the same transaction as the change, so that a change rolled back leaves none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/HostApi.h"

class TIoModule;

// What made a change; stored as these texts.
namespace ChangeOrigin {
inline constexpr const char* CellEdit = "cell edit";  // the window's trees and editors
inline constexpr const char* Set = "set";             // set, description set
inline constexpr const char* Batch = "batch";         // set --from
inline constexpr const char* Template = "template";   // an item template's application
inline constexpr const char* ApplyAll = "apply all";  // 应用全部 of the indicators
inline constexpr const char* Undo = "undo";           // undo and redo
inline constexpr const char* FollowUp = "follow-up";  // what another change set off
inline constexpr const char* Restore = "restore";     // history restore, the window's 恢复
inline constexpr const char* New = "new";             // a new document's values
inline constexpr const char* Other = "other";         // a writer that named none
// Changes under this origin are not logged (a copy of a whole document).
inline constexpr const char* Unlogged = "-";
}  // namespace ChangeOrigin

// Retention: the log keeps its last kChangeLogLimit entries, and the full text of an item's
// compile description for its last kKeptTexts changes (older ones keep digest and size).
constexpr int64_t kChangeLogLimit = 200000;
constexpr int kKeptTexts = 10;

struct HOST_API TChangeEntry {
    int64_t Number = 0;  // grows in commit order
    std::string Time;    // UTC, "2027-01-04T03:25:01.123Z"
    std::string Who;     // user@host for a file, the database role on a server
    std::string Program;
    std::string Origin;
    std::string Action;  // "added", "changed", "removed"
    std::string ItemId;
    int32_t Group = 0;
    std::string Code, Name;
    std::string ContentBefore, ContentAfter;
    std::string ExtBefore, ExtAfter;
    // The description (the item's rich text): SHA-256 in hex ("" when empty) and size.
    std::string DigestBefore, DigestAfter;
    int64_t SizeBefore = 0, SizeAfter = 0;
    std::optional<std::string> TextAfter;  // kept for the last kKeptTexts changes
};

struct TChangeFilter {
    std::string Code;    // every item when empty
    std::string Since;   // entries at or after this time (a prefix of the stored form)
    int64_t Number = 0;  // only this entry when not 0
};

// The entries newest first. A document of an older version, or one whose log another
// role has not made yet, has none.
HOST_API std::vector<TChangeEntry> ReadChanges(TIoModule& document, const TChangeFilter& filter);
// The same from a document opened only for this read: the file's snapshot, or the server's
// (any server of the name, a standby included); nothing is written.
HOST_API std::vector<TChangeEntry> ReadChanges(const std::string& document,
                                               const TChangeFilter& filter);

// The origin of the changes stored while it lives; the one before comes back at its end.
class HOST_API TChangeOriginScope {
public:
    TChangeOriginScope(TIoModule* document, const std::string& origin);
    ~TChangeOriginScope();
    TChangeOriginScope(const TChangeOriginScope&) = delete;
    TChangeOriginScope& operator=(const TChangeOriginScope&) = delete;

private:
    TIoModule* Document;
    std::string Previous;
};

// The SHA-256 of the bytes in lower-case hex.
HOST_API std::string Sha256Hex(const std::string& bytes);
// This program's user and host ("engineer@ws-12") and its name.
HOST_API std::string ChangeAuthor();
HOST_API std::string ProgramName();
