/*
 * Turns the RTF model into a Qt text document and back. Filler writes paragraphs, tables, pictures
 * and kept groups through a cursor, and stores what Qt cannot express as custom properties on
 * formats and on the document. Collector walks the frames and blocks of such a document, perhaps
 * edited since, and rebuilds the model from what is shown and from those properties. The two sides
 * must agree on each property's type, order and meaning. The functions at the end also work on the
 * Qt document directly: one extracts plain text, others list the kept groups or replace markers in
 * them.
 */
#include "platform/richedit/RichEditDocument.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "platform/richedit/RtfReader.h"

namespace platform {

namespace {

// What Qt's formats carry for the model beyond what they show.
enum Property {
    // Numbered from UserProperty up so that they do not meet Qt's own properties. The two faces
    // are stored besides the font families because a family list alone does not tell which face
    // was meant for which script.
    LatinFace = QTextFormat::UserProperty + 1,
    AsianFace,
    // From here to PictureMetafile: the picture's source data and sizes. The image resource is for
    // display alone, and Collector rebuilds the picture from these. Having PictureKind is also
    // what marks an inline picture.
    PictureKind,
    PictureData,
    PictureRtf,
    PictureWidth,
    PictureHeight,
    PictureGoalWidth,
    PictureGoalHeight,
    PictureScaleX,
    PictureScaleY,
    PictureMetafile,
    KeptKind,
    KeptRtf,
    KeptUc,
    KeptText,
    // The empty block Qt keeps before or after a table, which is no paragraph of the model.
    PlaceholderBlock,
    ColumnEdges,  // a table's cell edges as the data gave them, in twips
    Highlight,    // the run's \highlight colour, apart from its shading
    Shading,      // the run's shading where a highlight covers it
    // Qt hashes a format's byte arrays by their type alone, so formats that differ only in
    // their RTF would share one hash and each new one be compared with all before it: a
    // number of its own gives each kept group and picture a hash of its own.
    Serial,
    // A paragraph's indents and spacing in twips as the data gave them, in this order.
    ParagraphTwips,
    KeepTogether,
    KeepWithNext,
    ListLabel,     // a block's list label as the data showed it
    ListOverride,  // a list's \ls number and its level's format
    ListNumberFormat,
    ListStart,
    RowCells,      // a table's rows' cells' definitions as the data gave them
    SectionWords,  // the words of the section that starts at a block
    EndsSection,
    FieldId,         // the field a field's start or end belongs to
    ParagraphStyle,  // the block's style in the document's style sheet
    ColumnBreak,
};

// Kept groups are invisible object characters: no handler draws them.
constexpr int kKeptObject = QTextFormat::UserObject + 1;
// An inch has 1440 twips, and 1440 / 96 = 15.
constexpr double kTwipsPerPixel = 15.0;  // at 96 dots per inch
// Names of dynamic properties on the QTextDocument, for the tables that belong to the whole
// document and to no single format.
const char* const kFontsProperty = "rtfFonts";
const char* const kColorsProperty = "rtfColors";
const char* const kListTablesProperty = "rtfListTablesAndPage";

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

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Copies by length and not up to a zero byte, since picture data may hold zeros anywhere.
QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string stdBytes(const QByteArray& b) {
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Turns a run's format into Qt's; modelFormat is its counterpart. A colour or position that the
// run does not set stays unset in the Qt format too, so it is not mistaken for a chosen one on the
// way back.
QTextCharFormat qtFormat(const rtf::CharFormat& f) {
    QTextCharFormat q;
    if (!f.fontName.empty()) {
        // The other face follows as the fallback, so Chinese text shows in its own face.
        QStringList families{qs(f.fontName)};
        if (!f.asianFontName.empty()) families << qs(f.asianFontName);
        if (!f.latinFontName.empty()) families << qs(f.latinFontName);
        q.setFontFamilies(families);
    }
    if (!f.latinFontName.empty()) q.setProperty(LatinFace, qs(f.latinFontName));
    if (!f.asianFontName.empty()) q.setProperty(AsianFace, qs(f.asianFontName));
    q.setFontPointSize(f.size);
    q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    q.setFontItalic(f.italic);
    q.setFontUnderline(f.underline);
    // QColor ignores the alpha byte of a QRgb, so a plain 0xRRGGBB value gives an opaque colour.
    if (f.color) q.setForeground(QColor(QRgb(*f.color)));
    if (f.position == rtf::CharFormat::Position::Super)
        q.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (f.position == rtf::CharFormat::Position::Sub)
        q.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (f.strike) q.setFontStrikeOut(true);
    // Qt has a single background brush for both. With highlight 0xFFFF00 over shading 0xC0C0C0 the
    // brush shows the first, and the two properties let modelFormat return both.
    if (f.highlight) q.setProperty(Highlight, static_cast<uint>(*f.highlight));
    // Highlight over shading, as word processors show it.
    if (auto back = f.highlight ? f.highlight : f.background) q.setBackground(QColor(QRgb(*back)));
    if (f.background && f.highlight) q.setProperty(Shading, static_cast<uint>(*f.background));
    return q;
}

// Reads a run's format back, also for text typed or restyled in the editor. Where the format does
// not set a property, the document's default font answers.
rtf::CharFormat modelFormat(const QTextCharFormat& q, const QFont& defaults) {
    rtf::CharFormat f;
    QStringList families = q.fontFamilies().toStringList();
    f.fontName = (families.isEmpty() ? defaults.family() : families.first()).toStdString();
    f.latinFontName = q.stringProperty(LatinFace).toStdString();
    f.asianFontName = q.stringProperty(AsianFace).toStdString();
    double size = q.hasProperty(QTextFormat::FontPointSize) ? q.fontPointSize() : 0;
    // A default font sized in pixels reports a point size of -1; 12 points then stand in.
    if (size <= 0) size = defaults.pointSizeF();
    f.size = size > 0 ? size : 12.0;
    // DemiBold and heavier weights count as bold, since the model knows just bold or not.
    f.bold = q.hasProperty(QTextFormat::FontWeight) ? q.fontWeight() >= QFont::DemiBold
                                                    : defaults.bold();
    f.italic = q.hasProperty(QTextFormat::FontItalic) ? q.fontItalic() : defaults.italic();
    f.underline =
        q.hasProperty(QTextFormat::TextUnderlineStyle) || q.hasProperty(QTextFormat::FontUnderline)
            ? q.fontUnderline()
            : defaults.underline();
    // rgb() comes with alpha 0xFF; the mask turns 0xFFFF0000 back into the model's 0xFF0000.
    if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush)
        f.color = q.foreground().color().rgb() & 0xFFFFFFu;
    if (q.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        f.position = rtf::CharFormat::Position::Super;
    if (q.verticalAlignment() == QTextCharFormat::AlignSubScript)
        f.position = rtf::CharFormat::Position::Sub;
    f.strike = q.fontStrikeOut();
    bool highlighted = q.hasProperty(Highlight);
    // With a highlight present the brush shows the highlight, so the shading may come from its own
    // property alone. Without one, the brush is the shading.
    if (highlighted) f.highlight = q.property(Highlight).toUInt();
    if (highlighted && q.hasProperty(Shading))
        f.background = q.property(Shading).toUInt();
    else if (!highlighted && q.hasProperty(QTextFormat::BackgroundBrush) &&
             q.background().style() != Qt::NoBrush)
        f.background = q.background().color().rgb() & 0xFFFFFFu;
    return f;
}

// A grey box with a frame: pictures that cannot be shown, at their size.
QImage placeholderImage(const rtf::Picture& p) {
    // At the size shown, up to a size a label can be read at: the box says what it keeps.
    int w = std::clamp(static_cast<int>(p.shownWidthTwips() / kTwipsPerPixel), 16, 800);
    // For example 2880 twips give 192 pixels. The limits also keep a zero or huge size from making
    // an empty or enormous image.
    int h = std::clamp(static_cast<int>(p.shownHeightTwips() / kTwipsPerPixel), 16, 800);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter painter(&image);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, w - 1, h - 1);
    QString label = p.metafile == "emf"   ? QStringLiteral("EMF 图片（原样保留）")
                    : p.metafile == "wmf" ? QStringLiteral("WMF 图片（原样保留）")
                                          : QStringLiteral("图片（原样保留）");
    // In a smaller box the label would not fit, so just the frame is drawn.
    if (w >= 48 && h >= 14)
        painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, label);
    return image;
}

// A Windows metafile drawn by libwmf's wmf2gd, once for each picture of a load; a null
// image when the tool is missing or cannot draw it.
QImage metafileImage(const rtf::Picture& p) {
    if (p.metafile != "wmf" || p.data.empty()) return {};
    // Removes itself and both files when the function returns, on each path.
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    QString in = dir.filePath("picture.wmf"), out = dir.filePath("picture.png");
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes(p.data)) != qint64(p.data.size()))
        return {};
    // Closed before the tool starts, so that the bytes are out of the buffer and in the file.
    file.close();
    QProcess tool;
    tool.start(QStringLiteral("wmf2gd"), {"-t", "png", "-o", out, in});
    // Loading waits for the tool, so both waits are bounded: 5 seconds for the start and 20 for
    // the work.
    if (!tool.waitForStarted(5000)) return {};
    if (!tool.waitForFinished(20000)) {
        tool.kill();
        // Waits for the killed process to end before its QProcess object is destroyed.
        tool.waitForFinished(2000);
        return {};
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return {};
    return QImage(out);
}

