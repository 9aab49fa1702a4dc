// The cost-composition chart beside the calculation tree.
#include <filesystem>

#include "platform/Render.h"
#include "platform/chart/PieChart.h"
#include "tests/window/WindowFixture.h"
#include "window/CostChart.h"

using namespace windowtest;
using namespace platform;

namespace {

// Drives the cost chart from a document whose group 3 items hold a total and its parts. The
// fixture opens the document and sizes the form; the test then clicks to the calculation page,
// compares the chart's labels, edits an amount in the tree, refreshes and finally hides the chart.
// The base SetUp has to run first, because OpenWithManagers writes its document into the folder
// set up there.
class CostChartTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        OpenWithManagers({
            {.Code = "ZZJ", .Content = "1000", .GroupNo = 3, .Name = "总造价", .SEQ = 1},
            {.Code = "QDF", .Content = "600", .GroupNo = 3, .Name = "分部分项工程费", .SEQ = 2},
            {.Code = "QSF", .Content = "150", .GroupNo = 3, .Name = "措施项目费", .SEQ = 3},
            {.Code = "QTF", .Content = "0", .GroupNo = 3, .Name = "其他项目费", .SEQ = 4},
            {.Code = "GF", .Content = "50", .GroupNo = 3, .Name = "规费", .SEQ = 5},
            {.Code = "SJ", .Content = "200", .GroupNo = 3, .Name = "税金", .SEQ = 6},
        });
        // The size matters to the test: the width check after hiding needs a form wider than 700.
        Form->setBounds(0, 0, 1016, 694);
        Form->show();
    }
    TPieChart* Chart() {
        return dynamic_cast<TPieChart*>(Form->tabCalcInfo->findControl("chtCost"));
    }
};

// Opening the calculation page shows the parts of the total with amounts and shares; a
// changed amount shows at the next refresh; the chart can be hidden.
TEST_F(CostChartTest, ShowsThePartsOfTheTotal) {
    Form->btnCalcInfo->click();
    ASSERT_NE(Chart(), nullptr);
    EXPECT_TRUE(Chart()->visible());
    // The parts add up to 1000, so 600 gives 60.0%. The total ZZJ gets no label of its own, nor
    // does QTF with its amount of 0.
    EXPECT_EQ(Chart()->labels(), (std::vector<std::string>{
                                     "分部分项工程费 600.00 (60.0%)", "措施项目费 150.00 (15.0%)",
                                     "规费 50.00 (5.0%)", "税金 200.00 (20.0%)"}));
    const std::string dir = WINDOW_SHOTS_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(renderToPng(*Form, dir + "/calculation-chart.png"));

    for (int i = 0; i < Form->tlCalcInfo->count(); ++i)
        if (Form->tlCalcInfo->item(i)->text(9) == "SJ")
            Form->tlCalcInfo->item(i)->setText(7, "400");
    RefreshCostChart(*Form);
    // The share is taken of the parts' new sum: 600 + 150 + 50 + 400 = 1200, and 400 / 1200 is
    // 33.3%. Measured against the 1000 first stored for ZZJ it would be 40.0%.
    EXPECT_EQ(Chart()->labels().back(), "税金 400.00 (33.3%)");

    SetCostChartVisible(*Form, false);
    EXPECT_FALSE(CostChartVisible(*Form));
    EXPECT_GT(Form->tlCalcInfo->width(), 700) << "the tree takes the room";
}

}  // namespace
