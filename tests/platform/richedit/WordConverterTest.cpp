/*
 * Checks the conversion of documents by an external office program, together with the RTF reader
 * and writer at its two ends. One fixed three-paragraph document travels through flat XML, .docx,
 * .odt and RTF, and expectTemplateDocument judges what comes out. The round-trip cases use the
 * default options and need a working LibreOffice; where arguments, exit codes or the time limit
 * matter, a small shell script takes its place. Files live in a temporary folder that the fixture
 * makes for each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "platform/richedit/WordConverter.h"
#include "tests/platform/richedit/RtfPrint.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::rtf;

namespace {

// Binary mode keeps the bytes as stored, which RTF comparisons need. A file that cannot be opened
// reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes on return, so a program started afterwards
// sees the whole content.
void writeFile(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// A text document in Chinese with a bold, centred 16-point title, a 10.5-point line and a
// right-aligned line with italic underlined words, as LibreOffice's flat XML format.
const char* const kFlatOdt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph">
   <style:paragraph-properties fo:text-align="center"/>
   <style:text-properties fo:font-size="16pt" style:font-size-asian="16pt"
    fo:font-weight="bold" style:font-weight-asian="bold"/>
  </style:style>
  <style:style style:name="P2" style:family="paragraph">
   <style:text-properties fo:font-size="10.5pt" style:font-size-asian="10.5pt"/>
  </style:style>
  <style:style style:name="P3" style:family="paragraph">
   <style:paragraph-properties fo:text-align="end"/>
   <style:text-properties fo:font-size="12pt" style:font-size-asian="12pt"/>
  </style:style>
  <style:style style:name="T1" style:family="text">
   <style:text-properties fo:font-style="italic" style:font-style-asian="italic"
    style:text-underline-style="solid" style:text-underline-width="auto"
    style:text-underline-color="font-color"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:p text:style-name="P1">编制说明</text:p>
  <text:p text:style-name="P2">工程名称：测试项目，镕龙 ABC</text:p>
  <text:p text:style-name="P3">编制人：<text:span text:style-name="T1">张三 Li</text:span>。</text:p>
 </office:text></office:body>
</office:document>
)";

class ConverterTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so they must end the pattern and the
        // buffer must be writable.
        std::string pattern = (fs::temp_directory_path() / "richedit-convert-XXXXXX").string();
        // A fatal failure here keeps the test body from running, so no test works with an empty
        // dir.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // After a failure the folder stays, so its files can be looked at.
        if (!HasFailure()) fs::remove_all(dir);
    }

    // The two-paragraph document as .fodt in the test folder.
    fs::path flatOdt(const std::string& name) {
        fs::path path = dir / (name + ".fodt");
        writeFile(path, kFlatOdt);
        return path;
    }

    // A stand-in for soffice: a shell script with the given body.
    ConversionOptions fake(const std::string& body, int timeoutSeconds = 20) {
        // The script's name is fixed: a second call in one test replaces the first body, and
        // options returned earlier then run the new one.
        fs::path script = dir / "fake-soffice";
        writeFile(script, "#!/bin/sh\n" + body + "\n");
        // A newly written file has no execute permission, and the script is started as a program.
        fs::permissions(script, fs::perms::owner_all);
        ConversionOptions options;
        options.program = script.string();
        options.timeout = std::chrono::seconds(timeoutSeconds);
        return options;
    }

    // Judges paragraphs by their joined text and formats run by run, so it does not matter into
    // how many runs a writer splits the text. An ASSERT in here leaves only this helper; the
    // calling test goes on.
    static void expectTemplateDocument(const Document& doc) {
        // The indexing below relies on there being three paragraphs.
        ASSERT_EQ(doc.paragraphs.size(), 3u) << testing::PrintToString(doc);
        const Paragraph& title = doc.paragraphs[0];
        EXPECT_EQ(title.text(), "编制说明");
        EXPECT_EQ(title.alignment, Alignment::Center);
        for (const platform::rtf::Run& r : title.runs) {
            EXPECT_TRUE(r.format.bold) << testing::PrintToString(r);
            EXPECT_EQ(r.format.size, 16) << testing::PrintToString(r);
        }
        const Paragraph& line = doc.paragraphs[1];
        EXPECT_EQ(line.text(), "工程名称：测试项目，镕龙 ABC");
        // The source style P2 names no alignment, so this is the default.
        EXPECT_EQ(line.alignment, Alignment::Left);
        for (const platform::rtf::Run& r : line.runs) {
            EXPECT_FALSE(r.format.bold) << testing::PrintToString(r);
            // 10.5 has an exact binary value, so comparing with == is sound. RTF counts sizes in
            // half points, here 21.
            EXPECT_EQ(r.format.size, 10.5) << testing::PrintToString(r);
        }
        const Paragraph& signature = doc.paragraphs[2];
        EXPECT_EQ(signature.text(), "编制人：张三 Li。");
        // The source says "end", which is the right side in left-to-right text.
        EXPECT_EQ(signature.alignment, Alignment::Right);
        std::string styled;
        for (const platform::rtf::Run& r : signature.runs) {
            // Italic and underline must come together on a run. The italic pieces are then joined,
            // so "张三" and " Li" may arrive as separate runs and still match.
            EXPECT_EQ(r.format.italic, r.format.underline) << testing::PrintToString(r);
            if (r.format.italic) styled += r.text;
        }
        EXPECT_EQ(styled, "张三 Li") << testing::PrintToString(signature);
    }

    fs::path dir;
};

TEST_F(ConverterTest, ReadsRtfThatLibreOfficeWrote) {
    // The second argument is the format handed to the program, the third the extension of the
    // expected output. They are separate because a format can also name a filter, as "docx:MS Word
    // 2007 XML" does.
    ConversionResult rtf = convertDocument(flatOdt("说明").string(), "rtf", ".rtf");
    ASSERT_TRUE(rtf.ok) << rtf.error;
    EXPECT_EQ(fs::path(rtf.outputPath), dir / "说明.rtf");
    ReadResult read = readRtf(readFile(rtf.outputPath));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.error, "");
    expectTemplateDocument(read.document);
}

// Makes its own .docx from the flat XML first, then converts that. The name has a space and
// Chinese characters, which must survive into the output path.
TEST_F(ConverterTest, DocxTemplateBecomesRtfBesideIt) {
    ConversionResult docx =
        convertDocument(flatOdt("模板 一").string(), "docx:MS Word 2007 XML", ".docx");
    ASSERT_TRUE(docx.ok) << docx.error;
    ConversionResult rtf = convertToRtf(docx.outputPath);
    ASSERT_TRUE(rtf.ok) << rtf.error;
    EXPECT_EQ(fs::path(rtf.outputPath), dir / "模板 一.rtf");
    ReadResult read = readRtf(readFile(rtf.outputPath));
    ASSERT_TRUE(read.ok) << read.error;
    expectTemplateDocument(read.document);

    // Converting again overwrites the .rtf from before, and that counts as success.
    writeFile(rtf.outputPath, "old");
    // An hour's difference keeps the old file distinguishable from a new one even where file times
    // are coarse.
    fs::last_write_time(rtf.outputPath, fs::file_time_type::clock::now() - std::chrono::hours(1));
    ConversionResult again = convertToRtf(docx.outputPath);
    ASSERT_TRUE(again.ok) << again.error;
    // The planted "old" is not the document, so a match shows that the file was really written
    // again.
    expectTemplateDocument(readRtf(readFile(again.outputPath)).document);
}

TEST_F(ConverterTest, LibreOfficeReadsOurRtf) {
    Document doc;
    // The first flag is bold; the other two are italic and underline, which the styled format
    // below sets together.
    CharFormat title{"宋体", 16, true, false, false, {}};
    CharFormat body{"宋体", 10.5, false, false, false, {}};
    // Same texts and formats as kFlatOdt, so expectTemplateDocument can judge this document too.
    doc.paragraphs.push_back({Alignment::Center, {{"编制说明", title}}});
    doc.paragraphs.push_back({Alignment::Left, {{"工程名称：测试项目，镕龙 ABC", body}}});
    CharFormat plain{"宋体", 12, false, false, false, {}};
    CharFormat styled{"宋体", 12, false, true, true, {}};
    doc.paragraphs.push_back(
        {Alignment::Right, {{"编制人：", plain}, {"张三 Li", styled}, {"。", plain}}});
    fs::path ours = dir / "ours.rtf";
    writeFile(ours, writeRtf(doc));

    ConversionResult txt = convertDocument(ours.string(), "txt:Text (encoded):UTF8", ".txt");
    ASSERT_TRUE(txt.ok) << txt.error;
    std::string text = readFile(txt.outputPath);
    // A UTF-8 byte order mark takes three bytes. It and the line ends at the close of the file
    // belong to the text export, not to the document's text.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    EXPECT_EQ(text, doc.text());

    // Its formatting too: LibreOffice's own RTF of our file reads back the same.
    ConversionResult odt = convertDocument(ours.string(), "odt", ".odt");
    ASSERT_TRUE(odt.ok) << odt.error;
    ConversionResult again = convertToRtf(odt.outputPath);
    ASSERT_TRUE(again.ok) << again.error;
    // The output lands on the path of ours.rtf, so the path proves nothing. Were the bytes still
    // ours, the last check would only compare our writer with our reader.
    ASSERT_NE(readFile(again.outputPath), writeRtf(doc));  // LibreOffice's, not ours
    expectTemplateDocument(readRtf(readFile(again.outputPath)).document);
}

TEST_F(ConverterTest, SourceLibreOfficeCannotLoadIsAnError) {
    fs::path bad = dir / "bad.docx";
    // Starts like a zip archive, as a .docx does, but holds no archive. The space after \x04 also
    // ends the hex escape.
    writeFile(bad, "PK\x03\x04 not a document");
    ConversionResult rtf = convertToRtf(bad.string());
    EXPECT_FALSE(rtf.ok);
    EXPECT_NE(rtf.error, "");
    EXPECT_FALSE(fs::exists(dir / "bad.rtf"));
}

TEST_F(ConverterTest, RunsTheProgramWithAnArgumentListAndAPrivateProfile) {
    // The stand-in records its arguments one per line and writes the output.
    fs::path args = dir / "args.txt";
    // The script strips the option prefix from its first argument and exits with 9 if the profile
    // folder does not exist while it runs. The eval fetches the last argument: with nine arguments
    // it becomes last=${9}. Cutting that path's extension and adding .rtf gives the output a real
    // conversion would leave.
    auto options = fake("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args.string() +
                        "'\nprofile=${1#-env:UserInstallation=file://}\n"
                        "test -d \"$profile\" || exit 9\n"
                        "eval last=\\${$#}\nprintf x > \"${last%.*}.rtf\"");
    // A shell reading this name would split it at the blank and the semicolon and run the touch;
    // passed as one argument it stays a plain file name.
    fs::path source = dir / "a $(touch pwned) ;b.docx";
    writeFile(source, "doc");
    fs::path cwd = fs::current_path();
    // The source is given as a bare name, so it has to be found from the current folder. That
    // folder belongs to the whole process and is set back before the first ASSERT could leave the
    // test.
    fs::current_path(dir);
    ConversionResult rtf = convertToRtf(source.filename().string(), options);
    fs::current_path(cwd);
    ASSERT_TRUE(rtf.ok) << rtf.error;
    EXPECT_EQ(fs::path(rtf.outputPath), dir / "a $(touch pwned) ;b.rtf");
    EXPECT_FALSE(fs::exists(dir / "pwned"));

    std::string recorded = readFile(args);
    std::string profile = recorded.substr(0, recorded.find('\n'));
    // Two slashes end the scheme and the third begins the absolute path. This must hold before the
    // prefix is cut off below.
    ASSERT_EQ(profile.rfind("-env:UserInstallation=file:///", 0), 0u) << recorded;
    EXPECT_FALSE(fs::exists(profile.substr(std::string("-env:UserInstallation=file://").size())))
        << "the private profile is removed afterwards";
    // The extra 1 skips the line break after the profile argument.
    std::string rest = recorded.substr(profile.size() + 1);
    // The source goes in with its full path, so no name can pass for an option.
    EXPECT_EQ(rest, "--headless\n--norestore\n--nolockcheck\n--convert-to\nrtf\n--outdir\n" +
                        dir.string() + "\n" + source.string() + "\n");
}

TEST_F(ConverterTest, SuccessMeansANewOutputFile) {
    fs::path source = dir / "t.doc";
    writeFile(source, "doc");
    // Exits 0 and writes nothing, as soffice does when it cannot load a file.
    auto silent = fake("exit 0");
    EXPECT_FALSE(convertToRtf(source.string(), silent).ok);
    // An older .rtf from before does not count.
    fs::path stale = dir / "t.rtf";
    writeFile(stale, "old");
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Exit code 0 together with an existing t.rtf is still a failure, because the file was there
    // before the run.
    ConversionResult result = convertToRtf(source.string(), silent);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error, "");
    // A failing exit code is an error even when a file appeared.
    auto failing = fake("printf x > '" + stale.string() + "'; exit 3");
    result = convertToRtf(source.string(), failing);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("3"), std::string::npos) << result.error;
}

TEST_F(ConverterTest, TimeLimitEndsTheProgram) {
    fs::path source = dir / "t.docx";
    writeFile(source, "doc");
    fs::path marker = dir / "still-running";
    // The shell sleeps in a child process and touches the marker only if it outlives the
    // one-second limit.
    auto slow = fake("sleep 3; touch '" + marker.string() + "'", 1);
    auto started = std::chrono::steady_clock::now();
    ConversionResult result = convertToRtf(source.string(), slow);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("within"), std::string::npos) << result.error;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    // About 1 second has passed at the time limit; 2.5 more make 3.5, past the 3 seconds after
    // which a surviving script would have made the marker.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_FALSE(fs::exists(marker)) << "the program's children were ended too";
}

TEST_F(ConverterTest, Errors) {
    fs::path source = dir / "t.docx";
    writeFile(source, "doc");
    ConversionOptions missing;
    missing.program = "/nonexistent/soffice";
    ConversionResult result = convertToRtf(source.string(), missing);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("cannot start"), std::string::npos) << result.error;

    // No name, only blanks, a file that does not exist and a folder: each must give an error with
    // a text.
    for (std::string name :
         std::vector<std::string>{"", "   ", (dir / "none.docx").string(), dir.string()}) {
        result = convertToRtf(name);
        EXPECT_FALSE(result.ok) << name;
        EXPECT_NE(result.error, "") << name;
    }

    // A file that already is RTF is taken as it stands.
    fs::path rtf = dir / "t.doc.rtf";
    writeFile(rtf, "{\\rtf1 x}");
    // The program in these options cannot be started, so success shows that none was run. Only the
    // last extension of t.doc.rtf counts.
    result = convertToRtf(rtf.string(), missing);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(fs::path(result.outputPath), rtf);
}

}  // namespace
