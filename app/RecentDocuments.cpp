/*
 * Keeps a short newest-first list of document names in a text file and mirrors document files into
 * the desktop's XBEL list. Remember drives both: it reads the old names through Documents, puts
 * the new one first, writes them back, then loads the desktop list, edits it in memory with
 * AddToDesktopList and writes that too. Both writes go through WriteWhole. An empty path from
 * StateFile or DesktopFile means that no base folder is known, and that list is then skipped.
 */
#include "app/RecentDocuments.h"

#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cstdlib>

#include "host/IoModule.h"

#ifndef BASEINFO_MIME_TYPE
#error "the build gives BASEINFO_MIME_TYPE"
#endif

namespace recent {
namespace {

constexpr const char* kProgram = "baseinfo-host";
constexpr const char* kBookmarkNamespace = "http://www.freedesktop.org/standards/desktop-bookmarks";
constexpr const char* kMimeNamespace = "http://www.freedesktop.org/standards/shared-mime-info";

// Takes the length from the string rather than from a terminator, and reads the bytes as UTF-8.
QString q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// HOME wins when it is an absolute path, then the user's entry in the password database. The
// result is empty when neither gives an absolute path.
std::string Home() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir && user->pw_dir[0] == '/' ? user->pw_dir : "";
}

// An XDG base directory: the variable when it holds an absolute path (a relative one is to be
// ignored), else its default below the home folder; empty without either.
std::string BaseDirectory(const char* variable, const char* below) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    const std::string home = Home();
    // An empty home must stay empty here, or the default would turn into a path below the root
    // folder.
    return home.empty() ? std::string() : home + "/" + below;
}

// Replaces the file whole: a reader sees the old list or the new one, never a part. A list
// made here is the user's alone.
bool WriteWhole(const std::string& path, const QByteArray& bytes) {
    const QString name = q(path);
    // Asked before the commit, because afterwards the file exists in either case.
    const bool existed = QFileInfo::exists(name);
    if (!QDir().mkpath(QFileInfo(name).absolutePath())) return false;
    // QSaveFile writes to a temporary file and puts it under the real name only in commit, so
    // every early return leaves the old list as it was.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    // Only a file created by this call is narrowed to its owner. One that was there before does
    // not have its permissions changed here.
    if (!existed) QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// The first child element named tag, made when there is none.
QDomElement Child(QDomDocument& document, QDomElement parent, const QString& tag) {
    QDomElement child = parent.firstChildElement(tag);
    if (child.isNull()) child = parent.appendChild(document.createElement(tag)).toElement();
    return child;
}

}  // namespace

std::string StateFile() {
    const std::string folder = BaseDirectory("XDG_STATE_HOME", ".local/state");
    return folder.empty() ? folder : folder + "/" + kProgram + "/recent";
}

std::string DesktopFile() {
    const std::string folder = BaseDirectory("XDG_DATA_HOME", ".local/share");
    return folder.empty() ? folder : folder + "/recently-used.xbel";
}

std::vector<std::string> Documents() {
    QStringList names;
    QFile file(q(StateFile()));
    // A file that opens but is empty counts as an empty list. Only one that cannot be opened leads
    // to the settings.
    if (!StateFile().empty() && file.open(QIODevice::ReadOnly)) {
        names = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    } else {
        // Once Remember has written the state file, that file is read instead and the settings no
        // longer matter.
        QSettings settings(QStringLiteral("BaseInfo"), QStringLiteral("baseinfo-host"));
        names = settings.value(QStringLiteral("recent")).toStringList();
    }
    std::vector<std::string> documents;
    // The cap holds for both sources, so a longer list loses its oldest names.
    for (const QString& name : names)
        if (documents.size() < kCount) documents.push_back(name.toUtf8().toStdString());
    return documents;
}

