/*
 * Paints a widget with its children into an off-screen image and can save it as PNG; a null image
 * stands for a missing or zero-sized widget all the way up.
 */
#include "platform/Render.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/Controls.h"
#include "platform/QtText.h"

namespace platform {

QImage renderWidgetToImage(QWidget* widget) {
    if (!widget || widget->width() <= 0 || widget->height() <= 0) return {};
    widget->ensurePolished();
    // Item views lay out their rows lazily; do it now so the picture holds them.
    for (auto* v : widget->findChildren<QAbstractItemView*>()) v->doItemsLayout();
    // findChildren lists descendants only, so a widget that is itself an item view gets its layout
    // here.
    if (auto* v = qobject_cast<QAbstractItemView*>(widget)) v->doItemsLayout();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // The painter lets go of the image before it is converted and handed back.
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage renderToImage(TControl& control) {
    return renderWidgetToImage(control.widget());
}

bool renderToPng(TControl& control, const std::string& path) {
    const QImage image = renderToImage(control);
    return !image.isNull() && image.save(qs(path), "PNG");
}

}  // namespace platform
