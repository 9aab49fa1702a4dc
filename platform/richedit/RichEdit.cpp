/*
 * Runs a rich-text editor on a Qt text widget and moves its content in and out as RTF. Loading
 * parses the bytes into a model, which then fills the widget's document; saving collects the model
 * from that document and writes it out. Edits to the document patch a cached copy of its raw text,
 * which searches then scan, so cache positions and cursor positions must stay the same. Printing
 * works on a clone, page by page, with header and footer text taken from the groups that the
 * document keeps but does not show. The widget may be deleted first by its Qt parent, so it is
 * held through a guarded pointer.
 */
#include "platform/richedit/RichEdit.h"

#include "platform/Controls.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "platform/richedit/RichEditDocument.h"
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"

namespace platform {

// The control's default font: "MS Sans Serif" at 8 points (GB2312 charset, which the
// writer gives every font).
static const char* const kDefaultFontName = "MS Sans Serif";
static constexpr int kDefaultFontSize = 8;

// State shared by the control's methods and its signal handlers. The handlers hold its plain
// address, so it must outlive the editor; the destructor deletes the editor before this member
// goes.
struct TRichEdit::Impl {
    QPointer<QTextEdit> edit;
    PopupHandler popup;

    // The raw text (paragraphs separated by U+2029), kept up to date edit by edit, so a
    // search is one scan of one string instead of a copy of every paragraph it passes.
    QString raw;
    // While false, edits are ignored and the next rawText() copies the whole document again.
    bool rawValid = false;

    // The count includes the separator that ends the last paragraph and raw does not, hence the
    // minus one: paragraphs "ab" and "c" count 5 characters and give 4 in raw. A size that differs
    // means the cache missed something, and it is rebuilt.
    const QString& rawText() {
        QTextDocument* doc = edit->document();
        if (!rawValid || raw.size() != doc->characterCount() - 1) {
            raw = doc->toRawText();
            rawValid = true;
        }
        return raw;
    }

    // Follows one edit as Qt reports it: removed characters at position gave way to added ones.
    // With raw "abcd", position 1, removed 2 and added 3, two characters are cut after "a", three
    // are read from the document, and raw ends with size 5.
    void contentsChanged(int position, int removed, int added) {
        if (!rawValid) return;
        QTextDocument* doc = edit->document();
        int end = doc->characterCount() - 1;
        // A reported range that does not fit the cached text or the document's text cannot be
        // patched in, for instance one that counts the last separator. The cache is given up and
        // rebuilt at the next search.
        if (position < 0 || position > raw.size() || position + removed > raw.size() ||
            position + added > end) {
            rawValid = false;
            return;
        }
        // The document already holds the new text, so the added range can be read from it.
        // selectedText() gives paragraph breaks as U+2029, the same as raw uses.
        QTextCursor c(doc);
        c.setPosition(position);
        c.setPosition(position + added, QTextCursor::KeepAnchor);
        raw.replace(position, removed, c.selectedText());
        // The sizes must agree after the patch; otherwise later positions from find() would point
        // at the wrong characters.
        if (raw.size() != end) rawValid = false;
    }
};

TRichEdit::TRichEdit(QWidget* parent) : d_(std::make_unique<Impl>()) {
    auto* edit = new QTextEdit(parent);
    d_->edit = edit;
    edit->setAcceptRichText(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QString::fromLatin1(kDefaultFontName), kDefaultFontSize);
    edit->setFont(font);
    // Runs that name no font or size of their own are saved with the document's default font, so
    // this also decides what plainly typed text becomes in the RTF.
    edit->document()->setDefaultFont(font);
    // Makes Qt send a signal in place of showing the editor's own menu.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    // The handlers capture the Impl and not this. The connections use the editor as context and
    // end with it.
    Impl* d = d_.get();
    QObject::connect(edit->document(), &QTextDocument::contentsChange, edit,
                     [d](int position, int removed, int added) {
                         d->contentsChanged(position, removed, added);
                     });
    QObject::connect(edit, &QWidget::customContextMenuRequested, edit, [d](const QPoint& pos) {
        if (!d->popup || !d->edit) return;
        // For scroll areas such as QTextEdit, Qt gives the position in viewport coordinates, so
        // the viewport does the mapping to the screen.
        QPoint global = d->edit->viewport()->mapToGlobal(pos);
        d->popup(global.x(), global.y());
    });
}

TRichEdit::~TRichEdit() {
    // The parent may have deleted the editor already.
    if (d_->edit) delete d_->edit.data();
}

QTextEdit* TRichEdit::widget() const {
    return d_->edit.data();
}

TControl* TRichEdit::placeOn(TWinControl* parent) const {
    return new TControl(parent, widget());
}

bool TRichEdit::loadFromString(std::string_view rtf) {
    rtf::ReadResult result = rtf::readRtf(rtf);
    // Stored before the result is tested, because a load that succeeds may also carry a message
    // about what was mended. On failure the document has not been touched yet.
    lastError_ = result.error;
    if (!result.ok) return false;
    setDocument(result.document);
    return true;
}

bool TRichEdit::loadFromStream(std::istream& in) {
    // The extra parentheses keep this from being parsed as a function declaration. Reaching the
    // end of the stream is normal here; a bad stream is the failure tested next.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        lastError_ = "the stream could not be read";
        return false;
    }
    return loadFromString(data);
}

