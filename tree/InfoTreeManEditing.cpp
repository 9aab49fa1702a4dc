/*
 * Controls how cells are edited and drawn: whether an edit may start, which column supplies the
 * editor, how pop-up results come back, and what colours and number formats appear. EditorChanged
 * links the editing handlers: it is cleared when an edit is prepared and set once text changes or
 * flags are confirmed. Rules depend on the group, the record's kind and whether structure editing
 * is on. The drawing handlers only adjust the cell passed to them, and where their conditions
 * overlap the later assignment wins.
 */
#include "components/AsPanel.h"
#include "host/BaseInfo.h"
#include "platform/Controls.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"
#include "tree/InfoTreeMan.h"

using platform::TColor;
using platform::TColumnKind;
using platform::TCustomDrawCell;
using platform::TTreeListNode;

namespace {

// Red goes in the lowest byte: Rgb(252, 249, 240) gives 0xF0F9FC.
constexpr TColor Rgb(unsigned r, unsigned g, unsigned b) {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr TColor kCream = Rgb(252, 249, 240);
constexpr TColor kSkyBlue = Rgb(195, 246, 255);
constexpr TColor kGrey = Rgb(240, 240, 240);
constexpr TColor kWhite = Rgb(255, 255, 255);

// Codes a bidder may still fill in a project group under bid status.
bool IsBidderItem(const std::string& code) {
    // Compared exactly, including upper and lower case.
    static const char* const codes[] = {
        "TBR",       "Duration", "Deposit", "QualityPromise", "SuretyKind", "ProjectManager",
        "TBDWFDDBR", "BJY",      "TBSJ"};
    for (const char* c : codes)
        if (code == c) return true;
    return false;
}

// Searches depth first for the calendar that is the sender itself. Another calendar in the panel
// does not match, and a click on any other control yields null.
platform::TMonthCalendar* FindCalendar(platform::TControl* control,
                                       const platform::TObject* sender) {
    if (!control) return nullptr;
    if (auto* calendar = dynamic_cast<platform::TMonthCalendar*>(control);
        calendar && calendar == sender)
        return calendar;
    if (auto* container = dynamic_cast<platform::TWinControl*>(control)) {
        for (int i = 0; i < container->controlCount(); ++i)
            if (auto* found = FindCalendar(container->control(i), sender)) return found;
    }
    return nullptr;
}

bool CodeEmpty(const TTreeListNode* node) {
    return node->text(InfoColumn::Code).empty();
}

}  // namespace

std::vector<std::string> PickEntries(const std::string& extValue) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= extValue.size()) {
        size_t end = extValue.find('\\', start);
        if (end == std::string::npos) end = extValue.size();
        if (end > start) entries.push_back(extValue.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// Only ever refuses: allow is set to false or left as the caller passed it, never set to true.
void TInfoTreeMan::AllowEdit(TTreeListNode* node, bool& allow) {
    FreshLoad = false;
    if (!node) return;
    const std::string code = node->text(InfoColumn::Code);
    if (Owner && Owner->ItemFollowsGroup(code)) {
        allow = false;
        return;
    }
    if (Group == 3 && !StructureEdit) return;
    // Without structure editing, group 8 depends on the code alone: rows with one keep the
    // caller's answer, rows without one are refused.
    if (Group == 8 && !StructureEdit) {
        if (code.empty()) allow = false;
        return;
    }
    if (!StructureEdit && Tree) {
        // Counts visible columns, so hiding a column changes which two are locked. DrawLeadCell
        // greys the same positions.
        const int position = Tree->focusedVisiblePosition();
        if (position == 0 || position == 1) allow = false;
    }
    // Further limits by group status. Under "2", "Duration" stays editable, while "Total" and
    // "ControlPrice" are refused; under "1" those two are refused as well, but other codes are not
    // affected.
    if (Owner && Owner->GroupMode) {
        const std::string status = Owner->GetGroupStatus();
        if (status == "1" && code == "ControlPrice")
            allow = false;
        else if ((status == "0" || status == "1" || status == "2") && code == "Total")
            allow = false;
        else if (status == "2" && !IsBidderItem(code))
            allow = false;
    }
    // Runs even when a check above has just refused the edit, but not after the early returns.
    EditorChanged = false;
}

void TInfoTreeMan::EditTextChanged() {
    EditorChanged = true;
}

void TInfoTreeMan::PickCloseUp(bool& accept) {
    // The change the tree reports after an accepted choice sets EditorChanged again, so an
    // entry that differs is written and an unchanged one is not.
    accept = true;
    EditorChanged = false;
}

// The record's kind decides before the group does, so a kind 2 row in group 3 still gets the pick
// list. A row without a record gets the button column in group 3 and the memo column elsewhere.
int TInfoTreeMan::GetEditColumn(TTreeListNode* node) {
    TBaseInfo* record = NodeRecord(node);
    if (record && record->Kind == 2) {
        if (auto* pick = Tree ? Tree->column(InfoColumn::Pick) : nullptr;
            pick && pick->kind() == TColumnKind::PickList)
            pick->pickItems = PickEntries(record->ExtValue);
        return InfoColumn::Pick;
    }
    if (record && (record->Kind == 4 || record->Kind == 5)) {
        auto* date = Tree ? Tree->column(InfoColumn::Date) : nullptr;
        if (date && date->kind() == TColumnKind::Popup && date->popupControl) {
            // The calendar panel is shared: its confirmation belongs to the tree opened last.
            if (auto* panel = dynamic_cast<components::TAsPanel*>(date->popupControl)) {
                DatePanel = date->popupControl;
                // Lets DateConfirmed notice that the panel has been destroyed before using the
                // pointer.
                DatePanelGuard.reset(DatePanel);
                panel->OnClick = [this](platform::TObject* sender) { DateConfirmed(sender); };
            }
        }
        return InfoColumn::Date;
    }
    if (Group == 3) {
        if (auto* button = Tree ? Tree->column(InfoColumn::CalcButton) : nullptr;
            button && button->kind() == TColumnKind::Button)
            button->OnButtonClick = [this](platform::TObject*) { CalcButtonClick(); };
        return InfoColumn::CalcButton;
    }
    return InfoColumn::Memo;
}

// Writes the date into the focused row's content cell, and only when the row has a record and the
// sender is the calendar inside the panel.
void TInfoTreeMan::DateConfirmed(platform::TObject* sender) {
    // The panel opened last may be gone with the window.
    if (!Tree || !sender || !DatePanelGuard) return;
    TTreeListNode* node = Tree->focusedNode();
    if (!NodeRecord(node)) return;
    platform::TMonthCalendar* calendar = FindCalendar(DatePanel, sender);
    if (!calendar) return;
    node->setText(InfoColumn::Content, FormatItemDate(calendar->date()));
}

void TInfoTreeMan::CalcButtonClick() {
    if (Owner) Owner->PickCalcItems();
}

void TInfoTreeMan::FlagPopup() {
    if (Owner && Tree) Owner->BeginFlagEdit(Tree);
}

void TInfoTreeMan::FlagCloseUp(std::string& value, bool& accept) {
    if (!Owner || !Tree) return;
    // Only the window's confirmation takes the panel's flags.
    bool confirmed = false;
    // Called whether or not the user confirmed; without confirmation, value and accept stay as
    // they came in.
    Owner->EndFlagEdit(Tree, confirmed);
    if (!confirmed) return;
    // The window has put the confirmed flags into the cell: that is the value to take, and a
    // confirmed panel is a change to write back.
    accept = true;
    if (TTreeListNode* node = Tree->focusedNode()) value = node->text(FlagColumn());
    EditorChanged = true;
}

void TInfoTreeMan::KeyPressed(char32_t& key) {
    // Tab moves between cells and is no typing.
    if (Group == 3 && key != 13 && key != 9) {
        key = 0;
        return;
    }
    if (key != 13 || Group < 1 || Group > 3 || !Tree) return;
    TTreeListNode* focused = Tree->focusedNode();
    if (!focused) return;
    // The column at the index of the visible position, as the grid's Enter handling always
    // took it.
    const int position = Tree->focusedVisiblePosition();
    // In a memo column Enter is left to the editor and does not change rows.
    if (auto* c = Tree->column(position); c && c->kind() == TColumnKind::Memo) return;
    // Enter goes to the first child, else the next sibling, else the parent's next sibling. It
    // climbs one level only, so the last child of a last parent stays where it is.
    TTreeListNode* target = focused->firstChild();
    if (!target) target = focused->nextSibling();
    if (!target && focused->parent()) target = focused->parent()->nextSibling();
    if (!target) return;
    target->makeVisible();
    Tree->setFocusedNode(target);
    // Position 2 is the third visible column; it is converted to its column index because the
    // focus is set by index. Row and column are both focused before the editor opens.
    if (auto* content = Tree->visibleColumn(2)) {
        Tree->setFocusedColumn(content->index());
        Tree->showEditor();
    }
}

void TInfoTreeMan::DrawRowCell(TCustomDrawCell& cell) {
    if (cell.selected || !cell.node) return;
    if (!cell.node->parent())
        cell.color = kCream;
    else if (CodeEmpty(cell.node))
        cell.color = kSkyBlue;
    // Overrides the cream of top-level rows: in group 8 one without a code turns blue, in other
    // groups it stays cream.
    if (Group == 8 && CodeEmpty(cell.node)) cell.color = kSkyBlue;
}

void TInfoTreeMan::DrawLeadCell(TCustomDrawCell& cell) {
    cell.done = false;
    if (cell.selected || !cell.node || !cell.column) return;
    const int position = cell.column->visiblePosition();
    // The tests run from weakest to strongest. In group 1 a top-level cell at position 0 goes from
    // grey to cream, and to blue if the row has no code.
    if (position == 0 || position == 1) cell.color = kGrey;
    if (Group == 1 && !cell.node->parent()) cell.color = kCream;
    if (CodeEmpty(cell.node)) cell.color = kSkyBlue;
}

void TInfoTreeMan::DrawContentCell(TCustomDrawCell& cell) {
    cell.done = false;
    if (cell.selected || !cell.column || Group == 1 || Group == 8) return;
    if (Group == 3) {
        // The default of -1 marks text that is not a number, so such text, and a real -1, is left
        // alone. "12.5" becomes "12.50" and "0" becomes blank.
        const double value = StrToFloatDef(cell.text, -1);
        if (value != -1) cell.text = value == 0 ? std::string() : FormatFloat("0.00", value);
    } else if (Group == 2) {
        const int position = cell.column->visiblePosition();
        if (position == 2 || position == 7) cell.color = kWhite;
    }
}
