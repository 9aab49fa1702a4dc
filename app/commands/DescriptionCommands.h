#pragma once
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
