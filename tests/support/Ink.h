#pragma once
// Looking at rendered pictures: how much was drawn where.
#include <QImage>
#include <QRect>

namespace testsupport {

// The pixels of `area` whose grey level is below `darkerThan`: the ink of text and lines on
// a light background. Only the part of `area` inside the picture counts.
int InkIn(const QImage& img, const QRect& area, int darkerThan);

}  // namespace testsupport
