/*
 * Fills a new PostgreSQL document from another store, and drops temporary copies left on a server.
 * LoadNewDocument works inside the transaction that BeginNewDocument leaves open: for each table a
 * CopyIn starts a COPY, takes the rows the source hands over and is finished before the next one
 * starts, and one commit ends it all. While a CopyIn is open its connection can run no other
 * statement. DropDeadCopies uses a connection of its own and a transaction per schema, so one that
 * cannot be dropped does not hold up the rest.
 */
#include "host/postgres/BulkLoad.h"

#include <endian.h>

#include <cstring>
#include <limits>

#include "host/ChangeLog.h"
#include "host/HostError.h"
#include "host/detail/FieldValue.h"
#include "host/postgres/Connection.h"
#include "host/postgres/Document.h"
#include "host/postgres/DocumentName.h"
#include "host/sqlite/Schema.h"

namespace hostpg {
namespace {

// A threshold, not a limit: the buffer is sent after the row that reaches it, so a chunk can be
// longer by most of a row.
constexpr size_t kChunkBytes = 1 << 20;
// The query in DropDeadCopies spells this mark again in its LIKE pattern; the two have to change
// together.
constexpr const char* kCopyMark = ".copy-";

// One table's rows in COPY's binary form, sent a chunk at a time.
class CopyIn {
public:
    CopyIn(Connection& db, const hostdb::TableSchema& table) : Db(db), Table(table) {
        std::string columns;
        // Binary rows carry no column names, so this list and the loop in Row must both follow the
        // order of Table.Fields.
        for (const TFieldDef& field : *table.Fields)
            columns += (columns.empty() ? "" : ", ") + ColumnName(field.Name);
        const std::string sql = "COPY " + db.Qualified(TableName(table)) + " (" + columns +
                                ") FROM STDIN (FORMAT binary)";
        ResultHandle started(PQexec(db.Conn(), sql.c_str()));
        if (PQresultStatus(started.get()) != PGRES_COPY_IN) Fail(started.get());
        Open = true;
        // The signature ends in a zero byte, so its length is given; taken as a C string it would
        // lose that byte.
        Buffer.append("PGCOPY\n\377\r\n\0", 11);
        Int32(0);  // flags
        Int32(0);  // header extension
    }
    ~CopyIn() {
        // Ended by an error: the server drops what it took of the table.
        if (!Open) return;
        // An error text instead of null makes the server fail the COPY. Reading the results to the
        // end takes the connection out of copy mode, without which the rollback in LoadNewDocument
        // could not run: this destructor runs before that catch block is entered.
        PQputCopyEnd(Db.Conn(), "the copy stopped");
        while (PGresult* result = PQgetResult(Db.Conn())) PQclear(result);
    }
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    void Row(const std::vector<TFieldValue>& values) {
        const auto& fields = *Table.Fields;
        // Every row states its field count and then each field as a length and its bytes. No field
        // goes out as NULL: a value that is missing or holds nothing is sent as what its
        // conversion gives.
        Int16(static_cast<int16_t>(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i) {
            const TFieldValue& value = i < values.size() ? values[i] : TFieldValue{};
            switch (fields[i].Type) {
                case TFieldType::Text: {
                    const std::string text = FieldToText(value);
                    // The server's texts end at a zero byte; refused rather than cut short.
                    if (text.find('\0') != std::string::npos)
                        throw EHostError("document \"" + Db.Display() + "\": row " +
                                         std::to_string(Rows + 1) + " of " + Table.Name +
                                         " holds a zero byte in " + fields[i].Name +
                                         ", which the server cannot store");
                    Bytes(text);
                    break;
                }
                case TFieldType::Blob:
                    Bytes(FieldToText(value));
                    break;
                case TFieldType::Integer: {
                    const int64_t number = FieldToInt(value);
                    // The field is sent as four bytes, so 2147483648 would turn into -2147483648
                    // in the cast below; it is refused instead. Rows counts finished rows, hence
                    // the + 1 in the message.
                    if (number < std::numeric_limits<int32_t>::min() ||
                        number > std::numeric_limits<int32_t>::max())
                        throw EHostError("document \"" + Db.Display() + "\": row " +
                                         std::to_string(Rows + 1) + " of " + Table.Name +
                                         " holds " + std::to_string(number) + " in " +
                                         fields[i].Name + ", beyond the server's integers");
                    Int32(4);
                    Int32(static_cast<int32_t>(number));
                    break;
                }
                case TFieldType::Float: {
                    const double number = FieldToFloat(value);
                    uint64_t bits = 0;
                    std::memcpy(&bits, &number, sizeof bits);
                    Int32(8);
                    const uint64_t big = htobe64(bits);
                    Buffer.append(reinterpret_cast<const char*>(&big), sizeof big);
                    break;
                }
            }
        }
        ++Rows;
        if (Buffer.size() >= kChunkBytes) Send();
    }

    void Finish() {
        // A field count of -1 stands where the next row would begin and marks the end of the data.
        Int16(-1);
        Send();
        // Cleared before the end is sent, so that the destructor does not try to end the COPY a
        // second time if a call below throws.
        Open = false;
        if (PQputCopyEnd(Db.Conn(), nullptr) != 1) Fail(nullptr);
        ResultHandle ended(PQgetResult(Db.Conn()));
        const bool good = PQresultStatus(ended.get()) == PGRES_COMMAND_OK;
        // Taken before the remaining results are read, since the connection's own error text can
        // change with later calls. The throw waits until they are read, which leaves the
        // connection ready for a rollback; context points into ended, which lives until the
        // function returns.
        Failure failure = FailureOf(Db.Conn(), ended.get());
        const char* context = ended ? PQresultErrorField(ended.get(), PG_DIAG_CONTEXT) : nullptr;
        while (PGresult* more = PQgetResult(Db.Conn())) PQclear(more);
        if (!good)
            throw EHostError("document \"" + Db.Display() + "\": " + failure.Message +
                             (context ? std::string(" (") + context + ")" : std::string()));
    }

private:
    void Send() {
        if (Buffer.empty()) return;
        if (PQputCopyData(Db.Conn(), Buffer.data(), static_cast<int>(Buffer.size())) != 1)
            Fail(nullptr);
        Buffer.clear();
    }
    [[noreturn]] void Fail(const PGresult* result) {
        throw EHostError("document \"" + Db.Display() +
                         "\": " + FailureOf(Db.Conn(), result).Message);
    }
    void Int16(int16_t value) {
        const uint16_t big = htobe16(static_cast<uint16_t>(value));
        Buffer.append(reinterpret_cast<const char*>(&big), sizeof big);
    }
    void Int32(int32_t value) {
        const uint32_t big = htobe32(static_cast<uint32_t>(value));
        Buffer.append(reinterpret_cast<const char*>(&big), sizeof big);
    }
    void Bytes(const std::string& bytes) {
        Int32(static_cast<int32_t>(bytes.size()));
        Buffer += bytes;
    }

    Connection& Db;
    const hostdb::TableSchema& Table;
    std::string Buffer;
    size_t Rows = 0;
    bool Open = false;
};

// The name of a server without a document, with one put in for the parse (that needs one).
DocumentName ParseServerName(const std::string& server) {
    // A name without a document gets a placeholder through the right separator, "?" or, when it
    // has parameters already, "&"; the placeholder is cleared again so that it is not taken for a
    // document.
    if (!DocumentOf(server).empty()) return ParseDocumentName(server);
    DocumentName name = ParseDocumentName(
        server + (server.find('?') == std::string::npos ? "?" : "&") + "document=-");
    name.Document.clear();
    return name;
}

// Whether schema is the temporary document a copy to document made: the document's name,
// cut to fit beside the mark within the server's limit of 63 bytes, the mark, the process.
bool IsCopyOf(const std::string& schema, const std::string& document) {
    // The last mark counts, so a document whose own name holds one still works: "a.copy-b.copy-12"
    // is a copy of "a.copy-b".
    const size_t mark = schema.rfind(kCopyMark);
    if (mark == std::string::npos) return false;
    const std::string digits = schema.substr(mark + std::strlen(kCopyMark));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    if (document.empty()) return true;
    const std::string prefix = schema.substr(0, mark);
    // A prefix shorter than the document's name counts only when the schema's name is near the 63
    // byte limit, as a cut name is: "ab.copy-12" is no copy of "abc". Starting at 60 allows for a
    // cut at a character's edge, as a UTF-8 character has up to four bytes.
    return prefix == document || (schema.size() >= 60 && document.rfind(prefix, 0) == 0);
}

}  // namespace

void LoadNewDocument(TIoConnection& source, const std::string& target) {
    // Outside the try block, so its errors reach the caller as they are.
    ServerDocument made = BeginNewDocument(target);
    auto& db = static_cast<Connection&>(*made.Connection);
    try {
        // The copy starts a log of its own: what it holds is no change.
        db.SetChangeOrigin(ChangeOrigin::Unlogged);
        db.SendChangeOrigin();
        for (const hostdb::TableSchema& table : hostdb::AllTables()) {
            CopyIn copy(db, table);
            source.LoadRows(table,
                            [&](int64_t, std::vector<TFieldValue>& values) { copy.Row(values); });
            copy.Finish();
        }
        db.Commit();
    } catch (const EHostError& error) {
        // A lost connection needs no rollback, as the server ends the transaction itself. An error
        // of the rollback is swallowed so that the first one is reported.
        if (db.Depth() > 0 && PQstatus(db.Conn()) == CONNECTION_OK) {
            try {
                db.Rollback();
            } catch (const EHostError&) {
            }
        }
        std::string message = error.what();
        const std::string named = "document \"" + made.Display + "\": ";
        // Errors of CopyIn already name the target; that part is cut so that the name does not
        // appear twice. An error that begins otherwise, such as one of the source, stays whole.
        if (message.compare(0, named.size(), named) == 0) message = message.substr(named.size());
        throw EHostError("cannot create document \"" + made.Display + "\": " + message);
    }
}

std::vector<std::string> DropDeadCopies(const std::string& server) {
    const DocumentName name = ParseServerName(server);
    Connection db(ConnectForWriting(name), name.Document, name.Display);
    Params none;
    // A first sieve only: it wants the mark and a documentmeta table, and IsCopyOf then checks the
    // digits and the document's name.
    PGresult* found = db.Run(
        "SELECT n.nspname FROM pg_namespace n JOIN pg_class c ON c.relnamespace = n.oid "
        "AND c.relname = 'documentmeta' AND c.relkind = 'r' WHERE n.nspname LIKE '%.copy-%' "
        "ORDER BY 1",
        none);
    std::vector<std::string> candidates;
    for (int r = 0; r < PQntuples(found); ++r)
        if (IsCopyOf(PQgetvalue(found, r, 0), name.Document))
            candidates.push_back(PQgetvalue(found, r, 0));
    std::vector<std::string> dropped;
    for (const std::string& schema : candidates) {
        const std::string quoted = QuoteIdent(schema);
        try {
            db.Exec("BEGIN");
            Params params;
            params.Text(schema);
            // All the tables are listed for one LOCK statement. With NOWAIT it fails at once if
            // another session holds any of them, and the lock lasts until the transaction ends, so
            // the format is checked and the schema dropped with nobody else at work on those
            // tables.
            PGresult* tables = db.Run(
                "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "WHERE n.nspname = $1 AND c.relkind = 'r' ORDER BY 1",
                params);
            std::string list;
            for (int r = 0; r < PQntuples(tables); ++r)
                list += (list.empty() ? "" : ", ") + quoted + "." +
                        QuoteIdent(PQgetvalue(tables, r, 0));
            // A session that still fills it holds a lock on its tables.
            db.Exec("LOCK TABLE " + list + " IN ACCESS EXCLUSIVE MODE NOWAIT");
            PGresult* format =
                db.Run("SELECT value FROM " + quoted + ".documentmeta WHERE name = 'Format'", none);
            if (PQntuples(format) != 1 ||
                std::string(PQgetvalue(format, 0, 0)) != "BaseInfo document") {
                db.Exec("ROLLBACK");
                continue;
            }
            db.Exec("DROP SCHEMA " + quoted + " CASCADE");
            db.Exec("COMMIT");
            // Added only after the commit, so a drop that failed is not reported.
            dropped.push_back(WithDocument(name.Display, schema));
        } catch (const EHostError&) {
            // Held by a live session, or not ours to drop: it stays.
            if (PQstatus(db.Conn()) != CONNECTION_OK) throw;
            // The failed statement left the transaction aborted, and the next BEGIN needs it
            // closed. PQexec is called directly so that a failure here does not throw out of the
            // handler.
            ResultHandle(PQexec(db.Conn(), "ROLLBACK"));
        }
    }
    return dropped;
}

}  // namespace hostpg
