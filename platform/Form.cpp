#include "platform/Form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Framework.h"
#include "platform/QtText.h"

namespace platform {

TForm::TForm(TWinControl* parent) : TWinControl(parent, newWidget<QWidget>()) {
    if (!parent) widget()->setWindowFlag(Qt::Window);
    setBounds(0, 0, 640, 480);
    setColor(clBtnFace);
    TFont f;
    f.Charset = GB2312_CHARSET;
    setFont(f);
}

TForm::~TForm() {
    doDestroy();
    if (loop_) loop_->exit();
    // The screen must not keep a pointer to a form that is gone.
    if (Screen && Screen->ActiveForm() == this) Screen->setActiveForm(nullptr);
}

void TForm::doCreate() {
    if (created_) return;
    // Set before the handler runs, so a doCreate() call from inside OnCreate does not fire it
    // again.
    created_ = true;
    if (OnCreate) OnCreate(this);
}

void TForm::doDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (OnDestroy) OnDestroy(this);
}

void TForm::applyCaption() {
    widget()->setWindowTitle(qs(caption()));
}

void TForm::setBorderStyle(TBorderStyle b) {
    borderStyle_ = b;
    if (parent()) return;
    Qt::WindowFlags f = Qt::Window;
    if (b == TBorderStyle::Dialog) f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (b == TBorderStyle::None) f = Qt::Window | Qt::FramelessWindowHint;
    // Qt hides a visible window when its flags change, so it has to be shown again.
    const bool shown = widget()->isVisible();
    widget()->setWindowFlags(f);
    if (shown) widget()->show();
}

void TForm::dockInto(TWinControl* container) {
    setParent(container);
    setAlign(TAlign::Client);
    show();
}

void TForm::setModalResult(TModalResult r) {
    modalResult_ = r;
    // In a scripted run there is no loop to end; showModal reads the stored result once the answer
    // function returns.
    if (modal_ && r != TModalResult::None && loop_) loop_->exit();
}

bool TForm::closeQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(*this, canClose);
    return canClose;
}

bool TForm::hasUnsavedChanges() const {
    std::vector<const TControl*> pending;
    for (int i = 0; i < controlCount(); ++i) pending.push_back(control(i));
    while (!pending.empty()) {
        const TControl* c = pending.back();
        pending.pop_back();
        if (auto* form = dynamic_cast<const TForm*>(c)) {
            if (form->hasUnsavedChanges()) return true;
        } else if (auto* container = dynamic_cast<const TWinControl*>(c)) {
            for (int i = 0; i < container->controlCount(); ++i)
                pending.push_back(container->control(i));
        }
    }
    return false;
}

void TForm::close() {
    if (closing_) return;
    if (!closeQuery()) return;
    // Makes a close() called from OnClose return at once.
    closing_ = true;
    if (OnClose) OnClose(this);
    // A result already set, by OnClose for one, is kept.
    if (modal_ && modalResult_ == TModalResult::None) setModalResult(TModalResult::Cancel);
    hide();
    closing_ = false;
}

TModalResult TForm::showModal() {
    modal_ = true;
    modalResult_ = TModalResult::None;
    if (position_ == TPosition::ScreenCenter && !parent()) {
        if (auto* s = QGuiApplication::primaryScreen()) {
            const QRect g = s->availableGeometry();
            // A 640 x 480 form on a free area of 1920 x 1040 at (0, 0) lands at (640, 280).
            setBounds(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2,
                      width(), height());
        }
    }
    TModalResult result = TModalResult::Cancel;
    bool answered = false;
    if (auto answer = dialogs::takeModalAnswer()) {
        answered = true;
        show();
        const TModalResult r = (*answer)(*this);
        // A result set on the form, as by a clicked button, wins over the function's return value.
        result = modalResult_ != TModalResult::None ? modalResult_ : r;
        hide();
    } else if (!dialogs::headless()) {
        answered = true;
        widget()->setWindowModality(Qt::ApplicationModal);
        show();
        QEventLoop loop;
        loop_ = &loop;
        // A handler run by show() may have set the result already, before loop_ was there to be
        // ended; entering the loop then would wait for an exit that has passed.
        if (modalResult_ == TModalResult::None) loop.exec();
        loop_ = nullptr;
        result = modalResult_ != TModalResult::None ? modalResult_ : TModalResult::Cancel;
        hide();
        // Comes after hide(), because Qt applies a change of modality only to a hidden window.
        widget()->setWindowModality(Qt::NonModal);
    }
    modal_ = false;
    modalResult_ = result;
    dialogs::recordModal(caption(), answered, result);
    return result;
}

