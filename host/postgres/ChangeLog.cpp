/*
 * Sets up a document's change log on the server and reads it back. CreateChangeLog makes the
 * table, two trigger functions, their triggers and the read grants; from then on the server writes
 * the entries itself, whichever program changes the rows. A session passes its origin and program
 * name through the settings baseinfo.origin and baseinfo.program, which the triggers read, so they
 * have to be set before the change. ReadChangeLog turns the entries that match a filter into
 * TChangeEntry values.
 */
#include "host/postgres/ChangeLog.h"

#include "host/detail/ChangeLogSql.h"
#include "host/postgres/Connection.h"

namespace hostpg {
namespace {

// A text as it stands inside a single-quoted SQL literal.
std::string QuoteLiteralInner(const std::string& text) {
    // Doubles the quotes and adds none around the text. The log's name needs it where the trigger
    // builds its DELETE as a string: a schema named o'neil would otherwise end that string early.
    std::string quoted;
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted;
}

}  // namespace

void CreateChangeLog(Connection& db) {
    // The functions' bodies name the document's schema, whose name is the user's: their
    // dollar quote is one that name does not hold.
    std::string Tag = "$body$";
    // A schema whose name holds $body$ leads to $body1$, then $body2$, until one is not in it.
    for (int n = 1; db.Schema().find(Tag) != std::string::npos; ++n)
        Tag = "$body" + std::to_string(n) + "$";
    const std::string log = db.Qualified(hostdetail::kChangeLogTable);
    const std::string items = db.Qualified("baseinfo");
    const std::string function = db.Qualified("baseinfo_log");
    // This statement keeps an existing log and its entries, while the functions and triggers below
    // are replaced, so the whole can be run again on a document that has one.
    db.Exec("CREATE TABLE IF NOT EXISTS " + log +
            " (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, time text NOT NULL, who text "
            "NOT NULL, program text NOT NULL, origin text NOT NULL, action text NOT NULL, "
            "itemid text NOT NULL, groupno integer NOT NULL, code text COLLATE \"C\" NOT NULL, "
            "name text NOT NULL, contentbefore text NOT NULL, contentafter text NOT NULL, "
            "extbefore text NOT NULL, extafter text NOT NULL, digestbefore text NOT NULL, "
            "sizebefore bigint NOT NULL, digestafter text NOT NULL, sizeafter bigint NOT NULL, "
            "textafter bytea)");
    // Only the entries that keep a text are indexed: the index serves their retention, and
    // the other entries cost no index at all.
    db.Exec("CREATE INDEX IF NOT EXISTS changelog_texts ON " + log +
            " (code, id) WHERE textafter IS NOT NULL");
    // The head both functions share, with the time, user, program and origin filled in. Each use
    // appends the remaining fourteen values, from the action to the kept text, and the closing
    // bracket, in the order of kChangeLogFilled. It takes session_user because inside a SECURITY
    // DEFINER function current_user is the function's owner.
    const std::string entry = "INSERT INTO " + log + " (" + hostdetail::kChangeLogFilled +
                              ") VALUES (to_char(clock_timestamp() AT TIME ZONE 'UTC', "
                              "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), session_user, "
                              "coalesce(current_setting('baseinfo.program', true), ''), origin, ";
    const auto hex = [](const std::string& blob) {
        // An empty blob gets an empty digest, not the hash of no bytes.
        return "CASE WHEN length(" + blob + ") > 0 THEN encode(sha256(" + blob +
               "), 'hex') ELSE '' END";
    };
    const auto digest = [&](const char* row) {
        const std::string blob = std::string(row) + ".blob";
        return hex(blob) + ", length(" + blob + ")";
    };
    // A trigger function that runs as the tables' owner, with the origin the session told.
    const auto header = [&](const std::string& name) {
        // SECURITY DEFINER lets users who may change the items, but have no right on the log,
        // still have their changes logged. The fixed search_path is why the bodies name their
        // tables with the schema. The text stops inside DECLARE, so a body may add variables
        // before its BEGIN.
        return "CREATE OR REPLACE FUNCTION " + name +
               "() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = "
               "pg_catalog, pg_temp AS " +
               Tag +
               "\nDECLARE\n"
               "  origin text := coalesce(nullif(current_setting('baseinfo.origin', true), ''), "
               "'other');\n";
    };
    // An update that alters none of the compared columns leaves no entry. One that only renames an
    // item has same true, so the digest is reused and no text is stored. Ids rise with each entry,
    // so retention goes by id: entry 3000 deletes those up to 3000 less kChangeLogLimit. Texts are
    // counted per code: were kKeptTexts 3, OFFSET 2 would find the third newest and older ones
    // would be set to NULL, their entries staying. With fewer texts the subquery gives NULL and
    // nothing is cleared.
    db.Exec(header(function) +
            "  n bigint;\n"
            "  kept boolean := false;\n"
            "  item text;\n"
            "  before text;\n"
            "  after text;\n"
            "  old_text bytea;\n"
            "  new_text bytea;\n"
            "  same boolean;\n"
            "BEGIN\n"
            "  IF origin = '-' THEN RETURN NULL; END IF;\n"
            "  IF TG_OP = 'INSERT' THEN\n"
            "    kept := length(NEW.blob) > 0; item := NEW.code;\n    " +
            entry + "'added', NEW.id, NEW.groupno, NEW.code, NEW.name, '', NEW.content, '', " +
            "NEW.extvalue, '', 0, " + digest("NEW") +
            ", CASE WHEN kept THEN NEW.blob END) RETURNING id INTO n;\n"
            "  ELSIF TG_OP = 'UPDATE' THEN\n"
            // The descriptions once out of their stored (compressed) form, not at each use;
            // one the change left as it was is digested once.
            "    old_text := OLD.blob; new_text := NEW.blob;\n"
            "    same := old_text IS NOT DISTINCT FROM new_text;\n"
            "    IF same AND (OLD.groupno, OLD.code, OLD.name, OLD.content, OLD.extvalue) IS NOT "
            "DISTINCT FROM (NEW.groupno, NEW.code, NEW.name, NEW.content, NEW.extvalue) "
            "THEN RETURN NULL; END IF;\n"
            "    kept := NOT same AND length(new_text) > 0; item := NEW.code;\n"
            "    before := " +
            hex("old_text") +
            ";\n"
            "    after := CASE WHEN same THEN before ELSE " +
            hex("new_text") + " END;\n    " + entry +
            "'changed', NEW.id, NEW.groupno, NEW.code, NEW.name, OLD.content, NEW.content, " +
            "OLD.extvalue, NEW.extvalue, before, length(old_text), after, length(new_text)" +
            ", CASE WHEN kept THEN new_text END) RETURNING id INTO n;\n"
            "  ELSE\n    " +
            entry + "'removed', OLD.id, OLD.groupno, OLD.code, OLD.name, OLD.content, '', " +
            "OLD.extvalue, '', " + digest("OLD") + ", '', 0, NULL) RETURNING id INTO n;\n" +
            "  END IF;\n"
            // Retention: the whole log's last entries, looked after every thousandth entry
            // (a plan of its own each time, so the index finds the few old ones), and an
            // item's last texts.
            "  IF n % 1000 = 0 THEN\n"
            "    EXECUTE 'DELETE FROM " +
            QuoteLiteralInner(log) + " WHERE id <= $1' USING n - " +
            std::to_string(kChangeLogLimit) +
            ";\n"
            "  END IF;\n"
            "  IF kept THEN\n"
            "    UPDATE " +
            log + " SET textafter = NULL WHERE code = item AND textafter IS NOT NULL AND id < " +
            "(SELECT id FROM " + log +
            " WHERE code = item AND textafter IS NOT NULL ORDER BY id DESC LIMIT 1 OFFSET " +
            std::to_string(kKeptTexts - 1) +
            ");\n"
            "  END IF;\n"
            "  RETURN NULL;\n"
            "END\n" +
            Tag);
    // The indicator table's rows (bill items, a group's projects): their indices, as 应用全部
    // and the indicator page write them, under group -1.
    const std::string indices = db.Qualified("baseinfo_log_indices");
    // The index text takes the place of the content before and after; there is no blob, so digests
    // stay empty and sizes 0. The comparison is needed because UPDATE OF fires whenever the column
    // is assigned, even with the same value.
    db.Exec(header(indices) +
            "BEGIN\n"
            "  IF origin = '-' OR OLD.indextext IS NOT DISTINCT FROM NEW.indextext THEN RETURN "
            "NULL; END IF;\n  " +
            entry +
            "'changed', NEW.id, -1, NEW.code, NEW.name, OLD.indextext, NEW.indextext, '', '', "
            "'', 0, '', 0, NULL);\n"
            "  RETURN NULL;\n"
            "END\n" +
            Tag);
    // PostgreSQL lets everyone execute a new function. Taking that away does not stop the logging,
    // since firing a trigger does not check the right of the user who changes the row.
    db.Exec("REVOKE ALL ON FUNCTION " + indices + "() FROM PUBLIC");
    for (const char* table : {"bqitem", "project"}) {
        db.Exec(std::string("DROP TRIGGER IF EXISTS baseinfo_log ON ") + db.Qualified(table));
        db.Exec(std::string("CREATE TRIGGER baseinfo_log AFTER UPDATE OF indextext ON ") +
                db.Qualified(table) + " FOR EACH ROW EXECUTE FUNCTION " + indices + "()");
    }
    db.Exec("REVOKE ALL ON FUNCTION " + function + "() FROM PUBLIC");
    db.Exec("DROP TRIGGER IF EXISTS baseinfo_log ON " + items);
    // The columns listed here have to match those the function compares: a column missing from
    // this list could change without the trigger firing.
    db.Exec(
        "CREATE TRIGGER baseinfo_log AFTER INSERT OR UPDATE OF groupno, code, name, content, "
        "extvalue, blob OR DELETE ON " +
        items + " FOR EACH ROW EXECUTE FUNCTION " + function + "()");
    // Who may read the items may read their log.
    Params params;
    params.Text(db.Schema());
    // The grants are copied as they stand now; a role allowed to read the items later gets the log
    // only when this runs again. The current user is left out, as it needs no grant on a table it
    // owns.
    PGresult* readers = db.Run(
        "SELECT DISTINCT grantee FROM information_schema.role_table_grants WHERE "
        "table_schema = $1 AND table_name = 'baseinfo' AND privilege_type = 'SELECT' AND "
        "grantee <> current_user",
        params);
    std::vector<std::string> roles;
    for (int r = 0; r < PQntuples(readers); ++r) roles.push_back(PQgetvalue(readers, r, 0));
    // PUBLIC is a keyword here; quoted it would name a role.
    for (const std::string& role : roles)
        db.Exec("GRANT SELECT ON " + log + " TO " +
                (role == "PUBLIC" ? std::string("PUBLIC") : QuoteIdent(role)));
}

bool HasChangeLog(Connection& db) {
    Params params;
    params.Text(db.Schema());
    PGresult* found = db.Run(
        "SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
        "n.nspname = $1 AND c.relname = 'changelog' AND c.relkind = 'r'",
        params);
    return PQntuples(found) == 1;
}

std::vector<TChangeEntry> ReadChangeLog(Connection& db, const TChangeFilter& filter) {
    std::vector<TChangeEntry> entries;
    if (!HasChangeLog(db)) return entries;
    Params params;
    // The values are bound in this order and ChangeLogWhere numbers its placeholders from the same
    // filter, so the two must agree on which conditions exist and in what order.
    for (const std::string& value : hostdetail::ChangeLogValues(filter)) params.Text(value);
    std::string columns = hostdetail::kChangeLogColumns;
    // Binary results: the integers as eight bytes each.
    columns.replace(columns.find("groupno"), 7, "groupno::int8");
    PGresult* result = db.Run(
        "SELECT " + columns + " FROM " + db.Qualified(hostdetail::kChangeLogTable) +
            hostdetail::ChangeLogWhere(filter, [](int n) { return "$" + std::to_string(n); }),
        params);
    // Uses the stored length, so a text with a zero byte in it comes back whole.
    const auto text = [&](int r, int c) {
        return std::string(PQgetvalue(result, r, c),
                           static_cast<size_t>(PQgetlength(result, r, c)));
    };
    // Column 18, counted from 0, is the kept text. NULL there becomes nullopt, which tells an
    // entry that keeps no text, or whose text retention has cleared, from one with a text.
    for (int r = 0; r < PQntuples(result); ++r)
        entries.push_back(hostdetail::ChangeLogEntry(
            [&](int c) { return text(r, c); }, [&](int c) { return BinaryInt(result, r, c); },
            PQgetisnull(result, r, 18) ? std::nullopt : std::optional<std::string>(text(r, 18))));
    return entries;
}

}  // namespace hostpg
