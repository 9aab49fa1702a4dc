#pragma once

#include <QFont>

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

}  // namespace platform