bool TRichEdit::loadFromFile(const std::string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        lastError_ = "cannot open " + path;
        return false;
    }
    return loadFromStream(in);
}

std::string TRichEdit::saveToString() const {
    return rtf::writeRtf(document());
}

bool TRichEdit::saveToStream(std::ostream& out) const {
    std::string data = saveToString();
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

bool TRichEdit::saveToFile(const std::string& path) const {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    if (!saveToStream(out)) return false;
    // Closing flushes the buffer, so a write that fails late, as on a full disk, shows in the
    // stream state tested below.
    out.close();
    return static_cast<bool>(out);
}

rtf::Document TRichEdit::document() const {
    return modelOfTextDocument(*d_->edit->document());
}

void TRichEdit::setDocument(const rtf::Document& document) {
    d_->rawValid = false;  // rebuilt at the next search, not on every insertion
    fillTextDocument(*d_->edit->document(), document);
    // A new cursor stands at position 0 with nothing selected, so no earlier selection carries
    // over into the new content.
    QTextCursor start(d_->edit->document());
    d_->edit->setTextCursor(start);
}

// Offsets in this string are not control positions: it leaves out object characters and the empty
// blocks around tables, which textLength(), find() and select() count.
std::string TRichEdit::text() const {
    return plainTextOf(*d_->edit->document());
}

// Leaves out the separator that Qt counts after the last paragraph, so an empty control has length
// 0.
int TRichEdit::textLength() const {
    return d_->edit->document()->characterCount() - 1;
}

// Counts UTF-16 units and not bytes: a Chinese character of three UTF-8 bytes counts 1, and
// U+1F600 with its four bytes counts 2.
int TRichEdit::charLength(std::string_view utf8) {
    return static_cast<int>(
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).size());
}

int TRichEdit::find(const std::string& what, int from) const {
    if (what.empty() || from > textLength()) return -1;
    QString needle = QString::fromStdString(what);
    // A match never spans two paragraphs.
    if (needle.contains(QLatin1Char('\n')) || needle.contains(QChar::ParagraphSeparator)) return -1;
    // An index into the raw text is also a cursor position, so the result can go straight to
    // select(). A negative from searches from the start.
    return static_cast<int>(d_->rawText().indexOf(needle, std::max(from, 0), Qt::CaseInsensitive));
}

