#pragma once
#include <ostream>
#include <string>

// `baseinfo-host report DOCUMENT OUT.pdf`: opens the document with the module, opens every
// page of its window off screen as a user would (so the amounts and the indicator rows are
// there), and writes the printed basic information to OUT.pdf through the module's
// extension. The exit code of HostCommands; errors of the host and the plug-in reach the
// caller.
int RunReportCommand(const std::string& document, const std::string& pdfPath, std::ostream& out,
                     std::ostream& err);
