/*
 * Builds a modal message box in code, with a read-only memo and an OK button, and offers one call
 * that fills it, shows it and returns once it is dismissed.
 */
#include "window/MessageDlg.h"

#include <memory>

using namespace platform;

TMessageForm::TMessageForm() {
    setName("MessageForm");
    setCaption("显示信息");
    setBorderStyle(TBorderStyle::Dialog);
    setPosition(TPosition::ScreenCenter);
    TFont f;
    f.Name = "宋体";
    f.Charset = 134;
    f.Height = -12;
    setFont(f);
    setClientSize(386, 223);

    mmoInfo = new TMemo(this);
    mmoInfo->setName("mmoInfo");
    mmoInfo->setBounds(16, 16, 353, 161);
    mmoInfo->setReadOnly(true);
    mmoInfo->setScrollBars(TScrollStyle::Vertical);

    btnOK = new TButton(this);
    btnOK->setName("btnOK");
    btnOK->setCaption("确定");
    btnOK->setBounds(296, 189, 75, 25);
    // Keeps the gaps to the right and bottom edges when the size changes: 386 - 296 - 75 = 15 and
    // 223 - 189 - 25 = 9 pixels.
    btnOK->setAnchors(akRight | akBottom);
    btnOK->modalResult = TModalResult::OK;
    doCreate();
}

TMessageForm::~TMessageForm() = default;

void ShowMessageText(const std::string& text, const std::string& caption) {
    // Released on every way out, also when showing raises.
    auto form = std::make_unique<TMessageForm>();
    if (!caption.empty()) form->setCaption(caption);
    form->mmoInfo->setText(text);
    form->showModal();
}