void TForm::deactivate() {
    // Another form may have become active already; its entry must not be wiped.
    if (Screen && Screen->ActiveForm() == this) Screen->setActiveForm(nullptr);
    if (OnDeactivate) OnDeactivate(this);
}

void TForm::activate() {
    if (Screen) Screen->setActiveForm(this);
    if (OnActivate) OnActivate(this);
}

void TForm::widgetEvent(QEvent* e) {
    switch (e->type()) {
        // Only the program's own show() and hide(): the window system's show and hide
        // (restoring a minimized window, for one) are spontaneous and must not rerun them.
        case QEvent::Show:
            if (!e->spontaneous() && OnShow) OnShow(this);
            break;
        case QEvent::Hide:
            if (!e->spontaneous() && OnHide) OnHide(this);
            break;
        case QEvent::WindowActivate:
            activate();
            break;
        case QEvent::WindowDeactivate:
            deactivate();
            break;
        case QEvent::KeyPress:
            // Keys no control of a modal form took: Escape cancels it, Enter presses the
            // focused button or else the default one (the one that confirms).
            if (modal_ && keyOfModal(static_cast<QKeyEvent*>(e))) {
                e->accept();
                eatEvent_ = true;
                break;
            }
            TWinControl::widgetEvent(e);
            break;
        case QEvent::Close:
            // The window's close button: treat as close() without hiding twice.
            if (!closing_) {
                if (!closeQuery()) {
                    e->ignore();
                    eatEvent_ = true;  // the window stays open
                    break;
                }
                closing_ = true;
                if (OnClose) OnClose(this);
                if (modal_ && modalResult_ == TModalResult::None)
                    setModalResult(TModalResult::Cancel);
                closing_ = false;
            }
            break;
        default:
            TWinControl::widgetEvent(e);
            break;
    }
}

bool TForm::keyOfModal(QKeyEvent* e) {
    if (e->modifiers() & ~Qt::KeypadModifier) return false;
    if (e->key() == Qt::Key_Escape) {
        setModalResult(TModalResult::Cancel);
        return true;
    }
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    TButton* focused = nullptr;
    TButton* confirming = nullptr;
    std::vector<TControl*> pending = {this};
    while (!pending.empty()) {
        TControl* c = pending.back();
        pending.pop_back();
        if (auto* button = dynamic_cast<TButton*>(c);
            button && button->showing() && button->enabled()) {
            if (button->widget()->hasFocus()) focused = button;
            if (button->isDefault() || (!confirming && button->modalResult == TModalResult::OK))
                confirming = button;
        }
        if (auto* container = dynamic_cast<TWinControl*>(c))
            for (int i = 0; i < container->controlCount(); ++i)
                pending.push_back(container->control(i));
    }
    TButton* pressed = focused ? focused : confirming;
    if (!pressed) return false;
    pressed->click();
    return true;
}

// The search starts at the control and stops at the innermost form, so a control on a docked form
// yields that form, not the window around it. Null gives null.
TForm* parentForm(TControl* control) {
    for (TControl* c = control; c; c = c->parent())
        if (auto* f = dynamic_cast<TForm*>(c)) return f;
    return nullptr;
}

}  // namespace platform