// Fills one document once. Its members carry what runs on from paragraph to paragraph: open lists,
// open fields and link targets, converted metafiles, and the counters for names and numbers.
class Filler {
public:
    explicit Filler(QTextDocument& target) : doc_(target), cursor_(&target) {}
    void fill(const rtf::Document& source);

private:
    size_t insertTable(const std::vector<rtf::Paragraph>& ps, size_t first);
    void insertParagraph(const rtf::Paragraph& p, QTextCursor& cursor, bool& fresh);
    void insertPicture(QTextCursor& cursor, const rtf::Picture& p);
    void insertKept(QTextCursor& cursor, const rtf::KeptGroup& g);

    QTextDocument& doc_;
    QTextCursor cursor_;
    bool fresh_ = true;  // the cursor stands in an empty block no paragraph has taken yet
    // Each Qt list with the item it was made for, label left out; insertParagraph looks here for
    // the list that a new item continues.
    std::vector<std::pair<rtf::ListItem, QTextList*>> lists_;
    int pictures_ = 0;
    int serial_ = 0;
    int fields_ = 0;
    std::vector<int> fieldIds_;                // of the fields open where the filling stands
    std::map<std::string, QImage> metafiles_;  // converted in this load, by their bytes
    std::vector<std::string> links_;           // the targets of the fields the text stands in
};

// Stores the document-wide tables, then inserts all paragraphs. The target must hold a single
// empty block, which the first paragraph takes over.
void Filler::fill(const rtf::Document& source) {
    QStringList fonts, colors;
    // One entry per font, as index, charset and name on separate lines. The name comes last, so
    // collect() can join whatever follows the second line break.
    for (const rtf::FontEntry& f : source.fonts)
        fonts << QString::number(f.index) + '\n' + QString::number(f.charset) + '\n' + qs(f.name);
    // A table entry without a colour becomes an empty string, which keeps the later entries at
    // their index.
    for (const auto& c : source.colors) colors << (c ? QString::number(*c) : QString());
    doc_.setProperty(kFontsProperty, fonts);
    doc_.setProperty(kColorsProperty, colors);
    // Four byte arrays in a fixed order: list table, override table, page, style sheet. collect()
    // reads them by position.
    doc_.setProperty(kListTablesProperty,
                     QVariantList{bytes(source.listTable), bytes(source.listOverrideTable),
                                  bytes(source.page), bytes(source.styleSheet)});
    // Groups the insertions into one edit, so the document announces the change once at the end
    // and not for each piece.
    cursor_.beginEditBlock();
    const auto& ps = source.paragraphs;
    for (size_t i = 0; i < ps.size();) {
        if (ps[i].inTable) {
            // Takes all the table paragraphs that follow each other and returns the index after
            // them.
            i = insertTable(ps, i);
        } else {
            insertParagraph(ps[i], cursor_, fresh_);
            ++i;
        }
    }
    cursor_.endEditBlock();
}

