#pragma once
#include "app/commands/Command.h"

// "get": the content of an item.
TCommand GetCommand();
