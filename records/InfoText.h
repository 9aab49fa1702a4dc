#pragma once
#include <string>
#include <vector>

// The texts the records manager takes from the other host modules: lines of a list, file
// names, catalogues, pick lists and the wizard's dates.
namespace InfoText {

// Lines of a text as a string list sees them: CR LF, LF or CR end a line; a break at the
// very end starts no further line.
std::vector<std::string> SplitLines(const std::string& text);
// The document's own name: a file's name without folder and extension; for a document on
// a server ("postgresql://...?document=NAME") its NAME, decoded, never the connection.
std::string BaseName(const std::string& path);
// A catalogue of lines "name=value" as a pick list: the names without extension, joined by "\".
std::string CatalogueToPickList(const std::string& lines);
// Pick-list entries: split at "\" and, as the platform's list splitting does, at blanks
// outside double quotes.
std::vector<std::string> SplitPickList(const std::string& text);
// A date in the system's short form (year first, "-", "/" or "." between the parts) as an
// item date; today when the text is no date.
std::string WizardDateText(const std::string& text);

}  // namespace InfoText
