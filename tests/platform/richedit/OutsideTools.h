#pragma once
// What the tests that run other programs on documents share: the Qt application, writing
// a file, and whether a program is on PATH.
#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <string>

namespace outside {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "outside_documents_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace outside
