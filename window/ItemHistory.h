#pragma once
#include <string>
#include <vector>

#include "host/ChangeLog.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/TreeList.h"

class TBaseInfoForm;

// The logged changes of one item, newest first: when, who, what made the change, and the
// value before and after. 恢复 (or Enter on a row) closes the list with the chosen change;
// its value is then the item's again, as a new change.
class THistoryForm : public platform::TForm {
public:
    explicit THistoryForm(std::vector<TChangeEntry> entries, const std::string& itemName);
    ~THistoryForm() override;

    // The change chosen with 恢复, or none.
    const TChangeEntry* Chosen() const { return ChosenEntry; }

    platform::TTreeList* lstChanges = nullptr;
    platform::TButton* btnRestore = nullptr;
    platform::TButton* btnClose = nullptr;

private:
    void Choose();
    std::vector<TChangeEntry> Entries;
    const TChangeEntry* ChosenEntry = nullptr;
};

// Ctrl+H and the trees' context-menu entry "历史记录…" open the focused item's history.
void InstallItemHistory(TBaseInfoForm& form);
// Shows the history of the item focused on the shown page; the value chosen with 恢复 is
// stored as the tree stores an edit (one step of undo, its follow-ups run), logged as a
// restore. False when no item is focused.
bool ShowItemHistory(TBaseInfoForm& form);
