#include "app/HostApplication.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "host/HostError.h"
#include "platform/Dialogs.h"
#include "platform/Framework.h"
#include "platform/HostDialogs.h"

namespace {

TConflictReload* conflictReload = nullptr;

// An error of the window reaches the user as a message instead of ending the program.
void tellUser(const std::string& what) {
    static bool reporting = false;
    std::cerr << "baseinfo-host: error in the window: " << what << "\n";
    if (reporting) return;  // the message box itself failed
    reporting = true;
    platform::ShowMessage("操作未完成：" + what);
    reporting = false;
}

// The refusal of a save over another user's change, saying what the window does next
// instead of asking the user to open the document again.
std::string reloadNotice(std::string message) {
    const std::string openAgain = " Open the document again to see the change.";
    if (message.size() >= openAgain.size() &&
        message.compare(message.size() - openAgain.size(), openAgain.size(), openAgain) == 0)
        message.erase(message.size() - openAgain.size());
    return message + "\n窗口将重新读取文档，显示现在保存的内容。";
}

int qtArgc = 1;
char qtName[] = "baseinfo-host";
char* qtArgv[] = {qtName, nullptr};

// The host's event loop: an error raised by a handler of the module reaches the user as a
// message instead of ending the program.
class THostApplication : public QApplication {
public:
    THostApplication() : QApplication(qtArgc, qtArgv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            if (!IsChangedByAnotherUser(e) || !conflictReload) {
                tellUser(e.what());
                return false;
            }
            tellUser(reloadNotice(e.what()));
            // The window still shows the refused value: after the event the document is
            // read again, when nothing of the handler that failed is on the stack any more.
            QMetaObject::invokeMethod(
                this, [] { TConflictReload::Run(); }, Qt::QueuedConnection);
        } catch (...) {
            tellUser("unknown error");
        }
        return false;
    }
};

// Qt falls back to this folder itself, but says so on every run; a command line that prints
// values must not print that too. Only a private folder of ours will do.
void preparePrivateRuntimeFolder() {
    if (std::getenv("XDG_RUNTIME_DIR")) return;
    const std::string dir = "/tmp/runtime-" + std::to_string(getuid());
    ::mkdir(dir.c_str(), 0700);
    struct stat info {};
    if (::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
        (info.st_mode & 0077) == 0)
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

}  // namespace

bool IsChangedByAnotherUser(const std::exception& error) {
    return dynamic_cast<const EHostError*>(&error) &&
           std::string(error.what()).find("changed by another user") != std::string::npos;
}

TConflictReload::TConflictReload(std::function<void()> reload)
    : Reload(std::move(reload)), Previous(conflictReload) {
    conflictReload = this;
}

TConflictReload::~TConflictReload() {
    if (conflictReload == this) conflictReload = Previous;
}

void TConflictReload::Run() {
    if (!conflictReload || !conflictReload->Reload) return;
    try {
        conflictReload->Reload();
    } catch (const std::exception& e) {
        tellUser(e.what());
    }
}

bool LoadQtTranslations(QCoreApplication& app) {
    // The module's window is Chinese: Qt's own dialogs and buttons follow the system's
    // locale when it is Chinese, simplified Chinese otherwise.
    QLocale locale = QLocale::system();
    if (locale.language() != QLocale::Chinese) locale = QLocale(QLocale::Chinese, QLocale::China);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool loaded = false;
    for (const char* name : {"qtbase", "qt"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(locale, QString::fromLatin1(name), QStringLiteral("_"), folder)) {
            app.installTranslator(translator);
            loaded = true;
        } else {
            delete translator;
        }
    }
    return loaded;
}

void PrepareHostApplication() {
    if (QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    preparePrivateRuntimeFolder();
    auto* app = new THostApplication();
    LoadQtTranslations(*app);
    platform::TApplication::ensureQtApp();
    // The captions of the message boxes: the window's name, not the program's.
    if (platform::Application->Title.empty()) platform::Application->Title = "基本信息";
    platform::installHostDialogs();
}
