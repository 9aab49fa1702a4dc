// The floor of the headless commands: every column of every row of a document's item table
// read once with SQLite's C API, as its type (texts and blobs touched in place, numbers as
// numbers), nothing kept: bench_full_scan DOCUMENT. Used by peak-memory.sh.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_full_scan DOCUMENT\n");
        return 1;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT * FROM BaseInfo ORDER BY RowNo", -1, &s, nullptr) !=
            SQLITE_OK) {
        std::fprintf(stderr, "bench_full_scan: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    const int columns = sqlite3_column_count(s);
    int64_t rows = 0, sum = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER:
                    sum += sqlite3_column_int64(s, c);
                    break;
                case SQLITE_FLOAT:
                    sum += static_cast<int64_t>(sqlite3_column_double(s, c));
                    break;
                case SQLITE_BLOB:
                    sum += sqlite3_column_bytes(s, c) + (sqlite3_column_blob(s, c) != nullptr);
                    break;
                default: {
                    const unsigned char* text = sqlite3_column_text(s, c);
                    sum += sqlite3_column_bytes(s, c) + (text ? text[0] : 0);
                }
            }
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::printf("%lld rows (%lld)\n", static_cast<long long>(rows), static_cast<long long>(sum));
    return 0;
}
