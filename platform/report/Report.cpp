/*
 * Gathers title lines, headings, paragraphs, tables and rich text into one ordered list of parts,
 * then breaks them into pages and paints them to a PDF, a printer or a print preview. The adding
 * calls only convert and store; nothing is given a page until output. The three outputs share one
 * painting routine, which measures the whole report for the device at hand, receives for each page
 * a list of pieces, and draws those with the same layout helper that measured them. Each adding
 * call also records the characters it brings in, and the PDF output hands that set, with the font
 * faces in use, to the step that mends the text layer.
 */
#include "platform/report/Report.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRawFont>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <variant>
#include <vector>

#include "platform/Controls.h"
#include "platform/QtText.h"
#include "platform/report/PdfTextLayer.h"
#include "platform/richedit/RichEdit.h"

namespace platform {

namespace {

// Families that carry the Chinese characters, the first one installed wins; the PDF embeds
// the one used. Noto CJK, the Chinese desktops' own, has a bold face of its own.
QStringList reportFamilies() {
    const QStringList wanted = {QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("WenQuanYi Zen Hei"),
                                QStringLiteral("Noto Serif CJK SC"), QStringLiteral("SimSun"),
                                QStringLiteral("Microsoft YaHei")};
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString& family : wanted)
        if (installed.contains(family)) families << family;
    // The list keeps the order of preference, and is empty when no wanted family is installed.
    return families;
}

// The text is drawn without shaping (Chinese and Latin need none): shaping may put glyphs
// that the font's cmap does not reach (Noto CJK's digits beside Latin letters), and the PDF's
// text layer, which maps glyphs back through the cmap, then names no character for them.
QFont reportFont(double points, bool bold = false) {
    QFont font;
    // Looked up once, at the first font asked for, so a QGuiApplication must exist by then and
    // fonts installed later are not noticed.
    static const QStringList families = reportFamilies();
    // With none of the families present the application's default family stays in place.
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// The layout's units are the screen's (96 a inch); the painter scales them to the device's.
// The width of the text on an A4 page with 15 mm margins, less a little for the borders.
constexpr double kBodyWidth = (210.0 - 30.0) / 25.4 * 96.0 - 12.0;
// Tables: the padding inside a cell, the width of a rule, the indent of a level.
constexpr double kPadding = 3, kRule = 1, kIndent = 6;
// The band at the foot of a page that holds its number.
constexpr double kBand = 28;
// Added below text and rich text, and part of the gap on both sides of a table.
constexpr double kAfterBlock = 4;

// Column widths in proportion to relative that add up to total, none below its least width
// (when the least widths fit at all).
std::vector<double> fitWidths(const std::vector<double>& relative, std::vector<double> least,
                              double total) {
    // Works by pinning: columns whose share falls below their least width are fixed at it, and the
    // rest is shared out again among the others. With relative 1, 1, 2, least 50, 10, 10 and total
    // 100, the first pass gives 25, 25, 50 and pins the first column; the second shares the
    // remaining 50 as 16.7 and 33.3. The two vectors must be of equal length.
    double needed = 0;
    for (double w : least) needed += w;
    // Least widths that exceed the total are shrunk in proportion until they just fill it, so the
    // table never grows past it.
    if (needed > total)
        for (double& w : least) w *= total / needed;
    std::vector<double> widths(relative.size(), 0);
    std::vector<bool> atLeast(relative.size(), false);
    // A repeated pass has pinned at least one more column, so the loop ends after at most one pass
    // more than there are columns.
    for (bool changed = true; changed;) {
        changed = false;
        double fixed = 0, share = 0;
        for (size_t i = 0; i < relative.size(); ++i) {
            if (atLeast[i])
                fixed += least[i];
            else
                share += relative[i];
        }
        // The share is zero once all columns are pinned, and rounding could leave slightly less
        // than nothing to give out; both cases yield a scale of 0.
        const double scale = share > 0 ? std::max(0.0, total - fixed) / share : 0;
        for (size_t i = 0; i < relative.size(); ++i) {
            widths[i] = atLeast[i] ? least[i] : relative[i] * scale;
            if (!atLeast[i] && widths[i] < least[i]) {
                atLeast[i] = true;
                changed = true;
            }
        }
    }
    return widths;
}

// Lays the text out in lines of `width`, from the top; its height, at least a line's.
double layOut(QTextLayout& layout, Qt::Alignment alignment, double width) {
    QTextOption option(alignment);
    // Breaking inside a word is the last resort that keeps a long code or number within a narrow
    // cell.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        // A deep indent in a narrow column can bring the width to zero or below; one unit still
        // lets the lines be set.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return std::max(y, QFontMetricsF(layout.font()).height());
}

// A line of text: a title line, a heading, a paragraph.
struct TTextPart {
    QString Text;
    QFont Font;
    Qt::Alignment Alignment;
    // The gap above, left out when the part comes first on a page.
    double Before;
};

// A table whose header row heads it on every page it spans.
struct TTablePart {
    // The captions fix the number of columns. A row may hold fewer cells, and Levels and
    // RightAligned may be shorter than the rows and columns they describe; the accessors below
    // then fall back to level 0 and left alignment.
    std::vector<QString> Captions;
    std::vector<double> Widths;
    std::vector<bool> RightAligned;
    std::vector<std::vector<QString>> Rows;
    std::vector<int> Levels;
    QFont Head = reportFont(9.5, true);
    QFont Body = reportFont(9.5);

    int level(size_t row) const { return row < Levels.size() ? Levels[row] : 0; }
    Qt::Alignment alignment(size_t column) const {
        return column < RightAligned.size() && RightAligned[column] ? Qt::AlignRight
                                                                    : Qt::AlignLeft;
    }
    // The room for the text of a cell.
    double textWidth(size_t column, int level) const {
        // Measuring and drawing both take the width from here, so the wrapped lines agree with the
        // row heights. A column 100 wide leaves 100 - 6 - 1 = 93 for text, and at level 2 the
        // first column leaves 81.
        return Widths[column] - 2 * kPadding - kRule - (column == 0 ? kIndent * level : 0);
    }
};

// Rich text (the compile description), laid out by its own document.
struct TRichPart {
    // Held by pointer, so that painting, which is const, can still set the document's text width
    // for the device.
    std::unique_ptr<QTextDocument> Doc;
    double Before;
};

using TPart = std::variant<TTextPart, TTablePart, TRichPart>;

// What of a part a page shows, at Y: a text part whole; rows [From, To) of a table under its
// header; the stretch [Top, Bottom) of rich text.
struct TPiece {
    // Index into Parts, and equally into the row heights that pagination hands back.
    size_t Part;
    double Y;
    // Pieces are built from positional braces, so the order of these fields matters: a table piece
    // sets From and To, a rich one passes zeros there and sets Top and Bottom.
    size_t From = 0, To = 0;
    double Top = 0, Bottom = 0;
};

// Where rich text may be cut between pages: no line of it crosses the cut.
class TRichCuts {
public:
    // Reads line positions out of the document's current layout, so the text width must be set
    // beforehand, and the cuts hold only until it changes.
    explicit TRichCuts(QTextDocument& doc) {
        QAbstractTextDocumentLayout* layout = doc.documentLayout();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const QTextLayout* lines = b.layout();
            if (!lines) continue;
            // A line's y counts from its block's own layout; this offset turns it into a position
            // in the whole document.
            const double top = layout->blockBoundingRect(b).top() - lines->boundingRect().top();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                Lines.emplace_back(top + line.y(), top + line.y() + line.height());
            }
        }
        Height = layout->documentSize().height();
    }
    // The lowest cut at or above `limit`; `from` when none.
    double cutAt(double from, double limit) const {
        // When all that is left fits, the cut is the document's full height, which takes in any
        // space below the last line.
        if (limit >= Height) return Height;
        double cut = limit;
        // Moving the cut to the top of one line may land it inside another, as with cells side by
        // side in a table, so the lines are gone through again until none is crossed. With lines
        // at 0-20, 20-40 and 40-60 and a limit of 50, the cut moves to 40 and stays, since
        // touching an edge is not crossing.
        for (bool moved = true; moved && cut > from;) {
            moved = false;
            for (const auto& [top, bottom] : Lines)
                if (top < cut && cut < bottom) {
                    cut = top;
                    moved = true;
                }
        }
        return std::max(cut, from);
    }
    double Height = 0;

private:
    std::vector<std::pair<double, double>> Lines;
};

