// The compile-description editor on real documents, with scripted file dialogs.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTextEdit>
#include <QTimer>

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTextEdit>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <QScrollBar>
#include <QTextEdit>

#include "description/RichEditFrm.h"
#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "platform/Dialogs.h"
#include "platform/Framework.h"
#include "platform/HostDialogs.h"
#include "platform/Render.h"
#include "platform/UserInput.h"
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "records/InfoMan.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
namespace dialogs = platform::dialogs;
using platform::TToolItem;
using testsupport::TItemRow;

namespace {

// RTF of paragraphs of plain text, as another program would have written it.
std::string rtfOf(const std::vector<std::string>& lines) {
    // Each string becomes one paragraph with a single plain run at size 12.
    // FormattingActsOnTheSelection relies on that size and on bold being off when it checks that
    // the unselected paragraph was left alone.
    platform::rtf::Document doc;
    for (const std::string& line : lines) {
        platform::rtf::Paragraph p;
        platform::rtf::appendText(p, line, {"宋体", 12, false, false, false, {}});
        doc.paragraphs.push_back(p);
    }
    return platform::rtf::writeRtf(doc);
}

// A failed read is reported with a non-fatal EXPECT, so the caller still gets whatever text the
// reader produced and its own comparison runs as well. The read error then appears next to the
// text mismatch.
std::string textOfRtf(const std::string& rtf) {
    platform::rtf::ReadResult read = platform::rtf::readRtf(rtf);
    EXPECT_TRUE(read.ok) << read.error;
    return read.document.text();
}

// Every information item with code "BZXX".
std::vector<TBaseInfo*> descriptionItems(TBaseInfoTable& table) {
    // The list is returned whole, without picking a first entry, so that a test can notice a
    // missing or duplicated description item. The cast gives nullptr for a record of another type,
    // and the callers use the pointers without checking.
    TIoObjectArray found;
    table.SelectObjects("CODE = 'BZXX'", found);
    std::vector<TBaseInfo*> items;
    for (TIoObject* o : found) items.push_back(dynamic_cast<TBaseInfo*>(o));
    return items;
}

// The rows cover the cases of the code list: two with both a code and a name, one without a name
// and one without a code. Only the first two reach cbxVarList, in this order, so tests that pick
// index 0 or 1 depend on the order of the rows.
const std::vector<TItemRow> kItems = {
    {.Code = "YSMC", .Content = "某路段改建工程", .Name = "预算名称"},
    {.Code = "BZDW", .Content = "某设计院", .Name = "编制单位"},
    {.Code = "NONAME", .Content = "不在代号表中"},
    {.Code = "", .Content = "无代号", .Name = "无代号项"},
};

// Fixture that puts a real document file in a temporary folder and an editor form on that
// document's information table. Dialogs are scripted: a test queues an answer, then clicks the
// button that opens the dialog. Members are destroyed in reverse order of declaration, so the form
// goes before the document it reads from, and the document before the folder object.
class RichEditFormTest : public testing::Test {
protected:
    // The application object has to exist before a test builds its first widget. The dialog script
    // is shared by all tests in the process, so it is cleared here to keep answers and history of
    // an earlier test out of this one.
    void SetUp() override {
        platform::TApplication::ensureQtApp();
        platform::installHostDialogs();
        dialogs::reset();
    }
    // An answer still queued means that a dialog the test expected did not open. This makes each
    // queued answer an assertion: tests that queue "不保存" before a click also prove that the
    // question was asked.
    void TearDown() override { EXPECT_EQ(dialogs::pendingAnswers(), 0); }

    // Opens a document with the items and a form on its table.
    void open(const std::vector<TItemRow>& items) {
        // The form holds a pointer to the old document's table, so it is dropped before the
        // document. Tests that call open() more than once reuse the same file name, and the old
        // document object is released before the builder runs again.
        form.reset();
        doc.reset();
        doc = testsupport::TDocumentBuilder(dir.File("工程.db")).Items(items).Open();
        // Borrowed from doc: the pointer is stale once doc is reset or replaced. A test that
        // reopens the file itself must set table again before calling storedText().
        table = doc->BaseInfoTable();
        form = std::make_unique<TRichEditForm>();
        form->SetInfoTable(table);
    }
    // The description row goes after a copy of kItems, which leaves the order of the codes as it
    // is there.
    std::vector<TItemRow> withDescription(const std::vector<std::string>& lines) {
        std::vector<TItemRow> items = kItems;
        items.push_back({.Code = "BZXX", .GroupNo = 0, .Blob = rtfOf(lines)});
        return items;
    }
    std::string text() const { return form->RichEdt->text(); }
    void setText(const std::vector<std::string>& lines) {
        // A failing ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with the editor's previous text.
        ASSERT_TRUE(form->RichEdt->loadFromString(rtfOf(lines)));
    }
    std::string storedText() {
        std::vector<TBaseInfo*> items = descriptionItems(*table);
        // With no item or several there is no single text to return. A marker such as "<0 items>"
        // is returned instead, which makes the caller's comparison fail with the count in its
        // message.
        if (items.size() != 1u) return "<" + std::to_string(items.size()) + " items>";
        return textOfRtf(items[0]->Blob.AsString());
    }