QTextBlockFormat qtBlockFormat(const rtf::Paragraph& p) {
    QTextBlockFormat block;
    block.setAlignment(qtAlignment(p.alignment));
    auto px = [](int twips) { return twips / kTwipsPerPixel; };
    if (p.firstIndent != 0) block.setTextIndent(px(p.firstIndent));
    // Qt gets no negative margin; the true value travels in ParagraphTwips, and modelBlockFormat
    // returns it while the margin is still 0.
    if (p.leftIndent != 0) block.setLeftMargin(px(std::max(p.leftIndent, 0)));
    if (p.rightIndent != 0) block.setRightMargin(px(std::max(p.rightIndent, 0)));
    if (p.spaceBefore != 0) block.setTopMargin(px(p.spaceBefore));
    if (p.spaceAfter != 0) block.setBottomMargin(px(p.spaceAfter));
    if (p.lineSpacing != 0) {
        // A multiple is counted in 240ths of a line, so 360 shows as 150 percent. Otherwise a
        // negative value is an exact height, -300 giving 20 pixels, and a positive one is the
        // least height.
        if (p.lineMultiple)
            block.setLineHeight(std::abs(p.lineSpacing) * 100.0 / 240,
                                QTextBlockFormat::ProportionalHeight);
        else if (p.lineSpacing < 0)
            block.setLineHeight(px(-p.lineSpacing), QTextBlockFormat::FixedHeight);
        else
            block.setLineHeight(px(p.lineSpacing), QTextBlockFormat::MinimumHeight);
    }
    if (p.pageBreakBefore) block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.keepTogether) block.setProperty(KeepTogether, true);
    if (p.keepWithNext) block.setProperty(KeepWithNext, true);
    if (p.shading) block.setBackground(QColor(QRgb(*p.shading)));
    // modelBlockFormat reads these by index, so the order here and there must change together.
    QVariantList twips{p.firstIndent, p.leftIndent,  p.rightIndent, p.spaceBefore,
                       p.spaceAfter,  p.lineSpacing, p.lineMultiple};
    block.setProperty(ParagraphTwips, twips);
    if (!p.section.empty()) block.setProperty(SectionWords, bytes(p.section));
    if (p.endsSection) block.setProperty(EndsSection, true);
    // Negative means no style; the property is then absent and reads back as -1.
    if (p.style >= 0) block.setProperty(ParagraphStyle, p.style);
    if (p.columnBreakBefore) block.setProperty(ColumnBreak, true);
    return block;
}

// Qt's nearest style for a list level's format; the format itself goes with it.
QTextListFormat qtListFormat(const rtf::ListItem& item) {
    QTextListFormat lf;
    QTextListFormat::Style style = QTextListFormat::ListDecimal;
    if (!item.numbered) style = QTextListFormat::ListDisc;
    // An item from the document's list tables brings its own number format, prefix and suffix.
    // Others keep plain decimal numbers or a disc.
    if (item.override > 0) {
        switch (item.format.format) {
            case 1:
                style = QTextListFormat::ListUpperRoman;
                break;
            case 2:
                style = QTextListFormat::ListLowerRoman;
                break;
            case 3:
                style = QTextListFormat::ListUpperAlpha;
                break;
            case 4:
                style = QTextListFormat::ListLowerAlpha;
                break;
            case 255:  // a level without a label, as headings in an outline often are
                style = QTextListFormat::ListStyleUndefined;
                break;
            default:
                break;
        }
        lf.setNumberPrefix(qs(item.format.prefix));
        lf.setNumberSuffix(qs(item.format.suffix));
        // Having this property is how Collector::block knows a list from the list tables; the
        // three values let it rebuild the level without looking at Qt's style.
        lf.setProperty(ListOverride, item.override);
        lf.setProperty(ListNumberFormat, item.format.format);
        lf.setProperty(ListStart, item.format.start);
    }
    lf.setStyle(style);
    // Qt counts list indents from 1 and the model counts levels from 0.
    lf.setIndent(item.level + 1);
    return lf;
}

// The paragraph's properties as the block shows them; the twips the data gave where the
// shown value is still theirs.
void modelBlockFormat(const QTextBlockFormat& b, rtf::Paragraph& p) {
    p.alignment = modelAlignment(b.alignment());
    // Empty for a block that did not come from qtBlockFormat, and each given value then counts as
    // 0.
    QVariantList twips = b.property(ParagraphTwips).toList();
    auto shown = [](double px) { return static_cast<int>(std::lround(px * kTwipsPerPixel)); };
    auto pick = [&](int k, double px, int& out) {
        int given = k < twips.size() ? twips[k].toInt() : 0;
        // Compares in whole twips after the same trip through pixels, so rounding is not taken for
        // an edit. A given indent of -360 shown as margin 0 comes back as -360; if the margin is
        // now 40 pixels, the result is 600.
        out = shown(px) == shown(given / kTwipsPerPixel) || (given < 0 && px == 0) ? given
                                                                                   : shown(px);
    };
    pick(0, b.textIndent(), p.firstIndent);
    pick(1, b.leftMargin(), p.leftIndent);
    pick(2, b.rightMargin(), p.rightIndent);
    pick(3, b.topMargin(), p.spaceBefore);
    pick(4, b.bottomMargin(), p.spaceAfter);
    // Line spacing is taken from the stored values alone. Without them the paragraph keeps the
    // model's defaults.
    if (twips.size() > 6) {
        p.lineSpacing = twips[5].toInt();
        p.lineMultiple = twips[6].toBool();
    }
    p.pageBreakBefore = b.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    p.keepTogether = b.boolProperty(KeepTogether);
    p.keepWithNext = b.boolProperty(KeepWithNext);
    p.section = stdBytes(b.property(SectionWords).toByteArray());
    p.endsSection = b.boolProperty(EndsSection);
    p.style = b.hasProperty(ParagraphStyle) ? b.intProperty(ParagraphStyle) : -1;
    p.columnBreakBefore = b.boolProperty(ColumnBreak);
    if (b.hasProperty(QTextFormat::BackgroundBrush) && b.background().style() != Qt::NoBrush)
        p.shading = b.background().color().rgb() & 0xFFFFFFu;
}

