#include "description/RichEditFrm.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "description/ToolbarGlyphs.h"
#include "host/BaseInfo.h"
#include "host/IoTable.h"
#include "host/Utils.h"
#include "platform/Dialogs.h"
#include "shared/AppFuncs.h"

using namespace platform;

namespace {

const char* const kDescriptionCode = "BZXX";
const char* const kBrowseCaption = "浏览";
const char* const kEditCaption = "编辑";
constexpr int kBrowseGlyph = 4;
constexpr int kEditGlyph = 87;

std::string markerOf(const std::string& code) {
    return "<#" + code + "#>";
}

TBaseInfo* currentItem(TBaseInfoTable& table) {
    return dynamic_cast<TBaseInfo*>(table.GetCurObject());
}

}  // namespace

TRichEditForm::TRichEditForm(TWinControl* parent) : TForm(parent) {
    setName("RichEditForm");
    setCaption("编制说明");
    setBounds(0, 0, 760, 520);
    // Leaving the page or closing the window asks first.
    OnCloseQuery = [this](TForm&, bool& canClose) { canClose = QueryLeaveEdit(); };
    TFont formFont;
    formFont.Name = "宋体";
    formFont.Charset = GB2312_CHARSET;
    setFontPointSize(formFont, 9);
    setFont(formFont);

    pnlClient = new TPanel(this);
    pnlClient->setName("pnlClient");
    pnlClient->setBevelOuter(TBevel::None);
    pnlClient->setAlign(TAlign::Client);

    TBXDock1 = new TDock(pnlClient);
    TBXDock1->setName("TBXDock1");
    TBXDock1->setHeight(26);
    TBXDock1->allowDrag = false;

    fillDescriptionGlyphs(ImageList1);
    TBXToolbar1 = new TToolbar(TBXDock1);
    TBXToolbar1->setName("TBXToolbar1");
    TBXToolbar1->fullSize = true;
    TBXToolbar1->setImages(&ImageList1);

    auto button = [this](const char* name, const char* caption, int glyph,
                         void (TRichEditForm::*handler)(TObject*)) {
        TToolItem* item = TBXToolbar1->addButton(caption);
        item->setName(name);
        item->setHint(caption);
        item->setImageIndex(glyph);
        item->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
        return item;
    };
    auto separator = [this] { TBXToolbar1->addSeparator()->setName("separator"); };

    // The layout's state: edit mode with the browse caption and the edit glyph.
    btnBrowse = button("btnBrowse", kBrowseCaption, kEditGlyph, &TRichEditForm::btnBrowseClick);
    btnBrowse->setDisplayMode(TDisplayMode::ImageAndText);
    separator();
    btnPrint = button("btnPrint", "打印", 5, &TRichEditForm::btnPrintClick);
    btnLoadTemplete =
        button("btnLoadTemplete", "套用模板", 88, &TRichEditForm::btnLoadTempleteClick);
    btnSave = button("btnSave", "保存", 2, &TRichEditForm::btnSaveClick);
    btnSaveAs = button("btnSaveAs", "另存", 89, &TRichEditForm::btnSaveAsClick);
    for (TToolItem* item : {btnPrint, btnLoadTemplete, btnSave, btnSaveAs})
        item->setDisplayMode(TDisplayMode::ImageAndText);
    separator();
    cbxVarList = TBXToolbar1->addComboBox({}, 145);
    cbxVarList->setName("cbxVarList");
    btnInsertCode = button("btnInsertCode", "插入代号", -1, &TRichEditForm::btnInsertCodeClick);
    separator();
    edFontSize = TBXToolbar1->addSpinEdit(0, 99, 43);
    edFontSize->setName("edFontSize");
    edFontSize->setValue(12);
    edFontSize->OnChange = [this](TObject* sender) { edFontSizeChange(sender); };
    separator();
    btnBold = button("btnBold", "粗体", 14, &TRichEditForm::btnBoldClick);
    btnItalic = button("btnItalic", "斜体", 15, &TRichEditForm::btnItalicClick);
    btnUnderline = button("btnUnderline", "下划线", 16, &TRichEditForm::btnUnderlineClick);
    for (TToolItem* item : {btnBold, btnItalic, btnUnderline}) item->autoCheck = true;
    separator();
    btnLeft = button("btnLeft", "居左", 22, &TRichEditForm::btnLeftClick);
    btnCenter = button("btnCenter", "居中", 23, &TRichEditForm::btnCenterClick);
    btnRight = button("btnRight", "居右", 24, &TRichEditForm::btnRightClick);
    for (TToolItem* item : {btnLeft, btnCenter, btnRight}) {
        item->setGroupIndex(2);
        item->autoCheck = true;
    }

    N1 = PopupMenu1.addItem("插入代号");
    N1->setName("N1");
    N1->OnClick = [this](TObject* sender) { btnInsertCodeClick(sender); };

    lblReadNote = new TLabel(pnlClient);
    lblReadNote->setName("lblReadNote");
    lblReadNote->setAlign(TAlign::Top);
    lblReadNote->setWordWrap(true);
    lblReadNote->setVisible(false);

    RichEdt = std::make_unique<TRichEdit>();
    RichEdtControl = RichEdt->placeOn(pnlClient);
    RichEdtControl->setName("RichEdt");
    TFont editFont;
    editFont.Name = "MS Sans Serif";
    editFont.Charset = GB2312_CHARSET;
    setFontPointSize(editFont, 8);
    RichEdtControl->setFont(editFont);
    RichEdtControl->setColor(clWindow);
    RichEdtControl->setAlign(TAlign::Client);
    RichEdt->setPopupMenu([this](int x, int y) {
        PopupMenu1.setPopupComponent(RichEdtControl);
        PopupMenu1.popup(x, y);
    });

    doCreate();
}

