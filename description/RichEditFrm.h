#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "description/VarItemRec.h"
#include "platform/Form.h"
#include "platform/Label.h"
#include "platform/Menus.h"
#include "platform/Toolbar.h"
#include "platform/richedit/RichEdit.h"
#include "platform/richedit/WordConverter.h"
#include "records/DescriptionFormIntf.h"

class TBaseInfoTable;

// The compile-description editor: the rich text stored in item "BZXX", edited with code
// markers "<#code#>" that browse mode shows as the items' values. The stored text always
// keeps the markers.
class TRichEditForm : public platform::TForm, public DescriptionFormIntf {
public:
    explicit TRichEditForm(platform::TWinControl* parent = nullptr);
    ~TRichEditForm() override;

    // The factory the records manager is given (InfoManFactories::CreateDescriptionForm).
    static std::unique_ptr<DescriptionFormIntf> Create();

    // What the records manager asks of the window.
    void SetInfoTable(TBaseInfoTable* table) override { FInfoTable = table; }
    // sheet: the control to fill (the window's tabCompileInfo), or none to
    // show the form as a window of its own.
    void ShowInSheet(platform::TWinControl* sheet) override;
    // Browse mode with the code list and the stored text, markers replaced.
    void OpenDescription() override;

    // Fields.
    TBaseInfoTable* FInfoTable = nullptr;  // not owned
    TVarItemRecArry FVarItems;

    // Components.
    platform::TPanel* pnlClient = nullptr;
    // Above the text: what could not be read of a damaged description, while it is shown.
    platform::TLabel* lblReadNote = nullptr;
    platform::TDock* TBXDock1 = nullptr;
    platform::TToolbar* TBXToolbar1 = nullptr;
    platform::TImageList ImageList1;
    platform::TPopupMenu PopupMenu1;
    platform::TMenuItem* N1 = nullptr;
    std::unique_ptr<platform::TRichEdit> RichEdt;
    platform::TToolItem* btnBrowse = nullptr;
    platform::TToolItem* btnPrint = nullptr;
    platform::TToolItem* btnLoadTemplete = nullptr;
    platform::TToolItem* btnSave = nullptr;
    platform::TToolItem* btnSaveAs = nullptr;
    platform::TToolItem* cbxVarList = nullptr;
    platform::TToolItem* btnInsertCode = nullptr;
    platform::TToolItem* edFontSize = nullptr;
    platform::TToolItem* btnBold = nullptr;
    platform::TToolItem* btnItalic = nullptr;
    platform::TToolItem* btnUnderline = nullptr;
    platform::TToolItem* btnLeft = nullptr;
    platform::TToolItem* btnCenter = nullptr;
    platform::TToolItem* btnRight = nullptr;

    // Event handlers.
    void btnBrowseClick(platform::TObject* sender);
    void btnPrintClick(platform::TObject* sender);
    void btnLoadTempleteClick(platform::TObject* sender);
    void btnSaveClick(platform::TObject* sender);
    void btnSaveAsClick(platform::TObject* sender);
    void edFontSizeChange(platform::TObject* sender);
    void btnBoldClick(platform::TObject* sender);
    void btnItalicClick(platform::TObject* sender);
    void btnUnderlineClick(platform::TObject* sender);
    void btnLeftClick(platform::TObject* sender);
    void btnCenterClick(platform::TObject* sender);
    void btnRightClick(platform::TObject* sender);
    void btnInsertCodeClick(platform::TObject* sender);

    // Operations.
    void LoadVarItems(TBaseInfoTable* table, TVarItemRecArry& list);
    bool FillVarList(platform::TToolItem* box, const TVarItemRecArry& list);
    void GetCodeTag(const TVarItemRecArry& list, int index, std::string& tag);
    void SaveDescription();
    // Text typed in edit mode and not saved is never dropped without asking: 保存 saves it,
    // 不保存 lets it go, 取消 (false) stays in edit mode. True when there is nothing to ask.
    bool QueryLeaveEdit();
    // Whether the text differs from what edit mode loaded or last saved.
    bool HasUnsavedChanges() const;
    bool hasUnsavedChanges() const override { return HasUnsavedChanges(); }
    void LoadDescription();
    void SetEditMode(bool edit);
    void ReplaceCodes();
    void ConvertDocToRtf(const std::string& fileName, std::string& result);

    bool EditMode() const;

    // Where printing goes: empty for the default printer, or a PDF file (headless runs).
    std::string PrintFile;
    // How a word-processor template is converted (the LibreOffice program, time limit).
    platform::ConversionOptions Conversion;

private:
    platform::TControl* RichEdtControl = nullptr;  // hosts RichEdt's widget on pnlClient
    // The text as it was before ReplaceCodes put values in place of the markers; given
    // back when no stored text can be loaded, so values never turn into edited text.
    std::string MarkerText;
    bool CodesReplaced = false;
    // The text as edit mode loaded or last saved it.
    std::string SavedText;
    // The table and its change count when FVarItems and the code list were read: an opening
    // with neither changed reads them no more.
    const TBaseInfoTable* VarItemsTable = nullptr;
    uint64_t VarItemsChanges = 0;
    int VarItemsRecords = -1;
};
