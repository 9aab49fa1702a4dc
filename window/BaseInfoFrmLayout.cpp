// The window's controls as the constructor builds them; the handlers are in BaseInfoFrm.cpp.
#include "window/BaseInfoFrm.h"

#include <algorithm>
#include <array>

#include "platform/canvas/BitmapCanvas.h"
#include "records/InfoMan.h"
#include "tree/InfoColumns.h"
#include "window/BaseInfoFrmTags.h"
#include "window/CostChart.h"
#include "window/EditCommands.h"
#include "window/FindBar.h"
#include "window/ItemHistory.h"

using namespace platform;

namespace {

// Colours of the window's panels.
constexpr TColor Cream = clCream;

// Name and charset are fixed here and only the height varies, so the form's own font, the two
// result-file lines (-12) and the larger project line (-21) stay in one typeface.
TFont uiFont(int height = -12) {
    TFont f;
    f.Name = "宋体";
    f.Charset = 134;
    f.Height = height;
    return f;
}

// The picture of the export button: a small green sheet with a white cross, on a colour
// that counts as transparent.
constexpr TColor ExcelGlyphBack = clFuchsia;

// The outermost pixel row and column on each side keep the back colour, which the constructor
// hands to the image list as the mask. The order counts: the fill covers the area, the darker
// frame goes over its edge and the white strokes come last.
TBitmap excelGlyph() {
    TBitmapCanvas c(16, 16, ExcelGlyphBack);
    c.fillRect({1, 1, 15, 15}, rgbColor(0x21, 0x8a, 0x4f));
    c.frameRect({1, 1, 15, 15}, rgbColor(0x1d, 0x6f, 0x42));
    // Two strokes of two pixels; a polyline leaves out its end point.
    for (int d = 0; d < 2; ++d) {
        // Each stroke is two parallel lines, one pixel apart. With d = 0, down runs from (4,4)
        // towards (12,12) and its last painted pixel is (11,11); with d = 1 it starts at (5,4) and
        // ends on (11,10). Up mirrors this, ending on (4,11) and (5,11), so both strokes cover
        // rows 4 to 11.
        const std::array<TPoint, 2> down{TPoint{4 + d, 4}, TPoint{12, 12 - d}};
        const std::array<TPoint, 2> up{TPoint{11 + d, 4}, TPoint{3 + d, 12}};
        c.polyline(down, clWhite);
        c.polyline(up, clWhite);
    }
    return c.bitmap();
}

}  // namespace

// ---- TBaseInfoForm: layout

TBaseInfoForm::TBaseInfoForm() {
    setName("BaseInfoForm");
    setCaption("基本信息");
    setBounds(424, 90, 1016, 694);
    setFont(uiFont());

    // menu_ and images_ own the two objects; PopupMnu1 and ImageList1 are plain pointers to them
    // for the rest of the class. Both must exist before the steps below, because createTreeMenu
    // fills the menu, createInfoTree hangs it on the trees and createTechNormPage gives the images
    // to its toolbar.
    menu_ = std::make_unique<TPopupMenu>();
    images_ = std::make_unique<TImageList>(16, 16);
    PopupMnu1 = menu_.get();
    ImageList1 = images_.get();
    // The first picture added gets index 0, the number the export button asks for in
    // createTechNormPage. A picture added ahead of it would end up on that button.
    ImageList1->add(excelGlyph(), ExcelGlyphBack);

    createTreeMenu();

    pnlBack = new components::TAsPanel(this);
    pnlBack->setName("pnlBack");
    pnlBack->SetColor(clBtnFace);
    pnlBack->SetColorTo(clBtnFace);
    pnlBack->SetGradientDirection(components::gdHorizontal);
    pnlBack->setAlign(TAlign::Client);

    // The order is fixed: createHeader makes pnlLeft and pnlClient, which createNavigation and
    // createPages use as parents.
    createHeader();
    createNavigation();
    createPages();

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    // Closing keeps what was typed: an open cell edit is taken as on a page change, and
    // unsaved description text is asked about.
    OnCloseQuery = [this](TForm&, bool& canClose) {
        // The cell edit is committed before the description is asked about, so it stays committed
        // even when descriptionMayGo returns false and the window remains open.
        commitEdits();
        canClose = descriptionMayGo();
    };
    OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
    // The three installers get the form once its panels, pages and trees stand, so they can reach
    // any control built above. doCreate comes last, when the handlers are hooked up as well.
    InstallEditCommands(*this);
    InstallFindBar(*this);
    InstallCostChart(*this);
    doCreate();
}

