#pragma once
#include "app/commands/Command.h"

// "show": the module's window on a document until it is closed.
TCommand ShowCommand();
