// The module's optional extension: found by a host that asks for it, and undo of what the
// window changes, the saved description among it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "components/AsButtons.h"
#include "description/RichEditFrm.h"
#include "host/IoModule.h"
#include "intf/BaseInfoExtension.h"
#include "intf/Registry.h"
#include "module/InstBaseInfo.h"
#include "platform/Dialogs.h"
#include "platform/Framework.h"
#include "platform/HostDialogs.h"
#include "records/InfoMan.h"
#include "tests/support/DocumentBuilder.h"
#include "tests/support/TempDir.h"
#include "window/BaseInfoFrm.h"

namespace {

// Gives each test an open module on a small document in a file of its own, with one budget item
// and a stored description. The window is shown as well, since the tests work through its buttons
// and keys.
class ExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::TApplication::ensureQtApp();
        module = std::make_unique<TInstBaseInfo>();
        module->AppRegistry = &app;
        module->DocRegistry = &doc;
        doc.AppRegistry = &docApp;
        document =
            testsupport::TDocumentBuilder(dir.File("unit.db"))
                .Items({{.Code = "YSMC", .Content = "某某公路", .Name = "预算名称"},
                        {.Code = "BZXX", .GroupNo = 0, .Blob = "{\\rtf1\\ansi Old text.\\par}"}})
                .Open();
        // The document has to be handed over before InitModule and OpenModule; without one
        // OpenModule gives false and the fixture stops here.
        module->SetUnitProject(document.get());
        ASSERT_TRUE(module->InitModule());
        ASSERT_TRUE(module->OpenModule());
        form = dynamic_cast<TBaseInfoForm*>(module->Form);
        ASSERT_NE(form, nullptr);
        form->show();
    }
    // The module goes first, while the document and the registries it points at still exist.
    void TearDown() override { module.reset(); }
    // Reads the description through a second opening of the same file, so the result is what has
    // been stored and not what the module or the editor holds in memory. Gives an empty text if
    // there is no BZXX record.
    std::string StoredDescription() {
        auto again = TIoModule::OpenDocument(dir.File("unit.db"));
        TBaseInfoTable& t = *again->BaseInfoTable();
        t.Open();
        for (t.MoveFirst(); !t.Eof(); t.MoveNext())
            if (auto* r = dynamic_cast<TBaseInfo*>(t.GetCurObject()); r->Code == "BZXX")
                return r->Blob.AsString();
        return {};
    }

    // Declared first and so destroyed last: the directory outlives the document whose file lies in
    // it.
    testsupport::TTempDir dir;
    TAppRegistry app, docApp;
    TDocRegistry doc;
    std::unique_ptr<TIoModule> document;
    std::unique_ptr<TInstBaseInfo> module;
    TBaseInfoForm* form = nullptr;
};

// A host finds the extension of the version it knows, and none of a later one.
TEST_F(ExtensionTest, FoundByVersion) {
    // A host holds just the base pointer, so the look-up has to work from that type.
    TIntfMod* asHostSeesIt = module.get();
    TBaseInfoExtension* extension = FindBaseInfoExtension(asHostSeesIt);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->ExtensionVersion(), BASEINFO_EXTENSION_VERSION);
    // Asking for a version above the one built in gives null, not an older extension, and a null
    // module is accepted too. A host therefore needs only one check of the result.
    EXPECT_EQ(FindBaseInfoExtension(asHostSeesIt, BASEINFO_EXTENSION_VERSION + 1), nullptr);
    EXPECT_EQ(FindBaseInfoExtension(nullptr), nullptr);
    // Opening the document is not a step to undo; the journal starts empty.
    EXPECT_FALSE(extension->CanUndo());
    EXPECT_TRUE(extension->ChartVisible());
    extension->SetChartVisible(false);
    EXPECT_FALSE(extension->ChartVisible());
}

// Saving the description is one step: undone, the stored text and the editor are the old
// ones; redone, the new ones.
TEST_F(ExtensionTest, UndoOfTheSavedDescription) {
    // The description window is fetched only after this click, which opens it.
    form->btnCompileInfo->click();
    auto* rich = dynamic_cast<TRichEditForm*>(module->InfoMan->DescriptionForm.get());
    ASSERT_NE(rich, nullptr);
    // Read before the edit, as the reference for the undo below.
    const std::string before = StoredDescription();
    rich->btnBrowse->click();  // edit mode
    rich->RichEdt->loadFromString("{\\rtf1\\ansi New text.\\par}");
    rich->btnSave->click();
    const std::string saved = StoredDescription();
    // Without a real change in the file, the comparison after Undo would hold even if Undo did
    // nothing.
    ASSERT_NE(saved, before);
    ASSERT_NE(saved.find("New text."), std::string::npos);

    TBaseInfoExtension* extension = FindBaseInfoExtension(module.get());
    ASSERT_TRUE(extension->CanUndo());
    EXPECT_EQ(module->InfoMan->Journal.UndoLabel(), "保存编制说明");
    ASSERT_TRUE(extension->Undo());
    EXPECT_EQ(StoredDescription(), before);
    // Undo has to bring back two places, the stored record and the text in the open editor. If the
    // editor kept the new text, the next save would write it again.
    EXPECT_NE(rich->RichEdt->text().find("Old text."), std::string::npos) << "the editor too";
    ASSERT_TRUE(extension->Redo());
    // Compared with the whole stored text and not just searched for the new words, so redo must
    // give back exactly what the save wrote.
    EXPECT_EQ(StoredDescription(), saved);
}

// Ctrl+Shift+E in the window asks where to save and writes the report there.
TEST_F(ExtensionTest, CtrlShiftESavesTheReportAsPdf) {
    platform::installHostDialogs();
    platform::dialogs::reset();
    const std::string pdf = dir.File("saved.pdf");
    // The answer is set in advance, because the key press below asks for the path before it
    // returns.
    platform::dialogs::answerSave(pdf);
    form->widget()->activateWindow();
    QApplication::setActiveWindow(form->widget());
    form->tlBudgetInfo->widget()->setFocus();
    // The key goes to the widget with the focus, as from a keyboard. Where the platform gives no
    // widget the focus, the window itself receives it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form->widget(),
                    Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // A lower bound that an empty or cut-off file would miss; the exact size is left open.
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
    std::ifstream in(pdf, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the PDF mark.
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    platform::dialogs::reset();
}

}  // namespace
