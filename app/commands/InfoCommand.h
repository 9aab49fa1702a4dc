#pragma once
#include "app/commands/Command.h"

// "info": the plug-in's module id, display name and entry name.
TCommand InfoCommand();
