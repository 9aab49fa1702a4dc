#pragma once
#include <functional>
#include <string>

#include "app/commands/Command.h"

class TIoModule;
class THostSession;

// "description get" and "description set": the compile description, the RTF of "BZXX".
TCommand DescriptionGetCommand();
TCommand DescriptionSetCommand();

// Stores the RTF bytes as the document's compile description, making its item when needed.
void StoreDescription(TIoModule& document, const std::string& rtf);
// The compile description's text as browse mode shows it (the markers filled in).
std::string BrowsedDescriptionText(THostSession& session, const std::string& document);
// Stores the RTF as the document's compile description by description set's rules (one
// transaction with what the opening writes, done anew on another user's change), logged as
// origin; done runs on the session before it closes. An exit code.
int storeDescriptionAs(Context& c, const std::string& document, const std::string& rtf,
                       const std::string& origin, const std::function<void(THostSession&)>& done);
