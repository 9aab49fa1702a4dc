/*
 * Checks the toll library through its exported C function, loaded with dlopen as a host would do
 * it. SetUp loads the library once for the suite and gives each test a fresh folder, and write()
 * puts data files there. codes() then asks for the length first and fetches the text in a second
 * call. The function returns the length in bytes without the terminator, or -1 on failure.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/AsUser.h"
#include "tollcharge/TollChargeApi.h"

namespace {
namespace fs = std::filesystem;

// The codes in file order, joined by single backslashes. Its size() counts bytes, not characters,
// and that is also the unit of the returned length.
const std::string kSampleCodes =
    "一类地区-平原微丘\\一类地区-山岭重丘\\二类地区-平原微丘\\二类地区-山岭重丘\\"
    "三类地区-平原微丘\\三类地区-山岭重丘\\四类地区-高原\\四类地区-边远";

class TollCharge : public testing::Test {
protected:
    static void TearDownTestSuite() {
        if (handle_) ::dlclose(handle_);
        handle_ = nullptr;
        // Cleared together with the handle: the pointer would lead into an unloaded library, and
        // SetUp loads again only when it is null.
        get_ = nullptr;
    }
    // Loaded in SetUp, not SetUpTestSuite: a failure there would be reported as skipped tests.
    void SetUp() override {
        if (!get_) {
            const char* env = std::getenv("BASEINFO_BIN_DIR");
            // The environment variable wins when it is set and not empty; otherwise the folder
            // compiled in as a macro of the same name is used.
            const std::string bin = env && *env ? env : BASEINFO_BIN_DIR;
            const std::string path = bin + "/" + kTollChargeLibraryName;
            // RTLD_NOW resolves the functions at once, so a missing one fails here with a message
            // and not in the middle of a later test.
            handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(handle_, nullptr) << ::dlerror();
            get_ = reinterpret_cast<GetAreaCodesFn>(::dlsym(handle_, kGetAreaCodesFunctionName));
        }
        ASSERT_NE(get_, nullptr);
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("tolltest-" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& content, const std::string& name = "TollCharge.Data") {
        const fs::path p = dir_ / name;
        // Binary mode keeps line ends and stray bytes exactly as the test gives them.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    // Length query, then a copy into a buffer of exactly the size needed.
    static int32_t codes(const std::string& path, std::string& out) {
        out = "unset";
        const int32_t n = get_(nullptr, 0, path.c_str());
        // A failure must also be safe to read as a text, so the call is repeated with a real
        // buffer, whose first byte has to become the terminator.
        if (n < 0) {
            char buf[4] = {'x', 'x', 'x', 'x'};
            EXPECT_EQ(get_(buf, sizeof buf, path.c_str()), -1);
            EXPECT_EQ(buf[0], '\0');  // an empty text on failure
            out.clear();
            return n;
        }
        // One byte more than the length, for the terminator. The fill of 'x' shows whether the
        // call really wrote it.
        std::vector<char> buf(static_cast<size_t>(n) + 1, 'x');
        EXPECT_EQ(get_(buf.data(), n + 1, path.c_str()), n);
        EXPECT_EQ(buf[static_cast<size_t>(n)], '\0');
        out.assign(buf.data(), static_cast<size_t>(n));
        return n;
    }

    static inline void* handle_ = nullptr;
    static inline GetAreaCodesFn get_ = nullptr;
    fs::path dir_;
};

// The marker line and the column header of a valid file; the cases below append their rows to it.
const std::string kHead = "TollCharge.Data\t1\n地区代码\t地区类别\t收费标准\t单位\t说明\n";

TEST_F(TollCharge, SampleGivesItsCodesInOrder) {
    std::string out;
    EXPECT_EQ(codes(TOLL_SAMPLE, out), static_cast<int32_t>(kSampleCodes.size()));
    EXPECT_EQ(out, kSampleCodes);
}

TEST_F(TollCharge, SmallBufferIsNeverOverrun) {
    const auto n = static_cast<int32_t>(kSampleCodes.size());
    // Even size n is too small, since the text needs n + 1 bytes. The call must still return n,
    // and it stores an empty text instead of a cut one, which could end inside a character. The
    // buffer has 16 bytes to spare, so a write past the given size hits a '#' and is seen.
    for (int32_t size : {1, 2, 10, n - 1, n}) {
        std::vector<char> buf(static_cast<size_t>(n) + 16, '#');
        EXPECT_EQ(get_(buf.data(), size, TOLL_SAMPLE), n) << size;
        EXPECT_EQ(buf[0], '\0') << size;
        for (size_t i = 1; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << size << " at " << i;
    }
    char untouched = '#';
    // With size 0 or less there is no room even for the terminator, so nothing may be written.
    EXPECT_EQ(get_(&untouched, 0, TOLL_SAMPLE), n);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(get_(&untouched, -5, TOLL_SAMPLE), n);
    EXPECT_EQ(untouched, '#');
}

TEST_F(TollCharge, FormatVariantsAccepted) {
    // The second case combines a byte order mark, comments, an empty line, CRLF line ends, an
    // empty remark and a standard of 0.
    const std::pair<std::string, std::string> cases[] = {
        {kHead + "甲\t一类地区\t0.4\t元\t说明\n乙\t二类地区\t1\t元\n", "甲\\乙"},  // no remark
        {"\xEF\xBB\xBF# 注释\r\n\r\n" + std::string("TollCharge.Data\t1\r\n") +
             "地区代码\t地区类别\t收费标准\t单位\t说明\r\n# 中间注释\r\nA-1\tx\t0\tu\t\r\n",
         "A-1"},
        {kHead, ""},  // no area codes: valid, empty
        {kHead + "一类地区\t一类地区\t0.45\t元/车·公里\t最后一行没有换行", "一类地区"},
    };
    for (const auto& [content, want] : cases) {
        std::string out;
        EXPECT_EQ(codes(write(content), out), static_cast<int32_t>(want.size())) << content;
        EXPECT_EQ(out, want) << content;
    }
}

TEST_F(TollCharge, BadFilesGiveEmptyTextAndFailure) {
    fs::create_directory(dir_ / "folder");
    // Filled with comment lines, which are valid, so that only the size, just over 1048576 bytes,
    // can be the reason for the failure.
    std::string huge = kHead;
    while (huge.size() <= (1u << 20)) huge += "# padding padding padding padding padding\n";
    // The "binary" case gives its length of 9 because it contains zero bytes, at which a plain C
    // string would end.
    const std::pair<const char*, std::string> bad[] = {
        {"empty file", ""},
        {"only comments", "# nothing\n\n"},
        {"wrong marker", "TollCharge.Data\t2\n地区代码\t地区类别\t收费标准\t单位\t说明\n"},
        {"no marker", "地区代码\t地区类别\t收费标准\t单位\t说明\n甲\t一类地区\t1\t元\n"},
        {"wrong header", "TollCharge.Data\t1\n代码\t类别\t标准\t单位\t说明\n"},
        {"too few fields", kHead + "甲\t一类地区\t1\n"},
        {"too many fields", kHead + "甲\t一类地区\t1\t元\t说明\t多余\n"},
        {"empty code", kHead + "\t一类地区\t1\t元\n"},
        {"blank in code", kHead + "一类 地区\t一类地区\t1\t元\n"},
        {"ideographic blank in code", kHead + "一类\u3000地区\t一类地区\t1\t元\n"},
        {"separator in code", kHead + "甲\\乙\t一类地区\t1\t元\n"},
        {"quote in code", kHead + "\"甲\"\t一类地区\t1\t元\n"},
        {"duplicate code", kHead + "甲\t一类地区\t1\t元\n甲\t二类地区\t2\t元\n"},
        {"standard not a number", kHead + "甲\t一类地区\t贵\t元\n"},
        {"negative standard", kHead + "甲\t一类地区\t-1\t元\n"},
        {"empty region class", kHead + "甲\t\t1\t元\n"},
        {"empty unit", kHead + "甲\t一类地区\t1\t\n"},
        {"not UTF-8 (GBK)", kHead + "\xBC\xD7\t\xD2\xBB\t1\t\xD4\xAA\n"},
        {"binary", std::string("\xD0\xCF\x11\xE0\0\0\0\x01\x02", 9)},
        {"larger than 1 MiB", huge},
    };
    for (const auto& [what, content] : bad) {
        std::string out;
        EXPECT_EQ(codes(write(content), out), -1) << what;
        EXPECT_EQ(out, "") << what;
    }
    for (const std::string& path :
         {(dir_ / "missing.Data").string(), (dir_ / "folder").string(), std::string()}) {
        std::string out;
        EXPECT_EQ(codes(path, out), -1) << path;
    }
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(get_(buf, sizeof buf, nullptr), -1);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(TollCharge, UnreadableFileFails) {
    const std::string p = write(kHead + "甲\t一类地区\t1\t元\n");
    testsupport::OpenToOthers(dir_.string());
    fs::permissions(p, fs::perms::none);
    // Root could read the file in spite of its mode. The child inherits the loaded library, so
    // get_ works there, but only the returned bool reaches the parent.
    EXPECT_TRUE(testsupport::AnswerAsUser([&] {
        std::string out;
        return codes(p, out) == -1;
    }));
}

}  // namespace