// Builds the title area and also the left, right, bottom and client panels around the pages. The
// captions set here only fill the lines until other code sets the real ones; the anchors let the
// lines stretch with the window.
void TBaseInfoForm::createHeader() {
    pnlTop = new components::TAsPanel(pnlBack);
    pnlTop->setName("pnlTop");
    pnlTop->SetColor(clWhite);
    pnlTop->SetColorTo(clWhite);
    pnlTop->setHeight(113);
    pnlTop->setAlign(TAlign::Top);

    LblProName = new TLabel(pnlTop);
    LblProName->setName("LblProName");
    LblProName->setAutoSize(false);
    // As wide as the rule below it; a longer line ends in "…" with the whole in the tooltip.
    LblProName->setBounds(20, 12, 988, 24);
    LblProName->setAnchors(akLeft | akTop | akRight);
    LblProName->setEllipsis(true);
    LblProName->setFont(uiFont(-21));
    LblProName->setTransparent(true);
    LblProName->setCaption("XXX公路单位工程 [090515], 2009年5月15日 创建, 2009年5月19日 修改");

    pnlTopLine = new components::TAsPanel(pnlTop);
    pnlTopLine->setName("pnlTopLine");
    pnlTopLine->SetColor(clHighlight);
    pnlTopLine->SetColorTo(clBtnFace);
    pnlTopLine->setBounds(24, 40, 973, 1);
    pnlTopLine->setAnchors(akLeft | akTop | akRight);

    lblFruitFileConfig = new TLabel(pnlTop);
    lblFruitFileConfig->setName("lblFruitFileConfig");
    lblFruitFileConfig->setFont(uiFont(-12));
    lblFruitFileConfig->setTransparent(true);
    // Line 2 stops before the check button beside it.
    lblFruitFileConfig->setAutoSize(false);
    // The label ends at 20 + 866 = 886 and the check button starts at 894, which leaves a gap of
    // 8. The label stretches with the right edge and the button moves with it, so the gap stays
    // the same at any width.
    lblFruitFileConfig->setBounds(20, 56, 866, 14);
    lblFruitFileConfig->setAnchors(akLeft | akTop | akRight);
    lblFruitFileConfig->setEllipsis(true);
    lblFruitFileConfig->setCaption(
        "成果文件配置：执行+[计价依据或专业]+[计价方法]+[ 清单库名称]+[ 定额库名称]+[地区类别]");

    lblFruitFileWeave = new TLabel(pnlTop);
    lblFruitFileWeave->setName("lblFruitFileWeave");
    lblFruitFileWeave->setFont(uiFont(-12));
    lblFruitFileWeave->setTransparent(true);
    lblFruitFileWeave->setAutoSize(false);
    lblFruitFileWeave->setBounds(20, 80, 977, 14);
    lblFruitFileWeave->setAnchors(akLeft | akTop | akRight);
    lblFruitFileWeave->setEllipsis(true);
    lblFruitFileWeave->setCaption("成果文件编制：[编制单位名称]+[编制人名称]+资格证书编号：[编号]");

    btnCheck = new TButton(pnlTop);
    btnCheck->setName("btnCheck");
    btnCheck->setCaption("检查必填项");
    btnCheck->setBounds(894, 48, 75, 25);
    // Without akLeft the button keeps its width and moves with the right edge; adding akLeft would
    // stretch it instead.
    btnCheck->setAnchors(akTop | akRight);
    btnCheck->OnClick = [this](TObject* s) { btnCheckClick(s); };

    pnlLeft = new components::TAsPanel(pnlBack);
    pnlLeft->setName("pnlLeft");
    pnlLeft->SetColor(Cream);
    pnlLeft->SetColorTo(clBtnFace);
    pnlLeft->SetGradientDirection(components::gdVertical);
    pnlLeft->setWidth(154);
    pnlLeft->setAlign(TAlign::Left);

    pnlRight = new components::TAsPanel(pnlBack);
    pnlRight->setName("pnlRight");
    pnlRight->SetColor(clBtnFace);
    pnlRight->SetColorTo(Cream);
    pnlRight->SetGradientDirection(components::gdVertical);
    pnlRight->setWidth(41);
    pnlRight->setAlign(TAlign::Right);

    pnlBottom = new components::TAsPanel(pnlBack);
    pnlBottom->setName("pnlBottom");
    pnlBottom->setHeight(41);
    pnlBottom->setAlign(TAlign::Bottom);

    pnlClient = new components::TAsPanel(pnlBack);
    pnlClient->setName("pnlClient");
    pnlClient->setAlign(TAlign::Client);
}

