#include "platform/richedit/RichEditDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {

namespace {

Qt::Alignment qtAlignment(rtf::Alignment a) {
    switch (a) {
        case rtf::Alignment::Center:
            return Qt::AlignHCenter;
        case rtf::Alignment::Right:
            return Qt::AlignRight;
        case rtf::Alignment::Justify:
            return Qt::AlignJustify;
        case rtf::Alignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

rtf::Alignment modelAlignment(Qt::Alignment a) {
    if (a & Qt::AlignJustify) return rtf::Alignment::Justify;
    if (a & Qt::AlignHCenter) return rtf::Alignment::Center;
    if (a & (Qt::AlignRight | Qt::AlignTrailing)) return rtf::Alignment::Right;
    return rtf::Alignment::Left;
}

QTextCharFormat qtFormat(const rtf::CharFormat& f) {
    QTextCharFormat q;
    if (!f.fontName.empty()) q.setFontFamilies(QStringList{QString::fromStdString(f.fontName)});
    q.setFontPointSize(f.size);
    q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    q.setFontItalic(f.italic);
    q.setFontUnderline(f.underline);
    if (f.color) q.setForeground(QColor(QRgb(*f.color)));
    return q;
}

rtf::CharFormat modelFormat(const QTextCharFormat& q, const QFont& defaults) {
    rtf::CharFormat f;
    QStringList families = q.fontFamilies().toStringList();
    f.fontName = (families.isEmpty() ? defaults.family() : families.first()).toStdString();
    double size = q.hasProperty(QTextFormat::FontPointSize) ? q.fontPointSize() : 0;
    if (size <= 0) size = defaults.pointSizeF();
    f.size = size > 0 ? size : 12.0;
    f.bold = q.hasProperty(QTextFormat::FontWeight) ? q.fontWeight() >= QFont::DemiBold
                                                    : defaults.bold();
    f.italic = q.hasProperty(QTextFormat::FontItalic) ? q.fontItalic() : defaults.italic();
    f.underline =
        q.hasProperty(QTextFormat::TextUnderlineStyle) || q.hasProperty(QTextFormat::FontUnderline)
            ? q.fontUnderline()
            : defaults.underline();
    if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush)
        f.color = q.foreground().color().rgb() & 0xFFFFFFu;
    return f;
}

}  // namespace

void fillTextDocument(QTextDocument& target, const rtf::Document& source) {
    target.clear();
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    bool first = true;
    for (const rtf::Paragraph& p : source.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(qtAlignment(p.alignment));
        QTextCharFormat blockChars =
            p.runs.empty() ? QTextCharFormat() : qtFormat(p.runs.front().format);
        if (first) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(blockChars);
            first = false;
        } else {
            cursor.insertBlock(block, blockChars);
        }
        for (const rtf::Run& r : p.runs)
            cursor.insertText(QString::fromStdString(r.text), qtFormat(r.format));
    }
    cursor.endEditBlock();
}

rtf::Document modelOfTextDocument(const QTextDocument& source) {
    rtf::Document doc;
    const QFont defaults = source.defaultFont();
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        rtf::Paragraph p;
        p.alignment = modelAlignment(block.blockFormat().alignment());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            rtf::appendText(p, fragment.text().toStdString(),
                            modelFormat(fragment.charFormat(), defaults));
        }
        doc.paragraphs.push_back(std::move(p));
    }
    return doc;
}

}  // namespace platform
