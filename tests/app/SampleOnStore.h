#pragma once
// The sample document placed on a store for a test of the real host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/HostRun.h"
#include "tests/host/StoreParam.h"

namespace hostrun {

inline std::filesystem::path sampleDocument() {
    return binDir() / "Samples" / "Sample.db";
}

// The sample document on the store, as it was made: its first opening for writing still
// merges the item template (and so writes).
inline std::string placeSample(hosttest::TStoreDocs& docs, const std::string& base) {
    const std::string name = docs.Name(base);
    if (docs.Store() == hosttest::TStore::File) {
        std::filesystem::copy_file(sampleDocument(), name);
    } else {
        const Result copied = run(host(), {"copy", sampleDocument().string(), name});
        EXPECT_EQ(copied.exitCode, 0) << copied.output;
    }
    return name;
}

}  // namespace hostrun
