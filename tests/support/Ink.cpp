#include "tests/support/Ink.h"

namespace testsupport {

int InkIn(const QImage& img, const QRect& area, int darkerThan) {
    // A pixel outside the picture reads as dark: never count one.
    const QRect r = area.intersected(img.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < darkerThan) ++n;
    return n;
}

}  // namespace testsupport