namespace {

// Adds every text of at most maxLength characters between an open and a later close in
// haystack, folded.
void addEnclosed(const QString& haystack, const QString& open, const QString& close, int maxLength,
                 std::unordered_set<std::string>& found) {
    // Each open is paired with every close near enough, not just the nearest. In "<<a>b>" with
    // "<", ">" and maxLength 3, the first open gives "<a" and the second gives "a" and "a>b". An
    // open directly followed by a close gives an empty text.
    for (qsizetype at = haystack.indexOf(open); at >= 0; at = haystack.indexOf(open, at + 1)) {
        const qsizetype start = at + open.size();
        const qsizetype limit = start + maxLength;
        for (qsizetype end = haystack.indexOf(close, start); end >= 0 && end <= limit;
             end = haystack.indexOf(close, end + 1))
            found.insert(haystack.sliced(start, end - start).toCaseFolded().toStdString());
    }
}

}  // namespace

std::unordered_set<std::string> TRichEdit::enclosedTexts(std::string_view open,
                                                         std::string_view close,
                                                         int maxLength) const {
    std::unordered_set<std::string> found;
    const QString o = QString::fromUtf8(open.data(), static_cast<qsizetype>(open.size()));
    const QString c = QString::fromUtf8(close.data(), static_cast<qsizetype>(close.size()));
    // An empty delimiter would match at every position, so it yields no texts at all.
    if (o.isEmpty() || c.isEmpty() || maxLength < 0) return found;
    addEnclosed(d_->rawText(), o, c, maxLength, found);
    // Kept groups are searched in their RTF source, since that is where replaceInKeptGroups looks
    // for its marker.
    for (const rtf::KeptGroup& g : keptGroupsOf(*d_->edit->document()))
        addEnclosed(QString::fromUtf8(g.rtf.data(), static_cast<qsizetype>(g.rtf.size())), o, c,
                    maxLength, found);
    return found;
}

// Pure ASCII is folded byte by byte without a round trip through QString. The first byte of 0x80
// or above ends that, and the whole original text is folded by Qt, the same way as in
// enclosedTexts.
std::string TRichEdit::foldCase(std::string_view utf8) {
    std::string folded(utf8);
    bool ascii = true;
    for (char& ch : folded) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x80) {
            ascii = false;
            break;
        }
        if (byte >= 'A' && byte <= 'Z') ch = static_cast<char>(byte - 'A' + 'a');
    }
    if (ascii) return folded;
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
        .toCaseFolded()
        .toStdString();
}

// Brings any range into the text: with 10 characters, start 8 and length 5 select 8 to 10, and a
// negative length just places the caret.
void TRichEdit::select(int start, int length) {
    int end = textLength();
    start = std::clamp(start, 0, end);
    int stop = std::clamp(start + std::max(length, 0), start, end);
    QTextCursor cursor(d_->edit->document());
    cursor.setPosition(start);
    cursor.setPosition(stop, QTextCursor::KeepAnchor);
    d_->edit->setTextCursor(cursor);
}

int TRichEdit::replaceInKeptGroups(const std::string& marker, const std::string& value) {
    // The qualified name is needed: inside the class the plain name would find this member and not
    // the free function.
    return platform::replaceInKeptGroups(*d_->edit->document(), marker, value);
}

void TRichEdit::scrollToTop() {
    // Moving the caret can itself scroll the view, so the scroll bar is set after it.
    select(0, 0);
    d_->edit->verticalScrollBar()->setValue(0);
}

int TRichEdit::selStart() const {
    return d_->edit->textCursor().selectionStart();
}

