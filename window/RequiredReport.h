#pragma once
#include <string>
#include <vector>

class TBaseInfoForm;

// The required-item report as a way to the missing items: a line that names one, double-
// clicked or with Enter pressed on it, closes the report, shows the item's page, focuses its
// content cell and opens its editor. The report keeps its caption, size and text.

// The page and the item name a line of the report names (page -1: the line names none).
struct TReportTarget {
    int Page = -1;
    std::string Name;
};
TReportTarget ReportLineTarget(const std::vector<std::string>& lines, int line);

// Shows the report in the message window; goes to the item when a line was chosen.
void ShowRequiredReport(TBaseInfoForm& form, const std::string& text, const std::string& caption);

// Shows the page, focuses the item's content cell and opens its editor; false when the page
// has no row of that name.
bool OpenItemEditor(TBaseInfoForm& form, const TReportTarget& target);
