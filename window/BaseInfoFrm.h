#pragma once
#include <functional>
#include <memory>
#include <string>

#include "components/AsButtons.h"
#include "components/AsPanel.h"
#include "intf/IntfForm.h"
#include "platform/Controls.h"
#include "platform/Menus.h"
#include "platform/Toolbar.h"
#include "platform/TreeList.h"

class TInfoMan;
struct InfoManFactories;
class TIntfMod;

// The module's window "基本信息": header with the title lines and the check button, the
// navigation column, and the seven pages of pgcInfo whose tabs are hidden. It holds no data;
// every command goes to the module's records manager with the index of the shown page.
//
// A navigation button reaches the records manager (and so the tree managers) as itself, a
// platform control. The date panel's click notification is the panel's OnClick, called with
// the calendar.
class TBaseInfoForm : public TIntfForm {
public:
    TBaseInfoForm();
    ~TBaseInfoForm() override;

    // The records manager of Module; the module installs it (the window cannot see the
    // module's class). Read on every show.
    std::function<TInfoMan*(TIntfMod* module)> ModuleInfoMan;
    // Where "ExportExcel.Dll" is loaded from; empty: the host executable's folder.
    std::string ExportLibraryDir;

    TInfoMan* InfoMan = nullptr;              // not owned
    platform::TTreeList* FlagTree = nullptr;  // not owned; set while a flag panel is open

    // Operations the records manager and the tree managers call.
    void RefreshTitle(void* Sender);
    void BeginFlagEdit(platform::TTreeList* tree);
    void EndFlagEdit(platform::TTreeList* tree, bool& accept);

    // Event handlers.
    void FormCreate(platform::TObject* Sender);
    void FormShow(platform::TObject* Sender);
    void FormDeactivate(platform::TObject* Sender);
    void btnCheckClick(platform::TObject* Sender);
    void btnBudgetInfoClick(platform::TObject* Sender);
    void btnCompileInfoClick(platform::TObject* Sender);
    void btnAttrInfoClick(platform::TObject* Sender);
    void btnCalcInfoClick(platform::TObject* Sender);
    void btnTechNormClick(platform::TObject* Sender);
    void btnOnlineFilingClick(platform::TObject* Sender);
    void btnAuditingClick(platform::TObject* Sender);
    void PopupMnu1Popup(platform::TObject* Sender);
    void TBXItem1Click(platform::TObject* Sender);
    void tbxbtnAddChildNodeClick(platform::TObject* Sender);
    void tbxbtnDelClick(platform::TObject* Sender);
    void tbxMoveUpClick(platform::TObject* Sender);
    void tbxMoveDownClick(platform::TObject* Sender);
    void TBXItem3Click(platform::TObject* Sender);
    void TBXItem4Click(platform::TObject* Sender);
    void btnEditTemplteClick(platform::TObject* Sender);
    void TBXItem5Click(platform::TObject* Sender);
    void btnDateConfirmClick(platform::TObject* Sender);
    void btnDateCancelClick(platform::TObject* Sender);
    void btnPopSpecOKClick(platform::TObject* Sender);
    void btnPopSpecCancelClick(platform::TObject* Sender);
    void tbxBtnExcelClick(platform::TObject* Sender);
    void btnExportExcelClick(platform::TObject* Sender);
    void btnNormAppClick(platform::TObject* Sender);

    // Takes over the text of every open cell editor, as leaving the cell does.
    void commitEdits();

    // The tree list of an information page (0, 2, 3, 6); none for the other pages.
    platform::TTreeList* treeOfPage(int page) const;

    // Components.
    components::TAsPanel* pnlBack = nullptr;
    components::TAsPanel* pnlTop = nullptr;
    platform::TLabel* LblProName = nullptr;
    components::TAsPanel* pnlTopLine = nullptr;
    platform::TLabel* lblFruitFileConfig = nullptr;
    platform::TLabel* lblFruitFileWeave = nullptr;
    platform::TButton* btnCheck = nullptr;
    components::TAsPanel* pnlLeft = nullptr;
    components::TAsPanel* pnlRight = nullptr;
    components::TAsPanel* pnlBottom = nullptr;
    components::TAsPanel* pnlClient = nullptr;

    components::TAsSpeedButton* btnBudgetInfo = nullptr;
    components::TAsSpeedButton* btnCompileInfo = nullptr;
    components::TAsSpeedButton* btnAttrInfo = nullptr;
    components::TAsSpeedButton* btnCalcInfo = nullptr;
    components::TAsSpeedButton* btnTechNorm = nullptr;
    components::TAsSpeedButton* btnOnlineFiling = nullptr;
    components::TAsSpeedButton* btnAuditing = nullptr;

    platform::TPageControl* pgcInfo = nullptr;
    platform::TTabSheet* tabBudgetInfo = nullptr;
    platform::TTabSheet* tabCompileInfo = nullptr;
    platform::TTabSheet* tabAttrInfo = nullptr;
    platform::TTabSheet* NxTabSheet1 = nullptr;
    platform::TTabSheet* tabCalcInfo = nullptr;
    platform::TTabSheet* tabTechNorm = nullptr;
    platform::TTabSheet* tabAuditing = nullptr;
    platform::TTabSheet* tabOnlineFiling = nullptr;

