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

// Runs a program (found on PATH) without a shell, with `extraEnv` ("NAME=value") added to
// the environment; its output goes to the file `output`. -1 when it cannot be started.
int spawnTo(const std::vector<std::string>& command, const fs::path& output,
            const std::vector<std::string>& extraEnv = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = extraEnv;
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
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
        // 工程一页 120km/h: characters that share a glyph with a radical in Noto CJK, and
        // digits beside Latin letters.
        const std::string rtf =
            "{\\rtf1\\ansi Budget number <#YSBH#> as printed.\\par "
            "\\u24037?\\u31243?\\u19968?\\u39029? 120km/h\\par}";
        item->Blob.SetBytes(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        item->Save(2);
    }
    int Report(const fs::path& pdf, const std::vector<std::string>& env = {}) {
        return spawnTo(
            {(binDir() / "baseinfo-host").string(), "report", Document.string(), pdf.string()},
            Here / "host.txt", env);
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

// The Chinese fonts a machine may have, each with the Debian package that installs it.
struct TChineseFont {
    const char* Family;
    const char* Package;
    const char* EmbeddedAs;  // in the PDF's font names
};
const TChineseFont kNoto{"Noto Sans CJK SC", "fonts-noto-cjk", "NotoSansCJK"};
const TChineseFont kWenQuanYi{"WenQuanYi Zen Hei", "fonts-wqy-zenhei", "WenQuanYi"};

struct TFontCase {
    const char* Name;
    std::vector<TChineseFont> Fonts;
};

void PrintTo(const TFontCase& fontCase, std::ostream* out) {
    *out << fontCase.Name;
}

class ReportTextLayerTest : public ReportCommandTest,
                            public ::testing::WithParamInterface<TFontCase> {
protected:
    // A fontconfig of the test's own that knows only the case's fonts, so the host sees the
    // machine as having only those; the files are found by the machine's own fontconfig.
    std::string FontConfig() {
        const fs::path folder = Here / "fonts";
        fs::create_directories(folder);
        for (const TChineseFont& font : GetParam().Fonts) {
            const fs::path listed = Here / "fc-list.txt";
            const int status = spawnTo(
                {"fc-list", "-f", "%{file}\n", std::string(":family=") + font.Family}, listed);
            if (status != 0) {
                ADD_FAILURE() << "fc-list (fontconfig) is missing: it finds the font files";
                return {};
            }
            std::istringstream files(readFile(listed));
            int found = 0;
            for (std::string file; std::getline(files, file);)
                if (!file.empty() && fs::exists(file)) {
                    std::error_code ec;
                    fs::create_symlink(file, folder / fs::path(file).filename(), ec);
                    ++found;
                }
            if (found == 0) {
                ADD_FAILURE() << font.Family << " is not installed (Debian: " << font.Package
                              << ")";
                return {};
            }
        }
        const fs::path config = Here / "fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                                 "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                 "<fontconfig>\n  <dir>"
                              << folder.string() << "</dir>\n  <cachedir>"
                              << (Here / "fontcache").string() << "</cachedir>\n</fontconfig>\n";
        return config.string();
    }
};

// UTF-8 to code points.
std::u32string codePoints(const std::string& text) {
    std::u32string points;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? c : c & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k)
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += static_cast<size_t>(length);
    }
    return points;
}

// With whichever Chinese font the machine has, the PDF's text reads back as it was printed:
// the Chinese characters (not the radicals that share their shapes in some fonts), the
// digits and the Latin letters beside them.
TEST_P(ReportTextLayerTest, TextReadsBackAsPrinted) {
    const std::string config = FontConfig();
    ASSERT_FALSE(config.empty());
    const fs::path pdf = Here / "report.pdf";
    ASSERT_EQ(Report(pdf, {"FONTCONFIG_FILE=" + config}), 0) << readFile(Here / "host.txt");

    ASSERT_EQ(spawnTo({"pdffonts", pdf.string()}, Here / "fonts.txt"), 0)
        << "pdffonts (poppler-utils) is missing or failed";
    const std::string fonts = readFile(Here / "fonts.txt");
    bool embedded = false;
    for (const TChineseFont& font : GetParam().Fonts)
        embedded = embedded || fonts.find(font.EmbeddedAs) != std::string::npos;
    EXPECT_TRUE(embedded) << "the case's font is the one used:\n" << fonts;

    const int read = spawnTo({"pdftotext", pdf.string(), (Here / "report.txt").string()},
                             Here / "pdftotext.txt");
    ASSERT_NE(read, -1) << "pdftotext (poppler-utils) is missing";
    ASSERT_EQ(read, 0) << readFile(Here / "pdftotext.txt");
    const std::string text = readFile(Here / "report.txt");
    for (const char* expected :
         {"G15沈海高速公路XX段改扩建工程第一合同段", "YS-2024-001", "120km/h", "1860m", "113946950",
          "第100章 总则", "工程量", "Budget number YS-2024-001 as printed.", "工程一页 120km/h"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    std::string unspaced = text;
    std::erase(unspaced, ' ');
    EXPECT_NE(unspaced.find("第1页共"), std::string::npos) << "page numbers";
    int strays = 0;
    for (char32_t point : codePoints(text))
        if (point == 0xFFFD || (point >= 0x2E80 && point <= 0x2FDF)) ++strays;
    EXPECT_EQ(strays, 0) << "characters read back as radicals or as unknown";
}

INSTANTIATE_TEST_SUITE_P(ChineseFonts, ReportTextLayerTest,
                         ::testing::Values(TFontCase{"NotoOnly", {kNoto}},
                                           TFontCase{"WenQuanYiOnly", {kWenQuanYi}},
                                           TFontCase{"Both", {kNoto, kWenQuanYi}}),
                         [](const ::testing::TestParamInfo<TFontCase>& info) {
                             return std::string(info.param.Name);
                         });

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
