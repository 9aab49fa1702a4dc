#pragma once
// The text layer of a PDF that Qt's PDF engine wrote, mended from what was drawn; internal
// to platform/report.
#include <QByteArray>
#include <QList>
#include <QRawFont>
#include <QSet>

namespace platform {

// Qt writes each embedded font's ToUnicode map from the font's cmap, giving a glyph the
// lowest code point that maps to it. Where a font shares one glyph between a CJK radical and
// its ideograph (Noto CJK: ⼀ and 一, ⼯ and 工), readers then extract the radical. This gives
// each glyph of `faces` the character of `drawn` it stands for instead, and returns the PDF
// with those maps replaced by an incremental update; unchanged when nothing needs mending.
// The glyphs must be the fonts' cmap glyphs (text drawn without shaping substitutions).
QByteArray mendTextLayer(const QByteArray& pdf, const QList<QRawFont>& faces,
                         const QSet<char32_t>& drawn);

}  // namespace platform
