#pragma once
// The two stores a document can live in, for tests that run once on each: an SQLite file
// in a temporary folder, and a document on the test server named by BASEINFO_TEST_PG
// (scripts/run-tests.sh starts one; without it the server runs fail, saying so, unless
// BASEINFO_TEST_PG=skip).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

// A test of the server store without a test server fails, as any test that misses its tool:
// a run that only skipped it would pass unseen. Only BASEINFO_TEST_PG=skip skips it.
#define BASEINFO_WITHOUT_SERVER()                                                    \
    do {                                                                             \
        if (hosttest::ServerSkippedOnPurpose()) GTEST_SKIP() << hosttest::kNoServer; \
        GTEST_FAIL() << hosttest::kNoServer;                                         \
    } while (0)

namespace hosttest {

enum class TStore { File, Server };

std::string StoreLabel(const ::testing::TestParamInfo<TStore>& info);
// The server's connection name, or empty when no test server is given.
std::string ServerUri();
constexpr const char* kNoServer =
    "BASEINFO_TEST_PG is not set, so there is no test server (scripts/run-tests.sh starts one; "
    "BASEINFO_TEST_PG=skip skips the server's half on purpose)";
// Whoever runs the tests said that the server's half is to be skipped (BASEINFO_TEST_PG=skip).
bool ServerSkippedOnPurpose();

// Fresh document names on one store, and a look at what the store holds past the data
// package. Server documents named here are removed again when the object goes.
class TStoreDocs {
public:
    explicit TStoreDocs(TStore store);
    ~TStoreDocs();
    TStoreDocs(const TStoreDocs&) = delete;
    TStoreDocs& operator=(const TStoreDocs&) = delete;

    bool Available() const { return Kind == TStore::File || !Server.empty(); }
    TStore Store() const { return Kind; }
    // A file path, or a server name with a document never used before.
    std::string Name(const std::string& base);
    // The document's name inside the server ("" for a file).
    static std::string DocumentOf(const std::string& name);
    // Rows of a table of the document that match where, counted by the store itself.
    int64_t CountRows(const std::string& name, const std::string& where = "1=1",
                      const std::string& table = "BaseInfo");
    // The rows of a query straight on the store, each row's columns joined by "|". The
    // columns must be texts or blobs (CAST numbers AS TEXT): both stores give their bytes.
    std::vector<std::string> ReadRows(const std::string& name, const std::string& sql);
    // Runs SQL straight on the store (a file, or the server with the document's schema
    // first in the search path); fails the test when the store refuses it.
    void RunSql(const std::string& name, const std::string& sql);

    testsupport::TTempDir Dir;

private:
    TStore Kind;
    std::string Server;
    std::vector<std::string> Made;
};

}  // namespace hosttest
