/*
 * Draws widgets into off-screen images whose pixels tests read back as platform colours; a
 * QApplication must exist before a widget is built.
 */
#include "tests/components/WidgetShots.h"

#include <QApplication>

#include "platform/canvas/QtCanvas.h"

void ensureQtApp() {
    // QApplication keeps references to both, so they must outlive it.
    static int argc = 1;
    static char arg0[] = "components_tests";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

QImage renderWidget(QWidget& widget, platform::TColor background) {
    QImage img(widget.size(), QImage::Format_ARGB32);
    img.fill(platform::canvas::toQColor(background));
    widget.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

QImage shotOnParent(QWidget& child) {
    QWidget* parent = child.parentWidget();
    return renderWidget(*parent).copy(child.geometry());
}

platform::TColor pixelAt(const QImage& image, int x, int y) {
    return platform::canvas::fromQColor(image.pixelColor(x, y));
}
