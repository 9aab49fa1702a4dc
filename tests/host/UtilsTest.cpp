// The utility package.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "host/Utils.h"
#include "tests/support/TempDir.h"

using testsupport::TTempDir;

namespace {

// Tests the host utilities: path expansion, GUID texts, hash maps, integer streams, file facts,
// library loading, shell launching and dialogs. Several of these work on state of the whole
// process: the application folder, PATH, the current folder, the shell launcher and the dialog
// provider. A test that changes such state puts it back before it ends, so that the tests after it
// start from the defaults. AppDirScope does this for the application folder, setting it on
// construction and clearing it on destruction, which also covers a test that an ASSERT leaves
// early.
class AppDirScope {
public:
    explicit AppDirScope(const std::string& folder) { SetAppDir(folder); }
    ~AppDirScope() { SetAppDir(""); }
};

TEST(UtilsTest, ParsePathExpandsTheApplicationFolder) {
    AppDirScope scope("/opt/app/");
    struct Case {
        std::string in, out;
    };
    // The variable counts in any letter case, but only at the start of the path, so
    // "/data/$AppDir/x" stays as it is. The folder was set with a closing slash, yet "$AppDir"
    // alone gives "/opt/app" and no result has a double slash.
    const std::vector<Case> cases = {
        {"$AppDir\\Conf\\BaseInfo\\Info.Data", "/opt/app/Conf/BaseInfo/Info.Data"},
        {"$APPDIR\\Conf\\TollCharge.Data", "/opt/app/Conf/TollCharge.Data"},
        {"$appdir/kelan.ini", "/opt/app/kelan.ini"},
        {"$AppDir\\", "/opt/app/"},
        {"$AppDir", "/opt/app"},
        {"Conf\\GlobalOption.Ini", "Conf/GlobalOption.Ini"},
        {"/data/$AppDir/x", "/data/$AppDir/x"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePath(c.in), c.out) << c.in;
}

TEST(UtilsTest, TheApplicationFolderIsTheExecutablesByDefault) {
    std::string exe = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    EXPECT_EQ(GetExeDir(), exe);
    EXPECT_EQ(GetAppDir(), exe);
    {
        // Setting the folder turns its backslashes round and leaves GetExeDir alone; the two
        // differ only while the scope lives.
        AppDirScope scope("C:\\elsewhere");
        EXPECT_EQ(GetAppDir(), "C:/elsewhere");
        EXPECT_EQ(GetExeDir(), exe);
    }
    EXPECT_EQ(ParsePath("$AppDir\\_DeBug.Log"), exe + "/_DeBug.Log");
}

TEST(UtilsTest, GuidsAreUniqueHexTexts) {
    std::set<std::string> seen;
    for (int i = 0; i < 20000; ++i) {
        std::string id = GenLiteGUID();
        ASSERT_EQ(id.size(), 32u);
        ASSERT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        seen.insert(id);
    }
    // The set drops repeats, so a single GUID drawn twice would leave 19999 here.
    EXPECT_EQ(seen.size(), 20000u);
}

TEST(UtilsTest, StringMapsUseExactKeys) {
    int node = 0;
    TStrHashMap objects(false, 16);
    EXPECT_EQ(objects.GetValue("A"), nullptr);
    objects.PutValue("A", &node);
    // The second put under the same key replaces the first, which is why Count gives 1 below.
    objects.PutValue("A", &node);
    EXPECT_EQ(objects.GetValue("A"), &node);
    EXPECT_EQ(objects.GetValue("a"), nullptr);
    EXPECT_EQ(objects.GetValue("A "), nullptr);
    EXPECT_EQ(objects.Count(), 1);
    objects.Clear();
    EXPECT_EQ(objects.Count(), 0);
    EXPECT_EQ(objects.GetValue("A"), nullptr);

    // Grown far past its first size, every key keeps its own object; the first one entered
    // stays with PutValueIfNew, and the walk gives the keys in the order entered.
    TStrHashMap many(false, 4);
    // The addresses of the elements serve as 5000 distinct objects, so this vector must not be
    // resized while the map is in use.
    std::vector<int> rows(5000);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(many.PutValueIfNew("code" + std::to_string(i), &rows[i]));
    // A refused entry must leave the old object in place: the loop below still expects &rows[7]
    // under "code7".
    EXPECT_FALSE(many.PutValueIfNew("code7", &node));
    // The empty text is a key like the others, which makes 5000 + 1 = 5001 entries.
    EXPECT_TRUE(many.PutValueIfNew("", &node));
    EXPECT_FALSE(many.PutValueIfNew("", &rows[0]));
    EXPECT_EQ(many.Count(), 5001);
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(many.GetValue("code" + std::to_string(i)), &rows[i]) << i;
    EXPECT_EQ(many.GetValue(""), &node);
    EXPECT_EQ(many.GetValue("code"), nullptr);
    // A stored null reads the same as a missing key, but the entry stays: the walk below still
    // counts 5001.
    many.PutValue("code7", nullptr);
    EXPECT_EQ(many.GetValue("code7"), nullptr);
    size_t walked = 0;
    many.ForEach([&](std::string_view key, void*) {
        // The empty key was entered last, so it comes at position 5000, where there is no row to
        // compare it with.
        if (walked < rows.size()) {
            EXPECT_EQ(key, "code" + std::to_string(walked));
        }
        ++walked;
    });
    EXPECT_EQ(walked, 5001u);

    TStrStrHashMap texts(16);
    EXPECT_EQ(texts.GetValue("ZZJ"), "");
    texts.PutValue("ZZJ", "1");
    texts.PutValue("ZZJ", "2");
    EXPECT_EQ(texts.GetValue("ZZJ"), "2");
    EXPECT_EQ(texts.GetValue("zzj"), "");
    texts.Clear();
    EXPECT_EQ(texts.GetValue("ZZJ"), "");
}

TEST(UtilsTest, IntegersRoundTripThroughStreams) {
    TMemoryStream stream;
    const std::vector<int32_t> values = {0, 1, -1, 300, INT_MIN, INT_MAX};
    for (int32_t v : values) IntToStream(stream, v);
    EXPECT_EQ(stream.Size(), values.size() * 4);
    // 300 is 0x012C, stored with the lowest byte first as 2c 01 00 00. It is the fourth value,
    // hence offset 3 * 4 = 12. The length is given because the literal contains zero bytes.
    EXPECT_EQ(stream.AsString().substr(12, 4), std::string("\x2c\x01\0\0", 4));
    stream.SetPosition(0);
    for (int32_t v : values) EXPECT_EQ(IntFromStream(stream), v);
    // Three bytes are one short of an integer, which must throw and not give a partial value.
    stream.SetBytes({1, 2, 3});
    EXPECT_THROW(IntFromStream(stream), EStreamError);
}

TEST(UtilsTest, FileFacts) {
    TTempDir dir;
    std::string path = dir.Write("a b.txt", "12345");
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(GetFileSize(path), 5);
    struct tm when {};
    when.tm_year = 2023 - 1900;
    when.tm_mon = 4;
    when.tm_mday = 6;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    // With -1, mktime itself finds out whether summer time applies, so the local time read back
    // below has the same hour.
    when.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(GetFileDateTime(path), (TDateTime{2023, 5, 6, 7, 8, 9}));

    // A folder counts as no file, just like a missing path and an empty one.
    for (const std::string& missing : {dir.File("none"), dir.Path(), std::string()}) {
        EXPECT_FALSE(FileExists(missing)) << missing;
        EXPECT_EQ(GetFileSize(missing), 0) << missing;
        EXPECT_FALSE(GetFileDateTime(missing).Valid()) << missing;
    }
    EXPECT_TRUE(TDateTime::Now().Valid());
}

TEST(UtilsTest, LibrariesLoadByFullPathOnly) {
    const char* bin = BASEINFO_BIN_DIR;
    std::string library = std::string(bin) + "/libBaseInfoHost.so";
    ASSERT_TRUE(FileExists(library));

    THandle handle = LoadLibrary(library);
    ASSERT_NE(handle, nullptr);
    FreeLibrary(handle);
    FreeLibrary(nullptr);

    // The C library by its full path: its exports are the ones in use.
    Dl_info info{};
    // dladdr names the library file that holds getpid, which gives the full path on whatever
    // system runs the test.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&::getpid), &info), 0);
    std::string libc = info.dli_fname;
    ASSERT_EQ(libc.front(), '/');
    THandle c = LoadLibrary(libc);
    ASSERT_NE(c, nullptr);
    // Loading a library that is already in the process gives the same copy, so the addresses must
    // be equal.
    EXPECT_EQ(GetProcAddress(c, "getpid"), reinterpret_cast<void*>(&::getpid));
    EXPECT_EQ(GetProcAddress(c, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "getpid"), nullptr);
    FreeLibrary(c);

    // Found on the search path or in the current folder, but not by full path: refused.
    EXPECT_EQ(LoadLibrary("libc.so.6"), nullptr);
    EXPECT_NE(GetLibraryError().find("full path"), std::string::npos);
    auto cwd = std::filesystem::current_path();
    // Moving into the library's folder makes both relative names point at a real file, so their
    // refusal is due to the form of the path.
    std::filesystem::current_path(bin);
    EXPECT_EQ(LoadLibrary("libBaseInfoHost.so"), nullptr);
    EXPECT_EQ(LoadLibrary("./libBaseInfoHost.so"), nullptr);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(LoadLibrary("/nonexistent/ExportExcel.Dll"), nullptr);
    EXPECT_FALSE(GetLibraryError().empty());
}

TEST(UtilsTest, ShellLaunchPassesThePathAsOneArgumentWithoutAShell) {
    TTempDir dir;
    std::string log = dir.File("args.log");
    std::string marker = dir.File("injected");
    // The script writes its arguments one per line to a temporary name and then renames it, so the
    // wait below cannot see a half-written log.
    std::string script = dir.Write(
        "bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + log +
                            ".tmp\"\nmv \"" + log + ".tmp\" \"" + log + "\"\n");
    chmod(script.c_str(), 0755);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.File("bin") + ":" + oldPath).c_str(), 1);

