/*
 * Builds the printable report from the window's trees and the manager's title lines. Each tree
 * that has rows becomes a heading and a table, with the compile description placed after the first
 * tree. TreeTable flattens a tree into rows with their levels, and ButtonCaption takes the
 * headings from the page buttons so that they match the window. The finished report is handed to
 * the caller, who decides how to output it.
 */
#include "module/BaseInfoReport.h"

#include <string>
#include <vector>

#include "components/AsButtons.h"
#include "description/RichEditFrm.h"
#include "host/IoTable.h"
#include "platform/TreeList.h"
#include "platform/report/Report.h"
#include "records/InfoMan.h"
#include "window/BaseInfoFrm.h"

namespace {

// The rows of a tree list depth first, each cell as the tree draws it; the visible columns
// in their order on screen.
platform::TReportTable TreeTable(platform::TTreeList& tree) {
    // Captions, Widths and RightAligned get one entry per column, Rows and Levels one per node;
    // keep them in step, since the shared index is what links them.
    platform::TReportTable table;
    std::vector<platform::TTreeListColumn*> columns;
    // Null columns are dropped here, so the loops below can dereference without a test.
    for (int position = 0; position < tree.visibleColumnCount(); ++position)
        if (platform::TTreeListColumn* column = tree.visibleColumn(position))
            columns.push_back(column);
    for (platform::TTreeListColumn* column : columns) {
        table.Captions.push_back(column->caption());
        table.Widths.push_back(column->width());
        table.RightAligned.push_back(column->alignment() == platform::TAlignment::Right);
    }
    // A stack replaces recursion, and pushing in reverse makes the first sibling come off first.
    // With roots A and B and children A1 and A2 under A, the stack starts as B, A; popping A
    // pushes A2, A1, so the rows come out as A, A1, A2, B.
    std::vector<platform::TTreeListNode*> pending;
    for (int i = tree.count() - 1; i >= 0; --i) pending.push_back(tree.item(i));
    while (!pending.empty()) {
        platform::TTreeListNode* node = pending.back();
        pending.pop_back();
        std::vector<std::string> row;
        for (platform::TTreeListColumn* column : columns)
            row.push_back(tree.drawCell(node, column->index()).text);
        table.Rows.push_back(std::move(row));
        table.Levels.push_back(node->level());
        for (int i = node->count() - 1; i >= 0; --i) pending.push_back(node->item(i));
    }
    return table;
}

// The fallback serves both a missing button and one with an empty caption.
std::string ButtonCaption(components::TAsSpeedButton* button, const char* fallback) {
    if (!button) return fallback;
    const std::string caption = button->Caption();
    return caption.empty() ? fallback : caption;
}

}  // namespace

std::unique_ptr<platform::TReport> BuildBaseInfoReport(TBaseInfoForm& form, TInfoMan& man) {
    auto report = std::make_unique<platform::TReport>("基本信息");
    const std::string title = man.GetTitleLine(1);
    report->addTitleLine(title.empty() ? "基本信息" : title);
    for (int line : {2, 3})
        if (const std::string text = man.GetTitleLine(line); !text.empty())
            report->addTitleLine(text);

    auto addTree = [&](components::TAsSpeedButton* button, const char* fallback,
                       platform::TTreeList* tree) {
        // Returning before addHeading keeps a missing or empty tree from leaving a heading without
        // a table.
        if (!tree || tree->totalCount() == 0) return;
        report->addHeading(ButtonCaption(button, fallback));
        report->addTable(TreeTable(*tree));
    };
    addTree(form.btnBudgetInfo, "预算信息", form.tlBudgetInfo);
    // A window of its own, never shown: the user's editor keeps its mode and its text.
    if (man.Table) {
        auto description = TRichEditForm::Create();
        // description keeps ownership and rich merely borrows it; a form of another class gives
        // null and the section is skipped.
        auto* rich = dynamic_cast<TRichEditForm*>(description.get());
        if (rich && rich->RichEdt) {
            rich->SetInfoTable(man.Table);
            rich->OpenDescription();
            if (!rich->RichEdt->text().empty()) {
                report->addHeading(ButtonCaption(form.btnCompileInfo, "编制说明"));
                report->addRichText(*rich->RichEdt);
            }
        }
    }
    addTree(form.btnAttrInfo, "工程特征", form.tlAttrInfo);
    addTree(form.btnCalcInfo, "计算信息", form.tlCalcInfo);
    addTree(form.btnTechNorm, "技术经济指标", form.tlTechNorm);
    // The filing page is left out where its button is hidden.
    if (!form.btnOnlineFiling || form.btnOnlineFiling->visible())
        addTree(form.btnOnlineFiling, "备案信息", form.tlOnlineFiling);
    return report;
}