// Adds one paragraph at the cursor, in the body or in a table cell. The caller owns fresh: it is
// true while the cursor stands in an empty block that this paragraph should take, and is cleared
// here.
void Filler::insertParagraph(const rtf::Paragraph& p, QTextCursor& cursor, bool& fresh) {
    QTextBlockFormat block = qtBlockFormat(p);
    QTextCharFormat blockChars;
    // The first run of text gives the block its own character format, which Qt uses for text typed
    // into a still empty block. Pictures and kept groups are passed over because they have no text
    // format to lend.
    for (const rtf::Run& r : p.runs) {
        if (r.picture || r.kept) continue;
        blockChars = qtFormat(r.format);
        break;
    }
    // Taking the waiting block avoids an extra empty paragraph before the first one. Setting the
    // whole format also wipes a PlaceholderBlock mark left by a table.
    if (fresh) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(blockChars);
        fresh = false;
    } else {
        cursor.insertBlock(block, blockChars);
    }
    if (p.list) {
        // One Qt list for each list and level, so that numbers go on after a sub-list.
        rtf::ListItem key = *p.list;
        // Labels differ from item to item, such as "1." and "2."; left in the key, they would give
        // each item a list of its own.
        key.label.clear();
        auto it = std::find_if(lists_.begin(), lists_.end(),
                               [&](const auto& l) { return l.first == key; });
        if (it != lists_.end()) {
            it->second->add(cursor.block());
        } else {
            lists_.emplace_back(key, cursor.createList(qtListFormat(*p.list)));
        }
        // Read back after the block has joined its list, because the membership is part of the
        // block format. Setting the earlier format again would take the block out of the list.
        QTextBlockFormat withLabel = cursor.blockFormat();
        withLabel.setProperty(ListLabel, qs(p.list->label));
        cursor.setBlockFormat(withLabel);
    } else {
        // Old-style lists are runs of items; the lists of the list tables go on.
        std::erase_if(lists_, [](const auto& l) { return l.first.override == 0; });
    }
    for (const rtf::Run& r : p.runs) {
        if (r.picture) {
            insertPicture(cursor, *r.picture);
        } else if (r.kept) {
            insertKept(cursor, *r.kept);
            if (r.kept->kind == rtf::KeptGroup::Kind::FieldStart)
                links_.push_back(rtf::hyperlinkTarget(r.kept->text));
            else if (r.kept->kind == rtf::KeptGroup::Kind::FieldEnd && !links_.empty())
                links_.pop_back();
        } else {
            QTextCharFormat f = qtFormat(r.format);
            // The text takes the target of the innermost open field. A field without a target
            // pushes an empty one, so each end pops its own entry, and the outer link applies
            // again after an inner field ends.
            if (!links_.empty() && !links_.back().empty()) {
                f.setAnchor(true);
                f.setAnchorHref(qs(links_.back()));
                f.setToolTip(qs(links_.back()));
            }
            cursor.insertText(qs(r.text), f);
        }
    }
}

// Tries the picture's own bytes first, then a converted metafile, then a grey box. Whatever is
// shown, the source data goes into the format, so saving does not depend on the display.
void Filler::insertPicture(QTextCursor& cursor, const rtf::Picture& p) {
    QImage image;
    if (p.kind != rtf::Picture::Kind::Other)
        image = QImage::fromData(bytes(p.data), p.kind == rtf::Picture::Kind::Png ? "PNG" : "JPEG");
    if (image.isNull() && !p.metafile.empty()) {
        auto it = metafiles_.find(p.data);
        // A failed conversion is remembered too, as a null image, so the same bytes do not start
        // the tool twice in one load.
        if (it == metafiles_.end()) it = metafiles_.emplace(p.data, metafileImage(p)).first;
        image = it->second;
    }
    if (image.isNull()) image = placeholderImage(p);
    // The number makes each resource name unique in the document; a repeated name would replace
    // the earlier picture.
    QString name = QStringLiteral("rtfpicture:%1").arg(++pictures_);
    doc_.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
    QTextImageFormat f;
    f.setName(name);
    // The size comes from the data and not from the image's pixels, so a placeholder takes the
    // same room as the picture.
    f.setWidth(p.shownWidthTwips() / kTwipsPerPixel);
    f.setHeight(p.shownHeightTwips() / kTwipsPerPixel);
    f.setProperty(PictureKind, static_cast<int>(p.kind));
    f.setProperty(PictureData, bytes(p.data));
    f.setProperty(PictureRtf, bytes(p.rtf));
    f.setProperty(PictureMetafile, qs(p.metafile));
    f.setProperty(PictureWidth, p.width);
    f.setProperty(PictureHeight, p.height);
    f.setProperty(PictureGoalWidth, p.goalWidth);
    f.setProperty(PictureGoalHeight, p.goalHeight);
    f.setProperty(PictureScaleX, p.scaleX);
    f.setProperty(PictureScaleY, p.scaleY);
    f.setProperty(Serial, ++serial_);
    cursor.insertImage(f);
}

void Filler::insertKept(QTextCursor& cursor, const rtf::KeptGroup& g) {
    // A floating picture shows as a picture; the group it came in is what is kept.
    std::optional<rtf::Picture> shown = rtf::shapePicture(g.rtf);
    if (shown) {
        QImage image;
        if (shown->kind != rtf::Picture::Kind::Other)
            image = QImage::fromData(bytes(shown->data),
                                     shown->kind == rtf::Picture::Kind::Png ? "PNG" : "JPEG");
        if (image.isNull()) image = placeholderImage(*shown);
        QString name = QStringLiteral("rtfpicture:%1").arg(++pictures_);
        doc_.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(shown->shownWidthTwips() / kTwipsPerPixel);
        f.setHeight(shown->shownHeightTwips() / kTwipsPerPixel);
        // PictureKind is left out on purpose: without it Collector::block takes this image for a
        // kept group and writes the whole group back, not just the picture.
        f.setProperty(KeptKind, static_cast<int>(g.kind));
        f.setProperty(KeptRtf, bytes(g.rtf));
        f.setProperty(KeptUc, g.uc);
        f.setProperty(KeptText, qs(g.text));
        f.setProperty(Serial, ++serial_);
        cursor.insertImage(f);
        return;
    }
    QTextCharFormat f;
    f.setObjectType(kKeptObject);
    // A field's start and end carry one number, so that a lone one is known after edits.
    if (g.kind == rtf::KeptGroup::Kind::FieldStart) {
        // Numbers start at 1, as 0 means none in balanceFields. Two nested fields get start 1,
        // start 2, end 2, end 1, because the last one opened is closed first.
        fieldIds_.push_back(++fields_);
        f.setProperty(FieldId, fields_);
    } else if (g.kind == rtf::KeptGroup::Kind::FieldEnd && !fieldIds_.empty()) {
        f.setProperty(FieldId, fieldIds_.back());
        fieldIds_.pop_back();
    }
    f.setProperty(KeptKind, static_cast<int>(g.kind));
    f.setProperty(KeptRtf, bytes(g.rtf));
    f.setProperty(KeptUc, g.uc);
    f.setProperty(KeptText, qs(g.text));
    f.setProperty(Serial, ++serial_);
    // One character stands for the whole group, so it moves, copies and deletes with the text
    // around it, and it takes one position in the control.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
}

// One table row as paragraph ranges: each cell is a [from, to) pair of indexes into the source
// paragraphs.
struct RowSpan {
    size_t first = 0, end = 0;  // paragraphs [first, end)
    std::vector<std::pair<size_t, size_t>> cells;
    rtf::TableRow def;
    std::vector<int> edges;  // each cell's right edge, rising
};

// Tables wider than this many distinct edges are laid out by cell number instead.
constexpr size_t kMaxGridColumns = 128;

