#include "platform/report/Report.h"

#include <QAbstractTextDocumentLayout>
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
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextTable>
#include <algorithm>
#include <filesystem>

#include "platform/Controls.h"
#include "platform/QtText.h"
#include "platform/richedit/RichEdit.h"

namespace platform {

namespace {

// Families that carry the Chinese characters, the first one installed wins; the PDF embeds
// the one used. Noto CJK comes after WenQuanYi Zen Hei: in Noto a Kangxi radical and its
// character share one glyph, and the PDF's text layer then reads 高 as ⾼ and 一 as ⼀, so
// a search or a copy of the text finds nothing.
QFont reportFont(double points) {
    QFont font;
    const QStringList wanted = {QStringLiteral("WenQuanYi Zen Hei"),
                                QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("Noto Serif CJK SC"), QStringLiteral("SimSun"),
                                QStringLiteral("Microsoft YaHei")};
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const QString& family : wanted)
        if (installed.contains(family)) families << family;
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPointSizeF(points);
    return font;
}

// The width of the text on an A4 page with 15 mm margins, in the layout's units (96 a inch),
// less a little for the table's borders.
constexpr double kBodyWidth = (210.0 - 30.0) / 25.4 * 96.0 - 12.0;

// Column widths in proportion to relative that add up to total, none below its least width
// (when the least widths fit at all).
std::vector<double> fitWidths(const std::vector<double>& relative, std::vector<double> least,
                              double total) {
    double needed = 0;
    for (double w : least) needed += w;
    if (needed > total)
        for (double& w : least) w *= total / needed;
    std::vector<double> widths(relative.size(), 0);
    std::vector<bool> atLeast(relative.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        double fixed = 0, share = 0;
        for (size_t i = 0; i < relative.size(); ++i) {
            if (atLeast[i])
                fixed += least[i];
            else
                share += relative[i];
        }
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

// Lays the document out on the device's pages; below the text of every page its number.
void paintPages(const QTextDocument& source, QPagedPaintDevice& device) {
    std::unique_ptr<QTextDocument> doc(source.clone());
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QUrl name(format.toImageFormat().name());
            doc->addResource(QTextDocument::ImageResource, name,
                             source.resource(QTextDocument::ImageResource, name));
        }
    QPainter painter(&device);
    if (!painter.isActive()) return;
    QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    page.moveTo(0, 0);
    // The document lays out at screen resolution; the painter scales it to the device's.
    const double scale = device.logicalDpiX() / 96.0;
    // In the layout's own units: the painter is scaled already.
    QFont small = reportFont(9);
    small.setPixelSize(12);
    const double band = 28;
    const QSizeF body(page.width() / scale, page.height() / scale - band);
    doc->setPageSize(body);
    const int pages = std::max(1, doc->pageCount());
    for (int n = 0; n < pages; ++n) {
        if (n > 0) device.newPage();
        painter.save();
        painter.scale(scale, scale);
        painter.save();
        painter.translate(0, -n * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, n * body.height(), body.width(), body.height());
        painter.setClipRect(context.clip);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(small);
        painter.drawText(QRectF(0, body.height(), body.width(), band), Qt::AlignCenter,
                         QStringLiteral("第 %1 页  共 %2 页").arg(n + 1).arg(pages));
        painter.restore();
    }
}

void setUpPrinter(QPrinter& printer, const std::string& title) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(qs(title));
    printer.setCreator(QStringLiteral("BaseInfo"));
}

}  // namespace

struct TReport::Impl {
    std::string Title;
    QTextDocument Doc;
    QTextCursor Cursor{&Doc};
    bool Empty = true;

    void newBlock(Qt::Alignment alignment, double points, bool bold, double spaceBefore) {
        QTextBlockFormat block;
        block.setAlignment(alignment);
        block.setTopMargin(spaceBefore);
        block.setBottomMargin(4);
        QTextCharFormat chars;
        chars.setFont(reportFont(points));
        chars.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        if (Empty)
            Cursor.setBlockFormat(block);
        else
            Cursor.insertBlock(block);
        Cursor.setBlockCharFormat(chars);
        Cursor.setCharFormat(chars);
        Empty = false;
    }
};

TReport::TReport(const std::string& title) : d_(std::make_unique<Impl>()) {
    d_->Title = title;
    d_->Doc.setDefaultFont(reportFont(10));
    d_->Doc.setDocumentMargin(0);
    d_->Doc.setMetaInformation(QTextDocument::DocumentTitle, qs(title));
}

TReport::~TReport() = default;

void TReport::addTitleLine(const std::string& text) {
    const bool first = d_->Empty;
    d_->newBlock(Qt::AlignHCenter, first ? 16 : 10.5, first, first ? 0 : 2);
    d_->Cursor.insertText(qs(text));
}

void TReport::addHeading(const std::string& text) {
    d_->newBlock(Qt::AlignLeft, 13, true, 14);
    d_->Cursor.insertText(qs(text));
}

