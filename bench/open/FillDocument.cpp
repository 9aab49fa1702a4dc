// Adds the benchmark's items to a document: bench_fill_document DOCUMENT COUNT. The document
// is created when it is not there. Used by peak-memory.sh.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/open/BenchDocument.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_fill_document DOCUMENT COUNT\n");
        return 1;
    }
    try {
        const int count = std::atoi(argv[2]);
        auto doc = TIoModule::OpenDocument(argv[1], true);
        benchdoc::AppendItems(*doc, count);
        std::printf("%s: %d items added\n", argv[1], count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_fill_document: %s\n", e.what());
        return 1;
    }
    return 0;
}
