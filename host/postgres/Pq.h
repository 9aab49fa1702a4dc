#pragma once
// Thin RAII layer over libpq, private to the host runtime.
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

namespace hostpg {

struct ConnCloser {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
using ConnHandle = std::unique_ptr<PGconn, ConnCloser>;

struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultHandle = std::unique_ptr<PGresult, ResultClearer>;

// Parameters of one statement, each bound as text or as binary bytes (for bytea).
class Params {
public:
    void Text(std::string value) { Add(std::move(value), 0); }
    void Bytes(std::string value) { Add(std::move(value), 1); }
    void Int(int64_t value) { Text(std::to_string(value)); }
    int Count() const { return static_cast<int>(Values.size()); }
    size_t Size() const { return Values.size(); }

    const char* const* ValuePointers();
    const int* Lengths() const { return Length.data(); }
    const int* Formats() const { return Format.data(); }

private:
    void Add(std::string value, int format);
    std::vector<std::string> Values;
    std::vector<const char*> Pointers;
    std::vector<int> Length, Format;
};

// The error of a failed statement or connection: the server's message and its SQLSTATE.
struct Failure {
    std::string Message;
    std::string State;  // five characters; empty when the connection itself failed
};

// The failure of the connection's last call, with a lost connection said plainly.
Failure FailureOf(PGconn* conn, const PGresult* result);

// Binary result fields.
int64_t BinaryInt(const PGresult* result, int row, int column);  // int2, int4 or int8
double BinaryDouble(const PGresult* result, int row, int column);

// Double-quoted identifier.
std::string QuoteIdent(const std::string& name);

}  // namespace hostpg