// An image in the text is only a name that its document resolves, so the pictures are registered
// in the target under the same names.
void addResources(QTextDocument& target, const QTextDocument& source) {
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QUrl name(format.toImageFormat().name());
            target.addResource(QTextDocument::ImageResource, name,
                               source.resource(QTextDocument::ImageResource, name));
        }
}

// The paper and margins match those of the PDF and those behind kBodyWidth. Table columns are
// fitted to that width when added and are not refitted to the device, while text and rich text
// wrap to the page actually used.
void setUpPrinter(QPrinter& printer, const std::string& title) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(qs(title));
    printer.setCreator(QStringLiteral("BaseInfo"));
}

QString pageFoot(int page, int pages) {
    return QStringLiteral("第 %1 页  共 %2 页").arg(page).arg(pages);
}

QFont footFont() {
    QFont small = reportFont(9);
    // The page number is drawn by the painter directly, under a painter already scaled to the
    // device. A size in points would be enlarged by the device's resolution and then by that scale
    // again; 12 pixels is 9 points at 96 an inch and is scaled once. The pixel size replaces the 9
    // given above.
    small.setPixelSize(12);
    return small;
}

}  // namespace

struct TReport::Impl {
    std::string Title;
    // In the order of the adding calls, which is the order on paper.
    std::vector<TPart> Parts;
    // Every character the report draws, for the PDF's text layer.
    QSet<char32_t> Drawn;