int TRichEdit::selLength() const {
    QTextCursor c = d_->edit->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

std::string TRichEdit::selText() const {
    // The selection's paragraph separators come back as U+2029; show them as line ends.
    QString s = d_->edit->textCursor().selectedText();
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s.toStdString();
}

void TRichEdit::replaceSelection(const std::string& text) {
    QTextCursor cursor = d_->edit->textCursor();
    // Removes the selected text first, if there is some. Each '\n' in the text starts a new
    // paragraph.
    cursor.insertText(QString::fromStdString(text));
    d_->edit->setTextCursor(cursor);
}

void TRichEdit::setReadOnly(bool readOnly) {
    d_->edit->setReadOnly(readOnly);
}

bool TRichEdit::readOnly() const {
    return d_->edit->isReadOnly();
}

namespace {

// textCursor() hands out a copy, so the changed cursor must be set back, or a format merged
// without a selection would be lost. Merging leaves the properties that change does not name as
// they were.
void mergeFormat(QTextEdit& edit, const QTextCharFormat& change) {
    QTextCursor cursor = edit.textCursor();
    cursor.mergeCharFormat(change);  // the selection, or only the caret's insertion format
    edit.setTextCursor(cursor);
}

}  // namespace

void TRichEdit::setFontSize(int points) {
    // Qt needs a point size above zero; other values change nothing.
    if (points <= 0) return;
    QTextCharFormat change;
    change.setFontPointSize(points);
    mergeFormat(*d_->edit, change);
}

void TRichEdit::setBold(bool on) {
    QTextCharFormat change;
    change.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(*d_->edit, change);
}

void TRichEdit::setItalic(bool on) {
    QTextCharFormat change;
    change.setFontItalic(on);
    mergeFormat(*d_->edit, change);
}

void TRichEdit::setUnderline(bool on) {
    QTextCharFormat change;
    change.setFontUnderline(on);
    mergeFormat(*d_->edit, change);
}

// Puts one letter with the caret's format into a scratch document and reads it back through the
// model. The answer therefore follows the same rules as saving, including the fallback to the
// default font, which is why that font is copied first.
rtf::CharFormat TRichEdit::insertionFormat() const {
    QTextDocument scratch;
    scratch.setDefaultFont(d_->edit->document()->defaultFont());
    QTextCursor c(&scratch);
    c.insertText(QStringLiteral("x"), d_->edit->textCursor().charFormat());
    rtf::Document model = modelOfTextDocument(scratch);
    return model.paragraphs.front().runs.front().format;
}

void TRichEdit::setAlignment(rtf::Alignment alignment) {
    // Justify ends up as left here, although alignment() can report it for loaded text.
    Qt::Alignment a = alignment == rtf::Alignment::Center  ? Qt::AlignHCenter
                      : alignment == rtf::Alignment::Right ? Qt::AlignRight
                                                           : Qt::AlignLeft;
    QTextBlockFormat change;
    change.setAlignment(a);
    QTextCursor cursor = d_->edit->textCursor();
    cursor.mergeBlockFormat(change);  // every paragraph the selection touches
    d_->edit->setTextCursor(cursor);
}

rtf::Alignment TRichEdit::alignment() const {
    // With several paragraphs selected, the one in which the cursor's position lies gives the
    // answer.
    Qt::Alignment a = d_->edit->textCursor().blockFormat().alignment();
    if (a & Qt::AlignHCenter) return rtf::Alignment::Center;
    if (a & Qt::AlignRight) return rtf::Alignment::Right;
    if (a & Qt::AlignJustify) return rtf::Alignment::Justify;
    return rtf::Alignment::Left;
}

void TRichEdit::setPopupMenu(PopupHandler handler) {
    d_->popup = std::move(handler);
}

bool TRichEdit::hasPopupMenu() const {
    return static_cast<bool>(d_->popup);
}

void TRichEdit::contextMenuAt(int x, int y) {
    QWidget* viewport = d_->edit->viewport();
    QPoint pos(x, y);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    // Sent and handled before this returns, along the same way as a real click, so the popup
    // handler has already run by then if one is set.
    QCoreApplication::sendEvent(viewport, &event);
}

namespace {

// The text of the document's first header or footer of that kind, for every printed page.
QString keptText(const QTextDocument& doc, rtf::KeptGroup::Kind kind) {
    for (const rtf::KeptGroup& g : keptGroupsOf(doc))
        if (g.kind == kind && !g.text.empty()) return QString::fromStdString(g.text);
    return {};
}

// Lays the document out page by page, with the header above and the footer below the text
// of every page.
void printPages(const QTextDocument& source, QPrinter& printer) {
    // A clone is laid out because setting the page size would reflow the document shown in the
    // editor.
    std::unique_ptr<QTextDocument> doc(source.clone());
    // The clone shares no resources: give it the pictures.
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextCharFormat cf = it.fragment().charFormat();
            if (!cf.isImageFormat()) continue;
            QString name = cf.toImageFormat().name();
            doc->addResource(QTextDocument::ImageResource, QUrl(name),
                             source.resource(QTextDocument::ImageResource, QUrl(name)));
        }
    QString header = keptText(source, rtf::KeptGroup::Kind::Header);
    QString footer = keptText(source, rtf::KeptGroup::Kind::Footer);
    QPainter painter(&printer);
    // The painter could not start on the printer, so there is nothing to draw on.
    if (!painter.isActive()) return;
    // The painter's origin is the corner of the printable area, inside the margins, so just the
    // size of this rectangle matters.
    QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    page.moveTo(0, 0);
    // The document lays out at screen resolution; the painter scales it to the printer's.
    double scale = printer.resolution() / 96.0;
    QFont small = source.defaultFont();
    small.setPointSizeF(9);
    QFontMetricsF metrics(small, &printer);
    // Two lines of the small font, in printer pixels. The space is taken at both top and bottom as
    // soon as there is a header or a footer.
    double band = header.isEmpty() && footer.isEmpty() ? 0 : metrics.height() * 2;
    // The body is measured in layout units. At 1200 dots per inch the scale is 12.5, so a page
    // 7000 pixels high with bands of 300 leaves (7000 - 600) / 12.5 = 512.
    QSizeF body(page.width() / scale, (page.height() - 2 * band) / scale);
    doc->setPageSize(body);
    int pages = std::max(1, doc->pageCount());
    for (int n = 0; n < pages; ++n) {
        // The printer starts on its first page, so a new one is asked for between pages.
        if (n > 0) printer.newPage();
        painter.save();
        painter.setFont(small);
        if (!header.isEmpty())
            painter.drawText(QRectF(0, 0, page.width(), band), Qt::AlignHCenter | Qt::AlignTop,
                             header);
        if (!footer.isEmpty())
            painter.drawText(QRectF(0, page.height() - band, page.width(), band),
                             Qt::AlignHCenter | Qt::AlignBottom, footer);
        painter.restore();
        painter.save();
        // Applied to a point in reverse order: page n's top goes to 0, then to printer scale, then
        // below the header. With n 1, body height 512 and band 300, a line at 512 lands at 300.
        painter.translate(0, band);
        painter.scale(scale, scale);
        painter.translate(0, -n * body.height());
        // Limits drawing to this page's slice of the document; without it the text of neighbouring
        // pages would run into the bands.
        QRectF clip(0, n * body.height(), body.width(), body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        painter.setClipRect(clip);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

}  // namespace

bool TRichEdit::hasPrinter() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool TRichEdit::print(const std::string& title, const std::string& pdfPath) {
    QPrinter printer(QPrinter::HighResolution);
    if (pdfPath.empty()) {
        if (QPrinterInfo::availablePrinterNames().isEmpty()) return false;
        printer.setPrinterName(QPrinterInfo::defaultPrinterName());
        if (!printer.isValid()) return false;
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdfPath));
    }
    printer.setDocName(QString::fromStdString(title));
    printer.setCreator(QStringLiteral("BaseInfo"));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printPages(*d_->edit->document(), printer);
    // A printer job is judged by the printer's state, a PDF by the file that it left.
    if (pdfPath.empty()) return printer.printerState() != QPrinter::Error;
    std::error_code ec;
    // On failure file_size returns the largest value, which is above zero, so the error code has
    // to be tested as well.
    return std::filesystem::file_size(std::filesystem::path(pdfPath), ec) > 0 && !ec;
}

}  // namespace platform
