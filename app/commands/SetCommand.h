#pragma once
#include "app/commands/Command.h"

// "set": an item's content changed and saved, as the window would take it.
TCommand SetCommand();