    // Text that is to be drawn must pass through here, or the mending cannot know which character
    // its glyphs stand for. Conversion to UCS-4 makes a surrogate pair count as one character.
    void note(const QString& text) {
        for (char32_t point : text.toUcs4()) Drawn.insert(point);
    }
    void addText(const std::string& text, double points, bool bold, Qt::Alignment alignment,
                 double before) {
        const QString line = qs(text);
        note(line);
        Parts.emplace_back(TTextPart{line, reportFont(points, bold), alignment, before});
    }

    bool paint(QPagedPaintDevice& device) const;
    // The faces the report's text may be drawn in.
    QList<QRawFont> faces() const;

private:
    using TPages = std::vector<std::vector<TPiece>>;
    // The documents of rich parts must already have the width of body.
    TPages paginate(const QSizeF& body, std::vector<std::vector<double>>& rowHeights) const;
    void paintTable(QPainter& painter, const TTablePart& table, const TPiece& piece,
                    const std::vector<double>& heights) const;
};

// Lays every part out once, to know what each page holds and how many pages there are; the
// heights of the table rows are kept (the header's first), the layouts are not.
TReport::Impl::TPages TReport::Impl::paginate(const QSizeF& body,
                                              std::vector<std::vector<double>>& rowHeights) const {
    // There is always a first page, so an empty report still gives one sheet with its number.
    TPages pages(1);
    double y = 0;
    const auto newPage = [&] {
        pages.emplace_back();
        y = 0;
    };
    const double spacer = QFontMetricsF(reportFont(4)).height() + kAfterBlock;
    // Entries for parts other than tables stay empty, which keeps the index the same as in Parts.
    rowHeights.assign(Parts.size(), {});
    for (size_t index = 0; index < Parts.size(); ++index) {
        const TPart& part = Parts[index];
        if (const auto* text = std::get_if<TTextPart>(&part)) {
            QTextLayout layout(text->Text, text->Font);
            const double height = layOut(layout, text->Alignment, body.width());
            if (y > 0) y += text->Before;
            // A text part is never split. One taller than a page is placed at the top of a page
            // all the same, since moving it on again would not help.
            if (y > 0 && y + height > body.height()) newPage();
            pages.back().push_back({index, y});
            y += height + kAfterBlock;
        } else if (const auto* table = std::get_if<TTablePart>(&part)) {
            std::vector<double>& heights = rowHeights[index];
            const auto rowHeight = [&](const std::vector<QString>& cells, const QFont& font,
                                       int level, bool head) {
                double tallest = 0;
                for (size_t c = 0; c < cells.size() && c < table->Widths.size(); ++c) {
                    QTextLayout layout(cells[c], font);
                    tallest = std::max(tallest,
                                       layOut(layout, head ? Qt::AlignHCenter : table->alignment(c),
                                              table->textWidth(c, head ? 0 : level)));
                }
                if (cells.empty()) tallest = QFontMetricsF(font).height();
                return tallest + 2 * kPadding + kRule;
            };
            // The header takes index 0, so row r has its height at r + 1 here and in paintTable.
            heights.push_back(rowHeight(table->Captions, table->Head, 0, true));
            for (size_t r = 0; r < table->Rows.size(); ++r)
                heights.push_back(rowHeight(table->Rows[r], table->Body, table->level(r), false));
            y += spacer;
            size_t row = 0;
            do {
                // A page's share starts with the header and at least one row.
                const size_t first = row;
                // With a body 100 high, y at 60, a header of 20 and three rows of 15, the first
                // row ends at 95 and the second would end at 110, so this page takes one row and
                // the next takes two. With y at 70 even the first row would end at 105, and the
                // whole table moves on.
                double bottom = y + heights[0];
                // The first row is taken whether it fits or not. Without that, a row taller than a
                // page would never be placed and the loop would not end.
                while (row < table->Rows.size() &&
                       (row == first || bottom + heights[row + 1] <= body.height()))
                    bottom += heights[++row];
                // Header and first row do not fit below what is already on the page: start over on
                // a fresh one. There y is 0, so the test cannot succeed twice running. The
                // continue goes to the loop's condition, which holds because row was set back to a
                // row still to be placed.
                if (row > first && bottom > body.height() && y > 0) {
                    newPage();
                    row = first;
                    continue;
                }
                pages.back().push_back({index, y, first, row});
                y = bottom;
                if (row < table->Rows.size()) newPage();
            } while (row < table->Rows.size());
            y += spacer;
        } else if (const auto* rich = std::get_if<TRichPart>(&part)) {
            const TRichCuts cuts(*rich->Doc);
            if (y > 0) y += rich->Before;
            for (double from = 0; from < cuts.Height;) {
                double cut = cuts.cutAt(from, from + body.height() - y);
                // No line fits in the room left. Try again at the top of a new page, and if that
                // fails too, the line is taller than a page and is cut through, so that from
                // always advances.
                if (cut <= from) {
                    if (y > 0) {
                        newPage();
                        continue;
                    }
                    cut = std::min(cuts.Height, from + body.height());
                }
                pages.back().push_back({index, y, 0, 0, from, cut});
                y += cut - from;
                from = cut;
                if (from < cuts.Height) newPage();
            }
            y += kAfterBlock;
        }
    }
    return pages;
}