void TReport::addParagraph(const std::string& text) {
    d_->newBlock(Qt::AlignLeft, 10, false, 2);
    d_->Cursor.insertText(qs(text));
}

void TReport::addTable(const TReportTable& table) {
    const int columns = static_cast<int>(table.Captions.size());
    if (columns == 0) return;
    d_->newBlock(Qt::AlignLeft, 4, false, 0);
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderBrush(QBrush(QColor(0x70, 0x70, 0x70)));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setHeaderRowCount(1);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextCharFormat head;
    head.setFont(reportFont(9.5));
    head.setFontWeight(QFont::Bold);
    const QFontMetricsF metrics(head.font());
    const QFontMetricsF bodyMetrics(reportFont(9.5));
    int deepest = 0;
    for (int level : table.Levels) deepest = std::max(deepest, level);
    std::vector<double> relative, least;
    for (int c = 0; c < columns; ++c) {
        relative.push_back(
            c < static_cast<int>(table.Widths.size()) ? std::max(table.Widths[c], 1.0) : 1.0);
        // A caption stays on one line, and so does a short cell (numbers, codes, units).
        double widest = metrics.horizontalAdvance(qs(table.Captions[static_cast<size_t>(c)]));
        for (const auto& row : table.Rows)
            if (c < static_cast<int>(row.size()))
                widest = std::max(widest, std::min(120.0, bodyMetrics.horizontalAdvance(
                                                              qs(row[static_cast<size_t>(c)]))));
        least.push_back(widest + 10 + (c == 0 ? 6.0 * deepest : 0));
    }
    const std::vector<double> fitted = fitWidths(relative, least, kBodyWidth);
    QList<QTextLength> widths;
    for (double w : fitted) widths << QTextLength(QTextLength::FixedLength, w);
    format.setColumnWidthConstraints(widths);
    const int rows = static_cast<int>(table.Rows.size()) + 1;
    QTextTable* grid = d_->Cursor.insertTable(rows, columns, format);
    QTextCharFormat body;
    body.setFont(reportFont(9.5));
    for (int c = 0; c < columns; ++c) {
        QTextTableCell cell = grid->cellAt(0, c);
        QTextCharFormat shaded = cell.format();
        shaded.setBackground(QColor(0xE8, 0xEC, 0xF4));
        cell.setFormat(shaded);
        QTextCursor at = cell.firstCursorPosition();
        QTextBlockFormat block;
        block.setAlignment(Qt::AlignHCenter);
        at.setBlockFormat(block);
        at.insertText(qs(table.Captions[static_cast<size_t>(c)]), head);
    }
    for (int r = 1; r < rows; ++r) {
        const auto& row = table.Rows[static_cast<size_t>(r - 1)];
        const int level = r - 1 < static_cast<int>(table.Levels.size()) ? table.Levels[r - 1] : 0;
        for (int c = 0; c < columns && c < static_cast<int>(row.size()); ++c) {
            QTextCursor at = grid->cellAt(r, c).firstCursorPosition();
            QTextBlockFormat block;
            const bool right =
                c < static_cast<int>(table.RightAligned.size()) && table.RightAligned[c];
            block.setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
            if (c == 0) block.setLeftMargin(6.0 * level);
            at.setBlockFormat(block);
            at.insertText(qs(row[static_cast<size_t>(c)]), body);
        }
    }
    d_->Cursor.movePosition(QTextCursor::End);
}

void TReport::addRichText(const TRichEdit& edit) {
    const QTextDocument* source = edit.widget() ? edit.widget()->document() : nullptr;
    if (!source) return;
    d_->newBlock(Qt::AlignLeft, 10, false, 4);
    for (QTextBlock b = source->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QUrl name(format.toImageFormat().name());
            d_->Doc.addResource(QTextDocument::ImageResource, name,
                                source->resource(QTextDocument::ImageResource, name));
        }
    d_->Cursor.insertFragment(QTextDocumentFragment(source));
    d_->Cursor.movePosition(QTextCursor::End);
}

bool TReport::writePdf(const std::string& path) const {
    {
        QPdfWriter writer(qs(path));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(qs(d_->Title));
        writer.setCreator(QStringLiteral("BaseInfo"));
        paintPages(d_->Doc, writer);
    }
    std::error_code ec;
    return std::filesystem::file_size(std::filesystem::path(path), ec) > 0 && !ec;
}

bool TReport::print(TWinControl* parent) const {
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, d_->Title);
    QPrintDialog dialog(&printer, parent ? parent->widget() : nullptr);
    if (dialog.exec() != QDialog::Accepted) return false;
    paintPages(d_->Doc, printer);
    return printer.printerState() != QPrinter::Error;
}

bool TReport::preview(TWinControl* parent) const {
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, d_->Title);
    QPrintPreviewDialog dialog(&printer, parent ? parent->widget() : nullptr);
    dialog.setWindowTitle(qs(d_->Title));
    dialog.resize(900, 1000);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [this](QPrinter* target) { paintPages(d_->Doc, *target); });
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace platform
