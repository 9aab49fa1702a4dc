/*
 * Passes parameters to libpq as parallel arrays, and turns its errors and binary fields into C++
 * values.
 */
#include "host/postgres/Pq.h"

#include <cstring>

namespace hostpg {

// The length has to be read before the move empties value.
void Params::Add(std::string value, int format) {
    Length.push_back(static_cast<int>(value.size()));
    Format.push_back(format);
    Values.push_back(std::move(value));
}

// Built anew on each call, because adding to Values may move the strings. The pointers hold until
// the next parameter is added.
const char* const* Params::ValuePointers() {
    Pointers.clear();
    for (const std::string& value : Values) Pointers.push_back(value.data());
    return Pointers.data();
}

Failure FailureOf(PGconn* conn, const PGresult* result) {
    Failure failure;
    if (result) {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        if (state) failure.State = state;
        if (primary) failure.Message = primary;
    }
    // A null conn means libpq could not even allocate the connection object.
    if (failure.Message.empty()) failure.Message = conn ? PQerrorMessage(conn) : "out of memory";
    if (conn && PQstatus(conn) == CONNECTION_BAD)
        failure.Message = "the connection to the server was lost (" + failure.Message + ")";
    while (!failure.Message.empty() &&
           (failure.Message.back() == '\n' || failure.Message.back() == ' '))
        failure.Message.pop_back();
    return failure;
}

// The bytes arrive with the highest first. The cast to the field's own width restores the sign: FF
// FE in an int2 is 65534 in value and comes back as -2.
int64_t BinaryInt(const PGresult* result, int row, int column) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(PQgetvalue(result, row, column));
    int size = PQgetlength(result, row, column);
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
    switch (size) {
        case 2:
            return static_cast<int16_t>(value);
        case 4:
            return static_cast<int32_t>(value);
        default:
            return static_cast<int64_t>(value);
    }
}

double BinaryDouble(const PGresult* result, int row, int column) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(PQgetvalue(result, row, column));
    // A NULL has length 0 and so reads as 0.
    if (PQgetlength(result, row, column) != 8) return 0;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | bytes[i];
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The name a"b becomes "a""b"; inside the quotes the server also keeps the letter case.
std::string QuoteIdent(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace hostpg