void TReport::Impl::paintTable(QPainter& painter, const TTablePart& table, const TPiece& piece,
                               const std::vector<double>& heights) const {
    // The left edge of each column, followed by the right edge of the last, so its final entry is
    // the table's width.
    std::vector<double> xs{0};
    for (double w : table.Widths) xs.push_back(xs.back() + w);
    const auto drawRow = [&](const std::vector<QString>& cells, const QFont& font, int level,
                             bool head, double top) {
        for (size_t c = 0; c < cells.size() && c < table.Widths.size(); ++c) {
            QTextLayout layout(cells[c], font);
            layOut(layout, head ? Qt::AlignHCenter : table.alignment(c),
                   table.textWidth(c, head ? 0 : level));
            // Must mirror the indent taken off in textWidth. In a column 100 wide at level 0, the
            // text runs from 4 to 97 and leaves the padding of 3 before the next rule.
            const double indent = c == 0 && !head ? kIndent * level : 0;
            layout.draw(&painter,
                        QPointF(xs[c] + kRule + kPadding + indent, top + kRule + kPadding));
        }
    };
    double y = piece.Y;
    painter.fillRect(QRectF(0, y, xs.back(), heights[0]), QColor(0xE8, 0xEC, 0xF4));
    drawRow(table.Captions, table.Head, 0, true, y);
    QList<QLineF> rules{QLineF(0, y, xs.back(), y)};
    y += heights[0];
    rules << QLineF(0, y, xs.back(), y);
    for (size_t r = piece.From; r < piece.To; ++r) {
        drawRow(table.Rows[r], table.Body, table.level(r), false, y);
        y += heights[r + 1];
        rules << QLineF(0, y, xs.back(), y);
    }
    // The vertical rules can only be made now, when y has reached the bottom of this page's rows.
    for (double x : xs) rules << QLineF(x, piece.Y, x, y);
    // The grey pen must not carry over to the text and page number drawn afterwards.
    painter.save();
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), kRule));
    painter.drawLines(rules);
    painter.restore();
}

