#pragma once
#include "app/commands/Command.h"

// "demo": a copy of a document through the window and every stand-in, with what reached the other
// modules.
TCommand DemoCommand();