// Works on the text alone and touches no file. The string is assigned only at the end, so a false
// result leaves it unchanged.
bool AddToDesktopList(std::string& xbel, const std::string& path, const std::string& when) {
    QDomDocument document;
    // Without namespace processing the prefixed names stay as the file spells them, and the
    // other programs' entries are written back as they were read.
    const QByteArray text = xbel.empty() ? QByteArray(
                                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<xbel version=\"1.0\"/>\n")
                                         : QByteArray(xbel.data(), qsizetype(xbel.size()));
    if (!document.setContent(text)) return false;
    QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("xbel")) return false;
    // The bookmark: and mime: names used below need their prefixes declared on the root.
    // Declarations already there are kept.
    if (!root.hasAttribute(QStringLiteral("xmlns:bookmark")))
        root.setAttribute(QStringLiteral("xmlns:bookmark"), QLatin1String(kBookmarkNamespace));
    if (!root.hasAttribute(QStringLiteral("xmlns:mime")))
        root.setAttribute(QStringLiteral("xmlns:mime"), QLatin1String(kMimeNamespace));

    // The file's URI, percent-encoded (spaces, '%', '#', every non-ASCII byte); the XML writer
    // escapes what the attribute needs besides.
    const QUrl url = QUrl::fromLocalFile(q(path));
    const QString stamp = q(when);
    QDomElement bookmark;
    // Compared as URLs rather than as text, so the match does not hang on how another program
    // spelled the escapes in href. The first match is taken.
    for (QDomElement b = root.firstChildElement(QStringLiteral("bookmark")); !b.isNull();
         b = b.nextSiblingElement(QStringLiteral("bookmark")))
        if (QUrl::fromEncoded(b.attribute(QStringLiteral("href")).toUtf8()) == url) {
            bookmark = b;
            break;
        }
    if (bookmark.isNull()) {
        bookmark = root.appendChild(document.createElement(QStringLiteral("bookmark"))).toElement();
        bookmark.setAttribute(QStringLiteral("href"), QString::fromLatin1(url.toEncoded()));
        // Set only for a new bookmark; an existing one keeps the time it was first added.
        bookmark.setAttribute(QStringLiteral("added"), stamp);
    }
    bookmark.setAttribute(QStringLiteral("modified"), stamp);
    bookmark.setAttribute(QStringLiteral("visited"), stamp);

    QDomElement info = Child(document, bookmark, QStringLiteral("info"));
    QDomElement metadata;
    // A bookmark may hold metadata of several owners. Only the block of this owner is edited, and
    // the others stay untouched.
    for (QDomElement m = info.firstChildElement(QStringLiteral("metadata")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("metadata")))
        if (m.attribute(QStringLiteral("owner")) == QLatin1String("http://freedesktop.org")) {
            metadata = m;
            break;
        }
    if (metadata.isNull()) {
        metadata = info.appendChild(document.createElement(QStringLiteral("metadata"))).toElement();
        metadata.setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    }
    // Written on each call, so a type already stored for this document is replaced.
    Child(document, metadata, QStringLiteral("mime:mime-type"))
        .setAttribute(QStringLiteral("type"), QStringLiteral(BASEINFO_MIME_TYPE));
    QDomElement applications = Child(document, metadata, QStringLiteral("bookmark:applications"));
    QDomElement application;
    // Each program that used the document has its own entry, found by name. Only this program's
    // entry is changed, so the counts of others survive.
    for (QDomElement a = applications.firstChildElement(QStringLiteral("bookmark:application"));
         !a.isNull(); a = a.nextSiblingElement(QStringLiteral("bookmark:application")))
        if (a.attribute(QStringLiteral("name")) == QLatin1String(kProgram)) {
            application = a;
            break;
        }
    if (application.isNull()) {
        application =
            applications.appendChild(document.createElement(QStringLiteral("bookmark:application")))
                .toElement();
        application.setAttribute(QStringLiteral("name"), QLatin1String(kProgram));
    }
    // The command line that opens it again, quoted as the desktop's own lists quote it.
    application.setAttribute(QStringLiteral("exec"), QStringLiteral("'baseinfo-host desktop %f'"));
    application.setAttribute(QStringLiteral("modified"), stamp);
    // A missing or unreadable count reads as 0 and a negative one is raised to 0, so both become
    // 1, while a stored 4 becomes 5.
    application.setAttribute(
        QStringLiteral("count"),
        QString::number(std::max(0, application.attribute(QStringLiteral("count")).toInt()) + 1));

    const QByteArray written = document.toByteArray(2);
    xbel.assign(written.constData(), static_cast<size_t>(written.size()));
    return true;
}

void Remember(const std::string& name) {
    // A name is one line of the list.
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos) return;
    std::vector<std::string> documents = Documents();
    // Taking the name out first makes a repeat move to the front instead of appearing twice: A, B,
    // C with B remembered again becomes B, A, C.
    documents.erase(std::remove(documents.begin(), documents.end(), name), documents.end());
    documents.insert(documents.begin(), name);
    // A ninth name pushes out the last one, which is the oldest.
    if (documents.size() > kCount) documents.resize(kCount);
    if (!StateFile().empty()) {
        QByteArray lines;
        for (const std::string& document : documents) lines += q(document).toUtf8() + '\n';
        // The result is not checked, so a failed write here does not keep the document from the
        // desktop's list.
        WriteWhole(StateFile(), lines);
    }

    // The desktop's list holds file URIs, so a server document's name goes into the program's own
    // list only.
    if (TIoModule::IsServerName(name) || DesktopFile().empty()) return;
    std::string xbel;
    QFile existing(q(DesktopFile()));
    if (existing.exists()) {
        // A list that exists but cannot be opened ends the work here. Going on with an empty text
        // would replace everybody's entries with this single one. Only when the file is missing
        // does xbel stay empty and a new list begin.
        if (!existing.open(QIODevice::ReadOnly)) return;
        const QByteArray bytes = existing.readAll();
        xbel.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    const std::string when =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8().toStdString();
    // Nothing is written when the text could not be parsed or its root is not xbel, so a file in
    // another form stays as found.
    if (AddToDesktopList(xbel, name, when))
        WriteWhole(DesktopFile(), QByteArray(xbel.data(), static_cast<qsizetype>(xbel.size())));
}

}  // namespace recent