// Each table row holds the address of the member that is to receive the button, so the loop can
// both create the button and fill the field. A new button needs only a row here, a field and a
// handler.
void TBaseInfoForm::createNavigation() {
    struct Nav {
        components::TAsSpeedButton** field;
        const char* name;
        int top;
        const char* caption;
        void (TBaseInfoForm::*handler)(TObject*);
    };
    const Nav buttons[] = {
        {&btnBudgetInfo, "btnBudgetInfo", 0, "预算、招投标信息",
         &TBaseInfoForm::btnBudgetInfoClick},
        {&btnCompileInfo, "btnCompileInfo", 56, "编 制 说 明", &TBaseInfoForm::btnCompileInfoClick},
        {&btnAttrInfo, "btnAttrInfo", 112, "工程特征信息", &TBaseInfoForm::btnAttrInfoClick},
        {&btnCalcInfo, "btnCalcInfo", 168, "费 用 组 成", &TBaseInfoForm::btnCalcInfoClick},
        {&btnTechNorm, "btnTechNorm", 224, "技术经济指标", &TBaseInfoForm::btnTechNormClick},
        {&btnOnlineFiling, "btnOnlineFiling", 280, "备案信息",
         &TBaseInfoForm::btnOnlineFilingClick},
        {&btnAuditing, "btnAuditing", 336, "审核签字信息", &TBaseInfoForm::btnAuditingClick},
    };
    for (const Nav& n : buttons) {
        auto* b = new components::TAsSpeedButton(pnlLeft);
        b->setName(n.name);
        // 21 + 120 = 141 stays within the 154 of pnlLeft. The tops in the table step by 56, so
        // buttons 35 high have 21 between them.
        b->setBounds(21, n.top, 120, 35);
        b->SetStyle(components::bsEncarta);
        b->SetFlat(true);
        b->SetTransparent(true);
        // The shared group number ties the buttons together, so that one of them is down at a
        // time, matching the one page in view.
        b->SetGroupIndex(1);
        b->SetCaption(n.caption);
        // The member pointer is copied because n refers into a local table that is gone by the
        // time a click arrives; capturing n by reference would leave the handler dangling.
        auto handler = n.handler;
        b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        *n.field = b;
    }
    // Uses the field the loop has just filled, so it must stay after the loop.
    btnBudgetInfo->SetDown(true);
}

