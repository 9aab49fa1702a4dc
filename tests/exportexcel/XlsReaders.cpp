/*
 * Runs outside programs on spreadsheet files and turns their output into values a test can
 * compare. Both readers go through runProgram: readWithXlrd parses the tab-separated lines a
 * Python script prints, while the LibreOffice path converts into a temporary folder, reads the
 * converted file back and, for CSV, splits it into rows. Failures of the outside programs come
 * back as text in an error field or parameter, so a caller looks there before using the data.
 * expectCells then checks a parsed sheet cell by cell.
 */
#include "tests/exportexcel/XlsReaders.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

// POSIX leaves this declaration to the program; runProgram passes it on so that the child inherits
// the test's environment.
extern char** environ;

namespace xlstest {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        path_ = fs::temp_directory_path() / ("xlstest-" + std::to_string(rd()));
        // create_directory returns false when the name is already taken, so the loop draws another
        // number; a real failure throws instead of looping forever.
        if (fs::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken rights away from the folder. The owner's rights come back first,
    // because without them the folder can be neither listed nor emptied.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& e : fs::recursive_directory_iterator(path_, ec)) {
        // The iterator enters a subfolder only on its next step, so granting rights here is early
        // enough for the walk to go down into it.
        if (e.is_directory(ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename());
    // Directory iteration has no specified order; sorting lets a test compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Starts argv[0] with its standard output on a pipe and collects it until the pipe closes. The
// exit code stays -1 when the pipe or the start fails, and is -1 too when a signal ended the
// program.
std::string runProgram(const std::vector<std::string>& argv, int& exitCode) {
    exitCode = -1;
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected, so what the program writes to standard error is not part of
    // the returned text.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    // The pointers borrow argv's strings, which outlive the call; the list must end with a null
    // pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    // posix_spawn does not search PATH, so argv[0] has to be a path to the program.
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (rc == 0) {
        // Read to the end before waiting: a child that fills the pipe blocks until someone reads,
        // so waiting first could hang both. The end is seen only because the parent has closed its
        // own write end.
        char buf[65536];
        ssize_t n;
        while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        int status = 0;
        ::waitpid(pid, &status, 0);
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(out[0]);
    return text;
}

// Backslash-t becomes a tab, backslash-n a newline, and any other escaped character stands for
// itself, so a doubled backslash gives one. A lone backslash at the very end is kept.
std::string unescape(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            r += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else {
            r += s[i];
        }
    }
    return r;
}

namespace {

// Keeps empty fields: "a", two tabs and "b" give three fields. An empty line gives one empty
// field, so f[0] exists for each line read.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        // Without a further tab the length is huge and substr cuts it off at the end of the line.
        f.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return f;
}

std::string scriptPath() {
    return std::string(XLS_TEST_SOURCE_DIR) + "/xls_dump.py";
}

}  // namespace

XlrdBook readWithXlrd(const fs::path& file) {
    XlrdBook book;
    int code = 0;
    const std::string out = runProgram({"/usr/bin/python3", scriptPath(), file.string()}, code);
    if (code != 0) {
        book.error = "xlrd failed (exit " + std::to_string(code) + "): " + out;
        return book;
    }
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const auto f = splitTabs(line);
        // A sheet line opens a new sheet, and the col, row and cell lines after it belong to that
        // sheet. The field count is checked before any field is used by index.
        if (f[0] == "sheet" && f.size() == 5) {
            XlrdSheet s;
            s.name = unescape(f[2]);
            s.nrows = std::stoi(f[3]);
            s.ncols = std::stoi(f[4]);
            book.sheets.push_back(std::move(s));
        } else if (book.sheets.empty()) {
            book.error = "unexpected line: " + line;
            return book;
        } else if (f[0] == "col" && f.size() == 4) {
            book.sheets.back().columns[std::stoi(f[1])] = {std::stoi(f[2]), f[3] == "1"};
        } else if (f[0] == "row" && f.size() == 4) {
            book.sheets.back().rows[std::stoi(f[1])] = {std::stoi(f[2]), f[3] == "1"};
        } else if (f[0] == "cell" && f.size() == 8) {
            book.sheets.back().cells[{std::stoi(f[1]), std::stoi(f[2])}] = {
                f[3], unescape(f[4]), f[5] == "1", std::stoi(f[6]), unescape(f[7])};
        } else {
            // An unknown line ends the reading with ok still false, though sheets read so far stay
            // in the book.
            book.error = "unexpected line: " + line;
            return book;
        }
    }
    book.ok = true;
    return book;
}

namespace {

std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    // quoted is true between quotes, where commas and line ends are plain text; any tells whether
    // characters have come since the last row ended.
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        any = true;
        if (quoted) {
            // Two quotes inside a quoted field mean one: "b ""c""" gives b "c". This test must
            // come before the one for a closing quote.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // Carriage return plus newline counts as one line end, or each row would be followed
            // by an extra one with a single empty field.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            any = false;
        } else {
            field += c;
        }
    }
    // Keeps a last row that has no line end; after a final line end any is false and no empty row
    // is added.
    if (any) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::string convertWithLibreOfficeTo(const fs::path& file, const std::string& filter,
                                     const std::string& extension, std::string& error) {
    // A private profile, so no user settings and no other instance interfere.
    static TempDir profile;
    // Removed on return, once the content is in memory; the profile is made on the first call and
    // kept for later ones.
    TempDir outDir;
    int code = 0;
    const std::string log =
        runProgram({"/usr/bin/soffice", "-env:UserInstallation=file://" + profile.path().string(),
                    "--headless", "--norestore", "--nolockcheck", "--convert-to", filter,
                    "--outdir", outDir.path().string(), file.string()},
                   code);
    // The result is expected under the input's stem, so book.xls with extension csv is read from
    // book.csv.
    std::ifstream in(outDir / (file.stem().string() + "." + extension), std::ios::binary);
    if (code != 0 || !in) {
        error = "LibreOffice conversion failed (exit " + std::to_string(code) + "): " + log;
        return {};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::vector<std::string>> convertWithLibreOffice(const fs::path& file,
                                                             std::string& error) {
    const std::string csv =
        convertWithLibreOfficeTo(file, "csv:Text - txt - csv (StarCalc):44,34,76,1", "csv", error);
    return csv.empty() ? std::vector<std::vector<std::string>>{} : parseCsv(csv);
}

void expectCells(const XlrdSheet& sheet, const std::vector<XlrdExpect>& cells) {
    for (const XlrdExpect& e : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << e.row << "," << e.col);
        // Throws when the sheet has no entry for the position, so an empty cell must have been
        // reported too.
        const XlrdCell& cell = sheet.cell(e.row, e.col);
        EXPECT_EQ(cell.kind, e.kind);
        // Braces: the gtest macros are if statements themselves.
        if (cell.kind == "number") {
            // Compared as numbers so that "1" and "1.0" are equal.
            EXPECT_EQ(std::stod(cell.value), std::stod(e.value));
        } else {
            EXPECT_EQ(cell.value, e.value);
        }
        if (cell.kind != "empty") {
            EXPECT_EQ(cell.format, e.format);
        }
    }
}

}  // namespace xlstest