    testsupport::TTempDir dir;
    std::unique_ptr<TIoModule> doc;
    TBaseInfoTable* table = nullptr;
    std::unique_ptr<TRichEditForm> form;
};

// The tools that are visible in edit mode and hidden in browse mode. btnBrowse, btnPrint and
// btnSaveAs are left out because they stay visible in both; a new toolbar button that edits
// belongs in this list.
std::vector<TToolItem*> editTools(TRichEditForm& f) {
    return {f.btnLoadTemplete, f.btnSave,   f.cbxVarList, f.btnInsertCode,
            f.edFontSize,      f.btnBold,   f.btnItalic,  f.btnUnderline,
            f.btnLeft,         f.btnCenter, f.btnRight};
}

// ---- Layout and modes

TEST_F(RichEditFormTest, NewFormIsTheDesignedEditableLayout) {
    // A form of its own, without a table, so that the values checked are those the constructor
    // sets and not the result of loading a description.
    TRichEditForm f;
    EXPECT_EQ(f.caption(), "编制说明");
    EXPECT_EQ(f.font().Name, "宋体");
    EXPECT_EQ(platform::fontPointSize(f.font()), 9);
    struct Expected {
        const char* name;
        const char* caption;
        int glyph;
    };
    // The toolbar from left to right, separators included, compared by position. A glyph of -1
    // stands for an item without a picture; the other numbers are indexes into ImageList1. The
    // caption column is also the expected hint.
    const std::vector<Expected> buttons = {
        {"btnBrowse", "浏览", 87},
        {"separator", "", -1},
        {"btnPrint", "打印", 5},
        {"btnLoadTemplete", "套用模板", 88},
        {"btnSave", "保存", 2},
        {"btnSaveAs", "另存", 89},
        {"separator", "", -1},
        {"cbxVarList", "", -1},
        {"btnInsertCode", "插入代号", -1},
        {"separator", "", -1},
        {"edFontSize", "", -1},
        {"separator", "", -1},
        {"btnBold", "粗体", 14},
        {"btnItalic", "斜体", 15},
        {"btnUnderline", "下划线", 16},
        {"separator", "", -1},
        {"btnLeft", "居左", 22},
        {"btnCenter", "居中", 23},
        {"btnRight", "居右", 24},
    };
    // Fatal on purpose: the loop below indexes buttons by toolbar position and would read past its
    // end if the toolbar had more items.
    ASSERT_EQ(f.TBXToolbar1->itemCount(), static_cast<int>(buttons.size()));
    for (int i = 0; i < f.TBXToolbar1->itemCount(); ++i) {
        TToolItem* item = f.TBXToolbar1->item(i);
        SCOPED_TRACE(buttons[i].name);
        EXPECT_EQ(item->name(), buttons[i].name);
        EXPECT_EQ(item->caption(), buttons[i].caption);
        EXPECT_EQ(item->hint(), buttons[i].caption);
        EXPECT_EQ(item->imageIndex(), buttons[i].glyph);
        EXPECT_TRUE(item->visible());
        if (buttons[i].glyph >= 0) {
            EXPECT_FALSE(f.ImageList1.icon(buttons[i].glyph).isNull());
        }
    }
    EXPECT_EQ(f.cbxVarList->editWidth(), 145);
    EXPECT_TRUE(f.cbxVarList->items().empty());
    EXPECT_EQ(f.edFontSize->editWidth(), 43);
    EXPECT_EQ(f.edFontSize->value(), 12);
    // The size field limits what it is given: 150 is stored as 99.
    f.edFontSize->setValue(150);
    EXPECT_EQ(f.edFontSize->value(), 99);
    EXPECT_EQ(f.btnLeft->groupIndex(), 2);
    EXPECT_FALSE(f.RichEdt->readOnly());
    EXPECT_TRUE(f.RichEdt->hasPopupMenu());
    EXPECT_EQ(f.PopupMenu1.count(), 1);
    EXPECT_EQ(f.N1->caption(), "插入代号");
}

TEST_F(RichEditFormTest, OpeningShowsBrowseModeWithCodesAndValues) {
    // The three markers differ in outcome. YSMC and BZDW are in the code list and get their
    // values; NONAME exists as an item but has no name, so it is not in the list and its marker
    // stays in the shown text.
    open(withDescription({"项目：<#YSMC#>", "单位：<#BZDW#>，<#NONAME#>"}));
    form->OpenDescription();

    // The caption names the mode a click leads to, so "编辑" means the form is browsing now. Other
    // tests use this caption to tell which mode they are in. The hint does not follow it and stays
    // "浏览".
    EXPECT_EQ(form->btnBrowse->caption(), "编辑");
    EXPECT_EQ(form->btnBrowse->hint(), "浏览");
    EXPECT_EQ(form->btnBrowse->imageIndex(), 87);
    for (TToolItem* item : editTools(*form)) EXPECT_FALSE(item->visible()) << item->name();
    for (TToolItem* item : {form->btnBrowse, form->btnPrint, form->btnSaveAs})
        EXPECT_TRUE(item->visible()) << item->name();
    EXPECT_TRUE(form->RichEdt->readOnly());
    EXPECT_FALSE(form->RichEdt->hasPopupMenu());
    form->RichEdt->contextMenuAt(5, 5);
    EXPECT_FALSE(form->PopupMenu1.isOpen());

    // Items with both a code and a name, in table order; the first one selected.
    EXPECT_EQ(form->cbxVarList->items(), (std::vector<std::string>{"预算名称", "编制单位"}));
    EXPECT_EQ(form->cbxVarList->itemIndex(), 0);
    ASSERT_EQ(form->FVarItems.size(), 2u);
    EXPECT_EQ(form->FVarItems[1].VarCode, "BZDW");
    EXPECT_EQ(form->FVarItems[1].VarValue, "某设计院");
    EXPECT_EQ(text(), "项目：某路段改建工程\n单位：某设计院，<#NONAME#>");
}

TEST_F(RichEditFormTest, ModeToggleReloadsTheStoredTextAndNeverSaves) {
    open(withDescription({"项目：<#YSMC#>"}));
    // A copy of the stored bytes, compared again after the toggles. Comparing the RTF itself
    // catches a rewrite that would leave the plain text unchanged.
    const std::string stored = descriptionItems(*table)[0]->Blob.AsString();
    form->OpenDescription();

    form->btnBrowse->click();  // to edit mode
    EXPECT_EQ(form->btnBrowse->caption(), "浏览");
    EXPECT_EQ(form->btnBrowse->imageIndex(), 4);
    for (TToolItem* item : editTools(*form)) EXPECT_TRUE(item->visible()) << item->name();
    EXPECT_FALSE(form->RichEdt->readOnly());
    EXPECT_TRUE(form->RichEdt->hasPopupMenu());
    EXPECT_EQ(text(), "项目：<#YSMC#>");
    form->RichEdt->contextMenuAt(5, 5);  // a right click offers "插入代号"
    EXPECT_TRUE(form->PopupMenu1.isOpen());
    form->PopupMenu1.closeMenu();

    // The two characters "项目" are replaced, so the editor holds "名称<#BZDW#>：<#YSMC#>". Browse mode
    // must show values for this unsaved text, which proves that it does not go back to the stored
    // one.
    form->RichEdt->select(0, 2);
    form->RichEdt->replaceSelection("名称<#BZDW#>");
    // The answer has to be queued before the click, because the question opens and is answered
    // inside click().
    dialogs::answerSaveChanges(platform::idNo);  // "不保存"
    form->btnBrowse->click();                    // to browse mode: the unsaved text with values
    EXPECT_EQ(text(), "名称某设计院：某路段改建工程");
    form->btnBrowse->click();  // back to edit: the stored text again
    EXPECT_EQ(text(), "项目：<#YSMC#>");
    EXPECT_EQ(descriptionItems(*table)[0]->Blob.AsString(), stored);

    // Showing the page again also drops unsaved edits.
    form->RichEdt->replaceSelection("草稿");
    // No answer is queued here: opening the description again reloads the stored text and goes to
    // browse mode without putting the save question.
    form->OpenDescription();
    EXPECT_EQ(text(), "项目：某路段改建工程");
}

TEST_F(RichEditFormTest, WithoutStoredTextTheMarkersComeBackForEditing) {
    // No "BZXX" yet: the editor's own text is what returns in edit mode, with its markers,
    // so saving after a look at browse mode keeps markers, not values.
    open(kItems);
    form->OpenDescription();
    EXPECT_EQ(form->btnBrowse->caption(), "编辑");
    form->btnBrowse->click();
    setText({"项目：<#YSMC#>"});
    // Text loaded through setText counts as unsaved, so leaving edit mode asks. After btnSave
    // further down, the same switch needs no answer.
    dialogs::answerSaveChanges(platform::idNo);  // "不保存"
    form->btnBrowse->click();
    EXPECT_EQ(text(), "项目：某路段改建工程");
    form->btnBrowse->click();
    EXPECT_EQ(text(), "项目：<#YSMC#>");
    form->btnSave->click();
    EXPECT_EQ(storedText(), "项目：<#YSMC#>");

    // Shown again in browse mode, the values are the items' current ones.
    form->btnBrowse->click();
    // Changes the item's value while the browse text is already on screen. OpenDescription has to
    // read the items again and fill in the markers afresh, since the text shown holds the old
    // value and no marker.
    table->SetInfo("YSMC", "新名称");
    form->OpenDescription();
    EXPECT_EQ(text(), "项目：新名称");
}

// ---- Marker replacement

TEST_F(RichEditFormTest, ReplaceCodesCases) {
    // The items are listed in table order, which is also the order in which codes are replaced.
    // The text is stored as a one-paragraph description, and shown is what browse mode must
    // display for it.
    struct Case {
        const char* what;
        std::vector<TItemRow> items;
        std::string text;
        std::string shown;
    };
    // The expected results describe one pass per code, in table order, over the text the earlier
    // passes left. With A before B, "<#A#>" becomes "<#B#>" and then "乙值"; with B first, its pass
    // finds nothing and "<#B#>" remains. Likewise "<#A#>B#>" with the value "<#" turns into
    // "<#B#>", which the pass for B replaces. Within a pass, an inserted value is not searched
    // again for its own code, or "[<#A#>]" would never end.
    const std::vector<Case> cases = {
        {"adjacent markers, one-character value",
         {{.Code = "A", .Content = "x", .Name = "甲"}},
         "<#A#><#A#>",
         "xx"},
        {"a value holding its own marker is inserted once",
         {{.Code = "A", .Content = "[<#A#>]", .Name = "甲"}},
         "<#A#>和<#A#>",
         "[<#A#>]和[<#A#>]"},
        {"letter case of the marker does not matter",
         {{.Code = "YSMC", .Content = "名称", .Name = "预算名称"}},
         "<#ysmc#>/<#YsMc#>",
         "名称/名称"},
        {"a code of spaces is never replaced",
         {{.Code = "  ", .Content = "空", .Name = "空格"}},
         "<#  #>",
         "<#  #>"},
        {"a value is searched for the later codes",
         {{.Code = "A", .Content = "<#B#>", .Name = "甲"},
          {.Code = "B", .Content = "乙值", .Name = "乙"}},
         "<#A#>",
         "乙值"},
        {"but not for the earlier ones",
         {{.Code = "B", .Content = "乙值", .Name = "乙"},
          {.Code = "A", .Content = "<#B#>", .Name = "甲"}},
         "<#A#>",
         "<#B#>"},
        {"a value and the text after it make a marker of a later code",
         {{.Code = "A", .Content = "<#", .Name = "甲"},
          {.Code = "B", .Content = "乙值", .Name = "乙"}},
         "<#A#>B#>",
         "乙值"},
        {"a code holding the end of a marker",
         {{.Code = "A#>B", .Content = "值", .Name = "甲"}},
         "<#A#>B#>",
         "值"},
        {"letter case of a code beyond ASCII",
         {{.Code = "ÄΣ", .Content = "值", .Name = "甲"}},
         "<#äσ#>",
         "值"},
        {"an empty value removes the marker",
         {{.Code = "A", .Content = "", .Name = "甲"}},
         "前<#A#><#A#>后",
         "前后"},
        {"a value with Windows line breaks, which the editor keeps as one character each",
         {{.Code = "A", .Content = "甲\r\n乙", .Name = "甲"}},
         "<#A#><#A#>",
         "甲\n乙甲\n乙"},
        {"characters outside the basic plane count as two",
         {{.Code = "A", .Content = "𠀀𠀁", .Name = "甲"}},
         "𠀀<#A#>𠀀<#A#><#A#>",
         "𠀀𠀀𠀁𠀀𠀀𠀁𠀀𠀁"},
    };
    // Several cases repeat a marker because the position of the second depends on the length the
    // first value takes in the editor. "甲\r\n乙" has four characters but takes three positions, and
    // "𠀀𠀁" has two characters but takes four. Counting either wrongly would make the next
    // replacement hit the wrong place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TItemRow> items = c.items;
        items.push_back({.Code = "BZXX", .GroupNo = 0, .Blob = rtfOf({c.text})});
        open(items);
        form->OpenDescription();
        EXPECT_EQ(text(), c.shown);
    }
}

