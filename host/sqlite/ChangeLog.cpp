/*
 * Records item changes as rows of the document's own changelog table, written by SQLite itself
 * while the changing statement runs. InstallChangeLog registers SQL functions and TEMP triggers on
 * one connection; a later write to BaseInfo, or to IndexText in BQItem or Project, fires a trigger
 * that calls those functions for the time, author, program, origin and digests. The table must
 * exist before the triggers are made, so CreateChangeLog or a true HasChangeLog comes first. The
 * origin string is shared by pointer with the connection's owner, and the value "-" switches
 * logging off. Old texts are dropped by a further trigger, old entries by TrimChangeLog.
 */
#include "host/sqlite/ChangeLog.h"

#include <time.h>

#include <cstdio>
#include <cstring>

#include "host/ChangeLog.h"
#include "host/detail/ChangeLogSql.h"
#include "host/detail/FieldValue.h"
#include "host/sqlite/Sqlite.h"

namespace hostdb {
namespace {

void ResultText(sqlite3_context* context, const std::string& text) {
    // SQLite copies the text here. When an update changes the Blob, the digest of the old one is
    // still waiting to be inserted when the digest of the new one overwrites the string it came
    // from.
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A text that stays as it is while the statement runs, taken without a copy.
void ResultKept(sqlite3_context* context, const std::string& text) {
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// The origin changes only between statements.
void OriginFunction(sqlite3_context* context, int, sqlite3_value**) {
    ResultKept(context, *static_cast<const std::string*>(sqlite3_user_data(context)));
}

void AuthorFunction(sqlite3_context* context, int, sqlite3_value**) {
    // Worked out once per process, at the first logged change; the static string then never
    // changes or moves, as ResultKept needs.
    static const std::string author = ChangeAuthor();
    ResultKept(context, author);
}

void ProgramFunction(sqlite3_context* context, int, sqlite3_value**) {
    static const std::string program = ProgramName();
    ResultKept(context, program);
}

// The time as strftime('%Y-%m-%dT%H:%M:%fZ', 'now') gives it, formatted once a millisecond.
void TimeFunction(sqlite3_context* context, int, sqlite3_value**) {
    // Each thread has its own buffer, so no lock is needed; -1 makes the first call format.
    thread_local int64_t shownMs = -1;
    thread_local char shown[64] = {};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Whole milliseconds, cut off and not rounded: 1 s and 234567890 ns give 1234, shown as
    // 1970-01-01T00:00:01.234Z.
    const int64_t ms = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    if (ms != shownMs) {
        const time_t seconds = now.tv_sec;
        tm utc{};
        gmtime_r(&seconds, &utc);
        std::snprintf(shown, sizeof shown, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                      utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                      utc.tm_sec, static_cast<int>(ms % 1000));
        shownMs = ms;
    }
    sqlite3_result_text(context, shown, -1, SQLITE_TRANSIENT);
}

// A change of an item's other values hands the same description in twice (before and
// after), and the next change of the item hands it in again: the last one's digest is kept.
void DigestFunction(sqlite3_context* context, int, sqlite3_value** values) {
    thread_local std::string lastBytes, lastDigest;
    // The pointer is asked for before the size, because fetching the blob may convert the value
    // and so change its length.
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    // Null and empty values both give an empty text, never null, since the digest columns are NOT
    // NULL; the kept digest stays as it was.
    if (size <= 0 || !bytes) return sqlite3_result_text(context, "", 0, SQLITE_STATIC);
    // Sizes are compared first, so memcmp runs only over equal lengths and a changed size costs no
    // comparison of bytes.
    if (lastBytes.size() != static_cast<size_t>(size) ||
        std::memcmp(lastBytes.data(), bytes, lastBytes.size()) != 0) {
        lastBytes.assign(bytes, static_cast<size_t>(size));
        lastDigest = Sha256Hex(lastBytes);
    }
    ResultText(context, lastDigest);
}

// Builds one BaseInfo trigger. The when text must be empty or start with " AND", as it is joined
// to the origin test; values must fill the columns that follow time, author, program and origin,
// in the order of kChangeLogFilled. The log is named without its schema because SQLite allows none
// on an INSERT inside a trigger.
std::string Sql(const std::string& event, const char* when, const char* values) {
    const std::string on = event == "update"
                               ? "UPDATE OF GroupNo, Code, Name, Content, ExtValue, Blob"
                           : event == "insert" ? "INSERT"
                                               : "DELETE";
    return "CREATE TEMP TRIGGER IF NOT EXISTS baseinfo_log_" + event + " AFTER " + on +
           " ON main.BaseInfo WHEN baseinfo_origin() <> '-'" + when +
           " BEGIN INSERT INTO changelog (" + hostdetail::kChangeLogFilled +
           ") VALUES (baseinfo_time(), baseinfo_author(), "
           "baseinfo_program(), baseinfo_origin(), " +
           values + "); END";
}

}  // namespace

void CreateChangeLog(sqlite3* db) {
    // Only textafter may be null, which means that the entry keeps no text; the triggers therefore
    // write '' or 0 for a side that does not exist.
    Exec(db,
         "CREATE TABLE IF NOT EXISTS changelog (id INTEGER PRIMARY KEY, time TEXT NOT NULL, "
         "who TEXT NOT NULL, program TEXT NOT NULL, origin TEXT NOT NULL, action TEXT NOT NULL, "
         "itemid TEXT NOT NULL, groupno INTEGER NOT NULL, code TEXT NOT NULL, name TEXT NOT "
         "NULL, contentbefore TEXT NOT NULL, contentafter TEXT NOT NULL, extbefore TEXT NOT "
         "NULL, extafter TEXT NOT NULL, digestbefore TEXT NOT NULL, sizebefore INTEGER NOT NULL, "
         "digestafter TEXT NOT NULL, sizeafter INTEGER NOT NULL, textafter BLOB)");
    // Only the entries that keep a text are indexed: the index serves their retention, and
    // the other entries cost no index at all.
    Exec(db,
         "CREATE INDEX IF NOT EXISTS ix_changelog_texts ON changelog (code, id) WHERE textafter "
         "IS NOT NULL");
}

bool HasChangeLog(sqlite3* db) {
    // Looks in main alone, so a temporary or attached table of that name does not count.
    Statement found(db, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?");
    found.Bind(1, std::string(hostdetail::kChangeLogTable));
    return found.Step();
}

// Functions and TEMP triggers end with the connection, so each logging connection needs this call.
// The last trigger keeps the newest kKeptTexts texts of a code: were that 3, with texts at ids 4,
// 7, 9 and 12, OFFSET 2 finds 7 and only entry 4 loses its text. With fewer texts the subquery is
// null and nothing is cleared.
void InstallChangeLog(sqlite3* db, const std::string* origin) {
    const int flags = SQLITE_UTF8;
    sqlite3_create_function(db, "baseinfo_origin", 0, flags, const_cast<std::string*>(origin),
                            OriginFunction, nullptr, nullptr);
    sqlite3_create_function(db, "baseinfo_author", 0, flags, nullptr, AuthorFunction, nullptr,
                            nullptr);
    sqlite3_create_function(db, "baseinfo_program", 0, flags, nullptr, ProgramFunction, nullptr,
                            nullptr);
    sqlite3_create_function(db, "baseinfo_time", 0, flags, nullptr, TimeFunction, nullptr, nullptr);
    // Only the digest depends on nothing but its argument; time and origin can differ from call to
    // call, so they must not be marked deterministic.
    sqlite3_create_function(db, "baseinfo_digest", 1, flags | SQLITE_DETERMINISTIC, nullptr,
                            DigestFunction, nullptr, nullptr);
    Exec(db, Sql("insert", "",
                 "'added', NEW.ID, NEW.GroupNo, NEW.Code, NEW.Name, '', NEW.Content, '', "
                 "NEW.ExtValue, '', 0, baseinfo_digest(NEW.Blob), length(NEW.Blob), "
                 "CASE WHEN length(NEW.Blob) > 0 THEN NEW.Blob END"));
    // UPDATE OF fires even when a column is set to the value it had, so the values are compared as
    // well. IS NOT also sees a change to or from null, where <> would give null and lose the
    // entry. A mere rename logs equal digests and no text.
    Exec(db, Sql("update",
                 " AND (OLD.GroupNo IS NOT NEW.GroupNo OR OLD.Code IS NOT NEW.Code OR OLD.Name IS "
                 "NOT NEW.Name OR OLD.Content IS NOT NEW.Content OR OLD.ExtValue IS NOT "
                 "NEW.ExtValue OR OLD.Blob IS NOT NEW.Blob)",
                 "'changed', NEW.ID, NEW.GroupNo, NEW.Code, NEW.Name, OLD.Content, NEW.Content, "
                 "OLD.ExtValue, NEW.ExtValue, baseinfo_digest(OLD.Blob), length(OLD.Blob), "
                 "baseinfo_digest(NEW.Blob), length(NEW.Blob), "
                 "CASE WHEN OLD.Blob IS NOT NEW.Blob AND length(NEW.Blob) > 0 THEN NEW.Blob END"));
    // A removed item leaves the digest and size of its description, not the text.
    Exec(db, Sql("delete", "",
                 "'removed', OLD.ID, OLD.GroupNo, OLD.Code, OLD.Name, OLD.Content, '', "
                 "OLD.ExtValue, '', baseinfo_digest(OLD.Blob), length(OLD.Blob), '', 0, NULL"));
    // The indicator table's rows (bill items, a group's projects): their indices, as 应用全部
    // and the indicator page write them, under group -1.
    for (const char* table : {"BQItem", "Project"})
        Exec(db, std::string("CREATE TEMP TRIGGER IF NOT EXISTS baseinfo_log_") + table +
                     " AFTER UPDATE OF IndexText ON main." + table +
                     " WHEN baseinfo_origin() <> '-' AND OLD.IndexText IS NOT NEW.IndexText BEGIN "
                     "INSERT INTO changelog (" +
                     hostdetail::kChangeLogFilled +
                     ") VALUES (baseinfo_time(), baseinfo_author(), "
                     "baseinfo_program(), baseinfo_origin(), 'changed', NEW.ID, -1, NEW.Code, "
                     "NEW.Name, OLD.IndexText, NEW.IndexText, '', '', '', 0, '', 0, NULL); END");
    // Retention: an item's last texts; only an entry that keeps one looks.
    Exec(db,
         "CREATE TEMP TRIGGER IF NOT EXISTS baseinfo_log_texts AFTER INSERT ON main.changelog "
         "WHEN NEW.textafter IS NOT NULL BEGIN UPDATE changelog SET textafter = NULL "
         "WHERE code = NEW.code AND textafter IS NOT NULL AND id < (SELECT id FROM "
         "main.changelog WHERE code = NEW.code AND textafter IS NOT NULL ORDER BY id DESC "
         "LIMIT 1 OFFSET " +
             std::to_string(kKeptTexts - 1) + "); END");
}

std::string TrimChangeLogSql() {
    // Counts back from the highest id, not by rows: with a limit of 100 and a highest id of 250,
    // ids up to 150 go. In an empty log max(id) is null and nothing matches.
    return "DELETE FROM main.changelog WHERE id <= (SELECT max(id) FROM main.changelog) - " +
           std::to_string(kChangeLogLimit);
}

void TrimChangeLog(Statement& trim) {
    StatementUse use(trim);
    use->Step();
}

std::vector<TChangeEntry> ReadChangeLog(sqlite3* db, const TChangeFilter& filter) {
    std::vector<TChangeEntry> entries;
    if (!HasChangeLog(db)) return entries;
    Statement read(
        db, std::string("SELECT ") + hostdetail::kChangeLogColumns + " FROM main." +
                hostdetail::kChangeLogTable +
                hostdetail::ChangeLogWhere(filter, [](int n) { return "?" + std::to_string(n); }));
    const std::vector<std::string> values = hostdetail::ChangeLogValues(filter);
    for (size_t i = 0; i < values.size(); ++i) read.Bind(static_cast<int>(i + 1), values[i]);
    // Binding again replaces the text just bound to the first parameter with the number as an
    // integer.
    if (filter.Number != 0) read.BindInt(1, filter.Number);
    while (read.Step()) {
        std::optional<std::string> textAfter;
        // An entry without a kept text stays nullopt, distinct from an empty text.
        if (!read.IsNull(18)) textAfter = FieldToText(read.Column(18, TFieldType::Blob));
        entries.push_back(hostdetail::ChangeLogEntry([&](int c) { return read.Text(c); },
                                                     [&](int c) { return read.Int(c); },
                                                     std::move(textAfter)));
    }
    return entries;
}

}  // namespace hostdb
