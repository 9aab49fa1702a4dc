#include "platform/Framework.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

namespace platform {

namespace {

int qtArgc = 1;
char qtArg0[] = "baseinfo";
char* qtArgv[] = {qtArg0, nullptr};

TApplication defaultApplication;
TScreen defaultScreen;

// The window asks for Windows font names; map them to the CJK font the set-up installs.
void installFontFallbacks() {
    const QStringList cjk{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                          QStringLiteral("Droid Sans Fallback")};
    for (const char* name : {"宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei", "微软雅黑",
                             "Microsoft YaHei", "Tahoma", "MS Sans Serif", "Arial"}) {
        QFont::insertSubstitutions(QString::fromUtf8(name), cjk);
    }
    QFont f = QApplication::font();
    f.setFamilies(QStringList{QStringLiteral("WenQuanYi Zen Hei")} + cjk);
    QApplication::setFont(f);
}

}  // namespace

TApplication* Application = &defaultApplication;
TScreen* Screen = &defaultScreen;

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

QApplication* TApplication::ensureQtApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    auto* app = new QApplication(qtArgc, qtArgv);
    installFontFallbacks();
    return app;
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

TScreen::TScreen() = default;
TScreen::~TScreen() = default;

int TScreen::Width() const {
    auto* s = QCoreApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
    auto* s = QCoreApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->geometry().height() : 0;
}

TForm* TScreen::ActiveForm() const {
    return activeForm_;
}

}  // namespace platform
