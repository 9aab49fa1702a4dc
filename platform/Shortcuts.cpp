/*
 * Binds a key text in portable form to a callback through a QShortcut that is a child of the
 * scope's widget, so Qt deletes it along with that widget.
 */
#include "platform/Shortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "platform/Controls.h"
#include "platform/QtText.h"

namespace platform {

QShortcut* addShortcut(TWinControl* scope, const std::string& keys, std::function<void()> run) {
    if (!scope || !run) return nullptr;
    QWidget* widget = scope->widget();
    auto* shortcut = new QShortcut(QKeySequence(qs(keys), QKeySequence::PortableText), widget);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The widget is the connection's context, so run is no longer called once the widget is gone.
    QObject::connect(shortcut, &QShortcut::activated, widget, std::move(run));
    return shortcut;
}

void enableShortcut(QShortcut* shortcut, bool on) {
    if (shortcut) shortcut->setEnabled(on);
}

}  // namespace platform