TRichEditForm::~TRichEditForm() {
    doDestroy();
    // The control frees the editor's widget; the editor object goes after it.
    delete RichEdtControl;
    RichEdtControl = nullptr;
}

std::unique_ptr<DescriptionFormIntf> TRichEditForm::Create() {
    return std::make_unique<TRichEditForm>();
}

void TRichEditForm::ShowInSheet(platform::TWinControl* sheet) {
    setAlign(TAlign::Client);
    if (sheet) dockInto(sheet);
    show();
    bringToFront();
}

bool TRichEditForm::EditMode() const {
    return btnBrowse->caption() != kEditCaption;
}

// ---- Opening and the mode

void TRichEditForm::OpenDescription() {
    // Also without a stored item, so that a new project shows the same browse mode and
    // offers its codes; the first save creates the item.
    if (!FInfoTable) return;
    SetEditMode(false);
    const uint64_t changes = FInfoTable->ChangeCount();
    const int records = FInfoTable->GetRecordCount();
    if (VarItemsTable == FInfoTable && VarItemsChanges == changes && VarItemsRecords == records) {
        if (!FVarItems.empty()) cbxVarList->setItemIndex(0);
    } else {
        LoadVarItems(FInfoTable, FVarItems);
        FillVarList(cbxVarList, FVarItems);
        VarItemsTable = FInfoTable;
        VarItemsChanges = changes;
        VarItemsRecords = records;
    }
    LoadDescription();
    ReplaceCodes();
    RichEdt->setReadOnly(true);
}

void TRichEditForm::SetEditMode(bool edit) {
    btnBrowse->setCaption(edit ? kBrowseCaption : kEditCaption);
    btnBrowse->setImageIndex(edit ? kBrowseGlyph : kEditGlyph);
    if (edit)
        RichEdt->setPopupMenu([this](int x, int y) {
            PopupMenu1.setPopupComponent(RichEdtControl);
            PopupMenu1.popup(x, y);
        });
    else
        RichEdt->setPopupMenu({});
    for (TToolItem* item : {btnLoadTemplete, btnSave, cbxVarList, btnInsertCode, edFontSize,
                            btnBold, btnItalic, btnUnderline, btnLeft, btnCenter, btnRight})
        item->setVisible(edit);
}

bool TRichEditForm::HasUnsavedChanges() const {
    return EditMode() && RichEdt->saveToString() != SavedText;
}

bool TRichEditForm::QueryLeaveEdit() {
    if (!HasUnsavedChanges()) return true;
    switch (platform::ShowSaveChangesQuery("编制说明已修改，是否保存？")) {
        case platform::idYes:
            SaveDescription();
            return true;
        case platform::idNo:
            // The stored text comes back at the next edit.
            SavedText = RichEdt->saveToString();
            return true;
        default:
            return false;
    }
}

