/*
 * Reads the logged changes of the focused item, lists them in a modal dialog and stores a chosen
 * earlier value back into the item. The dialog itself changes nothing: it leaves a pointer to the
 * chosen entry, and ShowItemHistory does the rest once the dialog has ended. The value goes
 * through the information manager's StoreEdit, marked as a restore, after which the tree is
 * reloaded and the item focused again. The chosen entry lives inside the dialog, so its value has
 * to be copied before the dialog is freed.
 */
#include "window/ItemHistory.h"

#include <memory>

#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "platform/Menus.h"
#include "platform/Shortcuts.h"
#include "records/InfoMan.h"
#include "tree/InfoColumns.h"
#include "window/BaseInfoFrm.h"

using namespace platform;

namespace {

// These must match the order in which the form's constructor creates the columns.
constexpr int kTime = 0, kWho = 1, kOrigin = 2, kBefore = 3, kAfter = 4;

// What the list shows of a value: the item's content, or the description's size.
std::string shown(const std::string& content, int64_t descriptionSize, bool description) {
    // A description is shown by its size alone: 0 gives "（无）", 2048 gives "2048 字节".
    if (description)
        return descriptionSize == 0 ? "（无）" : std::to_string(descriptionSize) + " 字节";
    return content;
}

TInfoMan* infoManOf(TBaseInfoForm& form) {
    if (form.InfoMan) return form.InfoMan;
    return form.Module && form.ModuleInfoMan ? form.ModuleInfoMan(form.Module) : nullptr;
}

// Pages without an information tree, such as the compile description, give null, on which
// ShowItemHistory returns false.
InfoTreeManIntf* treeManOfPage(TInfoMan& man, int page) {
    switch (page) {
        case InfoPage::Budget:
            return man.BudgetTreeMan.get();
        case InfoPage::Attributes:
            return man.AttrTreeMan.get();
        case InfoPage::Calculation:
            return man.CalcTreeMan.get();
        case InfoPage::Filing:
            return man.FilingTreeMan.get();
        default:
            return nullptr;
    }
}

// Searches depth first for the row that carries this very record, by pointer and not by code. Null
// when the tree has no such row.
TTreeListNode* nodeOf(TTreeList& tree, const TBaseInfo* record) {
    std::vector<TTreeListNode*> pending;
    for (int i = tree.count() - 1; i >= 0; --i) pending.push_back(tree.item(i));
    while (!pending.empty()) {
        TTreeListNode* node = pending.back();
        pending.pop_back();
        if (node->data() == record) return node;
        for (int i = node->count() - 1; i >= 0; --i) pending.push_back(node->item(i));
    }
    return nullptr;
}

}  // namespace

THistoryForm::THistoryForm(std::vector<TChangeEntry> entries, const std::string& itemName)
    : Entries(std::move(entries)) {
    setName("HistoryForm");
    setCaption("历史记录 - " + itemName);
    setBorderStyle(TBorderStyle::Sizeable);
    setPosition(TPosition::ScreenCenter);
    setClientSize(640, 320);

    lstChanges = new TTreeList(this);
    lstChanges->setName("lstChanges");
    lstChanges->setBounds(8, 8, 624, 264);
    lstChanges->setAnchors(akLeft | akTop | akRight | akBottom);
    lstChanges->options().editing = false;
    for (const auto& [caption, width] : std::vector<std::pair<const char*, int>>{
             {"时间", 170}, {"修改人", 120}, {"来源", 80}, {"修改前", 125}, {"修改后", 125}}) {
        TTreeListColumn* column = lstChanges->createColumn();
        column->setCaption(caption);
        column->setWidth(width);
        column->setReadOnly(true);
    }
    lstChanges->applyOptions();
    lstChanges->beginUpdate();
    for (const TChangeEntry& e : Entries) {
        TTreeListNode* row = lstChanges->add();
        // A change counts as one of the description when its digest or its size differs; otherwise
        // the two contents are shown.
        const bool description = e.DigestBefore != e.DigestAfter || e.SizeBefore != e.SizeAfter;
        row->setText(kTime, e.Time);
        row->setText(kWho, e.Who);
        row->setText(kOrigin, e.Origin);
        row->setText(kBefore, shown(e.ContentBefore, e.SizeBefore, description));
        row->setText(kAfter, shown(e.ContentAfter, e.SizeAfter, description));
        // The row points into Entries, which therefore must not grow, shrink or be reordered while
        // the form lives. The cast is there because the row's data is not const; Choose reads it
        // as const again.
        row->setData(const_cast<TChangeEntry*>(&e));
    }
    lstChanges->endUpdate();
    // With a row focused from the start, Enter and the restore button have a change to act on at
    // once.
    if (lstChanges->count() > 0) lstChanges->setFocusedNode(lstChanges->item(0));
    addShortcut(lstChanges, "Return", [this] { Choose(); });

    btnRestore = new TButton(this);
    btnRestore->setName("btnRestore");
    btnRestore->setCaption("恢复");
    btnRestore->setBounds(472, 284, 75, 25);
    btnRestore->setAnchors(akRight | akBottom);
    btnRestore->setEnabled(!Entries.empty());
    btnRestore->OnClick = [this](TObject*) { Choose(); };

    btnClose = new TButton(this);
    btnClose->setName("btnClose");
    btnClose->setCaption("关闭");
    btnClose->setBounds(557, 284, 75, 25);
    btnClose->setAnchors(akRight | akBottom);
    // Closing this way leaves ChosenEntry null, which tells the caller that nothing is to be
    // restored.
    btnClose->modalResult = TModalResult::Cancel;
    doCreate();
}

