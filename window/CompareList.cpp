/*
 * Compares the items of the open document with those of another one and lets the user go to an
 * item that differs. ShowCompareList reads both sets, has them compared and runs TCompareForm as a
 * modal dialog; after a choice it opens the editor for that item. The dialog keeps the differences
 * in its own vector, and both its rows and the chosen result are pointers into it. The result must
 * therefore be read while the dialog still exists.
 */
#include "window/CompareList.h"

#include <memory>

#include "host/IoModule.h"
#include "host/IoTable.h"
#include "platform/Shortcuts.h"
#include "records/InfoMan.h"
#include "window/BaseInfoFrm.h"
#include "window/RequiredReport.h"

using namespace platform;

namespace {

// The open document is the first side of the comparison and the other one the second, so Added
// means only the other has the item and Removed means only this one has it.
const char* kindText(TItemDifference::TKind kind) {
    switch (kind) {
        case TItemDifference::TKind::Added:
            return "只在对方";
        case TItemDifference::TKind::Removed:
            return "只在本文档";
        case TItemDifference::TKind::Changed:
            return "不同";
    }
    return "";
}

// The page that shows the items of a group.
int pageOfGroup(int32_t group) {
    switch (group) {
        case 1:
            return InfoPage::Budget;
        case 2:
            return InfoPage::Attributes;
        case 3:
            return InfoPage::Calculation;
        case 8:
            return InfoPage::Filing;
        // A group without a page gives -1, on which ShowCompareList opens no editor.
        default:
            return -1;
    }
}

}  // namespace

TCompareForm::TCompareForm(std::vector<TItemDifference> differences, const std::string& other)
    : Differences(std::move(differences)) {
    setName("CompareForm");
    setCaption("比较 - " + other);
    setBorderStyle(TBorderStyle::Sizeable);
    setPosition(TPosition::ScreenCenter);
    setClientSize(680, 360);

    lstDifferences = new TTreeList(this);
    lstDifferences->setName("lstDifferences");
    lstDifferences->setBounds(8, 8, 664, 304);
    lstDifferences->setAnchors(akLeft | akTop | akRight | akBottom);
    lstDifferences->options().editing = false;
    for (const auto& [caption, width] : std::vector<std::pair<const char*, int>>{{"变化", 80},
                                                                                 {"组别", 40},
                                                                                 {"代号", 90},
                                                                                 {"名称", 130},
                                                                                 {"本文档", 160},
                                                                                 {"对方", 160}}) {
        TTreeListColumn* column = lstDifferences->createColumn();
        column->setCaption(caption);
        column->setWidth(width);
        column->setReadOnly(true);
    }
    lstDifferences->applyOptions();
    lstDifferences->beginUpdate();
    for (const TItemDifference& d : Differences) {
        // An added item exists only on the second side, so its group, code and name come from
        // there; for the other kinds the first side has them.
        const TItemValue& item = d.Kind == TItemDifference::TKind::Added ? d.Second : d.First;
        TTreeListNode* row = lstDifferences->add();
        row->setText(0, kindText(d.Kind));
        row->setText(1, std::to_string(item.Group));
        row->setText(2, item.Code);
        row->setText(3, item.Name);
        row->setText(4, d.First.Content);
        row->setText(5, d.Second.Content);
        // Points into Differences, which must not grow or shrink while the rows exist. The
        // const_cast only satisfies setData; Choose reads the pointer back as const.
        row->setData(const_cast<TItemDifference*>(&d));
    }
    lstDifferences->endUpdate();
    if (lstDifferences->count() > 0) lstDifferences->setFocusedNode(lstDifferences->item(0));
    addShortcut(lstDifferences, "Return", [this] { Choose(); });
    addShortcut(lstDifferences, "Enter", [this] { Choose(); });

    btnClose = new TButton(this);
    btnClose->setName("btnClose");
    btnClose->setCaption("关闭");
    btnClose->setBounds(597, 324, 75, 25);
    btnClose->setAnchors(akRight | akBottom);
    btnClose->modalResult = TModalResult::Cancel;
    doCreate();
}

TCompareForm::~TCompareForm() = default;

void TCompareForm::Choose() {
    TTreeListNode* row = lstDifferences->focusedNode();
    // With no focused row, as in an empty list, nothing happens and the dialog stays open.
    if (!row || !row->data()) return;
    const auto* d = static_cast<const TItemDifference*>(row->data());
    // An item only the other document holds has no place here to go to.
    if (d->Kind == TItemDifference::TKind::Added) return;
    ChosenDifference = d;
    setModalResult(TModalResult::OK);
}

void ShowCompareList(TBaseInfoForm& form, const std::string& other) {
    TInfoMan* man = form.InfoMan;
    if (!man && form.Module && form.ModuleInfoMan) man = form.ModuleInfoMan(form.Module);
    if (!man || !man->Table) return;
    std::vector<TItemValue> theirs;
    {
        // The inner block lets go of the other document before the dialog opens; only the values
        // read from it live on. Without an item table, theirs stays empty.
        std::unique_ptr<TIoModule> document = TIoModule::OpenForReading(other);
        if (TIoTable* items = document->BaseInfoTable()) theirs = ItemValues(*items);
    }
    auto list = std::make_unique<TCompareForm>(DiffItems(ItemValues(*man->Table), theirs),
                                               TIoModule::OwnName(other));
    list->showModal();
    if (const TItemDifference* chosen = list->Chosen()) {
        // Filled before list.reset(), since chosen points into the dialog's vector and is invalid
        // once the dialog is gone. The reset also removes the dialog before the editor opens.
        const TReportTarget target{pageOfGroup(chosen->First.Group), chosen->First.Name};
        list.reset();
        if (target.Page >= 0) OpenItemEditor(form, target);
    }
}
