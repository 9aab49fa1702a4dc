// A stand-in for "ExportExcel.Dll" that logs its loading, its calls and its unloading to the
// file named by FAKE_EXPORT_LOG. FAKE_EXPORT_MODE: "ok" writes a small file and succeeds,
// "fail" writes nothing and fails, "throw" raises, "throw-own" raises an error of a type of
// its own. Built without the export when
// FAKE_WITHOUT_EXPORT is defined.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

void log(const char* line) {
    const char* path = std::getenv("FAKE_EXPORT_LOG");
    if (!path || !*path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
}

struct FakeExportError : std::runtime_error {
    FakeExportError() : std::runtime_error("the library's own error") {}
};

struct LoadLog {
    LoadLog() { log("load"); }
    ~LoadLog() { log("unload"); }
} loadLog;

}  // namespace

#ifndef FAKE_WITHOUT_EXPORT
extern "C" __attribute__((visibility("default"))) bool ExportTreeListToExcel(const char* fileName,
                                                                             void* tree,
                                                                             std::int32_t flag) {
    char line[4096];
    std::snprintf(line, sizeof line, "call %s %p %d", fileName ? fileName : "(null)", tree,
                  static_cast<int>(flag));
    log(line);
    const char* mode = std::getenv("FAKE_EXPORT_MODE");
    if (mode && std::strcmp(mode, "throw") == 0) throw std::runtime_error("export failed");
    // An error of the library's own type: its code goes with the library.
    if (mode && std::strcmp(mode, "throw-own") == 0) throw FakeExportError();
    if (mode && std::strcmp(mode, "fail") == 0) return false;
    if (!fileName) return false;
    if (FILE* f = std::fopen(fileName, "wb")) {
        std::fputs("workbook", f);
        std::fclose(f);
        return true;
    }
    return false;
}
#endif