void TRichEditForm::btnBrowseClick(TObject*) {
    if (btnBrowse->caption() == kEditCaption) {
        SetEditMode(true);
        RichEdt->setReadOnly(false);
        LoadDescription();
        SavedText = RichEdt->saveToString();
    } else {
        if (!QueryLeaveEdit()) return;
        SetEditMode(false);
        RichEdt->setReadOnly(true);
        ReplaceCodes();
    }
}

// ---- Code variables and markers

void TRichEditForm::LoadVarItems(TBaseInfoTable* table, TVarItemRecArry& list) {
    list.clear();
    if (!table || table->GetRecordCount() == 0) return;
    TIoObjectArray records;
    table->SelectObjects("(CODE <> '') AND (NAME <> '')", records);
    list.reserve(static_cast<size_t>(records.Count()));
    for (TIoObject* object : records) {
        auto* item = dynamic_cast<TBaseInfo*>(object);
        if (!item) continue;
        list.push_back({item->Name, item->Code, item->Content});
    }
}

bool TRichEditForm::FillVarList(TToolItem* box, const TVarItemRecArry& list) {
    if (!FInfoTable || list.empty() || !box) return false;
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const TVarItemRec& rec : list) names.push_back(rec.VarName);
    box->setItems(names);
    if (!names.empty()) box->setItemIndex(0);
    return true;
}

void TRichEditForm::GetCodeTag(const TVarItemRecArry& list, int index, std::string& tag) {
    if (list.empty() || index < 0 || index >= static_cast<int>(list.size())) return;
    tag = markerOf(list[static_cast<size_t>(index)].VarCode);
}

void TRichEditForm::btnInsertCodeClick(TObject*) {
    std::string tag;
    GetCodeTag(FVarItems, cbxVarList->itemIndex(), tag);
    RichEdt->replaceSelection(tag);
}

void TRichEditForm::ReplaceCodes() {
    if (!CodesReplaced) {
        MarkerText = RichEdt->saveToString();
        CodesReplaced = true;
    }
    // Only the codes whose markers stand in the text are looked for: with every item of a
    // large document a code, a search of the whole text for each would take seconds. A
    // value put in may bring markers of the codes after it, so the text is looked at again.
    size_t longest = 0;
    for (const TVarItemRec& rec : FVarItems) longest = std::max(longest, rec.VarCode.size());
    const int maxLength = static_cast<int>(std::min<size_t>(longest, 1 << 20));
    std::unordered_set<std::string> present = RichEdt->enclosedTexts("<#", "#>", maxLength);
    for (const TVarItemRec& rec : FVarItems) {
        if (present.empty()) break;
        if (!present.count(TRichEdit::foldCase(rec.VarCode))) continue;
        if (Trim(rec.VarCode).empty()) continue;
        bool replaced = false;
        const std::string marker = markerOf(rec.VarCode);
        const int markerLength = TRichEdit::charLength(marker);
        // Past each inserted value, so a value holding its own marker ends the search. Its
        // length is taken as the editor counts it: a "\r\n" in a value becomes one paragraph
        // break, and counting it as two would pass over a marker right behind the value.
        for (int p = RichEdt->find(marker, 0); p >= 0;) {
            const int before = RichEdt->textLength();
            RichEdt->select(p, markerLength);
            RichEdt->replaceSelection(rec.VarValue);
            const int valueLength = RichEdt->textLength() - (before - markerLength);
            p = RichEdt->find(marker, p + valueLength);
            replaced = true;
        }
        // Headers, footers and notes show and print their values too.
        if (RichEdt->replaceInKeptGroups(marker, rec.VarValue) > 0) replaced = true;
        if (replaced) present = RichEdt->enclosedTexts("<#", "#>", maxLength);
    }
    // Browse mode shows the description from its start, not where the last value went.
    RichEdt->scrollToTop();
}

// ---- Storage

void TRichEditForm::LoadDescription() {
    bool loaded = false;
    if (FInfoTable && FInfoTable->Locate("Code", std::string(kDescriptionCode))) {
        if (TBaseInfo* item = currentItem(*FInfoTable)) {
            const std::string bytes = item->Blob.AsString();
            if (!bytes.empty()) loaded = RichEdt->loadFromString(bytes);
        }
    }
    // Damaged data stays stored as it was; the note says what the text shown lacks.
    const std::string& note = loaded ? RichEdt->lastError() : std::string();
    lblReadNote->setCaption(
        note.empty() ? std::string()
                     : "编制说明的数据不完整（已按原样保存，这里显示能读出的部分）：" + note);
    lblReadNote->setVisible(!note.empty());
    if (loaded) {
        CodesReplaced = false;
    } else if (CodesReplaced) {
        // Nothing stored to reload: the values shown in browse mode must not become the
        // text the user edits and saves, so the markers come back.
        RichEdt->loadFromString(MarkerText);
        CodesReplaced = false;
    }
}

