#pragma once

#include <QObject>
#include <functional>

// Symbols of libcomponents that the window and the tests reach.
#define COMPONENTS_API __attribute__((visibility("default")))

namespace components {

// A notification called with the control that raised it.
using TNotifyEvent = std::function<void(QObject* Sender)>;

using TMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent =
    std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

// The edge a control is aligned to. The hosting form's layout does the placing; the components
// only need it where their own behaviour depends on it.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

}  // namespace components