// ---- Code list and markers

TEST_F(RichEditFormTest, InsertCodeReplacesTheSelectionWithTheMarker) {
    open(withDescription({"工程名称：XX"}));
    form->OpenDescription();
    form->btnBrowse->click();
    // Index 1 is "编制单位" in the list. The list shows names while the inserted marker carries the
    // code, so the expected text has BZDW.
    form->cbxVarList->setItemIndex(1);
    // The arguments are start and length: "工程名称：" takes positions 0 to 4, so this selects "XX". A
    // length of 0, as used below, only places the caret.
    form->RichEdt->select(5, 2);
    form->btnInsertCode->click();
    EXPECT_EQ(text(), "工程名称：<#BZDW#>");

    // The popup menu's item does the same at the caret.
    form->cbxVarList->setItemIndex(0);
    form->RichEdt->select(0, 0);
    ASSERT_TRUE(form->RichEdt->hasPopupMenu());
    form->N1->click();
    EXPECT_EQ(text(), "<#YSMC#>工程名称：<#BZDW#>");
}

TEST_F(RichEditFormTest, InsertCodeWithAnEmptyCodeListOnlyRemovesTheSelection) {
    // The one ordinary item has no name, so the code list ends up empty and no entry is selected.
    // Inserting then puts an empty text in place of the selection, and no half-built marker such
    // as "<##>" may appear.
    open({{.Code = "NONAME", .Content = "值"},
          {.Code = "BZXX", .GroupNo = 0, .Blob = rtfOf({"工程名称：XX"})}});
    form->OpenDescription();
    EXPECT_TRUE(form->FVarItems.empty());
    EXPECT_TRUE(form->cbxVarList->items().empty());
    form->btnBrowse->click();
    form->RichEdt->select(5, 2);
    form->btnInsertCode->click();
    EXPECT_EQ(text(), "工程名称：");
}

