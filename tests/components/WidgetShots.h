#pragma once

#include <QImage>
#include <QWidget>

#include "platform/canvas/Colors.h"

// One application object for all tests of the binary (offscreen).
void ensureQtApp();

// The widget with its children painted over a background of the given colour.
QImage renderWidget(QWidget& widget, platform::TColor background = platform::clFuchsia);

// A child as it appears on its parent: the parent rendered, cut to the child's geometry.
QImage shotOnParent(QWidget& child);

platform::TColor pixelAt(const QImage& image, int x, int y);
