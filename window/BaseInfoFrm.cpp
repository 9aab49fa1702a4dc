/*
 * Turns clicks in the information window into calls on the records manager and keeps the window's
 * own state: the shown page, the menu captions and the drop-down date and flag panels. Module has
 * to be set before the window is shown, because FormShow takes InfoMan from it; the menu commands
 * ask Module again each time. A navigation click first lets the description page object, then
 * turns the page, then has the manager fill it. The two panels write into the tree cell being
 * edited, so their buttons close the editor through closeEditorAfter, which keeps such a value.
 */
#include "window/BaseInfoFrm.h"

#include <stdexcept>

#include "host/BaseInfo.h"
#include "host/Utils.h"
#include "indicators/ExportExcel.h"
#include "platform/BusyWork.h"
#include "platform/Dialogs.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"
#include "tree/InfoColumns.h"
#include "window/BaseInfoFrmTags.h"
#include "window/DateText.h"
#include "window/MessageDlg.h"
#include "window/RequiredReport.h"

using namespace platform;

namespace {

// Pages of pgcInfo.
constexpr int PageAuditing = 5;

// Flag bits of the items.
constexpr int FlagTender = 1;
// The flag values are separate bits, so one item can carry several: 5 is FlagTender with
// FlagFeature. EndFlagEdit relies on this when it adds them up.
constexpr int FlagBid = 2;
constexpr int FlagFeature = 4;

// These captions also serve as the state of the menu item: TBXItem5Click compares the caption with
// them to choose between showing and hiding. Text set anywhere else must match exactly, or the
// click does nothing.
const std::string ShowCodeCaption = "显示代码列";
const std::string HideCodeCaption = "隐藏代码列";

// The cast is unchecked, so the rows passed here must carry a TBaseInfo or nothing.
TBaseInfo* recordOf(TTreeListNode* node) {
    return node ? static_cast<TBaseInfo*>(node->data()) : nullptr;
}

// The navigation button as the tree managers take it: the speed button itself.
TControl* navButton(TObject* sender) {
    // Gives null when the sender is some other kind of object, so the manager's page calls can
    // receive a null button.
    return dynamic_cast<components::TAsSpeedButton*>(sender);
}

bool markerFileExists(const char* name) {
    return FileExists(ParsePath(std::string("$AppDir\\") + name));
}

}  // namespace

TBaseInfoForm::~TBaseInfoForm() {
    // Called here while the form's own members still exist; by the time the base destructor runs
    // they are gone.
    doDestroy();
    // The date and flag panels belong to controls that go before some of the trees; a panel
    // still dropped down is taken home first, without the handlers of a closing window.
    for (TTreeList* tree : {tlBudgetInfo, tlAttrInfo, tlCalcInfo, tlTechNorm, tlOnlineFiling}) {
        if (!tree->droppedDown()) continue;
        // The handlers have to go before cancelEditor, since taking the panel home could otherwise
        // call them on a half-destroyed window.
        for (int i = 0; i < tree->columnCount(); ++i) tree->column(i)->OnCloseUp = nullptr;
        tree->cancelEditor();
    }
}

TIntfForm* CreateBaseInfoForm() {
    return new TBaseInfoForm();
}

namespace {

// The records manager's long work as the window shows it.
class TWindowBusyWork : public TLongWork {
public:
    TWindowBusyWork(const std::string& caption, int steps) : Work(caption, steps) {}
    void Step(int done) override { Work.step(done); }

private:
    // The indication lives exactly as long as this object, so the manager ends it by releasing the
    // pointer BeginLongWork gave it.
    platform::TBusyWork Work;
};

}  // namespace

// The lambdas keep the bare form pointer, so the form must outlive the factories. With a null form
// the messages and the long work still function, and the two flag calls are left as they were.
void AddWindowCalls(InfoManFactories& factories, TBaseInfoForm* form) {
    factories.ShowMessageText = [form](const std::string& text, const std::string& caption) {
        if (form)
            ShowRequiredReport(*form, text, caption);
        else
            ShowMessageText(text, caption);
    };
    factories.ShowMessage = [](const std::string& text) { platform::ShowMessage(text); };
    factories.BeginLongWork = [](const std::string& caption,
                                 int steps) -> std::unique_ptr<TLongWork> {
        return std::make_unique<TWindowBusyWork>(caption, steps);
    };
    if (!form) return;
    factories.BeginFlagEdit = [form](TTreeList* tree) { form->BeginFlagEdit(tree); };
    factories.EndFlagEdit = [form](TTreeList* tree, bool& accept) {
        form->EndFlagEdit(tree, accept);
    };
}

