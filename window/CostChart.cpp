/*
 * Finds the cost rows of the calculation tree by item code and hands their names and amounts to a
 * pie chart on the same page. No pointer to the chart is kept: each function looks it up by its
 * control name, so before InstallCostChart has run the others do nothing or return false. The
 * amounts are read from the tree anew at each refresh, which the page button triggers after its
 * own handler.
 */
#include "window/CostChart.h"

#include <string>
#include <vector>

#include "components/AsButtons.h"
#include "platform/TreeList.h"
#include "platform/chart/PieChart.h"
#include "shared/AppFuncs.h"
#include "tree/InfoColumns.h"
#include "window/BaseInfoFrm.h"

using namespace platform;

namespace {

// The parts that add up to the total cost "ZZJ", by item code.
const char* const kParts[] = {"QDF", "QSF", "QTF", "GF", "SJ"};

TPieChart* chartOf(TBaseInfoForm& form) {
    return form.tabCalcInfo ? dynamic_cast<TPieChart*>(form.tabCalcInfo->findControl("chtCost"))
                            : nullptr;
}

}  // namespace

void InstallCostChart(TBaseInfoForm& form) {
    // A second call ends here, so the button's handler is not wrapped twice.
    if (!form.tabCalcInfo || chartOf(form)) return;
    auto* chart = new TPieChart(form.tabCalcInfo);
    chart->setName("chtCost");
    chart->setAlign(TAlign::Right);
    chart->setWidth(400);
    // A larger screen gives the chart, not only the tree, more room.
    chart->followParentWidth(0.45, 400);
    chart->setTitle("费用组成");
    TBaseInfoForm* target = &form;
    if (form.btnCalcInfo) {
        // The handler already set is kept and run first, so the page is opened before its amounts
        // are read.
        TNotifyEvent open = form.btnCalcInfo->OnClick;
        form.btnCalcInfo->OnClick = [open, target](TObject* sender) {
            if (open) open(sender);
            RefreshCostChart(*target);
        };
    }
}

void RefreshCostChart(TBaseInfoForm& form) {
    TPieChart* chart = chartOf(form);
    if (!chart || !form.tlCalcInfo) return;
    std::vector<TChartSlice> slices;
    // The slices follow the order of kParts, not of the rows. A code without a top-level row gives
    // no slice, and an amount that is no number counts as 0.
    for (const char* code : kParts) {
        for (int i = 0; i < form.tlCalcInfo->count(); ++i) {
            TTreeListNode* row = form.tlCalcInfo->item(i);
            if (row->text(InfoColumn::Code) != code) continue;
            slices.push_back({row->text(InfoColumn::Name),
                              StrToFloatDef(Trim(row->text(InfoColumn::Content)), 0)});
            break;
        }
    }
    chart->setSlices(slices);
}

void SetCostChartVisible(TBaseInfoForm& form, bool visible) {
    if (TPieChart* chart = chartOf(form)) {
        chart->setVisible(visible);
        form.tabCalcInfo->realign();
    }
}

bool CostChartVisible(TBaseInfoForm& form) {
    TPieChart* chart = chartOf(form);
    return chart && chart->visible();
}
