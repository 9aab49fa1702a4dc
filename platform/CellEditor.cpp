/*
 * Edits one cell of the tree in a memo for Memo columns or a single line for the rest, with a
 * button beside it for three of the kinds. What the user types goes to the tree through
 * setEditText, and an event filter on the text widget turns keys such as Return, Escape, Tab and
 * F4 into calls on the tree. The constructor sets exactly one of line_ and memo_, and the other
 * methods choose their path by testing memo_. Text set through setText is not reported back as an
 * edit.
 */
#include "platform/CellEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "platform/QtText.h"
#include "platform/TreeList.h"

namespace platform {

CellEditor::CellEditor(TTreeList* tree, TColumnKind kind, bool textReadOnly, QWidget* parent)
    : QWidget(parent), tree_(tree), kind_(kind) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    if (kind == TColumnKind::Memo) {
        memo_ = new QPlainTextEdit(this);
        // A framed box over the rows below, opaque, so no row shows through it.
        memo_->setFrameStyle(QFrame::Box | QFrame::Plain);
        memo_->setLineWidth(1);
        memo_->setAutoFillBackground(true);
        QPalette white = memo_->palette();
        white.setColor(QPalette::Base, Qt::white);
        white.setColor(QPalette::Text, Qt::black);
        memo_->setPalette(white);
        memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo_->document()->setDocumentMargin(2);
        memo_->installEventFilter(this);
        // textChanged also fires when code changes the text, which is why setText blocks it. The
        // single line uses textEdited, which comes from the user's editing alone.
        QObject::connect(memo_, &QPlainTextEdit::textChanged, [this] {
            tree_->setEditText(us(memo_->toPlainText()));
            tree_->placeEditor();
        });
    } else {
        line_ = new QLineEdit(this);
        line_->setFrame(false);
        line_->setReadOnly(textReadOnly);
        line_->installEventFilter(this);
        QObject::connect(line_, &QLineEdit::textEdited,
                         [this](const QString& t) { tree_->setEditText(us(t)); });
    }
    if (kind == TColumnKind::PickList || kind == TColumnKind::Popup ||
        kind == TColumnKind::Button) {
        button_ = new QToolButton(this);
        button_->setText(kind == TColumnKind::Button ? QStringLiteral("…") : QStringLiteral("▾"));
        // Without a focus policy the button leaves the keyboard with the text widget when clicked,
        // so typing and the filtered keys keep working.
        button_->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button_, &QToolButton::clicked, [this] {
            if (kind_ == TColumnKind::Button)
                tree_->clickEditorButton();
            else if (tree_->droppedDown())
                tree_->closeUp(kind_ == TColumnKind::PickList);
            else
                tree_->dropDown();
        });
    }
}

void CellEditor::setScrollBarShown(bool shown) {
    if (memo_)
        memo_->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void CellEditor::selectAll() {
    if (memo_)
        memo_->selectAll();
    else
        line_->selectAll();
}

QWidget* CellEditor::textWidget() const {
    return memo_ ? static_cast<QWidget*>(memo_) : line_;
}

// Rounds the wrapped text's height up to whole lines, then gives each line the font's line
// spacing. With a font height of 15, a spacing of 16, a frame of 2 and a margin of 4, a 45 pixel
// box is (45 + 14) / 15 = 3 lines and needs 3 * 16 + 2 + 4 + 6 = 60 pixels. The single line just
// returns its present height.
int CellEditor::textHeight(int width) const {
    if (!memo_) return height();
    const QFontMetrics fm(memo_->font());
    const int frame = 2 * memo_->frameWidth();
    const int margin = 2 * static_cast<int>(memo_->document()->documentMargin());
    QString text = memo_->toPlainText();
    // The added space gives an empty last line something to measure; otherwise the line just
    // opened by a line break would not be counted.
    if (text.isEmpty() || text.endsWith(u'\n')) text += u' ';
    // Lines as the editor wraps them, each as high as the editor spaces its lines.
    const QRect b = fm.boundingRect(QRect(0, 0, std::max(1, width - frame - margin - 4), 1000000),
                                    Qt::TextWordWrap, text);
    const int lines = std::max(1, (b.height() + fm.height() - 1) / fm.height());
    return lines * fm.lineSpacing() + frame + margin + 6;
}

void CellEditor::setText(const QString& text) {
    if (memo_) {
        // Setting equal text again would move the cursor and drop the undo history, so nothing is
        // touched.
        if (memo_->toPlainText() == text) return;
        {
            // Unblocked, the change would go to the tree as if the user had typed it. The blocked
            // handler also places the editor, so that call is made directly below.
            const QSignalBlocker b(memo_);
            memo_->setPlainText(text);
        }
        // Typing goes on after the text, as a person expects.
        memo_->moveCursor(QTextCursor::End);
        tree_->placeEditor();
    } else {
        if (line_->text() == text) return;
        line_->setText(text);
        line_->end(false);
    }
}

void CellEditor::resizeEvent(QResizeEvent*) {
    // The button is as wide as the editor is high, up to 20 pixels: an editor of 100 by 18 leaves
    // 82 for the text. The button's height is also held to one row, so it stays at the top of a
    // taller editor.
    const int bw = button_ ? std::min(height(), 20) : 0;
    textWidget()->setGeometry(0, 0, width() - bw, height());
    if (button_)
        button_->setGeometry(width() - bw, 0, bw, std::min(height(), tree_->options_.rowHeight));
}

bool CellEditor::eventFilter(QObject* o, QEvent* e) {
    // Returning true keeps a key from the text widget; false lets the widget handle it as usual.
    if (o != textWidget() || e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (memo_ && (k->modifiers() & Qt::ShiftModifier)) {
                memo_->insertPlainText(QStringLiteral("\n"));  // a line break in the value
                return true;
            }
            tree_->editorReturn();
            return true;
        case Qt::Key_Escape:
            tree_->editorEscape();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Qt usually reports Shift+Tab as Backtab, but Tab with the Shift modifier is also
            // taken as going backwards.
            tree_->navigateTab(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        case Qt::Key_F4:
            tree_->dropDown();
            return true;
        case Qt::Key_Down:
            if (k->modifiers() & Qt::AltModifier) {
                tree_->dropDown();
                return true;
            }
            return false;
        default:
            break;
    }
    // While the list is closed, a printable key goes to pickTyped, whose result decides whether
    // the line also receives it. Ctrl and Alt combinations and keys such as Backspace go straight
    // to the line.
    if (kind_ == TColumnKind::PickList && !tree_->droppedDown()) {
        const QString text = k->text();
        const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if (!mods && text.size() >= 1 && text.at(0).isPrint())
            return tree_->pickTyped(text.toUcs4().front());
    }
    return false;
}

}  // namespace platform