// ---- Storage

TEST_F(RichEditFormTest, SaveCreatesTheDescriptionItemOnceAndStoresIt) {
    // The document starts without a "BZXX" item, so the first save has to add one. Name and
    // content stay empty; the description lives in the Blob alone.
    open(kItems);
    form->OpenDescription();
    form->btnBrowse->click();
    setText({"编制说明", "项目：<#YSMC#>"});
    form->btnSave->click();
    std::vector<TBaseInfo*> items = descriptionItems(*table);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Name, "");
    EXPECT_EQ(items[0]->Content, "");
    // The stored bytes are exactly what the editor writes for its current text, formatting
    // included.
    EXPECT_EQ(items[0]->Blob.AsString(), form->RichEdt->saveToString());

    setText({"第二稿 <#BZDW#>"});
    // The second save must reuse the item. storedText() would return "<2 items>" if another one
    // had been added.
    form->btnSave->click();
    EXPECT_EQ(storedText(), "第二稿 <#BZDW#>");

    // Stored in the document file, not only in the record objects.
    form.reset();
    doc.reset();
    auto reopened = TIoModule::OpenDocument(dir.File("工程.db"));
    // The old table went with doc, so the member is pointed at the reopened document's table
    // before storedText() reads through it. The reopened document is declared before the second
    // form and therefore outlives it.
    table = reopened->BaseInfoTable();
    EXPECT_EQ(storedText(), "第二稿 <#BZDW#>");
    TRichEditForm again;
    again.SetInfoTable(table);
    again.OpenDescription();
    EXPECT_EQ(again.RichEdt->text(), "第二稿 某设计院");
}

TEST_F(RichEditFormTest, WithoutATableNothingIsLoadedOrStored) {
    open(withDescription({"<#YSMC#>"}));
    // This form is never given a table, while the fixture's document does hold a description.
    // Loading and saving must then do nothing: the handwritten text stays, the caption shows that
    // the form is still in its initial edit mode, and the stored item is untouched.
    TRichEditForm loose;
    ASSERT_TRUE(loose.RichEdt->loadFromString(rtfOf({"手写"})));
    loose.OpenDescription();
    loose.LoadDescription();
    loose.SaveDescription();
    EXPECT_EQ(loose.RichEdt->text(), "手写");
    EXPECT_EQ(loose.btnBrowse->caption(), "浏览");
    // Starts with an entry so that the final emptiness check means something: without a table, old
    // codes must not survive in the list.
    TVarItemRecArry list{{"x", "y", "z"}};
    EXPECT_FALSE(loose.FillVarList(loose.cbxVarList, list));
    loose.LoadVarItems(nullptr, list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(storedText(), "<#YSMC#>");
}

TEST_F(RichEditFormTest, AStoredTextThatIsNoRtfLeavesTheEditorAsItWas) {
    open({{.Code = "BZXX", .GroupNo = 0, .Blob = "plain words"}});
    // Put in before opening, so that there is a text to keep. The stored blob has no RTF header
    // and cannot be read, and the failed load must not clear the editor.
    setText({"旧文本"});
    form->OpenDescription();
    EXPECT_EQ(text(), "旧文本");
}

// ---- Templates

TEST_F(RichEditFormTest, LoadTemplateFromRtf) {
    open(withDescription({"原文"}));
    form->OpenDescription();
    form->btnBrowse->click();
    const std::string file = dir.Write("模板/说明模板.rtf", rtfOf({"模板 <#YSMC#>"}));

    // A cancelled dialog, a file that does not exist and a good file, in that order. The first two
    // must leave the text alone, and the good one comes last so that its effect cannot hide a
    // wrong change made before it.
    dialogs::answerOpen(std::nullopt);
    form->btnLoadTemplete->click();
    EXPECT_EQ(text(), "原文");
    dialogs::answerOpen(dir.File("模板/没有.rtf"));
    form->btnLoadTemplete->click();
    EXPECT_EQ(text(), "原文");
    dialogs::answerOpen(file);
    form->btnLoadTemplete->click();
    EXPECT_EQ(text(), "模板 <#YSMC#>");
    EXPECT_EQ(storedText(), "原文") << "nothing is stored before the user saves";

    const auto& history = dialogs::history();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].kind, platform::TDialogKind::Open);
    EXPECT_EQ(history[0].filter, "*.rtf|*.rtf");
    EXPECT_EQ(history[0].initialDir, "");
}

TEST_F(RichEditFormTest, LoadTemplateConvertsAWordDocumentWithLibreOffice) {
    open(withDescription({"原文"}));
    form->OpenDescription();
    form->btnBrowse->click();
    // A real .docx, written by LibreOffice from our RTF.
    const std::string source = dir.Write("源.rtf", rtfOf({"说明模板", "项目：<#YSMC#>"}));
    // Needs a working LibreOffice on the machine: a failed conversion fails the test here, before
    // the form is involved.
    platform::ConversionResult docx =
        platform::convertDocument(source, "docx:MS Word 2007 XML", ".docx");
    ASSERT_TRUE(docx.ok) << docx.error;
    // The upper-case extension checks that Word files are recognised whatever the letter case, and
    // the space checks that the path reaches the converter in one piece.
    const std::string word = dir.File("Word 模板.DOCX");
    fs::rename(docx.outputPath, word);

    dialogs::answerOpen(word);
    form->btnLoadTemplete->click();
    EXPECT_EQ(text(), "说明模板\n项目：<#YSMC#>");
    // The converted RTF is written beside the Word document under the same base name and is still
    // there after loading.
    EXPECT_TRUE(fs::exists(dir.File("Word 模板.rtf")));

    // A loaded template is an unsaved change, so leaving edit mode asks. Even with "不保存", browse
    // mode shows the template with its values, while the stored description is still "原文".
    dialogs::answerSaveChanges(platform::idNo);  // "不保存"
    form->btnBrowse->click();
    EXPECT_EQ(text(), "说明模板\n项目：某路段改建工程");
}

TEST_F(RichEditFormTest, AFailedConversionIsSwallowedAndKeepsTheText) {
    open(withDescription({"原文"}));
    form->OpenDescription();
    form->btnBrowse->click();
    // An .rtf left from an earlier conversion must not pass for this document's content.
    dir.Write("坏.rtf", rtfOf({"旧的转换结果"}));
    // A .docx is a ZIP archive, and these first four bytes are the start of one. The file looks
    // right at its beginning but has no archive behind it, so the failure comes from the
    // conversion and not from the file's name.
    const std::string bad = dir.Write("坏.docx", "PK\x03\x04 not a document");
    dialogs::answerOpen(bad);
    form->btnLoadTemplete->click();
    EXPECT_EQ(text(), "原文");

    // A word processor that cannot be started either.
    form->Conversion.program = dir.File("no-such-soffice");
    const std::string doc = dir.Write("旧.doc", "whatever");
    dialogs::answerOpen(doc);
    form->btnLoadTemplete->click();
    EXPECT_EQ(text(), "原文");
}