// Gives the budget, characteristics, calculation and filing trees their columns, options, menu and
// first layout. The caller must name the tree and store it in its field first: the column names
// are derived from tree->name(), and the special cases compare the pointer with tlBudgetInfo and
// tlOnlineFiling.
void TBaseInfoForm::createInfoTree(TTreeList* tree, bool calcTree, const std::string& recIdCaption,
                                   const std::string& bandCaption) {
    // Dropping the first two letters turns "tlBudgetInfo" into "BudgetInfo", which gives the
    // prefix "tlcBudgetInfo". The filing tree's columns carry a different prefix, so it is picked
    // out by its pointer.
    const std::string prefix =
        tree == tlOnlineFiling ? "tlColOnlineFiling" : "tlc" + tree->name().substr(2);
    for (const TInfoColumnDef& c : InfoColumns) {
        // Skipped definitions get no column, so a column's index counts only the kept ones and can
        // differ from its place in InfoColumns. The loop at the end therefore goes back through
        // InfoColumnAt with the same calcTree.
        if (!HasInfoColumn(c, calcTree)) continue;
        TTreeListColumn* col = tree->createColumn(c.Kind);
        col->setName(prefix + c.Name);
        col->setCaption(c.Role == TInfoColumnRole::RecordId ? recIdCaption : c.Caption);
        if (c.Kind == TColumnKind::PickList) col->dropDownRows = 12;
    }

    TTreeListOptions& o = tree->options();
    o.columnSizing = true;
    o.columnMoving = true;
    o.editing = true;
    o.tabThroughCells = true;
    o.immediateEditor = true;
    o.autoWidth = true;
    o.showBands = true;
    o.showGrid = true;
    o.rowHeight = 20;
    // Only the budget tree lets its rows grow with their content; the other three keep the fixed
    // row height.
    o.autoRowHeight = tree == tlBudgetInfo;
    tree->band().alignment = TAlignment::Left;
    // The tree manager sets the caption of the button that opened the page.
    tree->setBandCaption(bandCaption);
    tree->applyOptions();
    tree->setPopupMenu(PopupMnu1);
    tree->setAlign(TAlign::Client);

    // The normal layout: sequence, name and content.
    int widths[3] = {37, 141, 364};
    // The budget tree's three columns are narrower, 33 + 81 + 208 = 322 against 37 + 141 + 364 =
    // 542. The filing tree widens only its first column and keeps the other two defaults.
    if (tree == tlBudgetInfo) {
        widths[0] = 33;
        widths[1] = 81;
        widths[2] = 208;
    } else if (tree == tlOnlineFiling) {
        widths[0] = 69;
    }
    int shown = 0;
    for (int i = 0; i < tree->columnCount(); ++i) {
        const TInfoColumnDef* c = InfoColumnAt(i, calcTree);
        // shown moves on only at a normal column, so the widths go to the first three normal
        // columns in order, wherever they stand. The test shown < 3 keeps the index inside widths;
        // a fourth normal column would be hidden, as is a column InfoColumnAt has no definition
        // for.
        const bool normal = c && c->Normal && shown < 3;
        if (normal) tree->column(i)->setWidth(widths[shown++]);
        tree->column(i)->setVisible(normal);
    }
}

