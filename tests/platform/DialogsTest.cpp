// The standard dialogs answered by scripts: what each returns, the default extension, the
// filters, and that nothing waits for a user when there is no screen.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/Framework.h"
#include "platform/UserInput.h"

using namespace platform;

namespace {

class Dialogs : public ::testing::Test {
protected:
    // The tests count the history from its first entry and script their own answers, so each one
    // has to start from an empty state.
    void SetUp() override {
        TApplication::ensureQtApp();
        dialogs::reset();
    }
    // An answer left over means that a dialog the test expected did not ask for it.
    void TearDown() override {
        EXPECT_EQ(dialogs::pendingAnswers(), 0) << "an answer was not used";
    }
};

TEST_F(Dialogs, QuestionAnswers) {
    // Answers are queued and used up in the order they were given, one for each dialog.
    dialogs::answerQuestion(true);
    dialogs::answerQuestion(false);
    // The function returns the Windows button codes: 6 for yes and 7 for no.
    EXPECT_EQ(ShowQueryMsg("确定要删除当前选中的所有节点吗？", false), 6);
    EXPECT_EQ(ShowQueryMsg("again", false), 7);
    EXPECT_EQ(ShowQueryMsg("unanswered", true), 7) << "without a screen nobody says yes";
    ASSERT_EQ(dialogs::history().size(), 3u);
    EXPECT_EQ(dialogs::history()[0].text, "确定要删除当前选中的所有节点吗？");
    EXPECT_TRUE(dialogs::history()[1].answered);
    // A question nobody answered is still recorded, marked as such, so a test can find a dialog it
    // did not expect.
    EXPECT_FALSE(dialogs::history()[2].answered);
}

TEST_F(Dialogs, SaveAddsTheDefaultExtensionOnlyWhenNoneIsTyped) {
    struct Case {
        const char* typed;
        const char* ext;
        const char* result;
    };
    // The extension may be given with or without its dot. Only a dot in the last part of the path
    // counts as a typed extension: "/t/v1.2/a" still gets ".XLS", while "/t/a.xls" keeps its own.
    // A bare name such as "b" is put into the initial directory.
    const Case cases[] = {
        {"/t/模板", ".Data", "/t/模板.Data"},
        {"/t/模板", "Data", "/t/模板.Data"},
        {"/t/说明", "rtf", "/t/说明.rtf"},
        {"/t/a.xls", ".XLS", "/t/a.xls"},
        {"/t/v1.2/a", ".XLS", "/t/v1.2/a.XLS"},
        {"b", ".Data", "/init/b.Data"},
        {"/t/c", "", "/t/c"},
    };
    for (const Case& c : cases) {
        dialogs::answerSave(c.typed);
        std::string name = "preset.Data";
        EXPECT_TRUE(ExecSaveDlg(name, "模板文件(*.Data)|*.Data", c.ext, "/init"));
        EXPECT_EQ(name, c.result) << c.typed << " + " << c.ext;
    }
    // An empty optional plays the user who cancels, which differs from having no answer queued.
    dialogs::answerSave(std::nullopt);
    std::string name = "preset.Data";
    EXPECT_FALSE(ExecSaveDlg(name, "", ".Data", "/init"));
    EXPECT_EQ(name, "preset.Data") << "cancel leaves the name";
    // The history holds the name the dialog was opened with, so a test can check what was proposed
    // to the user.
    EXPECT_EQ(dialogs::history().back().fileName, "preset.Data");
    EXPECT_EQ(dialogs::history().back().defaultExt, ".Data");
}

TEST_F(Dialogs, OpenReturnsTheChosenPath) {
    dialogs::answerOpen("/data/模板.Data");
    dialogs::answerOpen(std::nullopt);
    std::string name;
    EXPECT_TRUE(ExecOpenDlg(name, "模板文件(*.Data)|*.Data", "/data"));
    EXPECT_EQ(name, "/data/模板.Data");
    name = "kept";
    EXPECT_FALSE(ExecOpenDlg(name, "模板文件(*.Data)|*.Data", "/data"));
    EXPECT_EQ(name, "kept");
    EXPECT_FALSE(ExecOpenDlg(name, "", "/data")) << "unanswered without a screen: cancel";
    EXPECT_EQ(dialogs::history()[0].filter, "模板文件(*.Data)|*.Data");
    EXPECT_EQ(dialogs::history()[0].initialDir, "/data");
}

TEST_F(Dialogs, FiltersInQtForm) {
    EXPECT_EQ(qtFilter("模板文件(*.Data)|*.Data"), "模板文件(*.Data)") << "the pattern once";
    EXPECT_EQ(qtFilter("导出EXCEL(*.XLS)|*.XLS"), "导出EXCEL(*.XLS)");
    // The pairs of caption and pattern become entries joined by ";;", and the patterns within one
    // entry are split by blanks. The pattern is added in brackets only when the caption does not
    // already contain it.
    EXPECT_EQ(qtFilter("RTF|*.rtf|Word|*.doc;*.docx"), "RTF (*.rtf);;Word (*.doc *.docx)");
    EXPECT_EQ(qtFilter(""), "");
}

TEST_F(Dialogs, SaveChangesQuestionAnsweredByKeysAndClicks) {
    dialogs::answerSaveChanges(idNo);
    EXPECT_EQ(ShowSaveChangesQuery("scripted"), idNo);
    EXPECT_EQ(ShowSaveChangesQuery("unanswered"), idCancel) << "without a screen: cancel";

    // The real box, answered as a person does while it waits.
    dialogs::setInteractive(true);
    // Each case names either a key or the caption of a button to click. Return gives yes, so
    // saving is the default, and Escape means the same as cancel.
    const struct {
        const char* how;
        int expected;
    } cases[] = {{"Return", idYes}, {"Escape", idCancel}, {"不保存", idNo}, {"取消", idCancel}};
    for (const auto& c : cases) {
        QStringList buttons;
        // The call below blocks until the box closes, so the answer is queued first and runs in
        // the box's own event loop. The captured locals are still alive then, because the call has
        // not returned.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            const std::string how = c.how;
            if (how == "Return" || how == "Escape") {
                // The key goes to the widget with the focus, as it would from a keyboard, or to
                // the box itself if nothing has it.
                pressKeyOn(box->focusWidget() ? box->focusWidget() : box,
                           how == "Return" ? TKey::Return : TKey::Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QString::fromStdString(how)) clickWidget(b, 5, 5);
        });
        EXPECT_EQ(ShowSaveChangesQuery("编制说明已修改，是否保存？"), c.expected) << c.how;
        // The order of the buttons depends on the platform, so both lists are sorted before they
        // are compared.
        buttons.sort();
        QStringList chinese{"不保存", "保存", "取消"};
        chinese.sort();
        EXPECT_EQ(buttons, chinese) << "in Chinese";
    }
    // Back to scripted answers, or a later dialog could wait for a user who is not there.
    dialogs::setInteractive(false);
    EXPECT_EQ(dialogs::history().back().kind, TDialogKind::SaveChanges);
}

