#pragma once

#include "platform/Controls.h"

class QEventLoop;
class QKeyEvent;

namespace platform {

enum class TPosition { Designed, ScreenCenter };
enum class TBorderStyle { Sizeable, Dialog, Single, None };

// A window, or a form docked into a container of another window. A form belongs to whoever
// created it, never to the container it is docked in.
class PLATFORM_API TForm : public TWinControl {
public:
    // Without parent the form is a window of its own, hidden until shown.
    explicit TForm(TWinControl* parent = nullptr);
    ~TForm() override;

    // Shows the form modally and returns how it was closed. Scripted answers
    // (platform/Dialogs.h) stand in for the user; without a display and without a
    // script the form is not shown and the result is Cancel.
    TModalResult showModal();
    bool modal() const { return modal_; }
    TModalResult modalResult() const { return modalResult_; }
    // Setting a result other than None closes a modal form.
    void setModalResult(TModalResult r);
    // Closes the form (OnClose, then hidden; a modal form returns Cancel).
    void close();
    // Runs OnCloseQuery: whether the form may close now.
    bool closeQuery();
    // Whether the form holds typed work not stored yet (which its close query asks about);
    // a form with docked forms asks them too.
    virtual bool hasUnsavedChanges() const;

    TPosition position() const { return position_; }
    void setPosition(TPosition p) { position_ = p; }
    TBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TBorderStyle b);
    void setClientSize(int width, int height) { setBounds(left(), top(), width, height); }

    // Makes the form a child of the container, filling it, and shows it.
    void dockInto(TWinControl* container);

    // Fires OnCreate once; a derived window calls it when its components exist.
    void doCreate();
    // Fires OnDestroy once; a derived window whose handler reads its fields calls it
    // first thing in its destructor, otherwise the base destructor does.
    void doDestroy();
    // The window lost activation, as when the user clicks into another window.
    void deactivate();
    void activate();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    // Asked before the form closes; a handler that clears canClose keeps it open.
    std::function<void(TForm& sender, bool& canClose)> OnCloseQuery;
    TNotifyEvent OnClose;
    TNotifyEvent OnDestroy;

    bool ownedByParent() const override { return false; }

protected:
    void widgetEvent(QEvent* e) override;
    // Escape and Enter of a modal form; true when taken.
    bool keyOfModal(QKeyEvent* e);
    void applyCaption() override;

private:
    bool created_ = false;
    bool destroyed_ = false;
    bool modal_ = false;
    bool closing_ = false;
    TModalResult modalResult_ = TModalResult::None;
    TPosition position_ = TPosition::Designed;
    TBorderStyle borderStyle_ = TBorderStyle::Sizeable;
    QEventLoop* loop_ = nullptr;
};

// The form a control sits on (the control itself when it is a form); none when loose.
PLATFORM_API TForm* parentForm(TControl* control);

}  // namespace platform
