#pragma once
#include "app/commands/Command.h"

// "clean": removes what killed runs of the commands left in a folder or on a server, and
// nothing that a running program works on.
TCommand CleanCommand();