// One table for the rows that follow each other, whatever their cell counts: its columns
// are the edges of all its rows' cells, and a cell spans the columns between its edges.
size_t Filler::insertTable(const std::vector<rtf::Paragraph>& ps, size_t first) {
    // First the rows are collected from the flat list of paragraphs; the grid, the text and the
    // merges follow from them.
    std::vector<RowSpan> rows;
    size_t i = first;
    while (i < ps.size() && ps[i].inTable) {
        RowSpan row;
        row.first = i;
        size_t cellStart = i;
        for (; i < ps.size() && ps[i].inTable; ++i) {
            // A cell also ends where the row or the run of table paragraphs ends, so text without
            // its end marks still lands in a cell.
            if (ps[i].endsCell || ps[i].endsRow || i + 1 == ps.size() || !ps[i + 1].inTable) {
                row.cells.emplace_back(cellStart, i + 1);
                cellStart = i + 1;
            }
            if (ps[i].endsRow) {
                row.def = *ps[i].endsRow;
                ++i;
                break;
            }
        }
        row.end = i;
        int edge = 0;
        for (size_t c = 0; c < row.cells.size(); ++c) {
            // A cell without a definition is taken to be an inch wide.
            int given = c < row.def.cells.size() ? row.def.cells[c].rightEdge : edge + 1440;
            // Edges must rise by at least a pixel, or two cells would share a column: given edges
            // 1000 and 1000 become 1000 and 1015.
            edge = std::max(given, edge + 15);
            row.edges.push_back(edge);
        }
        rows.push_back(std::move(row));
    }
    std::vector<int> grid;
    // Gathers every edge once, in order. Rows with edges 1000, 3000 and 2000, 3000 give the grid
    // 1000, 2000, 3000, in which the first row's second cell spans two columns and so does the
    // second row's first.
    for (const RowSpan& r : rows) grid.insert(grid.end(), r.edges.begin(), r.edges.end());
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    bool byNumber = grid.size() > kMaxGridColumns;
    if (byNumber) {
        // Each cell in the column of its number, the last one across the rest.
        size_t most = 0;
        // The row with the most cells sets the number of columns, each an inch wide.
        for (const RowSpan& r : rows) most = std::max(most, r.cells.size());
        grid.clear();
        for (size_t c = 0; c < most; ++c) grid.push_back(static_cast<int>(1440 * (c + 1)));
    }
    int columns = static_cast<int>(grid.size());
    // The columns [from, to) each cell of each row spans.
    std::vector<std::vector<std::pair<int, int>>> spans(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        int from = 0;
        for (size_t c = 0; c < rows[r].cells.size(); ++c) {
            int to = byNumber ? (c + 1 == rows[r].cells.size() ? columns : static_cast<int>(c) + 1)
                              : static_cast<int>(
                                    std::lower_bound(grid.begin(), grid.end(), rows[r].edges[c]) -
                                    grid.begin()) +
                                    1;
            // Each cell gets at least one column and none past the last; std::clamp needs its
            // lower bound within the upper one, which the next limit on from ensures.
            to = std::clamp(to, from + 1, columns);
            spans[r].emplace_back(from, to);
            from = std::min(to, columns - 1);
        }
    }
    // A table read without a border word anywhere has no lines, as in the program that wrote
    // it; one of the editor's own (no words at all) keeps the usual thin lines.
    bool read = false, bordered = false;
    for (const RowSpan& r : rows)
        for (const rtf::TableCell& d : r.def.cells) {
            read = read || !d.properties.empty();
            bordered = bordered || d.properties.find("\\clbrdr") != std::string::npos;
        }
    QTextTableFormat tf;
    tf.setBorder(read && !bordered ? 0 : 1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderCollapse(true);
    tf.setCellPadding(3);
    tf.setCellSpacing(0);
    QList<QTextLength> widths;
    QVariantList edges;
    int left = 0;
    for (int right : grid) {
        // The grid holds distances from the left side, while Qt wants widths, so each is the
        // difference to the edge before it, at least one pixel.
        widths << QTextLength(QTextLength::FixedLength,
                              std::max(right - left, 15) / kTwipsPerPixel);
        edges << right;
        left = right;
    }
    tf.setColumnWidthConstraints(widths);
    tf.setProperty(ColumnEdges, edges);
    // Each row's cells' definitions as the data gave them, for writing the rows again.
    QVariantList rowCells;
    for (const RowSpan& r : rows) {
        QVariantList cells;
        for (size_t c = 0; c < r.cells.size(); ++c) {
            // Null when the row has more cells than its definition; an empty entry then holds the
            // place, so the entries still match the cells by number.
            const rtf::TableCell* d = c < r.def.cells.size() ? &r.def.cells[c] : nullptr;
            // Appended as one element: a list appended to a list would join it.
            cells.append(QVariant(QVariantList{
                d ? bytes(d->properties) : QByteArray(),
                d && d->shading ? QVariant(static_cast<uint>(*d->shading)) : QVariant()}));
        }
        rowCells << QVariant(cells);
    }
    tf.setProperty(RowCells, rowCells);
    // The table leaves this untaken empty block in front of it. The mark tells Collector::block
    // and plainTextOf that it is no paragraph of the text.
    if (fresh_) {
        QTextBlockFormat placeholder = cursor_.blockFormat();
        placeholder.setProperty(PlaceholderBlock, true);
        cursor_.setBlockFormat(placeholder);
    }
    QTextTable* table = cursor_.insertTable(static_cast<int>(rows.size()), columns, tf);
    // Lists do not run on from the body into the table, from cell to cell, or out of the table
    // again.
    lists_.clear();
    // All text goes in before the first merge, while each place of the grid is still a cell of its
    // own and can be reached by row and column.
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].cells.size(); ++c) {
            auto [from, to] = rows[r].cells[c];
            QTextTableCell cell = table->cellAt(static_cast<int>(r), spans[r][c].first);
            if (c < rows[r].def.cells.size() && rows[r].def.cells[c].shading) {
                QTextCharFormat cf = cell.format();
                cf.setBackground(QColor(QRgb(*rows[r].def.cells[c].shading)));
                cell.setFormat(cf);
            }
            QTextCursor at = cell.firstCursorPosition();
            // Qt gives each new cell one empty block, which the cell's first paragraph takes.
            bool cellFresh = true;
            for (size_t k = from; k < to; ++k) insertParagraph(ps[k], at, cellFresh);
            lists_.clear();
        }
    }
    using Merge = rtf::TableCell::Merge;
    auto mergeOf = [&](size_t r, size_t c, bool across) {
        // Cells without a definition are not merged with others.
        const auto& cells = rows[r].def.cells;
        if (c >= cells.size()) return Merge::None;
        return across ? cells[c].horizontal : cells[c].vertical;
    };
    // Cells across more than one column, and cells merged with the ones after them.
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < spans[r].size(); ++c) {
            int from = spans[r][c].first, to = spans[r][c].second;
            // Stretches the cell over the ones that continue it, up to the last one's end. Cells
            // that merely span several grid columns are joined by the same call.
            if (mergeOf(r, c, true) == Merge::First)
                for (size_t k = c + 1;
                     k < spans[r].size() && mergeOf(r, k, true) == Merge::Continue; ++k)
                    to = spans[r][k].second;
            if (to - from > 1) table->mergeCells(static_cast<int>(r), from, 1, to - from);
        }
    }
    // Cells merged with the ones below, in the same columns, however many cells those
    // rows have.
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < spans[r].size(); ++c) {
            if (mergeOf(r, c, false) != Merge::First) continue;
            // Counts the rows that the cell covers: a first cell with two continuing ones below
            // gives 3. The search stops at a row with no continuing cell in exactly these columns.
            size_t down = 1;
            for (; r + down < rows.size(); ++down) {
                const auto& below = spans[r + down];
                auto it = std::find(below.begin(), below.end(), spans[r][c]);
                if (it == below.end() || mergeOf(r + down, static_cast<size_t>(it - below.begin()),
                                                 false) != Merge::Continue)
                    break;
            }
            // The cell may already be widened by the pass before, so the merge must cover at least
            // its present width.
            QTextTableCell top = table->cellAt(static_cast<int>(r), spans[r][c].first);
            if (down > 1)
                table->mergeCells(
                    static_cast<int>(r), spans[r][c].first, static_cast<int>(down),
                    std::max(top.columnSpan(), spans[r][c].second - spans[r][c].first));
        }
    }
    // From the last cell, the next block is the one after the table. It counts as a placeholder
    // until a paragraph takes it, and another table directly after this one finds it waiting the
    // same way.
    cursor_ = table->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    QTextBlockFormat placeholder = cursor_.blockFormat();
    placeholder.setProperty(PlaceholderBlock, true);
    cursor_.setBlockFormat(placeholder);
    fresh_ = true;
    return i;
}