// ---- Helpers

TInfoMan* TBaseInfoForm::moduleInfoMan() const {
    // Null when either Module or the installed function is missing, so callers test the result.
    // Unlike InfoMan, which holds what the last show found, this asks again on each call.
    return Module && ModuleInfoMan ? ModuleInfoMan(Module) : nullptr;
}

int TBaseInfoForm::activePage() const {
    return pgcInfo->activePageIndex();
}

// The description, index and auditing pages give null, and callers treat them separately.
TTreeList* TBaseInfoForm::treeOfPage(int page) const {
    switch (page) {
        case InfoPage::Budget:
            return tlBudgetInfo;
        case InfoPage::Attributes:
            return tlAttrInfo;
        case InfoPage::Calculation:
            return tlCalcInfo;
        case InfoPage::Filing:
            return tlOnlineFiling;
        default:
            return nullptr;
    }
}

void TBaseInfoForm::closeEditorAfter(TTreeList* tree, const std::function<void()>& step) {
    TTreeListNode* node = tree->editing() ? tree->focusedNode() : nullptr;
    // Row, column and old text are noted before step runs, because afterwards they are needed to
    // tell whether a handler wrote the cell. -1 means no column is being edited, and the
    // comparison is then skipped.
    const int col = tree->editingColumn() ? tree->editingColumn()->index() : -1;
    const std::string before = node && col >= 0 ? node->text(col) : std::string();
    step();
    if (tree->droppedDown()) tree->closeUp(true);
    // A handler may have written the edited cell itself; the editor takes that value over
    // instead of putting its own old text back.
    if (tree->editing() && node && col >= 0) {
        // If the cell held "0" and a handler wrote "5" meanwhile, the editor is given "5"; without
        // this, closing it would put "0" back.
        const std::string after = node->text(col);
        if (after != before) tree->setEditText(after);
    }
    tree->closeEditor();
}

void TBaseInfoForm::calendarOnCell(TTreeList* tree) {
    TTreeListNode* node = tree->focusedNode();
    const auto date = node ? ParseDateText(node->text(InfoColumn::Content)) : std::nullopt;
    MthCalendar->setDate(date ? *date : TMonthCalendar::today());
}

// The text is rewritten only on success, so different spellings of a date end up in one form;
// refused text stays as typed.
bool TBaseInfoForm::typedDateAccepted(std::string& text) {
    if (const auto date = ParseDateText(text)) {
        text = FormatDateText(*date);
        return true;
    }
    platform::ShowMessage("“" + text +
                          "”不是有效的日期。请输入如 2009-8-1、2009/08/01、20090801 或 "
                          "2009年8月1日 的日期；单元格保留原来的值。");
    return false;
}

TTreeList* TBaseInfoForm::calendarTree() const {
    // The calendar drops down from the date cells of the budget and the filing tree; its
    // buttons act on the one whose date cell is open, the budget tree when neither is.
    if (tlOnlineFiling->editing() && tlOnlineFiling->droppedDown()) return tlOnlineFiling;
    return tlBudgetInfo;
}

// ---- Event handlers

void TBaseInfoForm::FormCreate(TObject*) {
    btnAuditing->hide();
    pnlBottom->hide();
    pgcInfo->setShowTabs(false);
    pgcInfo->setActivePageIndex(InfoPage::Budget);
    MthCalendar->setDate(TMonthCalendar::today());
    // Until FormShow runs there is no manager, which is why the handlers test InfoMan before using
    // it.
    InfoMan = nullptr;
    FlagTree = nullptr;
    // Module is not set yet: nothing here may reach it.
    btnOnlineFiling->setVisible(!markerFileExists("kelan.ini"));
}

