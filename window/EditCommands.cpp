/*
 * Binds the window's keys to undo, redo, the required-items check and page changes. Undo and redo
 * share one path that remembers the focused cell by position, lets the information manager change
 * the document, then puts the focus back and refreshes the cost chart. Page keys work by clicking
 * the navigation buttons, so a page opened by key runs the same handlers as one opened by mouse.
 * The list of buttons is made at each key press and so follows their current visibility.
 */
#include "window/EditCommands.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/Shortcuts.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "window/BaseInfoFrm.h"
#include "window/CostChart.h"

namespace {

// The window's own manager goes before the one its module supplies. The result can be null, and
// the callers here check for that.
TInfoMan* infoManOf(TBaseInfoForm& form) {
    if (form.InfoMan) return form.InfoMan;
    return form.Module && form.ModuleInfoMan ? form.ModuleInfoMan(form.Module) : nullptr;
}

// The rows are built again by the undo; the focus goes back to the same place.
struct TFocusPlace {
    platform::TTreeList* Tree = nullptr;
    // Row indexes from the top level down: {2, 0} is the first child of the third top row. Indexes
    // are kept instead of node pointers because the nodes may not outlive the undo.
    std::vector<int> Path;
    int Column = -1;

    static TFocusPlace of(TBaseInfoForm& form) {
        TFocusPlace place;
        place.Tree = form.treeOfPage(form.pgcInfo->activePageIndex());
        if (!place.Tree) return place;
        // The walk goes from the focused row up to its root, so each index is put in front of
        // those found before.
        for (auto* node = place.Tree->focusedNode(); node; node = node->parent())
            place.Path.insert(place.Path.begin(), node->index());
        place.Column = place.Tree->focusedColumn();
        return place;
    }
    void restore() const {
        if (!Tree || Path.empty()) return;
        platform::TTreeListNode* node = nullptr;
        // An index past the end is cut to the last row: with path {2, 4} and three children left
        // under the third row, child 2 gets the focus. When a level has no rows, the walk stops
        // and its parent is used.
        for (int index : Path) {
            const int count = node ? node->count() : Tree->count();
            if (count == 0) break;
            node = node ? node->item(std::min(index, count - 1))
                        : Tree->item(std::min(index, count - 1));
        }
        if (!node) return;
        node->makeVisible();
        // Without a focused column, the first one is taken.
        Tree->focusCell(node, Column >= 0 ? Column : 0);
    }
};

bool restoreEdit(TBaseInfoForm& form, bool undo) {
    TInfoMan* man = infoManOf(form);
    if (!man) return false;
    // An open editor is cancelled before the document changes, as its row may be built again under
    // it.
    if (platform::TTreeList* tree = form.treeOfPage(form.pgcInfo->activePageIndex());
        tree && tree->editing())
        tree->cancelEditor();
    // The place has to be taken before Undo or Redo runs, while the old rows still exist.
    const TFocusPlace place = TFocusPlace::of(form);
    // With nothing to undo or redo, the focus and the chart stay untouched.
    if (!(undo ? man->Undo() : man->Redo())) return false;
    place.restore();
    RefreshCostChart(form);
    return true;
}

// The navigation column's buttons that are shown, from the top, with their pages.
std::vector<std::pair<components::TAsSpeedButton*, int>> pageButtons(TBaseInfoForm& form) {
    std::vector<std::pair<components::TAsSpeedButton*, int>> shown;
    // The order here decides both the stepping order and the numbers of Alt+1 to Alt+6. It must
    // match the order of the buttons on the screen.
    for (const auto& entry : {std::pair{form.btnBudgetInfo, int(InfoPage::Budget)},
                              std::pair{form.btnCompileInfo, int(InfoPage::Description)},
                              std::pair{form.btnAttrInfo, int(InfoPage::Attributes)},
                              std::pair{form.btnCalcInfo, int(InfoPage::Calculation)},
                              std::pair{form.btnTechNorm, int(InfoPage::TechNorm)},
                              std::pair{form.btnOnlineFiling, int(InfoPage::Filing)}})
        if (entry.first && entry.first->visible()) shown.push_back(entry);
    return shown;
}

}  // namespace

void InstallEditCommands(TBaseInfoForm& form) {
    TBaseInfoForm* target = &form;
    platform::addShortcut(&form, "Ctrl+Z", [target] { UndoEdit(*target); });
    for (const char* keys : {"Ctrl+Y", "Ctrl+Shift+Z"})
        platform::addShortcut(&form, keys, [target] { RedoEdit(*target); });
    platform::addShortcut(&form, "F9", [target] { target->btnCheck->click(); });
    // The pages by keys, in the order of the navigation column.
    for (const char* keys : {"Ctrl+PgDown", "Ctrl+Tab"})
        platform::addShortcut(&form, keys, [target] { StepPage(*target, 1); });
    for (const char* keys : {"Ctrl+PgUp", "Ctrl+Shift+Tab", "Ctrl+Backtab"})
        platform::addShortcut(&form, keys, [target] { StepPage(*target, -1); });
    for (int n = 1; n <= 6; ++n)
        platform::addShortcut(&form, "Alt+" + std::to_string(n), [target, n] {
            // The number counts shown buttons: if the second one is hidden, Alt+2 opens the third
            // page of the list. A number beyond the shown buttons does nothing.
            const auto buttons = pageButtons(*target);
            if (n <= static_cast<int>(buttons.size()))
                buttons[static_cast<size_t>(n - 1)].first->click();
        });
}

void StepPage(TBaseInfoForm& form, int step) {
    const auto buttons = pageButtons(form);
    if (buttons.empty()) return;
    // When the active page has no shown button, stepping starts from the first one.
    int at = 0;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].second == form.pgcInfo->activePageIndex()) at = static_cast<int>(i);
    const int count = static_cast<int>(buttons.size());
    // Adding the count keeps the remainder from going negative: from the first of six pages a step
    // of -1 gives (0 - 1 + 6) % 6 = 5, the last page.
    buttons[static_cast<size_t>((at + step + count) % count)].first->click();
}

bool UndoEdit(TBaseInfoForm& form) {
    return restoreEdit(form, true);
}

bool RedoEdit(TBaseInfoForm& form) {
    return restoreEdit(form, false);
}

bool CanUndoEdit(TBaseInfoForm& form) {
    TInfoMan* man = infoManOf(form);
    return man && man->Journal.CanUndo();
}

bool CanRedoEdit(TBaseInfoForm& form) {
    TInfoMan* man = infoManOf(form);
    return man && man->Journal.CanRedo();
}
