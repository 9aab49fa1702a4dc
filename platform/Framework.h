#pragma once

#include <string>

#include "platform/Api.h"

class QApplication;

namespace platform {

class TForm;

// The application object: one per process, shared by the host and every plug-in.
class PLATFORM_API TApplication {
public:
    TApplication();
    virtual ~TApplication();

    // Creates the Qt application when nobody has yet (tests, headless runs).
    // Also installs the fallback fonts for the Chinese UI font names.
    static QApplication* ensureQtApp();

    std::string Title;
    TForm* MainForm = nullptr;

    // Runs pending events once; the window's long operations call it.
    void ProcessMessages();
};

// The screen object: display metrics and the active form.
class PLATFORM_API TScreen {
public:
    TScreen();
    virtual ~TScreen();

    int Width() const;
    int Height() const;
    // Colour depth of the display; 32 without one.
    int BitsPerPixel() const;
    TForm* ActiveForm() const;
    void setActiveForm(TForm* form) { activeForm_ = form; }

private:
    TForm* activeForm_ = nullptr;
};

// The framework's global objects. The module object saves them when it is created
// and writes them back when it is destroyed.
PLATFORM_API extern TApplication* Application;
PLATFORM_API extern TScreen* Screen;

}  // namespace platform
