// From the required-item report to the missing item, through the keys and the mouse.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include "platform/TreeListView.h"
#include "tests/window/WindowFixture.h"
#include "window/RequiredReport.h"

using namespace windowtest;
using namespace platform;

namespace {

// Follows a line of the required-item report to the item it names. The plain test feeds lines to
// ReportLineTarget and compares page and name; the window tests run CheckRequired, act on the
// report's text box inside the modal handler, and look at the page, row and editor once the report
// has closed. Whatever is to happen in the report must therefore be done in the callback given to
// Check.
TEST(ReportLineTargetTest, NamesThePageAndTheItemOfALine) {
    const std::vector<std::string> lines = {
        "[预算、招投标信息]存在未填写的必填项!",
        "必填项：[建设单位]未填写！",
        "[工程特征信息]存在未填写的必填项!",
        "必填项：[桥梁总长]未填写！",
        "必填项：[含[括号]的名称]未填写！",
        "[备案信息]存在未填写的必填项!",
        "必填项：[立项文号]未填写！",
        "请返回界面完成填写",
    };
    const struct {
        int Line;
        int Page;
        const char* Name;
    } cases[] = {
        {0, -1, ""},        {1, 0, "建设单位"}, {3, 2, "桥梁总长"}, {4, 2, "含[括号]的名称"},
        {6, 6, "立项文号"}, {7, -1, ""},        {8, -1, ""},        {-1, -1, ""}};
    for (const auto& c : cases) {
        const TReportTarget target = ReportLineTarget(lines, c.Line);
        EXPECT_EQ(target.Page, c.Page) << c.Line;
        EXPECT_EQ(target.Name, c.Name) << c.Line;
    }
    EXPECT_EQ(ReportLineTarget({"必填项：[甲]未填写！"}, 0).Page, -1) << "no section above";
}

// Opens three items with Flag 4, the value Check passes on. Two of them have no content, one on
// the budget page and one on the characteristics page, so each test has a missing item to go to.
// The window is made active because Qt gives keyboard focus only within an active window.
class RequiredReportTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        OpenWithManagers({
            {.Code = "YSMC", .Content = "某路", .Name = "预算名称", .Kind = 1, .Flag = 4},
            {.Code = "JSDW", .Content = "", .Name = "建设单位", .Kind = 1, .Flag = 4},
            {.Code = "QLZC", .Content = "", .GroupNo = 2, .Name = "桥梁总长", .Flag = 4},
        });
        Form->show();
        Form->widget()->activateWindow();
        QApplication::setActiveWindow(Form->widget());
        Form->btnBudgetInfo->click();
    }
    // Runs the check; while the report is shown, `choose` acts on its text box.
    std::string Check(const std::function<void(TForm&, QPlainTextEdit&)>& choose) {
        // Stays empty when no report is shown, so comparing the caption also proves that the
        // handler ran.
        std::string caption;
        dialogs::answerModal([&](TForm& form) {
            caption = form.caption();
            auto* memo =
                qobject_cast<QPlainTextEdit*>(dynamic_cast<TMessageForm&>(form).mmoInfo->widget());
            if (memo) choose(form, *memo);
            // A result set by the callback's key or click is passed on; if there is none, OK
            // closes the report so that CheckRequired can return.
            return form.modalResult() == TModalResult::None ? TModalResult::OK : form.modalResult();
        });
        std::string message;
        Man->CheckRequired(message, 4, true);
        return caption;
    }
    static void PutCursorOn(QPlainTextEdit& memo, const QString& line) {
        // Matches the whole line; with no match the cursor stays where it was.
        for (QTextBlock b = memo.document()->begin(); b.isValid(); b = b.next())
            if (b.text() == line) memo.setTextCursor(QTextCursor(b));
    }
};

// Enter on a line that names a missing item closes the report, shows the item's page,
// focuses its content cell and opens its editor.
TEST_F(RequiredReportTest, EnterOnALineOpensTheMissingItemsEditor) {
    const std::string caption = Check([](TForm&, QPlainTextEdit& memo) {
        PutCursorOn(memo, QStringLiteral("必填项：[桥梁总长]未填写！"));
        QTest::keyClick(&memo, Qt::Key_Return);
    });
    EXPECT_EQ(caption, "检查必填项");
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 2);
    TTreeList* t = Form->tlAttrInfo;
    ASSERT_NE(t->focusedNode(), nullptr);
    EXPECT_EQ(t->focusedNode()->text(1), "桥梁总长");
    EXPECT_EQ(t->focusedColumn(), 7);
    EXPECT_TRUE(t->editing());
    // Ends the edit without taking over its text, so no editor is open when the fixture tears the
    // window down.
    t->cancelEditor();
}

// A double-click does the same; a line that names no item leaves the report where it is.
TEST_F(RequiredReportTest, DoubleClickGoesThereAndOtherLinesDoNothing) {
    bool stillShown = false;
    Check([&](TForm& report, QPlainTextEdit& memo) {
        PutCursorOn(memo, QStringLiteral("请返回界面完成填写"));
        QTest::keyClick(&memo, Qt::Key_Return);
        // Read before the double-click, which is expected to set a result itself.
        stillShown = report.modalResult() == TModalResult::None;
        PutCursorOn(memo, QStringLiteral("必填项：[建设单位]未填写！"));
        // cursorRect is in viewport coordinates, hence the click goes to the viewport and not to
        // the box.
        const QRect line = memo.cursorRect();
        QTest::mouseDClick(memo.viewport(), Qt::LeftButton, {}, line.center());
    });
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 0);
    TTreeList* t = Form->tlBudgetInfo;
    ASSERT_NE(t->focusedNode(), nullptr);
    EXPECT_EQ(t->focusedNode()->text(1), "建设单位");
    EXPECT_TRUE(t->editing());
    t->cancelEditor();
}

}  // namespace
