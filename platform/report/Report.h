#pragma once
#include <memory>
#include <string>
#include <vector>

#define REPORT_API __attribute__((visibility("default")))

namespace platform {

class TRichEdit;
class TWinControl;

// One table of a report: a caption per column, relative column widths, and the rows; the
// first cell of a row is indented by its level (rows of a tree).
struct TReportTable {
    std::vector<std::string> Captions;
    std::vector<double> Widths;
    std::vector<bool> RightAligned;
    std::vector<std::vector<std::string>> Rows;
    std::vector<int> Levels;
};

// A printed report laid out for A4: title lines, headings, tables and rich text, with the
// page number at the foot of every page, in a font that has the Chinese characters (it is
// embedded in a PDF).
class REPORT_API TReport {
public:
    explicit TReport(const std::string& title);
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // A line of the report's head: the first is the largest.
    void addTitleLine(const std::string& text);
    void addHeading(const std::string& text);
    void addParagraph(const std::string& text);
    void addTable(const TReportTable& table);
    // The content of the control as it shows it now.
    void addRichText(const TRichEdit& edit);

    // False when the file could not be written.
    bool writePdf(const std::string& path) const;
    // Asks for a printer, then prints; false when cancelled or nothing was printed.
    bool print(TWinControl* parent) const;
    // The print preview, from which the user may print.
    bool preview(TWinControl* parent) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform
