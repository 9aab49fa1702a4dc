#pragma once

// Real readers of .xls files for the tests: Debian's python3-xlrd (through xls_dump.py) and
// LibreOffice run headless, plus a temporary folder.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace xlstest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names of the entries of the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

// Runs a program (no shell) and gives its standard output; exitCode -1 when it did not start.
std::string runProgram(const std::vector<std::string>& argv, int& exitCode);

struct XlrdCell {
    std::string kind;  // "text", "number", "empty"
    std::string value;
    bool bold = false;
    int horizontal = 0;  // 0 general, 1 left, 2 centre, 3 right
    std::string format;
};
struct XlrdColumn {
    int width = 0;
    bool hidden = false;
};
struct XlrdRow {
    int outlineLevel = 0;
    bool hidden = false;
};
struct XlrdSheet {
    std::string name;
    int nrows = 0;
    int ncols = 0;
    std::map<int, XlrdColumn> columns;
    std::map<int, XlrdRow> rows;
    std::map<std::pair<int, int>, XlrdCell> cells;
    const XlrdCell& cell(int r, int c) const { return cells.at({r, c}); }
};
struct XlrdBook {
    bool ok = false;
    std::string error;  // what the reader said when it failed
    std::vector<XlrdSheet> sheets;
};

XlrdBook readWithXlrd(const std::filesystem::path& file);

// One expected cell as xlrd reads it: numbers compare as numbers, an empty cell's format is
// not compared.
struct XlrdExpect {
    int row, col;
    const char* kind;
    const char* value;
    const char* format;
};
void expectCells(const XlrdSheet& sheet, const std::vector<XlrdExpect>& cells);

// LibreOffice converts the file to CSV (UTF-8); the rows and fields of that CSV. Empty with
// the reason in error when the conversion failed.
std::vector<std::vector<std::string>> convertWithLibreOffice(const std::filesystem::path& file,
                                                             std::string& error);

// LibreOffice converts the file with the given filter ("fods", "csv:...") and gives the
// converted file's content; empty with the reason in error when the conversion failed.
std::string convertWithLibreOfficeTo(const std::filesystem::path& file, const std::string& filter,
                                     const std::string& extension, std::string& error);

// Unescapes a field of xls_dump.py.
std::string unescape(const std::string& s);

}  // namespace xlstest
