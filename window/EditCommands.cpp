/*
 * Undoes and redoes changes through the records manager and puts the focus back afterwards. Keys
 * and direct callers alike end in restoreEdit, which cancels an open cell editor, notes the
 * focused cell, runs the undo or redo, then restores the focus and refreshes the cost chart.
 */
#include "window/EditCommands.h"

#include <algorithm>
#include <vector>

#include "platform/Shortcuts.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "window/BaseInfoFrm.h"
#include "window/CostChart.h"

namespace {

// The form's own manager comes first; while it is not set, the module is asked for one. Null means
// there is nothing to act on.
TInfoMan* infoManOf(TBaseInfoForm& form) {
    if (form.InfoMan) return form.InfoMan;
    return form.Module && form.ModuleInfoMan ? form.ModuleInfoMan(form.Module) : nullptr;
}

// The rows are built again by the undo; the focus goes back to the same place.
struct TFocusPlace {
    platform::TTreeList* Tree = nullptr;
    // Row indices from the root down to the focused row, since node pointers would not outlive a
    // rebuild: {2, 0} is the first child of the third root row.
    std::vector<int> Path;
    int Column = -1;

    static TFocusPlace of(TBaseInfoForm& form) {
        TFocusPlace place;
        place.Tree = form.treeOfPage(form.pgcInfo->activePageIndex());
        if (!place.Tree) return place;
        for (auto* node = place.Tree->focusedNode(); node; node = node->parent())
            place.Path.insert(place.Path.begin(), node->index());
        place.Column = place.Tree->focusedColumn();
        return place;
    }
    void restore() const {
        if (!Tree || Path.empty()) return;
        platform::TTreeListNode* node = nullptr;
        for (int index : Path) {
            // An index past the end falls back to the last row: with two root rows left, index 2
            // becomes 1. A row without children ends the descent at itself.
            const int count = node ? node->count() : Tree->count();
            if (count == 0) break;
            node = node ? node->item(std::min(index, count - 1))
                        : Tree->item(std::min(index, count - 1));
        }
        if (!node) return;
        node->makeVisible();
        Tree->focusCell(node, Column >= 0 ? Column : 0);
    }
};

bool restoreEdit(TBaseInfoForm& form, bool undo) {
    TInfoMan* man = infoManOf(form);
    if (!man) return false;
    if (platform::TTreeList* tree = form.treeOfPage(form.pgcInfo->activePageIndex());
        tree && tree->editing())
        tree->cancelEditor();
    // Has to be taken before the undo, while the old rows still exist.
    const TFocusPlace place = TFocusPlace::of(form);
    if (!(undo ? man->Undo() : man->Redo())) return false;
    place.restore();
    RefreshCostChart(form);
    return true;
}

}  // namespace

void InstallEditCommands(TBaseInfoForm& form) {
    TBaseInfoForm* target = &form;
    platform::addShortcut(&form, "Ctrl+Z", [target] { UndoEdit(*target); });
    for (const char* keys : {"Ctrl+Y", "Ctrl+Shift+Z"})
        platform::addShortcut(&form, keys, [target] { RedoEdit(*target); });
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
