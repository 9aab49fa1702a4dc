#pragma once
#include "app/commands/Command.h"

// "report": the printed basic information of a document as a PDF.
TCommand ReportCommand();