    // A shell would split this name at the space and the semicolon and run the touch, which would
    // create the marker file.
    std::string file = dir.Path() + "\\out put;$(touch " + marker + ").XLS";
    ShellLaunch(file);
    // The program runs on its own, so its log is awaited for up to 500 * 10 ms = 5 seconds.
    for (int i = 0; i < 500 && !FileExists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(FileExists(log));
    EXPECT_EQ(TTempDir::Read(log), dir.Path() + "/out put;$(touch " + marker + ").XLS\n");
    EXPECT_FALSE(FileExists(marker));

    std::vector<std::string> launched;
    SetShellLauncher([&](const std::string& path) { launched.push_back(path); });
    ShellLaunch("C:\\out\\a.XLS");
    // The launcher holds a reference to the local vector and must be taken out before that vector
    // goes.
    SetShellLauncher(nullptr);
    EXPECT_EQ(launched, (std::vector<std::string>{"C:/out/a.XLS"}));
}

// Gives fixed answers, open accepted, save cancelled and question confirmed, and keeps the
// arguments of the last call in Seen.
class ScriptedDialogs : public THostDialogs {
public:
    bool ExecOpenDlg(std::string& fileName, const std::string& filter,
                     const std::string& initialDir) override {
        Seen = filter + "|" + initialDir;
        fileName = "/chosen/file.Data";
        return true;
    }
    bool ExecSaveDlg(std::string& fileName, const std::string& filter, const std::string& ext,
                     const std::string& initialDir) override {
        Seen = fileName + "|" + filter + "|" + ext + "|" + initialDir;
        return false;
    }
    int ShowQueryMsg(const std::string& question) override {
        Seen = question;
        return idYes;
    }
    std::string Seen;
};

TEST(UtilsTest, DialogsAnswerThroughTheInstalledProvider) {
    std::string name = "preset";
    // With no provider installed, both file dialogs count as cancelled, the question as No, and
    // the name keeps its value.
    EXPECT_FALSE(ExecOpenDlg(name, "模板文件|*.Data", "/t"));
    EXPECT_FALSE(ExecSaveDlg(name, "Excel|*.XLS", ".XLS", "/t"));
    EXPECT_EQ(ShowQueryMsg("删除?", false), idNo);
    EXPECT_EQ(name, "preset");

    ScriptedDialogs dialogs;
    SetHostDialogs(&dialogs);
    EXPECT_EQ(GetHostDialogs(), &dialogs);
    EXPECT_TRUE(ExecOpenDlg(name, "模板文件|*.Data", "/t", ""));
    EXPECT_EQ(name, "/chosen/file.Data");
    EXPECT_EQ(dialogs.Seen, "模板文件|*.Data|/t");
    EXPECT_FALSE(ExecSaveDlg(name, "RTF|*.rtf", "rtf", "/d", ""));
    // The save dialog receives the name the open dialog chose, which shows that the caller's
    // preset reaches the provider.
    EXPECT_EQ(dialogs.Seen, "/chosen/file.Data|RTF|*.rtf|rtf|/d");
    EXPECT_EQ(ShowQueryMsg("删除?", false), idYes);
    EXPECT_EQ(dialogs.Seen, "删除?");
    // The provider is a local object, so it is taken out before it is destroyed.
    SetHostDialogs(nullptr);
}

}  // namespace