TEST_F(Dialogs, ModalFormsAndMessages) {
    TForm form;
    form.setCaption("显示信息");
    auto* ok = new TButton(&form);
    ok->modalResult = TModalResult::OK;
    bool shown = false;
    // The script runs while the form is on screen, so it can look at the form and press its
    // buttons. The value it returns counts only if no button has set a result: here OK from the
    // click wins over Cancel.
    dialogs::answerModal([&](TForm& f) {
        shown = f.widget()->isVisible() && f.modal();
        ok->click();
        return TModalResult::Cancel;
    });
    EXPECT_EQ(form.showModal(), TModalResult::OK) << "the button's result wins";
    EXPECT_TRUE(shown);
    EXPECT_FALSE(form.widget()->isVisible());
    // The one script is used up, so this second run has no answer and ends as cancelled. It still
    // enters the history, which makes three entries with the message below.
    EXPECT_EQ(form.showModal(), TModalResult::Cancel) << "unanswered without a screen";

    ShowMessage("检测通过!");
    ASSERT_EQ(dialogs::history().size(), 3u);
    EXPECT_EQ(dialogs::history()[0].kind, TDialogKind::Modal);
    EXPECT_EQ(dialogs::history()[0].text, "显示信息");
    EXPECT_EQ(dialogs::history()[2].kind, TDialogKind::Message);
    EXPECT_EQ(dialogs::history()[2].text, "检测通过!");
}

}  // namespace
