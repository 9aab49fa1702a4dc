#pragma once
#include "intf/IntfApi.h"

class TIntfForm;
class TIntfMod;
namespace platform {
class TApplication;
class TScreen;
}  // namespace platform

// What the module classes need of the UI framework: its two global objects and the
// module's window. The form library (intf_form) fills it in when it is loaded, so the
// module classes themselves stay free of the UI; in a process without that library
// nothing is saved and no window can exist.
struct INTF_API TFrameworkLink {
    void (*saveGlobals)(platform::TScreen*& screen, platform::TApplication*& application) = nullptr;
    void (*restoreGlobals)(platform::TScreen* screen,
                           platform::TApplication* application) = nullptr;
    void (*attachForm)(TIntfForm* form, TIntfMod* module) = nullptr;
    void (*destroyForm)(TIntfForm* form) = nullptr;
    // Set by a host while it makes modules that only serve a command without a display:
    // CreateForm then makes no window, so nothing builds, fills or tears down widgets.
    bool noForms = false;
};

INTF_API TFrameworkLink& FrameworkLink();