// Paints every page with its number at its foot.
bool TReport::Impl::paint(QPagedPaintDevice& device) const {
    QPainter painter(&device);
    // Fails before anything is drawn when the painter cannot start on the device.
    if (!painter.isActive()) return false;
    QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    page.moveTo(0, 0);
    // At 300 dots an inch the scale is 3.125, and the A4 page with its margins gives a body about
    // 680 wide and 981 high, the band for the page number already taken off.
    const double scale = device.logicalDpiX() / 96.0;
    const QSizeF body(page.width() / scale, page.height() / scale - kBand);
    // Has to come before pagination, which reads the line positions, and is done at every call
    // because the previous device may have had another page width.
    for (const TPart& part : Parts)
        if (const auto* rich = std::get_if<TRichPart>(&part)) rich->Doc->setTextWidth(body.width());
    std::vector<std::vector<double>> rowHeights;
    const TPages pages = paginate(body, rowHeights);
    const QFont small = footFont();
    const int count = static_cast<int>(pages.size());
    for (int n = 0; n < count; ++n) {
        // The painter has already opened the first page; asking for one there would leave a blank
        // sheet in front.
        if (n > 0) device.newPage();
        painter.save();
        painter.scale(scale, scale);
        for (const TPiece& piece : pages[static_cast<size_t>(n)]) {
            const TPart& part = Parts[piece.Part];
            if (const auto* text = std::get_if<TTextPart>(&part)) {
                QTextLayout layout(text->Text, text->Font);
                layOut(layout, text->Alignment, body.width());
                layout.draw(&painter, QPointF(0, piece.Y));
            } else if (const auto* table = std::get_if<TTablePart>(&part)) {
                paintTable(painter, *table, piece, rowHeights[piece.Part]);
            } else if (const auto* rich = std::get_if<TRichPart>(&part)) {
                const QRectF shown(0, piece.Top, body.width(), piece.Bottom - piece.Top);
                painter.save();
                // Shifts the document so that the piece's top falls on its place on the page. The
                // clip is set after the shift because it is given in the document's coordinates;
                // it keeps lines belonging to neighbouring pages from showing.
                painter.translate(0, piece.Y - piece.Top);
                painter.setClipRect(shown);
                QAbstractTextDocumentLayout::PaintContext context;
                context.clip = shown;
                rich->Doc->documentLayout()->draw(&painter, context);
                painter.restore();
            }
        }
        painter.setFont(small);
        painter.drawText(QRectF(0, body.height(), body.width(), kBand), Qt::AlignCenter,
                         pageFoot(n + 1, count));
        painter.restore();
    }
    return true;
}