// Builds the page control from the inside out: sheets, drop-down panels, trees, and then the
// column fields and drop-downs that need finished trees. It relies on pnlClient from createHeader
// and on the menu from the constructor.
void TBaseInfoForm::createPages() {
    pgcInfo = new TPageControl(pnlClient);
    pgcInfo->setName("pgcInfo");
    pgcInfo->setAlign(TAlign::Client);
    pgcInfo->setTabHeight(17);
    pgcInfo->setColor(clSilver);

    struct Page {
        TTabSheet** field;
        const char* name;
        const char* caption;
    };
    // The order differs from the navigation buttons: here auditing comes before filing, there
    // filing comes first. A button's position therefore can't serve as a page number.
    const Page pages[] = {
        {&tabBudgetInfo, "tabBudgetInfo", "预算、招投标信息"},
        {&tabCompileInfo, "tabCompileInfo", "编制说明"},
        {&tabAttrInfo, "tabAttrInfo", "工程特征信息"},
        {&tabCalcInfo, "tabCalcInfo", "计算信息"},
        {&tabTechNorm, "tabTechNorm", "技术经济指标"},
        {&tabAuditing, "tabAuditing", "审核签字信息"},
        {&tabOnlineFiling, "tabOnlineFiling", "备案信息"},
    };
    for (const Page& p : pages) {
        auto* sheet = new TTabSheet(pgcInfo);
        sheet->setName(p.name);
        sheet->setCaption(p.caption);
        *p.field = sheet;
    }

    // The drop-down panels first: the trees' columns refer to them.
    createDatePanel();
    createFlagPanel();

    tlBudgetInfo = new TTreeList(tabBudgetInfo);
    tlBudgetInfo->setName("tlBudgetInfo");
    createInfoTree(tlBudgetInfo, false, "备案信息", "预算、招投标信息");
    // A cell locked because the project group decides it says so.
    tlBudgetInfo->OnCellHint = [this](TTreeListNode& node, int) -> std::string {
        // The column argument is ignored, so the text appears for any cell of a row whose code
        // follows the group. An empty string is returned when there is no info manager or the item
        // is the document's own.
        TInfoMan* man = moduleInfoMan();
        if (!man || !man->ItemFollowsGroup(node.text(InfoColumn::Code))) return {};
        return "本单位工程属于项目组，地区类别随项目组而定，不能在这里修改；请在项目组文档中修改。";
    };

    // The characteristics tree sits in a sheet of its own that is no page of any control.
    NxTabSheet1 = new TTabSheet(tabAttrInfo);
    NxTabSheet1->setName("NxTabSheet1");
    NxTabSheet1->setAlign(TAlign::Client);
    tlAttrInfo = new TTreeList(NxTabSheet1);
    tlAttrInfo->setName("tlAttrInfo");
    createInfoTree(tlAttrInfo, false, "备案信息", "工程特征信息");

    tlCalcInfo = new TTreeList(tabCalcInfo);
    tlCalcInfo->setName("tlCalcInfo");
    createInfoTree(tlCalcInfo, true, "备案信息", "计算信息");

    tlOnlineFiling = new TTreeList(tabOnlineFiling);
    tlOnlineFiling->setName("tlOnlineFiling");
    createInfoTree(tlOnlineFiling, false, "备案标识", "备案信息");

    // The fields are looked up by position, so InfoColumn's constants must match the order in
    // which createInfoTree creates the columns. A change to the column definitions has to keep the
    // two in step.
    tlcBudgetInfoGroupNo = tlBudgetInfo->column(InfoColumn::GroupNo);
    tlcBudgetInfoCode = tlBudgetInfo->column(InfoColumn::Code);
    tlcBudgetInfoTime = tlBudgetInfo->column(InfoColumn::Date);
    tlcBudgetInfoFlag = tlBudgetInfo->column(InfoColumn::Flag);
    tlcAttrInfoGroupNo = tlAttrInfo->column(InfoColumn::GroupNo);
    tlcAttrInfoCode = tlAttrInfo->column(InfoColumn::Code);
    tlcCalcInfoGroupNo = tlCalcInfo->column(InfoColumn::GroupNo);
    tlcCalcInfoCode = tlCalcInfo->column(InfoColumn::Code);
    tlcCalcInfoBtn = tlCalcInfo->column(InfoColumn::CalcButton);
    // The calculation tree's items are computed: an editor shows them and the cost-line
    // button, and what is typed would never be stored.
    for (int col : {InfoColumn::Seq, InfoColumn::Name, InfoColumn::Content})
        tlCalcInfo->column(col)->readOnlyText = true;
    tlColOnlineFilingGroupNo = tlOnlineFiling->column(InfoColumn::GroupNo);
    tlColOnlineFilingCode = tlOnlineFiling->column(InfoColumn::Code);

    // Drop-downs: the calendar for the dates of the budget and filing trees, the flag panel
    // for the check marks (the calculation tree's flag column has it too, unhooked).
    tlcBudgetInfoTime->popupControl = pnlCalendar;
    tlOnlineFiling->column(InfoColumn::Date)->popupControl = pnlCalendar;
    // The calendar opens on the cell's date; a date may be typed as well.
    for (TTreeList* tree : {tlBudgetInfo, tlOnlineFiling}) {
        TTreeListColumn* date = tree->column(InfoColumn::Date);
        date->textEditable = true;
        // tree is captured by value, as each handler must remember its own tree after the loop
        // variable has gone.
        date->OnPopup = [this, tree](TObject*) { calendarOnCell(tree); };
        // The result of typedDateAccepted alone decides: whatever accept held on entry is
        // overwritten.
        date->OnValidate = [](TTreeListColumn&, std::string& text, bool& accept) {
            accept = typedDateAccepted(text);
        };
    }
    tlcBudgetInfoFlag->popupControl = pnlPopState;
    tlAttrInfo->column(InfoColumn::Flag)->popupControl = pnlPopState;
    tlOnlineFiling->column(InfoColumn::Flag)->popupControl = pnlPopState;
    // The calculation tree has its own set of columns, so its flag column is reached through
    // CalcFlag, where the other trees use Flag.
    tlCalcInfo->column(InfoColumn::CalcFlag)->popupControl = pnlPopState;

    createTechNormPage();
}

