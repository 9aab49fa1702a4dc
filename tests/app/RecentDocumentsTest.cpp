// The recent documents: the program's own list in the XDG state folder and the desktop's
// recently-used list, written by the window of the real program and read back as XML.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDomDocument>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/RecentDocuments.h"
#include "tests/app/HostRun.h"
#include "tests/support/TempDir.h"

using testsupport::TTempDir;

namespace {

// Checks the recent-document lists in three steps: editing the desktop list's XML as a string,
// then both lists on disk, then the same two files after a real window process has written them.
// The tests on disk first build a temporary folder and a ScopedHome, because the list paths follow
// the XDG variables that it redirects. ReadList turns the written XML back into Bookmark values,
// so the checks compare meaning rather than layout.
constexpr const char* kBookmarks = "http://www.freedesktop.org/standards/desktop-bookmarks";

// The XDG folders of the test's own, for as long as it lives.
class ScopedHome {
public:
    explicit ScopedHome(const TTempDir& dir) {
        // The old values must be copied before the setenv calls below replace them.
        for (const char* name : {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* before = std::getenv(name);
            // An unset variable is kept as nullopt, distinct from one set to an empty string.
            Saved.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
        }
        setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    }
    // The tests declare this object after their TTempDir, so the environment is restored before
    // the folder object is destroyed.
    ~ScopedHome() {
        for (const auto& [name, value] : Saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

// The list read as a namespace-aware reader reads it: the bookmark of each file URI.
struct Bookmark {
    QString Href, MimeType;
    // Keyed by name, so if an application appears twice in a bookmark, the later count wins.
    std::map<QString, int> Counts;  // application, count
};
// Text that cannot be parsed records a test failure but does not stop here; the caller then gets
// an empty list.
std::vector<Bookmark> ReadList(const std::string& xbel) {
    QDomDocument document;
    // The second argument turns on namespace processing, which the lookups by namespace below
    // depend on.
    EXPECT_TRUE(document.setContent(QByteArray::fromStdString(xbel), true)) << xbel;
    std::vector<Bookmark> found;
    for (QDomElement b = document.documentElement().firstChildElement("bookmark"); !b.isNull();
         b = b.nextSiblingElement("bookmark")) {
        Bookmark bookmark{b.attribute("href"), {}, {}};
        // Matched by namespace URI, so the prefix the writer chose does not matter.
        const QDomNodeList types = b.elementsByTagNameNS(
            "http://www.freedesktop.org/standards/shared-mime-info", "mime-type");
        // Without a type element MimeType stays empty, and the comparison in the test fails.
        if (!types.isEmpty()) bookmark.MimeType = types.at(0).toElement().attribute("type");
        const QDomNodeList apps = b.elementsByTagNameNS(kBookmarks, "application");
        for (int i = 0; i < apps.size(); ++i)
            bookmark.Counts[apps.at(i).toElement().attribute("name")] =
                apps.at(i).toElement().attribute("count").toInt();
        found.push_back(bookmark);
    }
    return found;
}

}  // namespace

TEST(RecentDocuments, TheDesktopListKeepsOtherEntriesAndEscapesTheFileUri) {
    // Each odd character needs its own treatment: the Chinese ones become UTF-8 percent escapes,
    // the space %20, % becomes %25 and # becomes %23, while & stays in the URI but must be &amp;
    // in XML.
    const std::string path = "/tmp/项目 & 100%#1.db";
    // Two bookmarks: an unrelated file, and the tested path as another program registered it.
    // Adding the path must therefore leave two bookmarks, not make three.
    const std::string other = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/u/a.txt" added="2026-01-01T00:00:00Z" modified="2026-01-01T00:00:00Z" visited="2026-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <mime:mime-type type="text/plain"/>
      <bookmark:applications>
        <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2026-01-01T00:00:00Z" count="3"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
  <bookmark href="file:///tmp/%E9%A1%B9%E7%9B%AE%20&amp;%20100%25%231.db" added="2026-01-02T00:00:00Z" modified="2026-01-02T00:00:00Z" visited="2026-01-02T00:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <mime:mime-type type="application/vnd.sqlite3"/>
      <bookmark:applications>
        <bookmark:application name="sqlitebrowser" exec="&apos;sqlitebrowser %f&apos;" modified="2026-01-02T00:00:00Z" count="1"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
)";
    struct Case {
        const char* name;
        std::string before;
        size_t bookmarks;
        // Applications expected on the tested path's bookmark; the program's own number is
        // overwritten below.
        std::map<QString, int> counts;
    };
    for (const Case& c :
         {Case{"new list", "", 1, {{"baseinfo-host", 1}}},
          Case{"another program's list", other, 2, {{"sqlitebrowser", 1}, {"baseinfo-host", 1}}}}) {
        std::string xbel = c.before;
        ASSERT_TRUE(recent::AddToDesktopList(xbel, path, "2027-01-04T03:00:00.000Z")) << c.name;
        // The second add, a minute later on the same string, must find the existing bookmark and
        // raise its count to 2 instead of appending another.
        ASSERT_TRUE(recent::AddToDesktopList(xbel, path, "2027-01-04T03:01:00.000Z")) << c.name;
        const std::vector<Bookmark> list = ReadList(xbel);
        ASSERT_EQ(list.size(), c.bookmarks) << c.name << "\n" << xbel;
        // The tested path is last in both cases: the only bookmark of a new list, the second of
        // the other.
        const Bookmark& ours = list.back();
        EXPECT_EQ(QUrl::fromEncoded(ours.Href.toUtf8()).toLocalFile().toStdString(), path);
        // The parser has already turned &amp; back into &, so the expected address has a bare one.
        EXPECT_EQ(ours.Href.toStdString(), "file:///tmp/%E9%A1%B9%E7%9B%AE%20&%20100%25%231.db");
        EXPECT_EQ(ours.MimeType, "application/x-baseinfo-document") << c.name;
        std::map<QString, int> counts = c.counts;
        counts["baseinfo-host"] = 2;  // added twice
        EXPECT_EQ(ours.Counts, counts) << c.name;
        if (c.bookmarks == 2) {
            EXPECT_EQ(list.front().Href, "file:///home/u/a.txt");
            EXPECT_EQ(list.front().Counts, (std::map<QString, int>{{"gedit", 3}}));
            // Bookmark does not carry the added date, so the raw text is searched: the date set by
            // the other program must survive both adds.
            EXPECT_NE(xbel.find("added=\"2026-01-02T00:00:00Z\""), std::string::npos) << xbel;
        }
    }
    std::string broken = "<xbel><bookmark";
    EXPECT_FALSE(recent::AddToDesktopList(broken, path, "2027-01-04T03:00:00.000Z"));
    // Well-formed XML with a different root element is refused too, whereas the empty string above
    // counts as a new list.
    std::string foreign = "<?xml version=\"1.0\"?><html/>";
    EXPECT_FALSE(recent::AddToDesktopList(foreign, path, "2027-01-04T03:00:00.000Z"));
}

TEST(RecentDocuments, TheProgramsListIsNewestFirstAndALongOneIsCut) {
    TTempDir dir;
    ScopedHome home(dir);
    EXPECT_EQ(recent::StateFile(), dir.File("state") + "/baseinfo-host/recent");
    EXPECT_EQ(recent::DesktopFile(), dir.File("data") + "/recently-used.xbel");
    for (int i = 0; i < 10; ++i) recent::Remember(dir.File(std::to_string(i) + ".db"));
    // A repeated document moves to the front instead of being listed twice.
    recent::Remember(dir.File("5.db"));
    recent::Remember("postgresql://cost@db.office/projects?document=Project");
    recent::Remember(dir.File("two\nlines.db"));
    // Ten adds give 9 down to 0, 5 moves ahead, and the server document goes before it. The name
    // with a line break does not appear, and the cut at eight entries drops 2, 1 and 0.
    const std::vector<std::string> expected = {
        "postgresql://cost@db.office/projects?document=Project",
        dir.File("5.db"),
        dir.File("9.db"),
        dir.File("8.db"),
        dir.File("7.db"),
        dir.File("6.db"),
        dir.File("4.db"),
        dir.File("3.db")};
    EXPECT_EQ(recent::Documents(), expected);
    // The files only; each once; the lists are the user's alone.
    EXPECT_EQ(ReadList(TTempDir::Read(recent::DesktopFile())).size(), 10u);
    for (const std::string& file : {recent::StateFile(), recent::DesktopFile()}) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
        // The mask leaves only the permission bits, since st_mode also holds the file type.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    // A desktop list it cannot read is left as it is.
    const std::string damaged = "<xbel><bookmark href=";
    dir.Write("data/recently-used.xbel", damaged);
    // 1.db had been cut from the program's list, so finding it in front shows that list is still
    // updated when the desktop list is refused.
    recent::Remember(dir.File("1.db"));
    EXPECT_EQ(TTempDir::Read(recent::DesktopFile()), damaged);
    EXPECT_EQ(recent::Documents().front(), dir.File("1.db"));
}

// The window of the real program adds the document it opens to both lists; the list the
// program's settings held before is taken over.
TEST(RecentDocuments, TheWindowAddsTheDocumentItOpens) {
    TTempDir dir;
    ScopedHome home(dir);
    std::filesystem::create_directories(dir.File("config/BaseInfo"));
    // Must be on disk before the program starts, since it takes its old list from here.
    dir.Write("config/BaseInfo/baseinfo-host.conf",
              "[General]\nrecent=/old/first.db, /old/second.db\n");
    hostrun::NewDocument document;
    ASSERT_EQ(document.create().exitCode, 0);
    hostrun::Running window(hostrun::host(), {"desktop", document.Path.string()});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The desktop list's appearance is the sign that the document was recorded; the deadline keeps
    // a program that never writes it from hanging the test.
    while (!std::filesystem::exists(recent::DesktopFile()) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window.kill(SIGTERM);
    // Waiting for the process to end means both lists are read only after it has stopped writing.
    const std::string shown = window.wait().output;
    ASSERT_TRUE(std::filesystem::exists(recent::DesktopFile())) << shown;
    const std::vector<Bookmark> list = ReadList(TTempDir::Read(recent::DesktopFile()));
    // Entries taken over from the settings do not go into the desktop list.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(QUrl::fromEncoded(list[0].Href.toUtf8()).toLocalFile().toStdString(),
              document.Path.string());
    EXPECT_EQ(list[0].MimeType, "application/x-baseinfo-document");
    // The opened document comes first, then the old entries in their former order.
    EXPECT_EQ(recent::Documents(), (std::vector<std::string>{document.Path.string(),
                                                             "/old/first.db", "/old/second.db"}));
}
