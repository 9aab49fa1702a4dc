/*
 * Checks the base class of the modules: reading of the order file, construction, teardown, look-up
 * by id and the results given when nothing is overridden. The modules used here call Construct
 * from their own constructors, which reads the order file, takes the id, saves the framework
 * globals and makes the window if there is a window class. Deletion runs the way back: OnDestroy
 * first, then release of the window and write-back of the globals. The tests share
 * platform::Screen, platform::Application and the static counters of TTestForm, so a test that
 * changes the globals puts them back before its local objects go.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>

#include "host/Utils.h"
#include "intf/Registry.h"
#include "platform/Framework.h"
#include "tests/intf/TestModules.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class ModuleTest : public ::testing::Test {
protected:
    // Windows need the Qt application to exist first. The order file tests make none and do
    // without this fixture.
    void SetUp() override { platform::TApplication::ensureQtApp(); }
};

}  // namespace

// ---- order file ----------------------------------------------------------------------

TEST(ModuleOrder, ReadsOnlyTheModulesSectionWithZeroForAnythingElse) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        TModuleOrder expected;
    };
    // A value that is not wholly an integer counts as 0 and is not cut short: close=1.5 gives 0,
    // not 1. The order of the keys within the section does not matter.
    const Case cases[] = {
        {"no file", nullptr, {0, 0, 0, 0}},
        {"init only", "[110]\ninit=5\n", {5, 0, 0, 0}},
        {"other section ignored", "[150]\ninit=9\nopen=9\nsave=9\nclose=9\n", {0, 0, 0, 0}},
        {"beside another section", "[150]\ninit=9\n[110]\ninit=3\nsave=7\n", {3, 0, 7, 0}},
        {"all four", "[110]\nclose=4\nsave=3\nopen=2\ninit=1\n", {1, 2, 3, 4}},
        {"not integers", "[110]\ninit=x\nopen=2\nsave=\nclose=1.5\n", {0, 2, 0, 0}},
        {"empty file", "", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        testsupport::TTempDir dir;
        std::string path = c.text ? dir.Write("ModIndex.INI", c.text) : dir.File("ModIndex.INI");
        // Starting from -1 shows that the reader writes all four fields, also for a missing file.
        // Starting from 0 would hide a field left untouched.
        TModuleOrder order{-1, -1, -1, -1};
        TIntfMod::ReadModuleOrderFile(path, 110, order);
        EXPECT_EQ(order, c.expected) << c.name;
    }
}

TEST(ModuleOrder, ConstructionReadsTheFileBesideTheExecutable) {
    const std::string path = TIntfMod::ModuleOrderFile();
    EXPECT_EQ(fs::path(path).parent_path(), fs::canonical("/proc/self/exe").parent_path());
    EXPECT_EQ(fs::path(path).filename(), "ModIndex.INI");
    // The path is a real place shared with other runs, and the test deletes the file at its end,
    // so an existing one is left alone.
    if (fs::exists(path)) GTEST_SKIP() << "an order file of someone else lies at " << path;

    // An id no other test uses, so that tests running beside this one are not affected.
    std::ofstream(path) << "[4242]\ninit=5\n[4243]\nopen=6\n";
    {
        // The temporary stream above closes at the end of its statement, so the file is complete
        // when Construct reads it. open=6 belongs to section 4243 and must not show up here, hence
        // {5, 0, 0, 0}.
        TIdMod module(4242);
        EXPECT_EQ(module.ModuleOrder, (TModuleOrder{5, 0, 0, 0}));
    }
    fs::remove(path);
    // With the file gone the same id gets zeros again, so the file is read at each construction
    // and not remembered from the first.
    TIdMod module(4242);
    EXPECT_EQ(module.ModuleOrder, (TModuleOrder{0, 0, 0, 0}));
}

// ---- construction, window ------------------------------------------------------------

TEST_F(ModuleTest, ConstructionTakesTheMostDerivedIdAndClearsTheState) {
    // TIdMod calls Construct in its constructor body, when Id is set and virtual calls already
    // reach its overrides. Called from the base constructor, GetModuleID would still be the base
    // version, which gives 0.
    TIdMod module(4711);
    EXPECT_EQ(module.ModuleID, 4711);
    EXPECT_TRUE(module.Text.empty());
    EXPECT_EQ(module.AppRegistry, nullptr);
    EXPECT_EQ(module.DocRegistry, nullptr);
    EXPECT_EQ(module.SavedScreen, platform::Screen);
    EXPECT_EQ(module.SavedApplication, platform::Application);
}

TEST_F(ModuleTest, WindowIsCreatedOnceAtConstruction) {
    // Created only ever grows, so it is reset before counting. Alive needs no reset, since each
    // window's destructor takes back what its constructor added.
    TTestForm::Created = 0;
    TIdMod module(1, true);
    ASSERT_NE(module.Form, nullptr);
    auto* form = static_cast<TTestForm*>(module.Form);
    // ModuleAtCreation starts as the address 1 and the constructor overwrites it with Module. A
    // null here therefore means that the constructor ran and saw no module; code in a window's
    // constructor cannot rely on Module.
    EXPECT_EQ(form->ModuleAtCreation, nullptr) << "Module is set after the window's creation";
    EXPECT_EQ(form->Module, &module);
    EXPECT_TRUE(module.HasForm());

    // A second call is refused with false and leaves the first window in place; the counters below
    // show that none was made and thrown away.
    EXPECT_FALSE(module.CreateForm());
    EXPECT_EQ(module.Form, form);
    EXPECT_EQ(TTestForm::Created, 1);
    EXPECT_EQ(TTestForm::Alive, 1);
}

TEST_F(ModuleTest, ModuleWithoutWindowClass) {
    TIdMod module(1, false);
    EXPECT_EQ(module.Form, nullptr);
    EXPECT_FALSE(module.HasForm());
    // Without a window class the call succeeds but makes nothing. Its result does not tell whether
    // a window exists; HasForm does.
    EXPECT_TRUE(module.CreateForm());
    EXPECT_EQ(module.Form, nullptr);
}

// ---- destruction ---------------------------------------------------------------------

TEST_F(ModuleTest, DestroyNotifiesWhileWindowAndRegistriesStillExist) {
    // The registries are declared ahead of the module and outlive it, so the handler may compare
    // their addresses during the teardown.
    TAppRegistry appRegistry;
    TDocRegistry docRegistry;
    auto* module = new TIdMod(1, true);
    module->AppRegistry = &appRegistry;
    module->DocRegistry = &docRegistry;
    int calls = 0;
    TIntfMod* sender = nullptr;
    bool windowAlive = false, registriesSet = false;
    // The state is recorded inside the handler, because after the delete there is no module left
    // to ask. Alive == 1 shows that the window object itself still exists, not just a pointer to
    // it.
    module->OnDestroy = [&](TIntfMod* s) {
        ++calls;
        sender = s;
        windowAlive = s->Form != nullptr && TTestForm::Alive == 1;
        registriesSet = s->AppRegistry == &appRegistry && s->DocRegistry == &docRegistry;
    };
    delete module;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, module);
    EXPECT_TRUE(windowAlive);
    EXPECT_TRUE(registriesSet);
    EXPECT_EQ(TTestForm::Alive, 0) << "the window is released with the module";
}

TEST_F(ModuleTest, AnOnDestroyHandlerThatThrowsDoesNotStopTheTeardown) {
    platform::TScreen* originalScreen = platform::Screen;
    platform::TScreen laterScreen;
    auto* module = new TIdMod(1, true);
    // Changing the global after construction makes the write-back visible. With the old value
    // still in place, the check below would pass even if the teardown had stopped at the handler.
    platform::Screen = &laterScreen;
    // The exception has to be caught inside the teardown: one that leaves a destructor ends the
    // program under the default rules.
    module->OnDestroy = [](TIntfMod*) { throw std::runtime_error("the host's handler failed"); };
    delete module;
    EXPECT_EQ(TTestForm::Alive, 0) << "the window is still released";
    EXPECT_EQ(platform::Screen, originalScreen);
    // Restored also when the check above failed, since laterScreen dies with this test and later
    // tests use the global.
    platform::Screen = originalScreen;
}

TEST_F(ModuleTest, DestroyWritesBackTheFrameworkGlobalsOfConstruction) {
    platform::TScreen* originalScreen = platform::Screen;
    platform::TApplication* originalApplication = platform::Application;
    platform::TScreen atConstructionScreen, laterScreen;
    platform::TApplication atConstructionApplication, laterApplication;

    // Three different values per global are in play: the original, the one at construction and the
    // later one. This tells a write-back of the construction value from one that restores the
    // start of the program or does nothing.
    platform::Screen = &atConstructionScreen;
    platform::Application = &atConstructionApplication;
    auto* module = new TIdMod(1, true);
    platform::Screen = &laterScreen;
    platform::Application = &laterApplication;
    delete module;
    EXPECT_EQ(platform::Screen, &atConstructionScreen);
    EXPECT_EQ(platform::Application, &atConstructionApplication);

    platform::Screen = originalScreen;
    platform::Application = originalApplication;
}

// ---- module look-up ------------------------------------------------------------------

TEST_F(ModuleTest, FindModuleSearchesDocumentThenItsAppRegistryThenAppRegistry) {
    // Modules: index 0..3 carry id 150, index 4 carries 140.
    TIdMod m0(150), m1(150), m2(150), m3(150), other(140);
    TIdMod* mods[] = {&m0, &m1, &m2, &m3, &other};
    // Turns positions in mods into a module list, with a negative number standing for an empty
    // entry: {-1, -1, 1} becomes two nulls and m1.
    auto list = [&](std::initializer_list<int> indexes) {
        std::vector<TIntfMod*> result;
        for (int i : indexes) result.push_back(i < 0 ? nullptr : mods[i]);
        return result;
    };
    // The flags keep a registry that is absent apart from one that is present but empty; both have
    // to let the search go on.
    struct Case {
        const char* name;
        bool hasDoc;
        std::vector<TIntfMod*> doc;
        bool hasDocApp;
        std::vector<TIntfMod*> docApp;
        bool hasApp;
        std::vector<TIntfMod*> app;
        TIntfMod* expected;
    };
    // In "nearer the start wins" the list is {4, 3, 0}: index 4 has id 140 and is passed over, m3
    // matches next, and m0 behind it is not reached. The position in the registry decides, not the
    // order of creation.
    const Case cases[] = {
        {"document registry first", true, list({0}), true, list({1}), true, list({2}), &m0},
        {"then the document's app registry", true, list({4}), true, list({1}), true, list({2}),
         &m1},
        {"then the app registry", true, list({4}), true, list({}), true, list({2}), &m2},
        {"doc without app reference", true, list({}), false, {}, true, list({2}), &m2},
        {"app registry alone", false, {}, false, {}, true, list({2}), &m2},
        {"nearer the start wins", true, list({4, 3, 0}), false, {}, false, {}, &m3},
        {"empty entries passed over", true, list({-1, -1, 1}), false, {}, false, {}, &m1},
        {"no match", true, list({4, -1}), true, list({-1}), true, list({4}), nullptr},
        {"no registries", false, {}, false, {}, false, {}, nullptr},
    };
    for (const Case& c : cases) {
        TAppRegistry docApp, app;
        TDocRegistry doc;
        doc.Modules = c.doc;
        docApp.Modules = c.docApp;
        app.Modules = c.app;
        doc.AppRegistry = c.hasDocApp ? &docApp : nullptr;
        // The searcher's id must differ from the 150 looked for, because a module asked for its
        // own id answers with itself and would not touch the registries.
        TIdMod searcher(110);
        searcher.DocRegistry = c.hasDoc ? &doc : nullptr;
        searcher.AppRegistry = c.hasApp ? &app : nullptr;
        EXPECT_EQ(searcher.FindModule(150), c.expected) << c.name;
    }
}

TEST_F(ModuleTest, FindModuleOfOwnIdIsTheModuleItself) {
    TIdMod self(110), registered(110);
    EXPECT_EQ(self.FindModule(110), &self);
    TAppRegistry app;
    app.Modules = {&registered};
    self.AppRegistry = &app;
    EXPECT_EQ(self.FindModule(110), &self);
    // FindInRegistry has no such shortcut: it gives what the registry holds, even for the caller's
    // own id. This is the way to reach another module with the same id.
    EXPECT_EQ(self.FindInRegistry(&app, 110), &registered);
    // The casts choose the overload; a bare nullptr would fit both registry types.
    EXPECT_EQ(self.FindInRegistry(static_cast<TAppRegistry*>(nullptr), 110), nullptr);
    EXPECT_EQ(self.FindInRegistry(static_cast<TDocRegistry*>(nullptr), 110), nullptr);
}

// ---- base results --------------------------------------------------------------------

TEST_F(ModuleTest, BaseOperationsGiveTheirConstantResults) {
    TIdMod module(7);
    // The qualified name bypasses the override, so this is the base value 0 and not the 7 given to
    // the constructor.
    EXPECT_EQ(module.TIntfMod::GetModuleID(), 0);
    EXPECT_FALSE(module.InitModule());
    EXPECT_FALSE(module.OpenModule());
    EXPECT_FALSE(module.SaveModule());
    EXPECT_FALSE(module.CloseModule());
    EXPECT_FALSE(module.RefreshView());
    EXPECT_EQ(module.Reserved1() + module.Reserved2() + module.Reserved3() + module.Reserved4() +
                  module.Reserved7(),
              0);
    EXPECT_TRUE(module.Reserved5());
    EXPECT_TRUE(module.Reserved6());
    EXPECT_FALSE(module.Reserved8(&module));

    TPlainInfoMod info;
    EXPECT_EQ(info.GetModuleID(), 110);
    EXPECT_EQ(info.TIntfBaseMod::GetModuleID(), 0);
    int doc = 0;
    // The addresses serve as two distinct pointer values to compare. They point at no real
    // document, so nothing may be called through them.
    info.SetUnitProject(reinterpret_cast<TIoModule*>(&doc));
    info.SetProjectGroup(reinterpret_cast<TIoModule*>(&doc + 1));
    EXPECT_EQ(info.UnitProject, reinterpret_cast<TIoModule*>(&doc));
    EXPECT_EQ(info.ProjectGroup, reinterpret_cast<TIoModule*>(&doc + 1));
    EXPECT_EQ(info.GetBudgetNo(), "");
    EXPECT_EQ(info.GetValue("YSBH"), "");
    EXPECT_FALSE(info.SetValue("YSBH", "1"));
    EXPECT_EQ(info.GetGroupValue("DQLB", 1), "");
    EXPECT_FALSE(info.SetGroupValue("DQLB", 1, "x"));
    // Filled beforehand so that a base version that clears or replaces the message would be
    // noticed.
    std::string message = "as passed";
    EXPECT_FALSE(info.CheckRequired(message, 1, false));
    EXPECT_EQ(message, "as passed");
}

TEST_F(ModuleTest, FloatsReadTheTextAsADecimalNumberOrZero) {
    struct Case {
        const char* text;
        double expected;
    };
    // The whole text has to be a number, apart from blanks around it: "12.5abc" gives 0, not 12.5.
    // The decimal sign is a point, so "1,5" gives 0. "1e999" is too large for a double and gives 0
    // rather than infinity.
    const Case cases[] = {
        {"12.5", 12.5}, {"abc", 0},    {"", 0},        {" 7 ", 7}, {"-3.25", -3.25},
        {"+4", 4},      {"1e3", 1000}, {"12.5abc", 0}, {"1,5", 0}, {"inf", 0},
        {"nan", 0},     {".5", 0.5},   {"1e999", 0},
    };
    // This module returns Text for any code, so the name "X" has no meaning. The float calls get
    // their text through GetValue and GetGroupValue, and LastGroup shows that the group number is
    // passed on.
    TTextInfoMod module;
    for (const Case& c : cases) {
        module.Text = c.text;
        EXPECT_DOUBLE_EQ(module.GetFloat("X"), c.expected) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(module.GetGroupFloat("X", 3), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(module.LastGroup, 3);
    }
}