// Fills the indicator page with a fixed toolbar on top and a tree below it. The tree does not go
// through createInfoTree: it has its own column table, no band and no popup menu set here.
void TBaseInfoForm::createTechNormPage() {
    TBXDock1 = new TDock(tabTechNorm);
    TBXDock1->setName("TBXDock1");
    TBXDock1->allowDrag = false;
    TBXDock1->setHeight(26);
    TBXDock1->setAlign(TAlign::Top);

    TBXToolbar1 = new TToolbar(TBXDock1);
    TBXToolbar1->setName("TBXToolbar1");
    TBXToolbar1->fullSize = true;
    TBXToolbar1->floating = false;
    TBXToolbar1->dragHandle = false;
    TBXToolbar1->setImages(ImageList1);

    tbxBtnExcel = TBXToolbar1->addButton("导出Excel");
    tbxBtnExcel->setName("tbxBtnExcel");
    tbxBtnExcel->setImageIndex(0);
    tbxBtnExcel->setDisplayMode(TDisplayMode::ImageAndText);
    tbxBtnExcel->OnClick = [this](TObject* s) { tbxBtnExcelClick(s); };
    TBXToolbar1->addSeparator();
    Label1 = TBXToolbar1->addLabel("当期指数:");
    Label1->setName("Label1");
    edtNorm = TBXToolbar1->addEdit({}, 121);
    edtNorm->setName("edtNorm");
    TBXToolbar1->addSeparator();
    btnNormApp = TBXToolbar1->addButton("应用全部");
    btnNormApp->setName("btnNormApp");
    btnNormApp->OnClick = [this](TObject* s) { btnNormAppClick(s); };
    TBXToolbar1->addSeparator();
    Label2 = TBXToolbar1->addLabel("单方造价:");
    Label2->setName("Label2");
    edtMeterCost = TBXToolbar1->addEdit({}, 121);
    edtMeterCost->setName("edtMeterCost");
    // Unlike edtNorm, where the user types the index that btnNormApp applies, this box only shows
    // a value.
    edtMeterCost->setReadOnly(true);

    tlTechNorm = new TTreeList(tabTechNorm);
    tlTechNorm->setName("tlTechNorm");
    struct Col {
        const char* name;
        const char* caption;
        TAlignment align;
        int width;
        bool multiLine;
        bool shown;
    };
    // A row's position is the column's index, hidden rows included, so rows can't be inserted or
    // moved without changing the lookups below the loop.
    const Col cols[] = {
        {"tlcTechNormSeq", "序号", TAlignment::Left, 61, false, true},
        {"tlcTechNormNo", "编码", TAlignment::Left, 69, false, true},
        {"tlcTechNormName", "项目名称", TAlignment::Left, 261, true, true},
        {"tlcTechNormAttr", "特征描述", TAlignment::Left, 155, true, true},
        {"tlcTechNormUnit", "单位", TAlignment::Left, 69, false, true},
        {"tlcTechNormQty", "工程量", TAlignment::Right, 89, false, true},
        {"tlcTechNormSqCost", "平方米造价", TAlignment::Right, 89, false, false},
        {"tlcTechNormUCost", "单方造价", TAlignment::Right, 88, false, false},
        {"tlcTechNormTotal", "合价", TAlignment::Right, 92, false, true},
        {"tlcTechNormPrice", "技术经济指标", TAlignment::Right, 90, false, true},
        {"tlcTechNormExponent", "当期指数", TAlignment::Right, 71, false, true},
        {"tlTechNormColumn12", "审核指数", TAlignment::Right, 71, false, false},
        {"tlTechNormColumn13", "标准项目指标现值", TAlignment::Right, 100, false, false},
    };
    for (const Col& c : cols) {
        TTreeListColumn* col = tlTechNorm->createColumn(TColumnKind::Plain);
        col->setName(c.name);
        col->setCaption(c.caption);
        col->setAlignment(c.align);
        col->setWidth(c.width);
        col->setMultiLine(c.multiLine);
        col->setVisible(c.shown);
    }
    // Indexes count from 0 through the table above: 3 is tlcTechNormAttr and 10 is
    // tlcTechNormExponent, with the hidden columns 6 and 7 counted as well.
    tlcTechNormAttr = tlTechNorm->column(3);
    tlcTechNormExponent = tlTechNorm->column(10);
    TTreeListOptions& o = tlTechNorm->options();
    o.columnSizing = true;
    o.columnMoving = true;
    o.editing = true;
    o.tabThroughCells = true;
    o.immediateEditor = true;
    // The shown columns add up to 957, more than the 821 that a window of 1016 leaves between
    // pnlLeft (154) and pnlRight (41). With autoWidth off they keep the widths from the table
    // instead of being squeezed to fit.
    o.autoWidth = false;
    o.showBands = false;
    o.showGrid = true;
    o.rowHeight = 20;
    o.autoRowHeight = true;
    tlTechNorm->applyOptions();
    tlTechNorm->setAlign(TAlign::Client);
}