QList<QRawFont> TReport::Impl::faces() const {
    // Sizes do not matter here, only family and style, so the regular and bold faces stand for
    // headings and table cells too.
    std::vector<QFont> fonts{reportFont(10), reportFont(10, true), footFont()};
    for (const TPart& part : Parts)
        if (const auto* rich = std::get_if<TRichPart>(&part))
            for (QTextBlock b = rich->Doc->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    fonts.push_back(
                        it.fragment().charFormat().font().resolve(rich->Doc->defaultFont()));
    QList<QRawFont> faces;
    QSet<QString> seen;
    // One QFont can be served by different faces for different scripts, so each is asked for by
    // writing system, and repeats are dropped by family and style.
    for (const QFont& font : fonts)
        for (auto system :
             {QFontDatabase::Any, QFontDatabase::Latin, QFontDatabase::SimplifiedChinese}) {
            QRawFont face = QRawFont::fromFont(font, system);
            const QString key = face.familyName() + u'/' + face.styleName();
            if (face.isValid() && !seen.contains(key)) {
                seen.insert(key);
                faces << face;
            }
        }
    return faces;
}

TReport::TReport(const std::string& title) : d_(std::make_unique<Impl>()) {
    d_->Title = title;
    // The foot is drawn without going through addText, so its characters are noted here; the
    // sample number contains all ten digits.
    d_->note(pageFoot(1234567890, 0));
}

TReport::~TReport() = default;

void TReport::addTitleLine(const std::string& text) {
    // Only a title line that opens the report is large and bold; one added after any other part
    // gets the smaller style.
    const bool first = d_->Parts.empty();
    d_->addText(text, first ? 16 : 10.5, first, Qt::AlignHCenter, first ? 0 : 2);
}

void TReport::addHeading(const std::string& text) {
    d_->addText(text, 13, true, Qt::AlignLeft, 14);
}

void TReport::addParagraph(const std::string& text) {
    d_->addText(text, 10, false, Qt::AlignLeft, 2);
}

void TReport::addTable(const TReportTable& source) {
    const size_t columns = source.Captions.size();
    // A table without captions has no columns and adds nothing.
    if (columns == 0) return;
    TTablePart table;
    const QFontMetricsF headMetrics(table.Head);
    const QFontMetricsF bodyMetrics(table.Body);
    int deepest = 0;
    for (int level : source.Levels) deepest = std::max(deepest, level);
    table.Levels = source.Levels;
    for (const std::string& caption : source.Captions) {
        table.Captions.push_back(qs(caption));
        d_->note(table.Captions.back());
    }
    for (const auto& row : source.Rows) {
        std::vector<QString> cells;
        // Cells beyond the last caption are dropped; a row with too few keeps its gaps, which are
        // drawn blank.
        for (size_t c = 0; c < row.size() && c < columns; ++c) {
            cells.push_back(qs(row[c]));
            d_->note(cells.back());
        }
        table.Rows.push_back(std::move(cells));
    }
    std::vector<double> relative, least;
    for (size_t c = 0; c < columns; ++c) {
        // Missing or tiny relative widths count as 1, so each column has a positive share.
        relative.push_back(c < source.Widths.size() ? std::max(source.Widths[c], 1.0) : 1.0);
        table.RightAligned.push_back(c < source.RightAligned.size() && source.RightAligned[c]);
        // A caption stays on one line, and so does a short cell (numbers, codes, units).
        double widest = headMetrics.horizontalAdvance(table.Captions[c]);
        // Cells count up to 120 and wrap beyond that. With a caption 40 wide and cells of 30 and
        // 300, widest is 120 and the least width 130; the 10 covers padding and rule, 7 together,
        // and a little slack. The first column also reserves the deepest indent, 12 more at level
        // 2.
        for (const auto& row : table.Rows)
            if (c < row.size())
                widest = std::max(widest, std::min(120.0, bodyMetrics.horizontalAdvance(row[c])));
        least.push_back(widest + 10 + (c == 0 ? kIndent * deepest : 0));
    }
    table.Widths = fitWidths(relative, least, kBodyWidth);
    d_->Parts.emplace_back(std::move(table));
}

void TReport::addRichText(const TRichEdit& edit) {
    const QTextDocument* source = edit.widget() ? edit.widget()->document() : nullptr;
    // An edit without a widget adds nothing.
    if (!source) return;
    // The report keeps its own copy, so later edits in the widget do not reach it.
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(reportFont(10));
    // Pages have margins already, and with none here the text lines up with the paragraphs around
    // it.
    doc->setDocumentMargin(0);
    addResources(*doc, *source);
    QTextCursor(doc.get()).insertFragment(QTextDocumentFragment(source));
    d_->note(doc->toPlainText());
    d_->Parts.emplace_back(TRichPart{std::move(doc), 4});
}

bool TReport::writePdf(const std::string& path) const {
    // Written to memory first, because the mending needs the finished PDF as a whole.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(qs(d_->Title));
        writer.setCreator(QStringLiteral("BaseInfo"));
        // Leaves before the target is opened, so a file already at the path stays as it was.
        if (!d_->paint(writer)) return false;
    }
    // The writer's scope has closed by now, so the buffer holds the complete document.
    const QByteArray pdf = mendTextLayer(buffer.data(), d_->faces(), d_->Drawn);
    QFile file(qs(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write or a failed flush counts as failure, and the error state is read once more
    // after closing.
    const bool written = file.write(pdf) == pdf.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool TReport::print(TWinControl* parent) const {
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, d_->Title);
    QPrintDialog dialog(&printer, parent ? parent->widget() : nullptr);
    // A cancelled dialog gives false, just as a printer error does below.
    if (dialog.exec() != QDialog::Accepted) return false;
    d_->paint(printer);
    return printer.printerState() != QPrinter::Error;
}

bool TReport::preview(TWinControl* parent) const {
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, d_->Title);
    QPrintPreviewDialog dialog(&printer, parent ? parent->widget() : nullptr);
    dialog.setWindowTitle(qs(d_->Title));
    dialog.resize(900, 1000);
    // The preview may ask for its pages repeatedly, for instance after a change of paper or
    // orientation. Each request lays out and paints the whole report anew for the printer it
    // passes. The captured this stays valid because exec does not return until the dialog is
    // closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [this](QPrinter* target) { d_->paint(*target); });
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace platform
