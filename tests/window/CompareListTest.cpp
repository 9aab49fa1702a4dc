// The comparison with another document in the window: the list of differences and Enter on
// one, through the keys a person presses.
#include <QApplication>
#include <QTest>

#include "host/HostError.h"
#include "host/IoModule.h"
#include "platform/Dialogs.h"
#include "tests/window/WindowFixture.h"
#include "window/CompareList.h"

using namespace windowtest;
using namespace platform;

namespace {

class CompareListTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        OpenWithManagers({{.Code = "YSMC", .Content = "某路", .Name = "预算名称", .Kind = 1},
                          {.Code = "JSDW", .Content = "甲公司", .Name = "建设单位", .Kind = 1},
                          {.Code = "QLZC", .Content = "100m", .GroupNo = 2, .Name = "桥梁总长"}});
        Form->show();
        Form->widget()->activateWindow();
        QApplication::setActiveWindow(Form->widget());
    }
};

// The other document differs in one item, lacks one and has one more: three rows; Enter on
// the changed one closes the list and opens the item's editor on its page.
TEST_F(CompareListTest, ListsTheDifferencesAndEnterGoesToTheItem) {
    const std::string other =
        testsupport::TDocumentBuilder(Dir.File("Other.db"))
            .Items({{.Code = "YSMC", .Content = "某路", .Name = "预算名称", .Kind = 1},
                    {.Code = "QLZC", .Content = "120m", .GroupNo = 2, .Name = "桥梁总长"},
                    {.Code = "SDZC", .Content = "0", .GroupNo = 2, .Name = "隧道总长"}})
            .Build();
    std::vector<std::vector<std::string>> rows;
    dialogs::answerModal([&](TForm& form) {
        auto& list = dynamic_cast<TCompareForm&>(form);
        for (int i = 0; i < list.lstDifferences->count(); ++i) {
            // The totals the window computes are the open document's alone.
            if (list.lstDifferences->item(i)->text(1) == "0") continue;
            std::vector<std::string> row;
            for (int c = 0; c < 6; ++c) row.push_back(list.lstDifferences->item(i)->text(c));
            rows.push_back(row);
        }
        for (int i = 0; i < list.lstDifferences->count(); ++i)
            if (list.lstDifferences->item(i)->text(2) == "QLZC")
                list.lstDifferences->clickCell(list.lstDifferences->item(i), 0);
        QWidget* keys = list.lstDifferences->keyboardWidget();
        QApplication::setActiveWindow(form.widget());
        keys->setFocus();
        QTest::keyClick(keys, Qt::Key_Return);
        return form.modalResult();
    });
    ShowCompareList(*Form, other);

    const std::vector<std::vector<std::string>> expected = {
        {"只在本文档", "1", "JSDW", "建设单位", "甲公司", ""},
        {"不同", "2", "QLZC", "桥梁总长", "100m", "120m"},
        {"只在对方", "2", "SDZC", "隧道总长", "", "0"}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(Form->pgcInfo->activePageIndex(), 2);
    TTreeList* t = Form->tlAttrInfo;
    ASSERT_NE(t->focusedNode(), nullptr);
    EXPECT_EQ(t->focusedNode()->text(1), "桥梁总长");
    EXPECT_TRUE(t->editing());
    t->cancelEditor();
}

// A document compared with its copy has no differences; a missing one is an error.
TEST_F(CompareListTest, ACopyHasNoDifferencesAndAMissingDocumentIsAnError) {
    const std::string copy = Dir.File("Copy.db");
    TIoModule::CopyDocument(Dir.File("Unit.db"), copy);
    int rows = -1;
    dialogs::answerModal([&](TForm& form) {
        rows = dynamic_cast<TCompareForm&>(form).lstDifferences->count();
        return TModalResult::Cancel;
    });
    ShowCompareList(*Form, copy);
    EXPECT_EQ(rows, 0);
    EXPECT_THROW(ShowCompareList(*Form, Dir.File("Missing.db")), EHostError);
}

}  // namespace