// A kept group: an invisible object, or a floating picture shown for its group.
bool isKept(const QTextCharFormat& cf) {
    return cf.objectType() == kKeptObject || (cf.isImageFormat() && cf.hasProperty(KeptRtf));
}

// Reads back the properties that insertKept stored, for an invisible object and for a floating
// picture alike.
rtf::KeptGroup keptGroupOf(const QTextCharFormat& cf) {
    rtf::KeptGroup g;
    g.kind = static_cast<rtf::KeptGroup::Kind>(cf.intProperty(KeptKind));
    g.rtf = stdBytes(cf.property(KeptRtf).toByteArray());
    g.uc = cf.intProperty(KeptUc);
    g.text = cf.stringProperty(KeptText).toStdString();
    return g;
}

// Builds the model from one document and is used once, since collect() moves the result out.
// Paragraphs are appended in document order, and table() marks cell and row ends on the last one
// added.
class Collector {
public:
    explicit Collector(const QTextDocument& source)
        : source_(source), defaults_(source.defaultFont()) {}
    rtf::Document collect();

private:
    void frame(QTextFrame* f, bool inTable);
    void table(QTextTable* t);
    void block(const QTextBlock& b, bool inTable);
    void balanceFields();
    // The field number of each field start and end, by paragraph and run.
    std::map<std::pair<size_t, size_t>, int> fieldMarks_;

    const QTextDocument& source_;
    QFont defaults_;
    rtf::Document doc_;
};

rtf::Document Collector::collect() {
    for (const QString& entry : source_.property(kFontsProperty).toStringList()) {
        QStringList parts = entry.split('\n');
        // An entry needs all three parts; the rest is skipped.
        if (parts.size() < 3) continue;
        doc_.fonts.push_back(rtf::FontEntry{parts[0].toInt(), parts.mid(2).join('\n').toStdString(),
                                            parts[1].toInt()});
    }
    QVariantList lists = source_.property(kListTablesProperty).toList();
    // A document that was not filled here lacks this property, and its tables stay empty.
    if (lists.size() == 4) {
        doc_.styleSheet = stdBytes(lists[3].toByteArray());
        doc_.listTable = stdBytes(lists[0].toByteArray());
        doc_.listOverrideTable = stdBytes(lists[1].toByteArray());
        doc_.page = stdBytes(lists[2].toByteArray());
    }
    for (const QString& c : source_.property(kColorsProperty).toStringList()) {
        if (c.isEmpty())
            doc_.colors.push_back(std::nullopt);
        else
            doc_.colors.push_back(c.toUInt());
    }
    frame(source_.rootFrame(), false);
    // Has to wait until all paragraphs are in, because a field may start in one and end in
    // another.
    balanceFields();
    return std::move(doc_);
}

void Collector::frame(QTextFrame* f, bool inTable) {
    for (QTextFrame::iterator it = f->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            // Tables need their rows and cells rebuilt; other frames have no place in the model,
            // so just their content is read, in order.
            if (auto* t = qobject_cast<QTextTable*>(child))
                table(t);
            else
                frame(child, inTable);
        } else {
            block(it.currentBlock(), inTable);
        }
    }
}

