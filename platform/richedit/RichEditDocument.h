#pragma once

#include <QFont>

#include <string>
#include <vector>

#include "platform/richedit/RichEditApi.h"
#include "platform/richedit/RtfDocument.h"

class QTextDocument;

// Maps the neutral rich-text model to and from Qt's text document.
namespace platform {

// Replaces the whole content of the document by the model.
RICHEDIT_API void fillTextDocument(QTextDocument& target, const rtf::Document& source);

// The document's content as the model; properties a fragment leaves unset come from the
// document's default font.
RICHEDIT_API rtf::Document modelOfTextDocument(const QTextDocument& source);

// The text as the model has it (pictures and kept groups hold none), with line breaks as
// '\n' and no-break spaces as spaces.
RICHEDIT_API std::string plainTextOf(const QTextDocument& source);

// Puts value in place of each marker inside the kept groups (headers, footers, notes, text
// boxes, field instructions), in their RTF and in their printable text; the marker is
// matched ignoring ASCII letter case, as the editor's find does. The number of places.
RICHEDIT_API int replaceInKeptGroups(QTextDocument& target, const std::string& marker,
                                     const std::string& value);

// The kept groups of the document in their order, with their kind and printable text only.
RICHEDIT_API std::vector<rtf::KeptGroup> keptGroupsOf(const QTextDocument& source);

}  // namespace platform
