/*
 * Supplies the default application and screen objects behind the global pointers and creates the
 * Qt application on demand. ensureQtApp has to run before anything that needs a QApplication, such
 * as a menu; the metrics and ProcessMessages can be called earlier and then fall back to fixed
 * values or do nothing.
 */
#include "platform/Framework.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

namespace platform {

namespace {

// Qt keeps referring to argc and argv for as long as the application object lives, so they have
// static storage.
int qtArgc = 1;
char qtArg0[] = "baseinfo";
char* qtArgv[] = {qtArg0, nullptr};

TApplication defaultApplication;
TScreen defaultScreen;

// In order of preference: Qt takes the first family that is installed.
const QStringList& cjkFonts() {
    static const QStringList fonts{QStringLiteral("WenQuanYi Zen Hei"),
                                   QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("Droid Sans Fallback")};
    return fonts;
}

// The window asks for Windows font names; map them to the CJK font the set-up installs.
// Once per process, also when the host made the Qt application itself.
void installFontSubstitutions() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* name : {"宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei", "微软雅黑",
                             "Microsoft YaHei", "Tahoma", "MS Sans Serif", "Arial"}) {
        QFont::insertSubstitutions(QString::fromUtf8(name), cjkFonts());
    }
}

}  // namespace

TApplication* Application = &defaultApplication;
TScreen* Screen = &defaultScreen;

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

// An application made by the host gets only the font substitutions and keeps its default font. One
// created here also gets the CJK families as its default.
QApplication* TApplication::ensureQtApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        installFontSubstitutions();
        return app;
    }
    auto* app = new QApplication(qtArgc, qtArgv);
    installFontSubstitutions();
    QFont f = QApplication::font();
    // Replaces only the families; size and style stay those of Qt's default font.
    f.setFamilies(cjkFonts());
    QApplication::setFont(f);
    return app;
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

TScreen::TScreen() = default;
TScreen::~TScreen() = default;

// 0 when there is no application or no screen.
int TScreen::Width() const {
    auto* s = QCoreApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
    auto* s = QCoreApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().height() : 0;
}

int TScreen::BitsPerPixel() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 32;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->depth() : 32;
}

TForm* TScreen::ActiveForm() const {
    return activeForm_;
}

}  // namespace platform
