/*
 * Fills the FrameworkLink table while the library loads, so that TIntfMod can save and restore the
 * framework globals, attach a window and delete it without knowing the framework's types. Until
 * then the table's entries are empty and TIntfMod skips those steps.
 */
#include "intf/IntfForm.h"

#include "intf/FrameworkLink.h"
#include "platform/Framework.h"

TIntfForm::TIntfForm() : platform::TForm(nullptr) {}

TIntfForm::~TIntfForm() = default;

namespace {

// Loading this library gives the module classes their window and framework globals.
const bool linked = [] {
    TFrameworkLink& link = FrameworkLink();
    link.saveGlobals = [](platform::TScreen*& screen, platform::TApplication*& application) {
        screen = platform::Screen;
        application = platform::Application;
    };
    link.restoreGlobals = [](platform::TScreen* screen, platform::TApplication* application) {
        platform::Screen = screen;
        platform::Application = application;
    };
    link.attachForm = [](TIntfForm* form, TIntfMod* module) { form->Module = module; };
    // The window's destructor is virtual, so deletion through the base pointer destroys the
    // concrete window.
    link.destroyForm = [](TIntfForm* form) { delete form; };
    return true;
}();

}  // namespace
