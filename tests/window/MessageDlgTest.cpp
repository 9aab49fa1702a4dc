// The message window: caption, read-only text box, OK button, released after showing.
#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "window/MessageDlg.h"

using namespace platform;

namespace {

// Checks the message window both as a bare form and through ShowMessageText. In the second case a
// handler given to answerModal receives the form while it is shown, reads or clicks its controls,
// and copies what the test compares into locals, since the form is gone once the call returns.
// Handlers and history are shared by the whole process, so they are reset before and after each
// test.
class MessageDlgTest : public ::testing::Test {
protected:
    void SetUp() override { dialogs::reset(); }
    void TearDown() override { dialogs::reset(); }
};

TEST_F(MessageDlgTest, Layout) {
    TMessageForm form;
    EXPECT_EQ(form.caption(), "显示信息");
    EXPECT_EQ(form.borderStyle(), TBorderStyle::Dialog);
    EXPECT_EQ(form.position(), TPosition::ScreenCenter);
    EXPECT_EQ(form.clientWidth(), 386);
    EXPECT_EQ(form.clientHeight(), 223);
    EXPECT_EQ(form.font().Name, "宋体");
    EXPECT_EQ(form.font().Charset, 134);
    // The rectangle is written as left, top, right, bottom, so the added numbers are the width 353
    // and the height 161.
    EXPECT_EQ(form.mmoInfo->boundsRect(), (TRect{16, 16, 16 + 353, 16 + 161}));
    EXPECT_TRUE(form.mmoInfo->readOnly());
    EXPECT_EQ(form.mmoInfo->scrollBars(), TScrollStyle::Vertical);
    EXPECT_EQ(form.btnOK->caption(), "确定");
    EXPECT_EQ(form.btnOK->boundsRect(), (TRect{296, 189, 296 + 75, 189 + 25}));
    // Anchored right and bottom, the button keeps its distance to that corner when the form is
    // resized: 386 - 371 = 15 across and 223 - 214 = 9 down.
    EXPECT_EQ(form.btnOK->anchors(), akRight | akBottom);
}

TEST_F(MessageDlgTest, CaptionAndText) {
    // An empty caption leaves the form's own one in place; any other text replaces it.
    const struct {
        const char* caption;
        const char* shown;
    } cases[] = {{"", "显示信息"}, {"检查必填项", "检查必填项"}};
    for (const auto& c : cases) {
        std::string caption, text;
        dialogs::answerModal([&](TForm& form) {
            auto& m = dynamic_cast<TMessageForm&>(form);
            caption = m.caption();
            text = m.mmoInfo->text();
            return TModalResult::OK;
        });
        ShowMessageText("第一行\r\n第二行", c.caption);
        EXPECT_EQ(caption, c.shown);
        // The text goes in with CRLF and is read back from the box with plain LF.
        EXPECT_EQ(text, "第一行\n第二行");
    }
}

TEST_F(MessageDlgTest, OkClosesTheDialog) {
    TModalResult closedWith = TModalResult::None;
    dialogs::answerModal([&](TForm& form) {
        dynamic_cast<TMessageForm&>(form).btnOK->click();
        closedWith = form.modalResult();
        // The handler returns None on purpose: the OK in the history below must then come from the
        // button's click.
        return TModalResult::None;
    });
    ShowMessageText("x", "");
    EXPECT_EQ(closedWith, TModalResult::OK);
    ASSERT_EQ(dialogs::history().size(), 1u);
    EXPECT_EQ(dialogs::history()[0].kind, TDialogKind::Modal);
    EXPECT_EQ(dialogs::history()[0].result, static_cast<int>(TModalResult::OK));
}

TEST_F(MessageDlgTest, ManyLinesScrollAndCannotBeChanged) {
    std::string longText;
    // The break goes before each line but the first, so 60 items give exactly 60 lines and no
    // empty one at the end.
    for (int i = 1; i <= 60; ++i)
        longText +=
            (i > 1 ? "\r\n" : "") + std::string("必填项：[项目") + std::to_string(i) + "]未填写！";
    bool scrollable = false;
    size_t lines = 0;
    dialogs::answerModal([&](TForm& form) {
        auto& m = dynamic_cast<TMessageForm&>(form);
        lines = m.mmoInfo->lines().size();
        scrollable = m.mmoInfo->scrollBars() == TScrollStyle::Vertical && m.mmoInfo->readOnly();
        return TModalResult::OK;
    });
    ShowMessageText(longText, "检查必填项");
    EXPECT_EQ(lines, 60u);
    EXPECT_TRUE(scrollable);
}

}  // namespace