    platform::TTreeList* tlBudgetInfo = nullptr;
    platform::TTreeList* tlAttrInfo = nullptr;
    platform::TTreeList* tlCalcInfo = nullptr;
    platform::TTreeList* tlTechNorm = nullptr;
    platform::TTreeList* tlOnlineFiling = nullptr;

    // Columns the window itself reads (the others are reached by index).
    platform::TTreeListColumn* tlcBudgetInfoGroupNo = nullptr;
    platform::TTreeListColumn* tlcBudgetInfoCode = nullptr;
    platform::TTreeListColumn* tlcBudgetInfoTime = nullptr;
    platform::TTreeListColumn* tlcBudgetInfoFlag = nullptr;
    platform::TTreeListColumn* tlcAttrInfoGroupNo = nullptr;
    platform::TTreeListColumn* tlcAttrInfoCode = nullptr;
    platform::TTreeListColumn* tlcCalcInfoGroupNo = nullptr;
    platform::TTreeListColumn* tlcCalcInfoCode = nullptr;
    platform::TTreeListColumn* tlcCalcInfoBtn = nullptr;
    platform::TTreeListColumn* tlColOnlineFilingGroupNo = nullptr;
    platform::TTreeListColumn* tlColOnlineFilingCode = nullptr;
    platform::TTreeListColumn* tlcTechNormAttr = nullptr;
    platform::TTreeListColumn* tlcTechNormExponent = nullptr;

    platform::TDock* TBXDock1 = nullptr;
    platform::TToolbar* TBXToolbar1 = nullptr;
    platform::TImageList* ImageList1 = nullptr;
    platform::TToolItem* tbxBtnExcel = nullptr;
    platform::TToolItem* Label1 = nullptr;
    platform::TToolItem* edtNorm = nullptr;
    platform::TToolItem* btnNormApp = nullptr;
    platform::TToolItem* Label2 = nullptr;
    platform::TToolItem* edtMeterCost = nullptr;

    components::TAsPanel* pnlCalendar = nullptr;
    platform::TMonthCalendar* MthCalendar = nullptr;
    platform::TButton* btnDateConfirm = nullptr;
    platform::TButton* btnDateCancel = nullptr;

    platform::TPanel* pnlPopState = nullptr;
    platform::TCheckBox* ckbZB = nullptr;
    platform::TCheckBox* ckbTB = nullptr;
    platform::TCheckBox* ckbFSBA = nullptr;
    platform::TButton* btnPopSpecOK = nullptr;
    platform::TButton* btnPopSpecCancel = nullptr;

    platform::TPopupMenu* PopupMnu1 = nullptr;
    platform::TMenuItem* TBXItem1 = nullptr;
    platform::TMenuItem* tbxbtnAddChildNode = nullptr;
    platform::TMenuItem* tbxbtnDel = nullptr;
    platform::TMenuItem* tbxMoveUp = nullptr;
    platform::TMenuItem* tbxMoveDown = nullptr;
    platform::TMenuItem* TBXItem3 = nullptr;
    platform::TMenuItem* TBXItem4 = nullptr;
    platform::TMenuItem* btnEditTemplte = nullptr;
    platform::TMenuItem* TBXItem5 = nullptr;

private:
    void createHeader();
    void createNavigation();
    void createPages();
    void createInfoTree(platform::TTreeList* tree, bool calcTree, const std::string& recIdCaption,
                        const std::string& bandCaption);
    void createTechNormPage();
    void createDatePanel();
    void createFlagPanel();
    void createTreeMenu();
    // Runs step, then closes the tree's drop-down and editor, keeping a value that a handler
    // wrote into the edited cell itself meanwhile.
    static void closeEditorAfter(platform::TTreeList* tree, const std::function<void()>& step);
    platform::TTreeList* calendarTree() const;
    // Leaving the description page (or closing the window) with unsaved text asks first;
    // false when the user stays.
    bool descriptionMayGo();
    // The calendar opens on the date the cell holds, today when it holds none.
    void calendarOnCell(platform::TTreeList* tree);
    // A typed date in its stored form; other text is refused with a message.
    static bool typedDateAccepted(std::string& text);
    // The flag panel's two buttons: tag 1 (confirmed) or 0, then the editor closes.
    void closeFlagPanel(bool confirmed);
    // The records manager of Module as it is now; none without Module.
    TInfoMan* moduleInfoMan() const;
    int activePage() const;

    // The window owns the menu and the image list; controls belong to their parents.
    std::unique_ptr<platform::TPopupMenu> menu_;
    std::unique_ptr<platform::TImageList> images_;
};

// Creates the window; the factory the module gives as its window class.
TIntfForm* CreateBaseInfoForm();

// The records manager's calls into the window layer: the message window, the information box
// and the flag panel of the form (which outlives the manager).
void AddWindowCalls(InfoManFactories& factories, TBaseInfoForm* form);
