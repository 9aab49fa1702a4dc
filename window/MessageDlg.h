#pragma once
#include <string>

#include "platform/Controls.h"
#include "platform/Form.h"

// A modal dialog that shows a longer text read-only in a scrollable box.
class TMessageForm : public platform::TForm {
public:
    TMessageForm();
    ~TMessageForm() override;

    platform::TMemo* mmoInfo = nullptr;
    platform::TButton* btnOK = nullptr;
};

// Shows the text (lines separated by CR LF) modally; an empty caption keeps "显示信息".
void ShowMessageText(const std::string& text, const std::string& caption);
