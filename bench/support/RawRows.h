#pragma once
// The floors' side of reading a document: every row of the item table with every column,
// read with SQLite's C API as a record would hold them. Header only.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace benchraw {

struct TRawItem {
    int64_t Row;
    std::string ID, PARENTID;
    int SEQ;
    std::string Code;
    int GroupNo;
    std::string Name, Content;
    int Kind;
    std::string ExtValue, Blob, Unit, RECORDID;
    int Flag;
};

inline std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, column)))
                : std::string();
}

// Every item in row order.
inline std::vector<TRawItem> ReadItems(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT RowNo, ID, PARENTID, SEQ, Code, GroupNo, Name, Content, Kind, "
                       "ExtValue, Blob, Unit, RECORDID, Flag FROM BaseInfo ORDER BY RowNo",
                       -1, &s, nullptr);
    std::vector<TRawItem> items;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const void* blob = sqlite3_column_blob(s, 10);
        items.push_back({sqlite3_column_int64(s, 0), ColumnText(s, 1), ColumnText(s, 2),
                         sqlite3_column_int(s, 3), ColumnText(s, 4), sqlite3_column_int(s, 5),
                         ColumnText(s, 6), ColumnText(s, 7), sqlite3_column_int(s, 8),
                         ColumnText(s, 9),
                         blob ? std::string(static_cast<const char*>(blob),
                                            static_cast<size_t>(sqlite3_column_bytes(s, 10)))
                              : std::string(),
                         ColumnText(s, 11), ColumnText(s, 12), sqlite3_column_int(s, 13)});
    }
    sqlite3_finalize(s);
    return items;
}

}  // namespace benchraw
