#pragma once
#include <functional>
#include <string>

#include "platform/Api.h"

class QShortcut;

namespace platform {

class TWinControl;

// A key combination ("Ctrl+Z", "Shift+F3", "F3") that runs while the focus is in scope or
// one of its children; keys given to an open editor for its own use stay the editor's. The
// shortcut, for switching it off and on (none without scope or run).
PLATFORM_API QShortcut* addShortcut(TWinControl* scope, const std::string& keys,
                                    std::function<void()> run);
// Switches a shortcut of addShortcut off and on; nothing for none.
PLATFORM_API void enableShortcut(QShortcut* shortcut, bool on);

}  // namespace platform
