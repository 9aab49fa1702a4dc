#pragma once
#include "app/commands/Command.h"

// "copy": a document to a new one between any two stores (file to server, server to file,
// server to server), all or nothing; never replaces a target.
TCommand CopyCommand();