TEST_F(RichEditFormTest, AnRtfTemplateIsNeverConverted) {
    // ".DOC" in a folder's name or before the .rtf extension: the file is loaded as it is,
    // and the word processor never rewrites it.
    open(kItems);
    // With a converter that cannot start, an attempt to convert would fail and leave the editor as
    // it was. Seeing the template's text therefore proves that the file was read directly.
    form->Conversion.program = dir.File("no-such-soffice");
    for (const char* name : {"资料.doc/说明.rtf", "说明.doc.rtf", "旧版.DOCX.RTF"}) {
        SCOPED_TRACE(name);
        // Each template contains its own name, so the text left by the previous round cannot pass
        // for this one.
        const std::string bytes = rtfOf({std::string("模板 ") + name});
        const std::string file = dir.Write(name, bytes);
        dialogs::answerOpen(file);
        form->btnLoadTemplete->click();
        EXPECT_EQ(text(), std::string("模板 ") + name);
        EXPECT_EQ(testsupport::TTempDir::Read(file), bytes);
    }
}

// ---- Copies and printing

TEST_F(RichEditFormTest, SaveAsWritesWhatIsShown) {
    open(withDescription({"项目：<#YSMC#>"}));
    form->OpenDescription();

    // The answer has no extension, and the copy is expected at "浏览.rtf": the default extension is
    // added to the name. This first copy is made in browse mode and so holds values, while the one
    // made after the switch holds markers.
    dialogs::answerSave(dir.File("浏览"));
    form->btnSaveAs->click();
    EXPECT_EQ(textOfRtf(testsupport::TTempDir::Read(dir.File("浏览.rtf"))), "项目：某路段改建工程");

    form->btnBrowse->click();
    dialogs::answerSave(dir.File("编辑.rtf"));
    form->btnSaveAs->click();
    EXPECT_EQ(textOfRtf(testsupport::TTempDir::Read(dir.File("编辑.rtf"))), "项目：<#YSMC#>");

    dialogs::answerSave(std::nullopt);
    form->btnSaveAs->click();

    // A place that cannot be written is an error for the host to show, not a silent no-op.
    dialogs::answerSave(dir.File("没有的文件夹/副本.rtf"));
    // The exception has to travel through click() to the caller. The check after it makes sure
    // that the missing folder was not created on the way.
    EXPECT_THROW(form->btnSaveAs->click(), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.File("没有的文件夹")));

    const auto& history = dialogs::history();
    // Two copies written, one cancelled and one that failed: the dialog is recorded in each case,
    // whatever happened to the file afterwards.
    ASSERT_EQ(history.size(), 4u);
    for (const auto& record : history) {
        EXPECT_EQ(record.kind, platform::TDialogKind::Save);
        EXPECT_EQ(record.filter, "*.rtf");
        EXPECT_EQ(record.defaultExt, "rtf");
    }
    EXPECT_EQ(fs::path(history[0].fileName).filename().string(), "浏览.rtf");
    EXPECT_EQ(history[2].fileName, "编制说明");  // the preset name, kept when cancelled
    EXPECT_EQ(storedText(), "项目：<#YSMC#>");
}

