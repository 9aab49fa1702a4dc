// `baseinfo-host report`: the printed basic information of a document, read back from the
// PDF with poppler's tools as a reader of the file would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path binDir() {
    const char* dir = std::getenv("BASEINFO_BIN_DIR");
    return dir && *dir ? dir : BASEINFO_BIN_DIR_DEFAULT;
}

// Runs a program (found on PATH) without a shell; its output goes to the file `output`.
int spawnTo(const std::vector<std::string>& command, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ReportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample document, with a description whose marker stands for the budget number.
        fs::copy_file(binDir() / "Samples" / "Sample.db", Document);
        auto doc = TIoModule::OpenDocument(Document.string());
        TBaseInfoTable& table = *doc->BaseInfoTable();
        table.Open();
        ASSERT_TRUE(table.Locate("Code", TFieldValue{std::string("BZXX")}));
        auto* item = dynamic_cast<TBaseInfo*>(table.GetCurObject());
        const std::string rtf = "{\\rtf1\\ansi Budget number <#YSBH#> as printed.\\par}";
        item->Blob.SetBytes(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        item->Save(2);
    }
    int Report(const fs::path& pdf) {
        return spawnTo(
            {(binDir() / "baseinfo-host").string(), "report", Document.string(), pdf.string()},
            Here / "host.txt");
    }

    testsupport::TTempDir Dir;
    const fs::path Here{Dir.Path()};
    fs::path Document = Here / "Report.db";
};

// The PDF holds the title line first, an item of each tree, the indicator captions and the
// description with its marker replaced; the Chinese font is embedded.
TEST_F(ReportCommandTest, WritesThePrintedBasicInformation) {
    const fs::path pdf = Here / "report.pdf";
    ASSERT_EQ(Report(pdf), 0) << readFile(Here / "host.txt");
    ASSERT_EQ(spawnTo({"pdftotext", pdf.string(), (Here / "report.txt").string()},
                      Here / "pdftotext.txt"),
              0);
    const std::string text = readFile(Here / "report.txt");
    EXPECT_EQ(text.rfind("G15沈海高速公路XX段改扩建工程第一合同段", 0), 0u) << "the title line";
    for (const char* expected : {
             "预算编号",
             "YS-2024-001",  // budget tree
             "桥梁总长",
             "1860m",  // characteristics
             "分部分项工程费",
             "113946950",  // calculation
             "立项文号",   // filing
             "当期指数",
             "工程量",
             "合价",          // indicator captions
             "第100章 总则",  // an indicator row
             "Budget number YS-2024-001 as printed.",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("<#YSBH#>"), std::string::npos) << "the marker is replaced";
    std::string unspaced = text;
    std::erase(unspaced, ' ');
    EXPECT_NE(unspaced.find("第1页"), std::string::npos) << "page numbers";

    ASSERT_EQ(spawnTo({"pdffonts", pdf.string()}, Here / "fonts.txt"), 0);
    const std::string fonts = readFile(Here / "fonts.txt");
    std::istringstream lines(fonts);
    bool embedded = false;
    for (std::string line; std::getline(lines, line);)
        if ((line.find("WenQuanYi") != std::string::npos ||
             line.find("CJK") != std::string::npos) &&
            line.find(" yes ") != std::string::npos)
            embedded = true;
    EXPECT_TRUE(embedded) << fonts;

    ASSERT_EQ(spawnTo({"pdfinfo", pdf.string()}, Here / "info.txt"), 0);
    EXPECT_NE(readFile(Here / "info.txt").find("595 x 842 pts (A4)"), std::string::npos);
}

// A missing document or an output folder that is not there fails with its exit code, and
// leaves no PDF.
TEST_F(ReportCommandTest, FailuresAreReported) {
    const fs::path pdf = Here / "missing.pdf";
    Document = Here / "none.db";
    EXPECT_EQ(Report(pdf), 3);
    EXPECT_FALSE(fs::exists(pdf));
    Document = Here / "Report.db";
    EXPECT_EQ(Report(Here / "no-such-folder" / "r.pdf"), 9) << readFile(Here / "host.txt");
}

}  // namespace
