#pragma once
#include "app/commands/Command.h"

// "list": every item of a document, plain, as CSV or as JSON.
TCommand ListCommand();
