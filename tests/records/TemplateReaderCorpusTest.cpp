// Replays the fuzz corpus of the template reader under the normal build: hostile files stop
// with EStreamError, valid ones read, and nothing reads past the data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "records/TemplateFile.h"

namespace {

// One corpus file and how reading it must end. Records counts what is in the list when reading
// stops, also after an error: "huge-count" throws with its two whole records kept,
// "truncated-record" with the one before the cut.
struct Expected {
    const char* File;
    bool Throws;
    size_t Records;
};

TEST(TemplateReaderCorpus, EveryInputEndsCleanly) {
    const Expected cases[] = {
        {"valid-two", false, 2},           {"valid-empty", false, 0},
        {"negative-count", false, 0},      {"huge-count", true, 2},
        {"count-beyond", true, 2},         {"truncated-record", true, 1},
        {"short-count", true, 0},          {"huge-text-length", true, 0},
        {"negative-text-length", true, 0}, {"huge-blob-length", true, 0},
    };
    // Counts the cases met in the folder, so the last check fails if a listed file is missing. A
    // corpus file without a case still gets the position check below.
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        TMemoryStream stream(bytes);
        std::vector<std::unique_ptr<TBaseInfo>> records;
        bool threw = false;
        // Only EStreamError counts as an expected stop; another exception escapes and fails the
        // test.
        try {
            ReadTemplateRecords(stream, records);
        } catch (const EStreamError&) {
            threw = true;
        }
        EXPECT_LE(stream.Position(), bytes.size());
        const std::string name = entry.path().filename().string();
        for (const Expected& c : cases) {
            if (name != c.File) continue;
            ++seen;
            EXPECT_EQ(threw, c.Throws) << name;
            EXPECT_EQ(records.size(), c.Records) << name;
        }
    }
    EXPECT_EQ(seen, std::size(cases));
}

}  // namespace