// Counts the page objects by searching the raw file. The page tree's "/Type /Pages" also begins
// with "/Type /Page", so a match is compared over 12 characters and skipped if the "s" follows.
// This needs the dictionaries to be uncompressed and spelled with that space; otherwise the result
// is 0.
int pdfPages(const std::string& pdf) {
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

TEST_F(RichEditFormTest, PrintsToPdf) {
    std::vector<std::string> lines;
    // At size 12, 120 lines need at least 1440 points of height, while an A4 page has 842, so the
    // text must run on to a second page. The short text further down guards against the opposite,
    // a surplus empty page.
    for (int i = 0; i < 120; ++i) lines.push_back("第" + std::to_string(i) + "行 <#YSMC#>");
    open(withDescription(lines));
    form->OpenDescription();
    // With PrintFile set, printing goes to that file. It belongs to the form, and open() creates a
    // new form, so it is set again for the second document.
    form->PrintFile = dir.File("说明.pdf");
    form->btnPrint->click();
    const std::string pdf = testsupport::TTempDir::Read(form->PrintFile);
    // rfind with position 0 can only match at the very start, which makes this a "begins with"
    // check.
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_GE(pdfPages(pdf), 2);

    open(withDescription({"一行"}));
    form->OpenDescription();
    form->PrintFile = dir.File("短.pdf");
    form->btnPrint->click();
    EXPECT_EQ(pdfPages(testsupport::TTempDir::Read(form->PrintFile)), 1);
}

// Without a printer "打印" offers a PDF file instead of printing nowhere without a word.
TEST_F(RichEditFormTest, PrintWithoutAPrinterOffersAPdfFile) {
    // With a printer present the click would really print, and no dialog would use up the queued
    // answer.
    if (platform::TRichEdit::hasPrinter()) GTEST_SKIP() << "this machine has a printer";
    open(withDescription({"一行"}));
    form->OpenDescription();
    dialogs::answerSave(dir.File("打印"));
    form->btnPrint->click();
    EXPECT_EQ(pdfPages(testsupport::TTempDir::Read(dir.File("打印.pdf"))), 1);
    dialogs::answerSave(std::nullopt);  // cancelled: nothing printed, nothing said
    form->btnPrint->click();
}

// ---- Formatting

TEST_F(RichEditFormTest, FormattingActsOnTheSelection) {
    open(withDescription({"标题", "正文"}));
    form->OpenDescription();
    form->btnBrowse->click();
    // Covers "标题", the whole first paragraph. The second paragraph is the control: its runs and
    // its alignment must come out unchanged.
    form->RichEdt->select(0, 2);
    form->btnBold->click();
    EXPECT_TRUE(form->btnBold->checked());
    form->btnUnderline->click();
    // Clicked twice, on and off again, so the runs must end up without italics although the button
    // was used.
    form->btnItalic->click();
    form->btnItalic->click();
    EXPECT_FALSE(form->btnItalic->checked());
    form->edFontSize->setValue(16);
    form->btnCenter->click();
    EXPECT_TRUE(form->btnCenter->checked());
    // The alignment buttons exclude one another: choosing right releases centre. Centre is then
    // chosen again, and that last choice is what the document is expected to hold.
    form->btnRight->click();
    EXPECT_TRUE(form->btnRight->checked());
    EXPECT_FALSE(form->btnCenter->checked());
    form->btnCenter->click();

    platform::rtf::Document d = form->RichEdt->document();
    ASSERT_EQ(d.paragraphs.size(), 2u);
    EXPECT_EQ(d.paragraphs[0].alignment, platform::rtf::Alignment::Center);
    EXPECT_EQ(d.paragraphs[1].alignment, platform::rtf::Alignment::Left);
    for (const auto& run : d.paragraphs[0].runs) {
        EXPECT_TRUE(run.format.bold);
        EXPECT_TRUE(run.format.underline);
        EXPECT_FALSE(run.format.italic);
        EXPECT_EQ(run.format.size, 16);
    }
    for (const auto& run : d.paragraphs[1].runs) {
        EXPECT_FALSE(run.format.bold);
        EXPECT_EQ(run.format.size, 12);
    }

    // Saved and reloaded, the formatting stays.
    form->btnSave->click();
    // One click to browse mode and one back, which reloads the stored RTF. The comparison with the
    // earlier document therefore covers writing and reading, not just the editor's memory. Nothing
    // is asked because the text has just been saved.
    form->btnBrowse->click();
    form->btnBrowse->click();
    EXPECT_EQ(form->RichEdt->document(), d);
}

TEST_F(RichEditFormTest, WithoutSelectionTheCaretFormatChanges) {
    open(kItems);
    // OpenDescription is not called, so the form is still in its initial edit mode with an empty
    // text. The format has to be remembered at the caret and applied to the text inserted next.
    form->btnBold->click();
    form->edFontSize->setValue(20);
    form->RichEdt->replaceSelection("粗");
    platform::rtf::Document d = form->RichEdt->document();
    ASSERT_EQ(d.paragraphs.size(), 1u);
    ASSERT_FALSE(d.paragraphs[0].runs.empty());
    EXPECT_TRUE(d.paragraphs[0].runs[0].format.bold);
    EXPECT_EQ(d.paragraphs[0].runs[0].format.size, 20);
}

// ---- In the window

TEST_F(RichEditFormTest, ShownInASheetFillsItAndRendersToPng) {
    open(withDescription({"编制说明", "一、工程概况：<#YSMC#>，编制单位 <#BZDW#>。"}));
    platform::TForm window;
    window.setBounds(0, 0, 900, 420);
    platform::TPanel sheet(&window);
    sheet.setAlign(platform::TAlign::Client);
    form->ShowInSheet(static_cast<platform::TWinControl*>(&sheet));
    form->OpenDescription();
    EXPECT_EQ(form->parent(), &sheet);
    EXPECT_EQ(form->align(), platform::TAlign::Client);
    EXPECT_TRUE(form->visible());
    EXPECT_EQ(form->width(), sheet.clientWidth());
    form->btnBrowse->click();

    const std::string png = dir.File("description.png");
    ASSERT_TRUE(platform::renderToPng(window, png));
    // Setting this variable to a path keeps a copy of the picture, since the original lies in the
    // test's temporary folder.
    if (const char* keep = std::getenv("DESCRIPTION_PNG"))
        fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    EXPECT_GT(fs::file_size(png), 1000u);
}

// A description cut off where it was written: stored as it was, shown as far as it can be
// read with a note above it saying so; browse mode starts at the top, however far down the
// last marker stood.
TEST_F(RichEditFormTest, ADamagedDescriptionIsNotedAndBrowseStartsAtTheTop) {
    // Enough text to need scrolling in a window 300 high, with the only marker in the last line.
    // Replacing it moves the editor's position to the end, which is why the view must be brought
    // back to the top afterwards.
    std::vector<std::string> lines(120, "编制说明正文，一段较长的文字。");
    lines.push_back("编制单位：<#BZDW#>");
    std::string rtf = rtfOf(lines);
    const std::string cut = rtf.substr(0, rtf.size() - 1);  // the last brace is gone
    std::vector<TItemRow> items = kItems;
    items.push_back({.Code = "BZXX", .GroupNo = 0, .Blob = cut});
    open(items);
    platform::TForm window;
    window.setBounds(0, 0, 700, 300);
    platform::TPanel sheet(&window);
    sheet.setAlign(platform::TAlign::Client);
    form->ShowInSheet(static_cast<platform::TWinControl*>(&sheet));
    window.setVisible(true);
    form->OpenDescription();

    EXPECT_TRUE(form->lblReadNote->visible());
    EXPECT_NE(form->lblReadNote->caption().find("ends before its last group closes"),
              std::string::npos)
        << form->lblReadNote->caption();
    EXPECT_NE(text().find("编制单位：某设计院"), std::string::npos);
    // Lets pending layout work finish, so that the scroll bar has its real range. The check for a
    // maximum above 0 matters too: without anything to scroll, a value of 0 would prove nothing.
    QApplication::processEvents();
    QScrollBar* bar = form->RichEdt->widget()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    form->btnBrowse->click();  // to editing: reloads what is stored, which stays as it was
    EXPECT_TRUE(form->lblReadNote->visible());
    ASSERT_EQ(descriptionItems(*table).size(), 1u);
    // Compared with the cut bytes: neither opening nor changing mode may write a repaired version
    // back.
    EXPECT_EQ(descriptionItems(*table)[0]->Blob.AsString(), cut);

    // A whole description shows no note.
    form->RichEdt->loadFromString(rtf);
    form->btnSave->click();
    form->btnBrowse->click();
    form->btnBrowse->click();
    EXPECT_FALSE(form->lblReadNote->visible());
}

// Markers in what the editor keeps but does not show are replaced in browse mode as well:
// the header and footer print with the values, the note and the link's target hold them.
TEST_F(RichEditFormTest, BrowseModeFillsHeadersFootersNotesAndFields) {
    // One marker in each place that is handled separately: header, footer, footnote, link target
    // and the link's visible result. The footer writes its code in lower case, so the
    // case-insensitive match is checked for kept parts as well.
    const std::string rtf =
        R"({\rtf1\ansi{\header\pard <#YSMC#>\par}{\footer\pard <#bzdw#> p\par})"
        R"(\pard text{\*\footnote\pard note <#YSMC#>\par} )"
        R"({\field{\*\fldinst HYPERLINK "http://x.cn/<#BZDW#>"}{\fldrslt <#BZDW#>}}\par})";
    std::vector<TItemRow> items = kItems;
    items.push_back({.Code = "BZXX", .GroupNo = 0, .Blob = rtf});
    open(items);
    form->OpenDescription();
    platform::rtf::Document shown = platform::rtf::readRtf(form->RichEdt->saveToString()).document;
    std::vector<std::string> kept;
    // Kept parts hold either plain text or a piece of raw RTF. The text is taken where there is
    // one and the RTF otherwise, so that the checks below can compare both kinds as strings.
    for (const auto& p : shown.paragraphs)
        for (const auto& r : p.runs)
            if (r.kept) kept.push_back(r.kept->text.empty() ? r.kept->rtf : r.kept->text);
    ASSERT_EQ(kept.size(), 5u) << testing::PrintToString(kept);
    EXPECT_EQ(kept[0], "某路段改建工程");
    EXPECT_EQ(kept[1], "某设计院 p");
    EXPECT_EQ(kept[2],
              "{\\*\\footnote\\pard note \\u26576?\\u-29201?\\u27573?\\u25913?\\u24314?"
              "\\u24037?\\u31243?\\par}");
    EXPECT_EQ(kept[3], "HYPERLINK \"http://x.cn/某设计院\"");
    // The editor's own text has just the paragraph and the link's result; the kept parts do not
    // show up in it.
    EXPECT_EQ(form->RichEdt->text(), "text 某设计院");
    // Editing again gives the markers back.
    form->btnBrowse->click();
    EXPECT_NE(form->RichEdt->saveToString().find("{\\header\\pard <#YSMC#>"), std::string::npos);
}

TEST_F(RichEditFormTest, TheRecordsManagerCreatesTheEditorOnceAndOpensItInTheSheet) {
    open(withDescription({"项目：<#YSMC#>"}));
    // The fixture's form is removed because the editor under test is the one TInfoMan creates
    // through the factory.
    form.reset();
    platform::TForm window;
    window.setBounds(0, 0, 800, 400);
    platform::TPanel tabCompileInfo(&window);
    tabCompileInfo.setAlign(platform::TAlign::Client);
    platform::TWinControl* sheet = &tabCompileInfo;
    InfoManFactories factories;
    factories.CreateDescriptionForm = &TRichEditForm::Create;
    TInfoMan man(nullptr, factories);

    // Table is still unset at this point, and the request must not create an editor that has
    // nothing to show.
    man.ShowCompileDescription(nullptr, sheet);
    EXPECT_EQ(man.DescriptionForm, nullptr) << "no table, no editor";

    man.Table = table;
    man.ShowCompileDescription(nullptr, sheet);
    auto* editor = dynamic_cast<TRichEditForm*>(man.DescriptionForm.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parent(), &tabCompileInfo);
    EXPECT_TRUE(editor->visible());
    EXPECT_EQ(editor->FInfoTable, table);
    EXPECT_EQ(editor->RichEdt->text(), "项目：某路段改建工程");

    editor->btnBrowse->click();
    // Leaves an unsaved edit and a changed item value behind. Showing the page again must keep the
    // same form object, drop the edit, return to browse mode and pick up the new value.
    editor->RichEdt->replaceSelection("未保存");
    table->SetInfo("YSMC", "改名后");
    man.ShowCompileDescription(nullptr, sheet);
    EXPECT_EQ(man.DescriptionForm.get(), editor) << "created on first use only";
    EXPECT_EQ(editor->btnBrowse->caption(), "编辑");
    EXPECT_EQ(editor->RichEdt->text(), "项目：改名后");
}

// Runs the three answers to the save question on a fresh document each. Yes stores the text and
// leaves edit mode, no leaves without storing, and cancel does neither, so the typed text is still
// waiting in the editor.
TEST_F(RichEditFormTest, TypedTextIsNeverDroppedWithoutAsking) {
    const struct {
        int answer;
        const char* stored;  // what the document holds afterwards
        bool stays;          // still in edit mode
    } cases[] = {{platform::idYes, "原文甲", false},
                 {platform::idNo, "原文", false},
                 {platform::idCancel, "原文", true}};
    for (const auto& c : cases) {
        open(withDescription({"原文"}));
        form->show();
        form->OpenDescription();
        form->btnBrowse->click();  // edit mode
        QTextEdit* editor = form->RichEdt->widget();
        editor->setFocus();
        // The character has to land after "原文" for the stored text to read "原文甲". It is typed as
        // key input on the widget, so the change is noticed the way a user's typing is, not
        // through a call on the form.
        editor->moveCursor(QTextCursor::End);
        ASSERT_TRUE(platform::typeTextOn(editor, "甲")) << "typed as a person types";
        dialogs::answerSaveChanges(c.answer);
        form->btnBrowse->click();  // leaving edit mode
        ASSERT_FALSE(dialogs::history().empty());
        EXPECT_EQ(dialogs::history().back().kind, platform::TDialogKind::SaveChanges) << c.answer;
        EXPECT_EQ(storedText(), c.stored) << c.answer;
        EXPECT_EQ(form->EditMode(), c.stays) << c.answer;
        // Leaving the page or closing asks the same way.
        if (c.stays) {
            // After a cancel the text is still unsaved, so closing asks again. A second cancel
            // must refuse the close, and the answer "no" queued next lets the closeQuery() below
            // succeed. In the other two cases nothing is unsaved, and no answer is queued for that
            // call.
            dialogs::answerSaveChanges(platform::idCancel);
            EXPECT_FALSE(form->closeQuery()) << "cancelled, the page stays";
            dialogs::answerSaveChanges(platform::idNo);
        }
        EXPECT_TRUE(form->closeQuery());
        form->close();
    }

    // Nothing typed: nothing to ask.
    open(withDescription({"原文"}));
    form->OpenDescription();
    form->btnBrowse->click();
    // Clears the history left by the rounds above, so that an empty history after the click means
    // this click asked nothing.
    dialogs::reset();
    form->btnBrowse->click();
    EXPECT_TRUE(dialogs::history().empty());
    EXPECT_FALSE(form->EditMode());
}

TEST_F(RichEditFormTest, TheSaveQuestionAnsweredByKeys) {
    open(withDescription({"原文"}));
    form->show();
    form->OpenDescription();
    form->btnBrowse->click();
    QTextEdit* editor = form->RichEdt->widget();
    editor->moveCursor(QTextCursor::End);
    platform::typeTextOn(editor, "乙");
    // Switches from scripted answers to a real message box, which runs modally and keeps click()
    // from returning until it is closed.
    dialogs::setInteractive(true);
    // Queued before the click because click() blocks. The message box runs its own event loop,
    // which fires the timer once the box is open, and the lambda can then find it as the active
    // modal widget.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        platform::pressKeyOn(box->focusWidget() ? box->focusWidget() : box,
                             platform::TKey::Return);  // "保存"
    });
    form->btnBrowse->click();
    // The setting is global, so it is put back to scripted answers for the tests that follow.
    dialogs::setInteractive(false);
    EXPECT_EQ(storedText(), "原文乙");
    EXPECT_FALSE(form->EditMode());
}