void Collector::table(QTextTable* t) {
    QTextTableFormat tf = t->format();
    QList<QTextLength> widths = tf.columnWidthConstraints();
    QVariantList edges = tf.property(ColumnEdges).toList();
    std::vector<int> rights;
    int right = 0;
    for (int c = 0; c < t->columns(); ++c) {
        // An edge from the data is preferred. Columns beyond those use their fixed width in twips,
        // or an inch when there is none, added to the edge before.
        if (c < edges.size())
            right = edges[c].toInt();
        else if (c < widths.size() && widths[c].type() == QTextLength::FixedLength)
            right += static_cast<int>(widths[c].rawValue() * kTwipsPerPixel);
        else
            right += 1440;
        rights.push_back(right);
    }
    using Merge = rtf::TableCell::Merge;
    QVariantList rowCells = tf.property(RowCells).toList();
    for (int r = 0; r < t->rows(); ++r) {
        // One cell for each of the row's cells, however many columns it spans; a cell merged
        // from a row above continues it.
        std::vector<QTextTableCell> cells;
        for (int c = 0; c < t->columns();) {
            // For a place covered by a merge Qt returns the merged cell, so its position may lie
            // further left or in a row above.
            QTextTableCell cell = t->cellAt(r, c);
            cells.push_back(cell);
            // Steps past the columns that the cell spans, and by at least one, so the loop ends.
            c = std::max(cell.column() + cell.columnSpan(), c + 1);
        }
        // Stored definitions are matched by position, so they count just while the table still has
        // as many rows, and the row as many cells, as at loading. Otherwise shading is taken from
        // what the cell shows.
        QVariantList given = rowCells.size() == t->rows() ? rowCells[r].toList() : QVariantList();
        bool asGiven = given.size() == static_cast<qsizetype>(cells.size());
        rtf::TableRow def;
        for (size_t k = 0; k < cells.size(); ++k) {
            const QTextTableCell& cell = cells[k];
            // The right edge belongs to the last column covered: a cell at column 1 spanning 2
            // uses the edge of column 2.
            int last = std::min(cell.column() + cell.columnSpan(), t->columns()) - 1;
            rtf::TableCell d;
            d.rightEdge = rights[std::max(last, 0)];
            // False where the cell began in a row above. Its text was collected there, and this
            // row gets a continuing cell with an empty paragraph.
            bool top = cell.row() == r;
            d.vertical = !top ? Merge::Continue : cell.rowSpan() > 1 ? Merge::First : Merge::None;
            if (asGiven) {
                QVariantList one = given[static_cast<qsizetype>(k)].toList();
                if (one.size() == 2) {
                    d.properties = stdBytes(one[0].toByteArray());
                    if (one[1].isValid()) d.shading = one[1].toUInt();
                }
            } else if (cell.format().hasProperty(QTextFormat::BackgroundBrush)) {
                d.shading = cell.format().background().color().rgb() & 0xFFFFFFu;
            }
            def.cells.push_back(d);
            size_t before = doc_.paragraphs.size();
            if (top) {
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it)
                    if (it.currentFrame() == nullptr) block(it.currentBlock(), true);
            }
            // The end of a cell is marked on a paragraph, so a cell without one gets an empty one
            // to carry the mark.
            if (doc_.paragraphs.size() == before) {
                rtf::Paragraph empty;
                empty.inTable = true;
                doc_.paragraphs.push_back(empty);
            }
            doc_.paragraphs.back().endsCell = true;
        }
        // Set after all the cells are done, on the last cell's last paragraph, which is where
        // insertTable looks for the row's definition.
        doc_.paragraphs.back().endsRow = std::move(def);
    }
}

// A field whose end the user deleted ends with its paragraph; an end whose start is gone
// goes.
void Collector::balanceFields() {
    using Kind = rtf::KeptGroup::Kind;
    // A field's end is written as closing braces. A lone start or end would upset the nesting of
    // the groups in the saved RTF, so each start must have its end.
    auto kindOf = [](const rtf::Run& r) { return r.kept ? r.kept->kind : Kind::Other; };
    auto idOf = [&](size_t i, size_t k) {
        auto it = fieldMarks_.find({i, k});
        return it == fieldMarks_.end() ? 0 : it->second;
    };
    // Edits by place: an end put in before the run there, or the run there taken out.
    struct Edit {
        size_t paragraph, run;
        bool insert;
        int uc;
    };
    // Collected first and applied afterwards, because inserting or erasing at once would shift the
    // runs still to be visited and the places in fieldMarks_.
    std::vector<Edit> edits;
    std::set<int> ends;  // the numbers of the fields whose end is there
    for (const auto& [place, id] : fieldMarks_)
        if (kindOf(doc_.paragraphs[place.first].runs[place.second]) == Kind::FieldEnd)
            ends.insert(id);
    std::vector<std::pair<size_t, size_t>> open;  // paragraph and run of each open start
    auto ucOf = [&](const std::pair<size_t, size_t>& s) {
        return doc_.paragraphs[s.first].runs[s.second].kept->uc;
    };
    for (size_t i = 0; i < doc_.paragraphs.size(); ++i) {
        const auto& runs = doc_.paragraphs[i].runs;
        for (size_t k = 0; k < runs.size(); ++k) {
            if (kindOf(runs[k]) == Kind::FieldStart) open.emplace_back(i, k);
            if (kindOf(runs[k]) != Kind::FieldEnd) continue;
            // The start of its own number, or else the innermost open one.
            int id = idOf(i, k);
            // Searched from the innermost start outwards. An end without a number matches the
            // first one tried.
            auto match = std::find_if(open.rbegin(), open.rend(), [&](const auto& s) {
                return id == 0 || idOf(s.first, s.second) == id;
            });
            if (match == open.rend()) {
                // No open start belongs to this end, so the run is marked for removal.
                edits.push_back({i, k, false, 0});
                continue;
            }
            // Starts inside it whose ends are gone end just before it.
            while (open.back() != *match) {
                edits.push_back({i, k, true, ucOf(open.back())});
                open.pop_back();
            }
            open.pop_back();
        }
        // Those that started here and whose end is gone end with the paragraph.
        while (!open.empty() && open.back().first == i &&
               ends.count(idOf(open.back().first, open.back().second)) == 0) {
            edits.push_back({i, runs.size(), true, ucOf(open.back())});
            open.pop_back();
        }
    }
    // From the last place back, so that the places before still hold.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return std::tie(a.paragraph, a.run) > std::tie(b.paragraph, b.run);
    });
    for (const Edit& e : edits) {
        auto& runs = doc_.paragraphs[e.paragraph].runs;
        auto at = runs.begin() + static_cast<std::ptrdiff_t>(e.run);
        if (!e.insert) {
            runs.erase(at);
            continue;
        }
        rtf::Run end;
        end.kept = rtf::KeptGroup{Kind::FieldEnd, "}}", e.uc, ""};
        runs.insert(at, std::move(end));
    }
}

