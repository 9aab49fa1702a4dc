/*
 * Turns key names, characters and clicks into Qt events and delivers them with sendEvent, so the
 * widget has handled each one by the time the call returns. A named key is translated by qtKey and
 * qtModifiers, a character by keyOfCharacter, and both end in sendKey. Clicks take their own path,
 * which first looks for the child under the point. The bool results tell only whether there was a
 * target, not whether the widget accepted the event.
 */
#include "platform/UserInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "platform/Controls.h"
#include "platform/QtText.h"

namespace platform {

namespace {

struct QtKey {
    int key;
    QString text;
};

QtKey qtKey(TKey k) {
    switch (k) {
        case TKey::Return:
            return {Qt::Key_Return, QStringLiteral("\r")};
        case TKey::Escape:
            return {Qt::Key_Escape, QString(QChar(27))};
        case TKey::Tab:
            return {Qt::Key_Tab, QStringLiteral("\t")};
        case TKey::Backspace:
            return {Qt::Key_Backspace, QString(QChar(8))};
        case TKey::Delete:
            return {Qt::Key_Delete, QString(QChar(127))};
        case TKey::Left:
            return {Qt::Key_Left, {}};
        case TKey::Right:
            return {Qt::Key_Right, {}};
        case TKey::Up:
            return {Qt::Key_Up, {}};
        case TKey::Down:
            return {Qt::Key_Down, {}};
        case TKey::Home:
            return {Qt::Key_Home, {}};
        case TKey::End:
            return {Qt::Key_End, {}};
        case TKey::PageUp:
            return {Qt::Key_PageUp, {}};
        case TKey::PageDown:
            return {Qt::Key_PageDown, {}};
        case TKey::Space:
            return {Qt::Key_Space, QStringLiteral(" ")};
        case TKey::F2:
            return {Qt::Key_F2, {}};
        case TKey::F4:
            return {Qt::Key_F4, {}};
    }
    // Reached only by a value outside the enumerators, since each of them returns from the switch.
    return {0, {}};
}

Qt::KeyboardModifiers qtModifiers(TShiftState shift) {
    Qt::KeyboardModifiers m;
    if (shift & ssShift) m |= Qt::ShiftModifier;
    if (shift & ssAlt) m |= Qt::AltModifier;
    if (shift & ssCtrl) m |= Qt::ControlModifier;
    return m;
}

// Press and release, as the keyboard sends them; the target may go away in between.
void sendKey(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QPointer<QWidget> w(target);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    // The QPointer turns null if handling the press destroyed the widget; the release is then
    // dropped.
    if (!w) return;
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Qt has one key code per letter, so 'c' and 'C' both give Key_A + 2, which is Key_C; the case
// travels in the text and the modifier. For the other printable ASCII characters the Qt code
// equals the character code.
int keyOfCharacter(char32_t c) {
    if (c >= U'a' && c <= U'z') return Qt::Key_A + static_cast<int>(c - U'a');
    if (c >= U'A' && c <= U'Z') return Qt::Key_A + static_cast<int>(c - U'A');
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    return Qt::Key_unknown;  // an input method's character: only its text counts
}

}  // namespace

// A popup without a focus widget takes the key itself.
QWidget* keyboardTarget() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

bool pressKeyOn(QWidget* target, TKey key, TShiftState shift) {
    if (!target) return false;
    const QtKey k = qtKey(key);
    QString text = k.text;
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, here without text; the Shift modifier
    // stays set.
    if (key == TKey::Tab && (shift & ssShift)) {
        sendKey(target, Qt::Key_Backtab, qtModifiers(shift), {});
        return true;
    }
    // Ctrl or Alt makes the key a command, not input: Ctrl+Space goes out as Key_Space with empty
    // text.
    if (shift & (ssCtrl | ssAlt)) text.clear();
    sendKey(target, k.key, qtModifiers(shift), text);
    return true;
}

bool pressKey(TKey key, TShiftState shift) {
    return pressKeyOn(keyboardTarget(), key, shift);
}

bool typeCharacterOn(QWidget* target, char32_t c) {
    if (!target) return false;
    // Only ASCII capitals get Shift; other characters, such as '!', go without a modifier and are
    // told by their text.
    const bool upper = c >= U'A' && c <= U'Z';
    sendKey(target, keyOfCharacter(c), upper ? Qt::ShiftModifier : Qt::NoModifier,
            QString::fromUcs4(&c, 1));
    return true;
}

// Keeps to the given widget even if the focus moves while typing, unlike typeText. An empty text
// succeeds without looking at the target.
bool typeTextOn(QWidget* target, const std::string& text) {
    for (char32_t c : qs(text).toUcs4())
        if (!typeCharacterOn(target, c)) return false;
    return true;
}

bool typeText(const std::string& text) {
    // Each character goes to whatever has the focus by then: the first key may open an editor.
    for (char32_t c : qs(text).toUcs4())
        if (!typeCharacterOn(keyboardTarget(), c)) return false;
    return true;
}

void clickWidget(QWidget* widget, int x, int y) {
    if (!widget) return;
    QPoint at(x, y);
    QWidget* target = widget;
    // The event must carry the receiver's own coordinates: with a direct child at (10, 5), a click
    // at (14, 8) arrives there as (4, 3). Without a child under the point the widget itself is
    // clicked.
    if (QWidget* child = widget->childAt(at)) {
        at = child->mapFrom(widget, at);
        target = child;
    }
    QPointer<QWidget> w(target);
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    if (!w) return;
    // The buttons argument is the state after the event, hence none for the release, while the
    // press lists the left button as held.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void clickControl(TControl* control) {
    if (!control) return;
    QWidget* w = control->widget();
    clickWidget(w, w->width() / 2, w->height() / 2);
}

}  // namespace platform