void TRichEditForm::SaveDescription() {
    if (!FInfoTable) return;
    const std::string rtf = RichEdt->saveToString();
    if (rtf.empty()) return;
    SavedText = rtf;
    std::vector<uint8_t> bytes(rtf.begin(), rtf.end());
    if (FInfoTable->Locate("Code", std::string(kDescriptionCode))) {
        if (TBaseInfo* item = currentItem(*FInfoTable)) item->Blob.SetBytes(std::move(bytes));
        if (TBaseInfo* item = currentItem(*FInfoTable)) item->Save(2);
    } else if (auto* item = dynamic_cast<TBaseInfo*>(FInfoTable->NewObject(""))) {
        item->Code = kDescriptionCode;
        item->Blob.SetBytes(std::move(bytes));
        item->Save(2);
    }
}

void TRichEditForm::btnSaveClick(TObject*) {
    SaveDescription();
}

// ---- Templates and files

void TRichEditForm::ConvertDocToRtf(const std::string& fileName, std::string& result) {
    result.clear();
    if (Trim(fileName).empty()) return;
    ConversionResult converted = convertToRtf(fileName, Conversion);
    // A failed conversion gives no name, so an older .rtf beside the document is not taken
    // for its content.
    if (converted.ok) result = converted.outputPath;
}

void TRichEditForm::btnLoadTempleteClick(TObject*) {
    std::string fileName;
    if (!::ExecOpenDlg(fileName, "*.rtf|*.rtf", "", "")) return;
    if (!::FileExists(fileName)) return;
    try {
        // .doc and .docx; an .rtf, even one named "x.doc.rtf", comes back as it is.
        if (UpperCase(fileName).find(".DOC") != std::string::npos) {
            std::string converted;
            ConvertDocToRtf(fileName, converted);
            fileName = converted;
        }
        if (!fileName.empty()) RichEdt->loadFromFile(fileName);
    } catch (...) {
        // A template that cannot be read leaves the text as it was.
    }
}

void TRichEditForm::btnSaveAsClick(TObject*) {
    std::string fileName = "编制说明";
    if (!::ExecSaveDlg(fileName, "*.rtf", "rtf", "", "")) return;
    // A copy that could not be written must not pass for saved: the error reaches the host,
    // as the framework's own file error would.
    if (!RichEdt->saveToFile(fileName))
        throw std::runtime_error("无法写入文件 \"" + fileName + "\"");
}

void TRichEditForm::btnPrintClick(TObject*) {
    std::string target = PrintFile;
    if (target.empty() && !TRichEdit::hasPrinter()) {
        // No printer is configured: the description goes to a PDF file the user names,
        // instead of to nowhere without a word.
        target = "编制说明.pdf";
        if (!platform::ExecSaveDlg(target, "PDF 文件|*.pdf", "pdf", "", "打印到 PDF 文件")) return;
    }
    if (!RichEdt->print("", target))
        platform::ShowMessage(target.empty() ? "打印失败。"
                                             : "无法打印到文件 \"" + target + "\"。");
}

// ---- Formatting

void TRichEditForm::edFontSizeChange(TObject*) {
    RichEdt->setFontSize(edFontSize->value());
}

void TRichEditForm::btnBoldClick(TObject*) {
    RichEdt->setBold(btnBold->checked());
}

void TRichEditForm::btnItalicClick(TObject*) {
    RichEdt->setItalic(btnItalic->checked());
}

void TRichEditForm::btnUnderlineClick(TObject*) {
    RichEdt->setUnderline(btnUnderline->checked());
}

void TRichEditForm::btnLeftClick(TObject*) {
    RichEdt->setAlignment(platform::rtf::Alignment::Left);
}

void TRichEditForm::btnCenterClick(TObject*) {
    RichEdt->setAlignment(platform::rtf::Alignment::Center);
}

void TRichEditForm::btnRightClick(TObject*) {
    RichEdt->setAlignment(platform::rtf::Alignment::Right);
}
