#pragma once
#include "app/commands/Command.h"

// "desktop": the host's main window with its menus, until it is closed.
TCommand DesktopCommand();