// Turns one block into a paragraph: its format first, then its list item, then its fragments as
// pictures, kept groups or text.
void Collector::block(const QTextBlock& b, bool inTable) {
    // The length includes the block's separator, so 1 means empty. Once something is typed into a
    // placeholder it is saved like any other paragraph.
    if (b.blockFormat().boolProperty(PlaceholderBlock) && b.length() <= 1) return;
    rtf::Paragraph p;
    modelBlockFormat(b.blockFormat(), p);
    p.inTable = inTable;
    if (QTextList* list = b.textList()) {
        QTextListFormat lf = list->format();
        QTextListFormat::Style s = lf.style();
        bool bullet = s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle ||
                      s == QTextListFormat::ListSquare;
        p.list.emplace();
        p.list->numbered = !bullet;
        // Undoes the shift made in qtListFormat; the model's levels run from 0 to 8.
        p.list->level = std::clamp(lf.indent() - 1, 0, 8);
        if (lf.hasProperty(ListOverride)) {
            p.list->override = lf.intProperty(ListOverride);
            p.list->format.format = lf.intProperty(ListNumberFormat);
            p.list->format.start = lf.intProperty(ListStart);
            p.list->format.prefix = lf.numberPrefix().toStdString();
            p.list->format.suffix = lf.numberSuffix().toStdString();
            // The stored number format decides here, not Qt's style, which is just the nearest
            // one: 23 and 255 count as not numbered.
            p.list->numbered = p.list->format.format != 23 && p.list->format.format != 255;
        }
        p.list->label = b.blockFormat().stringProperty(ListLabel).toStdString();
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        QTextFragment fragment = it.fragment();
        if (!fragment.isValid()) continue;
        QTextCharFormat cf = fragment.charFormat();
        QString text = fragment.text();
        // Floating pictures are images too but lack PictureKind, so they go on to the next branch.
        if (cf.isImageFormat() && cf.hasProperty(PictureKind)) {
            rtf::Picture pic;
            pic.kind = static_cast<rtf::Picture::Kind>(cf.intProperty(PictureKind));
            pic.data = stdBytes(cf.property(PictureData).toByteArray());
            pic.rtf = stdBytes(cf.property(PictureRtf).toByteArray());
            pic.metafile = cf.stringProperty(PictureMetafile).toStdString();
            pic.width = cf.intProperty(PictureWidth);
            pic.height = cf.intProperty(PictureHeight);
            pic.goalWidth = cf.intProperty(PictureGoalWidth);
            pic.goalHeight = cf.intProperty(PictureGoalHeight);
            pic.scaleX = cf.intProperty(PictureScaleX);
            pic.scaleY = cf.intProperty(PictureScaleY);
            // Neighbouring characters with an equal format share a fragment, as when one picture
            // is pasted twice in a row, so one picture is added for each character.
            for (qsizetype k = 0; k < text.size(); ++k) rtf::appendPicture(p, pic, {});
        } else if (isKept(cf)) {
            rtf::KeptGroup g = keptGroupOf(cf);
            for (qsizetype k = 0; k < text.size(); ++k) {
                // Noted before the run is appended and the paragraph stored, so both sizes are the
                // indexes that they are about to get.
                if (cf.hasProperty(FieldId))
                    fieldMarks_[{doc_.paragraphs.size(), p.runs.size()}] = cf.intProperty(FieldId);
                rtf::appendKept(p, g, {});
            }
        } else {
            // An object character that reaches this branch has no model data behind it and would
            // otherwise be saved as a stray character.
            text.remove(QChar::ObjectReplacementCharacter);
            rtf::appendText(p, text.toStdString(), modelFormat(cf, defaults_));
        }
    }
    doc_.paragraphs.push_back(std::move(p));
}

}  // namespace

void fillTextDocument(QTextDocument& target, const rtf::Document& source) {
    // Leaves the one empty block that Filler starts from.
    target.clear();
    Filler(target).fill(source);
}

rtf::Document modelOfTextDocument(const QTextDocument& source) {
    return Collector(source).collect();
}

std::string plainTextOf(const QTextDocument& source) {
    QString out;
    bool first = true;
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next()) {
        // The same test as in Collector::block, so the empty blocks around tables add no lines
        // here.
        if (b.blockFormat().boolProperty(PlaceholderBlock) && b.length() <= 1) continue;
        // The line end goes before each paragraph except the first, so the text does not end with
        // one of its own.
        if (!first) out += '\n';
        first = false;
        QString text = b.text();
        text.remove(QChar::ObjectReplacementCharacter);
        // A line break inside a paragraph also becomes '\n', so a line end here does not always
        // mean a new paragraph.
        text.replace(QChar::LineSeparator, '\n');
        text.replace(QChar::Nbsp, ' ');
        out += text;
    }
    return out.toStdString();
}

namespace {

// value as RTF text inside a group read under \\uc uc: ASCII as it is, the rest as \\u.
std::string rtfText(const std::string& value, int uc) {
    std::string out;
    for (char32_t cp : QString::fromStdString(value).toUcs4()) {
        // These three are RTF's own syntax; unescaped, a brace in the value would open or close a
        // group.
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\n') {
            out += "\\line ";
        } else if (cp < 0x20) {
            // no control characters
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else {
            auto unit = [&](long u) {
                out += "\\u" + std::to_string(u > 32767 ? u - 65536 : u);
                out += std::string(static_cast<size_t>(std::max(uc, 0)), '?');
            };
            if (cp < 0x10000) {
                unit(static_cast<long>(cp));
            } else {
                // Characters beyond the basic plane go out as two surrogates: U+1F600 gives 0xD83D
                // and 0xDE00, written as -10179 and -8704.
                unit(0xD800 + ((cp - 0x10000) >> 10));
                unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
            }
        }
    }
    return out;
}

// Replaces every marker in text, ignoring ASCII letter case; the number of places.
int replaceAll(std::string& text, const std::string& marker, const std::string& value) {
    // An empty marker would match at each place without end.
    if (marker.empty()) return 0;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    int count = 0;
    for (size_t at = 0; at + marker.size() <= text.size();) {
        bool same = true;
        for (size_t k = 0; k < marker.size() && same; ++k)
            same = lower(text[at + k]) == lower(marker[k]);
        if (!same) {
            ++at;
            continue;
        }
        text.replace(at, marker.size(), value);
        // Goes on after the inserted value, so a value that contains the marker is not replaced
        // again. In "a#n#b" the marker "#N#" with value "12" matches at 1, gives "a12b", and the
        // search goes on at 3.
        at += value.size();
        ++count;
    }
    return count;
}

}  // namespace

int replaceInKeptGroups(QTextDocument& target, const std::string& marker,
                        const std::string& value) {
    int count = 0;
    for (QTextBlock b = target.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            QTextCharFormat cf = fragment.charFormat();
            if (!isKept(cf)) continue;
            std::string rtf = stdBytes(cf.property(KeptRtf).toByteArray());
            int here = replaceAll(rtf, marker, rtfText(value, cf.intProperty(KeptUc)));
            if (here == 0) continue;
            std::string text = cf.stringProperty(KeptText).toStdString();
            // The plain text, which printing uses for headers and footers, gets the value
            // unescaped. Its count is ignored, as the places in the RTF are the ones reported.
            replaceAll(text, marker, value);
            cf.setProperty(KeptRtf, bytes(rtf));
            cf.setProperty(KeptText, qs(text));
            // Just the format of these characters changes. The text and its length stay the same,
            // so positions elsewhere still hold.
            QTextCursor cursor(&target);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(cf);
            count += here;
        }
    }
    return count;
}

// Returns copies in document order, so changing them does not change the document;
// replaceInKeptGroups is the way to do that.
std::vector<rtf::KeptGroup> keptGroupsOf(const QTextDocument& source) {
    std::vector<rtf::KeptGroup> groups;
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextCharFormat cf = it.fragment().charFormat();
            if (isKept(cf)) groups.push_back(keptGroupOf(cf));
        }
    }
    return groups;
}

}  // namespace platform
