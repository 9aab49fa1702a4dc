#pragma once

#include <string>

#include "platform/Api.h"
#include "platform/ShiftState.h"

class QWidget;

namespace platform {

class TControl;

// A person's keys and clicks, sent as real Qt key and mouse events through the application
// to the widget that has the keyboard focus (an open popup's focus widget first), so that a
// test meets exactly what the keyboard and the mouse meet.

enum class TKey {
    Return,
    Escape,
    Tab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Space,
    F2,
    F4
};

// The widget that receives the next key: the focus widget of an open popup, else the
// application's focus widget; none when nothing has the focus.
PLATFORM_API QWidget* keyboardTarget();

// Presses and releases one key on the keyboard target; false when there is none.
PLATFORM_API bool pressKey(TKey key, TShiftState shift = ssNone);
PLATFORM_API bool pressKeyOn(QWidget* target, TKey key, TShiftState shift = ssNone);
// Types a UTF-8 text one character at a time, each key event carrying its character.
PLATFORM_API bool typeText(const std::string& text);
// One character key, with its text, to one widget.
PLATFORM_API bool typeCharacterOn(QWidget* target, char32_t c);
// Each character of a UTF-8 text to one widget.
PLATFORM_API bool typeTextOn(QWidget* target, const std::string& text);

// A left click (press and release) at a point of a widget, delivered to the child widget
// that lies under the point.
PLATFORM_API void clickWidget(QWidget* widget, int x, int y);
// A click in the middle of a control.
PLATFORM_API void clickControl(TControl* control);

}  // namespace platform
