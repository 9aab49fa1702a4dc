#pragma once
#include "app/commands/Command.h"

// "export": the indicator table to an Excel workbook, as the indicator page's "导出Excel".
TCommand ExportCommand();