THistoryForm::~THistoryForm() = default;

// Shared by Enter and the restore button. Without a focused row, or on a removal, the dialog
// simply stays open.
void THistoryForm::Choose() {
    TTreeListNode* row = lstChanges->focusedNode();
    if (!row || !row->data()) return;
    const auto* entry = static_cast<const TChangeEntry*>(row->data());
    // A removal set no value to take back.
    if (entry->Action == "removed") return;
    ChosenEntry = entry;
    setModalResult(TModalResult::OK);
}

void InstallItemHistory(TBaseInfoForm& form) {
    TBaseInfoForm* target = &form;
    addShortcut(&form, "Ctrl+H", [target] { ShowItemHistory(*target); });
    if (form.PopupMnu1) {
        form.PopupMnu1->addSeparator();
        TMenuItem* item = form.PopupMnu1->addItem("历史记录…");
        item->setName("tbxHistory");
        item->OnClick = [target](TObject*) { ShowItemHistory(*target); };
    }
}

// True means that the history was shown, whether or not a value was restored. False comes before
// any dialog, when the page, the focused row or its record gives nothing to look up.
bool ShowItemHistory(TBaseInfoForm& form) {
    TInfoMan* man = infoManOf(form);
    const int page = form.pgcInfo->activePageIndex();
    TTreeList* tree = form.treeOfPage(page);
    InfoTreeManIntf* treeMan = man ? treeManOfPage(*man, page) : nullptr;
    TTreeListNode* row = tree ? tree->focusedNode() : nullptr;
    auto* record = row ? static_cast<TBaseInfo*>(row->data()) : nullptr;
    // The log is read from the module that owns the record's table, so a record without an owner
    // has no history to show.
    TIoModule* document = record && record->Owner() ? record->Owner()->Module() : nullptr;
    if (!treeMan || !record || !document || record->Code.empty()) return false;
    // An open cell editor is closed before the log is read and the content compared further down.
    if (tree->editing()) tree->closeEditor();

    TChangeFilter filter;
    filter.Code = record->Code;
    std::vector<TChangeEntry> entries;
    // The filter narrows by code alone; entries of the same code in another group are dropped
    // here.
    for (TChangeEntry& e : ReadChanges(*document, filter))
        if (e.Group == record->GroupNo) entries.push_back(std::move(e));
    auto list = std::make_unique<THistoryForm>(std::move(entries),
                                               record->Name.empty() ? record->Code : record->Name);
    list->showModal();
    const TChangeEntry* chosen = list->Chosen();
    // A value equal to the present content is not stored, so it adds neither a logged change nor
    // an undo step.
    if (!chosen || chosen->ContentAfter == record->Content) return true;

    const std::string value = chosen->ContentAfter;
    list.reset();
    // The old state is copied before the content is overwritten, because StoreEdit is given both
    // the record and what it was before.
    TBaseInfo before;
    before.Assign(*record);
    record->Content = value;
    {
        // One step of undo, as the tree's own edits.
        TChangeOriginScope origin(document, ChangeOrigin::Restore);
        man->StoreEdit(*treeMan, *record, &before);
    }
    treeMan->Reload();
    // The reload may have replaced the rows, so the earlier row pointer is not used again; the
    // record leads to the new one.
    if (TTreeListNode* again = nodeOf(*tree, record)) {
        again->makeVisible();
        tree->focusCell(again, InfoColumn::Content);
    }
    return true;
}
