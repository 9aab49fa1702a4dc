/*
 * Walks the form's control tree with an explicit stack to switch off tree editing, then sets the
 * Qt text editors read-only through the widget tree.
 */
#include "app/ReadOnlyWindow.h"

#include <QTextEdit>
#include <string>
#include <vector>

#include "intf/IntfForm.h"
#include "platform/TreeList.h"

void KeepReadOnly(TIntfForm& form) {
    const std::string mark = "（只读）";
    // The mark is looked for first, so repeated calls add it once.
    if (form.caption().find(mark) == std::string::npos) form.setCaption(form.caption() + mark);
    std::vector<platform::TControl*> pending = {&form};
    while (!pending.empty()) {
        platform::TControl* control = pending.back();
        pending.pop_back();
        if (auto* tree = dynamic_cast<platform::TTreeList*>(control)) {
            // An editor that is already open is cancelled before the option is turned off.
            if (tree->editing()) tree->cancelEditor();
            tree->options().editing = false;
        }
        if (auto* container = dynamic_cast<platform::TWinControl*>(control))
            for (int i = 0; i < container->controlCount(); ++i)
                pending.push_back(container->control(i));
    }
    for (QTextEdit* editor : form.widget()->findChildren<QTextEdit*>()) editor->setReadOnly(true);
}