void TBaseInfoForm::commitEdits() {
    for (TTreeList* tree : {tlBudgetInfo, tlAttrInfo, tlCalcInfo, tlTechNorm, tlOnlineFiling})
        if (tree->editing()) tree->closeEditor();
}

bool TBaseInfoForm::descriptionMayGo() {
    if (activePage() != InfoPage::Description) return true;
    // The docked description asks about unsaved text; cancelled, its page stays.
    for (int i = 0; i < tabCompileInfo->controlCount(); ++i)
        if (auto* f = dynamic_cast<TForm*>(tabCompileInfo->control(i)); f && !f->closeQuery()) {
            // The click has already moved the pressed look to another button; this puts it back on
            // the page that stays.
            btnCompileInfo->SetDown(true);
            return false;
        }
    return true;
}

void TBaseInfoForm::FormShow(TObject*) {
    InfoMan = moduleInfoMan();
    // Must follow the line above: the budget page is filled through InfoMan, and a null one would
    // leave it merely turned to.
    btnBudgetInfoClick(btnBudgetInfo);
}

void TBaseInfoForm::FormDeactivate(TObject*) {
    // An index being typed is taken over when the window loses activation.
    tlTechNorm->closeEditor();
}

// An empty status code counts as 0. Text that is not wholly a number throws before anything is
// checked: for "12a" stoi uses 2 of the 3 characters, so the sizes differ.
void TBaseInfoForm::btnCheckClick(TObject*) {
    const std::string code = Trim(InfoMan ? InfoMan->GetStatusCode() : std::string());
    int status = 0;
    if (!code.empty()) {
        size_t used = 0;
        try {
            status = std::stoi(code, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != code.size())
            throw std::invalid_argument("'" + code + "' is not a valid integer value");
    }
    // FlagFeature is always part of the mask: status 1 gives 1 | 4 = 5, while 0 or a negative
    // status gives 4 alone.
    const int32_t mask = status > 0 ? (status | FlagFeature) : FlagFeature;
    if (!InfoMan) return;
    std::string message;
    // Passed only when a table was really examined; without one nothing was checked.
    const bool examined = InfoMan->CheckRequired(message, mask, true);
    if (examined && message.empty()) platform::ShowMessage("检测通过!");
}

void TBaseInfoForm::btnBudgetInfoClick(TObject* Sender) {
    if (!descriptionMayGo()) return;
    pgcInfo->setActivePageIndex(InfoPage::Budget);
    if (InfoMan) InfoMan->ShowBudgetPage(navButton(Sender));
}

// Needs no descriptionMayGo, since it goes to the description rather than away from it. The
// manager gets the tab sheet as the place for the description before the page is turned.
void TBaseInfoForm::btnCompileInfoClick(TObject* Sender) {
    if (!Module) return;
    if (TInfoMan* man = moduleInfoMan())
        man->ShowCompileDescription(navButton(Sender), tabCompileInfo);
    pgcInfo->setActivePageIndex(InfoPage::Description);
}

void TBaseInfoForm::btnAttrInfoClick(TObject* Sender) {
    if (!descriptionMayGo()) return;
    pgcInfo->setActivePageIndex(InfoPage::Attributes);
    if (InfoMan) InfoMan->ShowAttrPage(navButton(Sender));
}

void TBaseInfoForm::btnCalcInfoClick(TObject* Sender) {
    if (!descriptionMayGo()) return;
    pgcInfo->setActivePageIndex(InfoPage::Calculation);
    if (InfoMan) InfoMan->ShowCalcPage(navButton(Sender));
}

void TBaseInfoForm::btnTechNormClick(TObject*) {
    if (!descriptionMayGo()) return;
    pgcInfo->setActivePageIndex(InfoPage::TechNorm);
    if (InfoMan) InfoMan->RefreshTechNorm();
    tlcTechNormAttr->setWidth(tlcTechNormAttr->width() + 1);
    if (InfoMan) edtMeterCost->setText(InfoMan->GetUnitCostText());
}

void TBaseInfoForm::btnOnlineFilingClick(TObject* Sender) {
    if (!descriptionMayGo()) return;
    pgcInfo->setActivePageIndex(InfoPage::Filing);
    if (InfoMan) InfoMan->ShowFilingPage(navButton(Sender));
}

void TBaseInfoForm::btnAuditingClick(TObject*) {
    if (!descriptionMayGo()) return;
    pgcInfo->setActivePageIndex(PageAuditing);
}

// Brings the menu in line with the shown page just before it opens. Caption and tag are derived
// from the tree's visible columns, so they stay right even if the layout was changed elsewhere.
void TBaseInfoForm::PopupMnu1Popup(TObject*) {
    const int page = activePage();
    if (page == InfoPage::Description) return;
    bool hasRows = false;
    if (TTreeList* tree = treeOfPage(page)) {
        TBXItem5->setCaption(tree->column(InfoColumn::Code)->visible() ? HideCodeCaption
                                                                       : ShowCodeCaption);
        btnEditTemplte->setTag(tree->column(InfoColumn::GroupNo)->visible() ? TemplateEditOn
                                                                            : TemplateEditOff);
        hasRows = tree->count() > 0;
    } else if (page == InfoPage::TechNorm) {
        hasRows = tlTechNorm->count() > 0;
    } else if (page == PageAuditing) {
        // The auditing page has no tree to count, so its delete and add-child items are simply
        // enabled.
        hasRows = true;
    }
    tbxMoveUp->setVisible(page == InfoPage::Calculation);
    tbxMoveDown->setVisible(page == InfoPage::Calculation);
    tbxbtnDel->setEnabled(hasRows);
    tbxbtnAddChildNode->setEnabled(hasRows);
    if (btnEditTemplte->tag() == TemplateEditOff)
        btnEditTemplte->setCaption("编辑模板");
    else if (btnEditTemplte->tag() == TemplateEditOn)
        btnEditTemplte->setCaption("完成编辑");
    btnEditTemplte->setVisible(markerFileExists("_DeBug.Log"));
}

// The tree menu reaches the module's records manager through Module, shown or not.
void TBaseInfoForm::TBXItem1Click(TObject*) {
    if (TInfoMan* man = moduleInfoMan()) man->AddNode(activePage(), false);
}

void TBaseInfoForm::tbxbtnAddChildNodeClick(TObject*) {
    if (TInfoMan* man = moduleInfoMan()) man->AddNode(activePage(), true);
}

void TBaseInfoForm::tbxbtnDelClick(TObject*) {
    TInfoMan* man = moduleInfoMan();
    if (!man) return;
    // Any answer other than 6 leaves the rows alone.
    if (::ShowQueryMsg("确定要删除当前选中的所有节点吗？", false) == 6)
        man->DeleteFocused(activePage());
}

void TBaseInfoForm::tbxMoveUpClick(TObject*) {
    if (TInfoMan* man = moduleInfoMan()) man->MoveUp(activePage());
}

void TBaseInfoForm::tbxMoveDownClick(TObject*) {
    if (TInfoMan* man = moduleInfoMan()) man->MoveDown(activePage());
}

void TBaseInfoForm::TBXItem3Click(TObject*) {
    if (TInfoMan* man = moduleInfoMan()) man->Template(activePage(), true);
}

void TBaseInfoForm::TBXItem4Click(TObject*) {
    if (TInfoMan* man = moduleInfoMan()) man->Template(activePage(), false);
}

void TBaseInfoForm::btnEditTemplteClick(TObject*) {
    TInfoMan* man = moduleInfoMan();
    if (!man) return;
    // The tag decides the direction and flips after the call; the caption follows at the next
    // popup. A tag with neither value does nothing.
    if (btnEditTemplte->tag() == TemplateEditOff) {
        man->SetTemplateMode(activePage(), true);
        btnEditTemplte->setTag(TemplateEditOn);
    } else if (btnEditTemplte->tag() == TemplateEditOn) {
        man->SetTemplateMode(activePage(), false);
        btnEditTemplte->setTag(TemplateEditOff);
    }
}

void TBaseInfoForm::TBXItem5Click(TObject*) {
    TInfoMan* man = moduleInfoMan();
    if (!man) return;
    if (TBXItem5->caption() == ShowCodeCaption) {
        man->ShowCodeColumn(activePage(), true);
        TBXItem5->setCaption(HideCodeCaption);
    } else if (TBXItem5->caption() == HideCodeCaption) {
        man->ShowCodeColumn(activePage(), false);
        TBXItem5->setCaption(ShowCodeCaption);
    }
}

void TBaseInfoForm::btnDateConfirmClick(TObject*) {
    // A copy: the handler may install another one on the panel while it runs.
    const TNotifyEvent confirmed = pnlCalendar->OnClick;
    if (!confirmed) return;
    // The handler receives the calendar and may write its date into the cell; closeEditorAfter
    // then carries that text into the editor.
    closeEditorAfter(calendarTree(), [this, &confirmed] { confirmed(MthCalendar); });
}

void TBaseInfoForm::btnDateCancelClick(TObject*) {
    // No handler is given the calendar's date here, so the choice is not passed on.
    calendarTree()->closeEditor();
}

void TBaseInfoForm::btnPopSpecOKClick(TObject*) {
    closeFlagPanel(true);
}

void TBaseInfoForm::btnPopSpecCancelClick(TObject*) {
    closeFlagPanel(false);
}

void TBaseInfoForm::closeFlagPanel(bool confirmed) {
    if (!FlagTree) return;
    TTreeList* tree = FlagTree;
    // The tag must be set before the editor closes, because EndFlagEdit reads it to tell OK from
    // Cancel.
    tree->setTag(confirmed ? 1 : 0);
    closeEditorAfter(tree, [] {});
}

void TBaseInfoForm::BeginFlagEdit(TTreeList* tree) {
    if (!tree) return;
    FlagTree = tree;
    // Starting from 0 means that a panel closed in any way but the OK button counts as cancelled.
    tree->setTag(0);
    TBaseInfo* record = recordOf(tree->focusedNode());
    if (!record) return;
    const int32_t f = record->Flag;
    ckbZB->setChecked(f & FlagTender);
    ckbTB->setChecked(f & FlagBid);
    ckbFSBA->setChecked(f & FlagFeature);
}

// Changes something only when OK set the tag to 1 and the focused row has a record; otherwise
// accept keeps the caller's value. The record is updated in memory here, not saved.
void TBaseInfoForm::EndFlagEdit(TTreeList* tree, bool& accept) {
    if (!tree) return;
    TTreeListNode* node = tree->focusedNode();
    TBaseInfo* record = recordOf(node);
    if (tree->tag() == 1 && record) {
        // The new value comes from the three boxes alone: the first and third checked give 1 + 0 +
        // 4 = 5, stored in the record and shown as "5".
        const int32_t flag = (ckbZB->checked() ? FlagTender : 0) +
                             (ckbTB->checked() ? FlagBid : 0) +
                             (ckbFSBA->checked() ? FlagFeature : 0);
        record->Flag = flag;
        node->setText(tlcBudgetInfoFlag->index(), std::to_string(flag));
        accept = true;
    }
    // Cleared after a cancel too, so a later click on the panel's buttons finds no tree and
    // returns.
    FlagTree = nullptr;
}

void TBaseInfoForm::tbxBtnExcelClick(TObject* Sender) {
    btnExportExcelClick(Sender);
}

void TBaseInfoForm::btnExportExcelClick(TObject*) {
    // A local, so the busy indication ends when the export returns or throws.
    platform::TBusyWork busy("正在导出…");
    ExportTechNormTable(InfoMan, tlTechNorm,
                        ExportLibraryDir.empty() ? GetExeDir() : ExportLibraryDir);
}

void TBaseInfoForm::btnNormAppClick(TObject*) {
    if (InfoMan) InfoMan->ApplyCurrentIndex(edtNorm->text());
}

// Uses InfoMan as the last show left it; before the first show the captions stay untouched.
void TBaseInfoForm::RefreshTitle(void*) {
    if (!InfoMan) return;
    LblProName->setCaption(InfoMan->GetTitleLine(1));
    lblFruitFileConfig->setCaption(InfoMan->GetTitleLine(2));
    lblFruitFileWeave->setCaption(InfoMan->GetTitleLine(3));
}
