#pragma once

// Internal to platform/.
#include <QFrame>
#include <QList>
#include <QPointer>

#include "platform/TreeList.h"

class QListWidget;

namespace platform {

// The pick list or the popup panel below the edited cell.
class DropDownFrame : public QFrame {
public:
    explicit DropDownFrame(TTreeList* tree);
    QListWidget* list() const { return list_; }
    // Takes the keys of a dropped-down panel: the focus goes to its first control.
    void watch(QWidget* panel);

protected:
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool listKey(QKeyEvent* k);
    bool panelKey(QWidget* w, QKeyEvent* k);
    TTreeList* tree_;
    QListWidget* list_;
    QList<QPointer<QWidget>> watched_;
};

}  // namespace platform
