#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/richedit/RichEditApi.h"
#include "platform/richedit/RtfDocument.h"

class QTextEdit;
class QWidget;

namespace platform {

class TControl;
class TWinControl;

// The rich-edit control: a Qt text editor whose content is read and written as RTF by our
// own reader and writer. Texts are UTF-8; positions and lengths count characters as the
// control counts them (UTF-16 units: a character outside the basic plane counts two), with
// one character between paragraphs.
class RICHEDIT_API TRichEdit {
public:
    explicit TRichEdit(QWidget* parent = nullptr);
    ~TRichEdit();
    TRichEdit(const TRichEdit&) = delete;
    TRichEdit& operator=(const TRichEdit&) = delete;

    // The editor widget, to place on a form.
    QTextEdit* widget() const;
    // The editor placed on a form as a control of the parent (owned by the parent).
    TControl* placeOn(TWinControl* parent) const;

    // Whole content as RTF. Loading replaces what was there; data that is not RTF (or no
    // data) leaves the content unchanged and returns false. Data cut off or damaged loads
    // what could be read and returns true; lastError() says what was mended.
    bool loadFromString(std::string_view rtf);
    bool loadFromStream(std::istream& in);
    bool loadFromFile(const std::string& path);
    std::string saveToString() const;
    bool saveToStream(std::ostream& out) const;
    bool saveToFile(const std::string& path) const;
    const std::string& lastError() const { return lastError_; }

    rtf::Document document() const;
    void setDocument(const rtf::Document& document);

    // Plain text with paragraphs separated by '\n'.
    std::string text() const;
    int textLength() const;
    // Length of a UTF-8 text in the control's characters.
    static int charLength(std::string_view utf8);

    // Position of the first occurrence of what at or after from, ignoring letter case and
    // not requiring whole words; -1 when there is none.
    int find(const std::string& what, int from) const;
    // Every text of at most maxLength characters that stands between open and a close after
    // it, in the text and in what the control keeps (headers, footers, notes), each as
    // foldCase gives it: a text find or replaceInKeptGroups can find between the two is
    // among them.
    std::unordered_set<std::string> enclosedTexts(std::string_view open, std::string_view close,
                                                  int maxLength) const;
    // The text with letter case folded as find compares it.
    static std::string foldCase(std::string_view utf8);

    void select(int start, int length);
    // The caret at the start and the text scrolled to its top.
    void scrollToTop();
    int selStart() const;
    int selLength() const;
    std::string selText() const;
    // Replaces the selection by text; with no selection, inserts at the caret.
    void replaceSelection(const std::string& text);
    // Puts value in place of each marker in what the control keeps but cannot show
    // (headers, footers, notes, text boxes); the number of places.
    int replaceInKeptGroups(const std::string& marker, const std::string& value);

    void setReadOnly(bool readOnly);
    bool readOnly() const;

    // Character formatting of the selection, or of the caret's insertion attributes when
    // nothing is selected.
    void setFontSize(int points);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);
    // Format that text typed at the caret (or replacing the selection) would get.
    rtf::CharFormat insertionFormat() const;

    // Alignment of the selected paragraphs (left, centre or right).
    void setAlignment(rtf::Alignment alignment);
    rtf::Alignment alignment() const;

    // The popup menu: called with the screen position where the user asked for the
    // context menu. An empty handler means no popup menu.
    using PopupHandler = std::function<void(int screenX, int screenY)>;
    void setPopupMenu(PopupHandler handler);
    bool hasPopupMenu() const;
    // Asks for the context menu at a point of the editor, as a right click there would.
    void contextMenuAt(int x, int y);

    // Prints the content as shown, under the document title: to the default printer, or
    // to a PDF file when pdfPath is given. False when nothing could be printed.
    bool print(const std::string& title, const std::string& pdfPath = {});
    // Whether the system has a printer to print to.
    static bool hasPrinter();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string lastError_;
};

}  // namespace platform