// ---- Pictures, tables, headers and footers

// UTF-8 as RTF \uN escapes, the way LibreOffice writes text.
std::string rtfEscaped(const std::string& utf8) {
    std::string out;
    for (QChar c : QString::fromStdString(utf8)) {
        if (c.unicode() < 0x80) {
            out += static_cast<char>(c.unicode());
        } else {
            out += "\\u" + std::to_string(static_cast<int16_t>(c.unicode())) + "?";
        }
    }
    return out;
}

// A blue picture with a red band over the top third, colours that can be found again on the
// printed page. The result must be the same on each call, since the test compares the stored
// picture with a second one.
std::string pictureHex() {
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(QColor(30, 30, 200));
    // The painter is a temporary and ends with this statement, so painting is finished before the
    // image is saved.
    QPainter(&image).fillRect(0, 0, 120, 20, QColor(220, 30, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex().toStdString();
}

// A description another program stored: a header and footer, a table with a marker in a
// cell, and a PNG picture.
std::string richDescription() {
    // Non-ASCII text is written as escapes, while the markers stay plain ASCII inside their cells.
    // The picture's goal size of 2700 by 1350 twips (1440 to the inch) is 1.875 by 0.9375 inches
    // and keeps the 2:1 shape of the 120 by 60 pixels.
    return "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
           "{\\header\\pard\\plain\\f0\\fs18 " +
           rtfEscaped("页眉：某路段") +
           "\\par}"
           "{\\footer\\pard\\plain\\f0\\fs18 " +
           rtfEscaped("页脚：编制单位") +
           "\\par}"
           "\\pard\\plain\\f0\\fs28\\b " +
           rtfEscaped("编制说明") +
           "\\par"
           "\\trowd\\trgaph108\\cellx2400\\cellx7200"
           "\\pard\\intbl\\plain\\f0\\fs24 " +
           rtfEscaped("项目名称") +
           "\\cell"
           "\\pard\\intbl\\plain\\f0\\fs24 <#YSMC#>\\cell\\row"
           "\\trowd\\trgaph108\\cellx2400\\cellx7200"
           "\\pard\\intbl\\plain\\f0\\fs24 " +
           rtfEscaped("编制单位") +
           "\\cell"
           "\\pard\\intbl\\plain\\f0\\fs24 <#BZDW#>\\cell\\row"
           "\\pard\\plain\\f0\\fs24 " +
           rtfEscaped("附图：") + "{\\pict\\picw120\\pich60\\picwgoal2700\\pichgoal1350\\pngblip " +
           pictureHex() + "}\\par\\pard\\plain\\f0\\fs24 " + rtfEscaped("结尾") + "\\par}";
}

TEST_F(RichEditFormTest, PicturesTablesHeadersAndFootersSurviveEditingSavingAndPrinting) {
    std::vector<TItemRow> items = kItems;
    items.push_back({.Code = "BZXX", .GroupNo = 0, .Blob = richDescription()});
    open(items);
    form->OpenDescription();
    // Browse mode: the markers in the table cells show the values.
    EXPECT_NE(text().find("某路段改建工程"), std::string::npos) << text();
    EXPECT_NE(text().find("某设计院"), std::string::npos) << text();
    EXPECT_EQ(text().find("<#"), std::string::npos) << text();

    // Edit: the stored text comes back; type a word at the start, as the user would.
    form->btnBrowse->click();
    ASSERT_EQ(form->btnBrowse->caption(), "浏览");
    QTextEdit* edit = form->RichEdt->widget();
    form->RichEdt->select(0, 0);
    edit->setFocus();
    // A key event that carries its own text, since no key code stands for this character. It is
    // inserted at the caret, which was placed at the start, and the first paragraph becomes
    // "新编制说明".
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("新"));
    QApplication::sendEvent(edit, &key);
    form->btnSave->click();

    // What was stored holds the typed word, the table with its markers, the picture and
    // the header and footer.
    std::vector<TBaseInfo*> stored = descriptionItems(*table);
    ASSERT_EQ(stored.size(), 1u);
    platform::rtf::ReadResult read = platform::rtf::readRtf(stored[0]->Blob.AsString());
    ASSERT_TRUE(read.ok) << read.error;
    const auto& ps = read.document.paragraphs;
    ASSERT_FALSE(ps.empty());
    EXPECT_EQ(ps[0].text(), "新编制说明");
    std::vector<std::string> cells;
    int rows = 0, pictures = 0, headers = 0, footers = 0;
    for (const auto& p : ps) {
        // A cell's text is taken from the paragraph that ends it, which is enough because each
        // cell here has a single paragraph.
        if (p.inTable && p.endsCell) cells.push_back(p.text());
        if (p.endsRow) ++rows;
        for (const auto& r : p.runs) {
            if (r.picture && r.picture->kind == platform::rtf::Picture::Kind::Png) {
                ++pictures;
                EXPECT_EQ(r.picture->goalWidth, 2700);
                // Both sides are compared as hex, so a mismatch prints readable text. Equal bytes
                // mean that the PNG was carried through unchanged and not encoded anew.
                EXPECT_EQ(QByteArray::fromStdString(r.picture->data).toHex().toStdString(),
                          pictureHex());
            }
            if (r.kept && r.kept->kind == platform::rtf::KeptGroup::Kind::Header) ++headers;
            if (r.kept && r.kept->kind == platform::rtf::KeptGroup::Kind::Footer) ++footers;
        }
    }
    EXPECT_EQ(cells, (std::vector<std::string>{"项目名称", "<#YSMC#>", "编制单位", "<#BZDW#>"}));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(footers, 1);

    // Reopened, it shows the same, and prints table, picture, header and footer.
    form->OpenDescription();
    EXPECT_EQ(text().rfind("新编制说明", 0), 0u) << text();
    form->PrintFile = dir.File("rich.pdf");
    form->btnPrint->click();
    ASSERT_EQ(testsupport::TTempDir::Read(form->PrintFile).rfind("%PDF-", 0), 0u);
    // A missing pdftoppm fails the test instead of skipping it, so the check of the printed page
    // cannot drop out unnoticed.
    ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0)
        << "pdftoppm is not installed (scripts/install-deps.sh test installs poppler-utils)";
    std::string png = dir.File("rich");
    // With -singlefile the output is the given name plus ".png", without a page number, which is
    // the name opened below. The paths stand in single quotes for the shell, so they must not
    // contain one.
    std::string command = "pdftoppm -png -r 60 -singlefile '" + form->PrintFile + "' '" + png + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    if (const char* keep = std::getenv("DESCRIPTION_PDF_PNG")) page.save(QString::fromUtf8(keep));
    // The picture's red and blue bands are on the page.
    int red = 0, blue = 0;
    // Counts pixels that are clearly red or clearly blue, with room for colours softened by
    // scaling. At 60 dots per inch the picture covers about 112 by 56 pixels, roughly 2100 red and
    // 4200 blue, so the limits of 50 and 100 leave a wide margin.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            QColor c = page.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80) ++red;
            if (c.blue() > 160 && c.red() < 80 && c.green() < 80) ++blue;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 100);
}

}  // namespace
