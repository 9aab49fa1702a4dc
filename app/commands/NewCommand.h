#pragma once
#include "app/commands/Command.h"

// "new": a document made from its description (JSON).
TCommand NewCommand();
