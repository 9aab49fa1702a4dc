#pragma once

// Internal to platform/.
#include <QString>
#include <QWidget>

#include "platform/TreeList.h"

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace platform {

// The editor laid over the edited cell: a line or a multi-line text, with a drop-down or an
// ellipsis button for the columns that have one.
class CellEditor : public QWidget {
public:
    CellEditor(TTreeList* tree, TColumnKind kind, bool textReadOnly, QWidget* parent);
    void setText(const QString& text);
    QWidget* textWidget() const;
    void selectAll();
    void setScrollBarShown(bool shown);
    // Height the whole text needs at this width (multi-line editor).
    int textHeight(int width) const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TTreeList* tree_;
    TColumnKind kind_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QToolButton* button_ = nullptr;
};

}  // namespace platform
