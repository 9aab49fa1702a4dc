#pragma once
#include "app/commands/Command.h"

// "open": the module through InitModule, OpenModule and CloseModule on a document.
TCommand OpenCommand();