// Builds the calendar drop-down with its two buttons. It needs tabCalcInfo as its parent, so the
// sheets must exist, and it must run before createPages hands pnlCalendar to the date columns.
void TBaseInfoForm::createDatePanel() {
    pnlCalendar = new components::TAsPanel(tabCalcInfo);
    pnlCalendar->setName("pnlCalendar");
    pnlCalendar->SetColor(Cream);
    pnlCalendar->SetColorTo(Cream);
    pnlCalendar->setBounds(0, 0, 268, 173);

    MthCalendar = new TMonthCalendar(pnlCalendar);
    MthCalendar->setName("MthCalendar");
    // Taller where the font needs it: the sixth week row (a month that starts late in the
    // week) must show and take clicks.
    const int calendarHeight = std::max(143, MthCalendar->neededHeight());
    MthCalendar->setBounds(0, 0, 267, calendarHeight);
    // The panel gets its final height before the buttons are added, because they are anchored to
    // its bottom right and a later resize would shift them. If the calendar needs 160, the panel
    // becomes 190 and the buttons stand at 165 to 186, leaving 4 below.
    pnlCalendar->setBounds(0, 0, 268, calendarHeight + 30);

    btnDateConfirm = new TButton(pnlCalendar);
    btnDateConfirm->setName("btnDateConfirm");
    btnDateConfirm->setCaption("确定");
    btnDateConfirm->setBounds(110, calendarHeight + 5, 75, 21);
    btnDateConfirm->setAnchors(akRight | akBottom);
    btnDateConfirm->OnClick = [this](TObject* s) { btnDateConfirmClick(s); };
    btnDateConfirm->setDefault(true);  // Return in the calendar confirms

    btnDateCancel = new TButton(pnlCalendar);
    btnDateCancel->setName("btnDateCancel");
    btnDateCancel->setCaption("取消");
    btnDateCancel->setBounds(189, calendarHeight + 5, 75, 21);
    btnDateCancel->setAnchors(akRight | akBottom);
    btnDateCancel->OnClick = [this](TObject* s) { btnDateCancelClick(s); };

    // Hidden from the start; the panel is meant to appear only as the drop-down of a date column.
    pnlCalendar->hide();
}

// Builds the drop-down in which the check marks of a flag cell are set. One panel is shared by all
// four item trees, so the boxes can't hold the state of any one cell between openings.
void TBaseInfoForm::createFlagPanel() {
    pnlPopState = new TPanel(pnlClient);
    pnlPopState->setName("pnlPopState");
    pnlPopState->setBevelOuter(TBevel::None);
    pnlPopState->setBounds(0, 0, 100, 97);

    struct Box {
        TCheckBox** field;
        const char* name;
        const char* caption;
        int top;
    };
    const Box boxes[] = {{&ckbZB, "ckbZB", "招标", 4},
                         {&ckbTB, "ckbTB", "投标", 24},
                         {&ckbFSBA, "ckbFSBA", "工程特征", 44}};
    for (const Box& b : boxes) {
        auto* box = new TCheckBox(pnlPopState);
        box->setName(b.name);
        box->setCaption(b.caption);
        box->setBounds(8, b.top, 88, 17);
        *b.field = box;
    }

    btnPopSpecOK = new TButton(pnlPopState);
    btnPopSpecOK->setName("btnPopSpecOK");
    btnPopSpecOK->setCaption("确认");
    btnPopSpecOK->setFlat(true);
    // Both buttons fit the 100 by 97 panel: the second ends at 56 + 42 = 98, and their lower edge
    // is 75 + 18 = 93. The last check box ends at 44 + 17 = 61, above them.
    btnPopSpecOK->setBounds(12, 75, 42, 18);
    btnPopSpecOK->setAnchors(akRight | akBottom);
    btnPopSpecOK->OnClick = [this](TObject* s) { btnPopSpecOKClick(s); };

    btnPopSpecCancel = new TButton(pnlPopState);
    btnPopSpecCancel->setName("btnPopSpecCancel");
    btnPopSpecCancel->setCaption("取消");
    btnPopSpecCancel->setFlat(true);
    btnPopSpecCancel->setBounds(56, 75, 42, 18);
    btnPopSpecCancel->setAnchors(akRight | akBottom);
    btnPopSpecCancel->OnClick = [this](TObject* s) { btnPopSpecCancelClick(s); };

    pnlPopState->hide();
}

// Fills the one context menu that createInfoTree gives to the four item trees. The table's order
// is the menu's order, and a row of null pointers stands for a separator.
void TBaseInfoForm::createTreeMenu() {
    struct Item {
        TMenuItem** field;
        const char* name;
        const char* caption;
        void (TBaseInfoForm::*handler)(TObject*);
    };
    const Item items[] = {
        {&TBXItem1, "TBXItem1", "增加节点", &TBaseInfoForm::TBXItem1Click},
        {&tbxbtnAddChildNode, "tbxbtnAddChildNode", "增加子节点",
         &TBaseInfoForm::tbxbtnAddChildNodeClick},
        {&tbxbtnDel, "tbxbtnDel", "删除", &TBaseInfoForm::tbxbtnDelClick},
        {nullptr, nullptr, nullptr, nullptr},
        {&tbxMoveUp, "tbxMoveUp", "上移", &TBaseInfoForm::tbxMoveUpClick},
        {&tbxMoveDown, "tbxMoveDown", "下移", &TBaseInfoForm::tbxMoveDownClick},
        {&TBXItem3, "TBXItem3", "套用模板", &TBaseInfoForm::TBXItem3Click},
        {&TBXItem4, "TBXItem4", "另存模板", &TBaseInfoForm::TBXItem4Click},
        {&btnEditTemplte, "btnEditTemplte", "编辑模板", &TBaseInfoForm::btnEditTemplteClick},
        {nullptr, nullptr, nullptr, nullptr},
        {&TBXItem5, "TBXItem5", "显示代码列", &TBaseInfoForm::TBXItem5Click},
    };
    for (const Item& i : items) {
        // Must come before any other use of the row, since a separator has no caption, name or
        // handler to read.
        if (!i.field) {
            PopupMnu1->addSeparator();
            continue;
        }
        TMenuItem* item = PopupMnu1->addItem(i.caption);
        item->setName(i.name);
        auto handler = i.handler;
        item->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        *i.field = item;
    }
    // The tag holds the state of template editing and starts as off. Both states are non-zero, so
    // a tag of 0 would match neither.
    btnEditTemplte->setTag(TemplateEditOff);
    PopupMnu1->OnPopup = [this](TObject* s) { PopupMnu1Popup(s); };
    // Runs while no tree exists yet, because the constructor calls createTreeMenu before
    // createPages. The menu and its items are complete at this point, but the tree fields are not
    // to be used.
    InstallItemHistory(*this);
}
