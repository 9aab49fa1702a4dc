// The toll area codes through the real "TollChargeEditor.dll": this test runs from a folder of
// its own that holds the library, as the host's executable folder does.
#include <fstream>

#include "tests/records/RecordsFixture.h"

using namespace recordstest;

namespace {

class TollLibraryTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        SetAppDir(Dir.Path.string());
        Registry.Modules = {&Wizard};
        Wizard.Answers = {{15, "公路"}};
    }
    void TearDown() override {
        RecordsTest::TearDown();
        Registry.Modules.clear();
        SetAppDir("");
    }
    FakeNewProjectWizard Wizard;
};

TEST_P(TollLibraryTest, AreaCodesOfTheTollDataBecomeThePickList) {
    std::filesystem::create_directories(Dir.Path / "Conf");
    std::filesystem::copy_file(TOLL_SAMPLE, Dir / "Conf/TollCharge.Data");
    TBaseInfo* toll = Add({.Code = "GLCCSBZ", .Group = 2, .Content = "旧", .Ext = "旧"});
    Man->FillTollAreaCodes();
    EXPECT_EQ(toll->ExtValue,
              "一类地区-平原微丘\\一类地区-山岭重丘\\二类地区-平原微丘\\二类地区-山岭重丘\\"
              "三类地区-平原微丘\\三类地区-山岭重丘\\四类地区-高原\\四类地区-边远");
    EXPECT_EQ(toll->Content, "旧");
}

TEST_P(TollLibraryTest, AMissingOrBadTollFileEmptiesThePickList) {
    TBaseInfo* toll = Add({.Code = "GLCCSBZ", .Group = 2, .Ext = "旧"});
    Man->FillTollAreaCodes();  // no file
    EXPECT_EQ(toll->ExtValue, "");
    std::filesystem::create_directories(Dir.Path / "Conf");
    std::ofstream(Dir / "Conf/TollCharge.Data") << "no toll data\n";
    toll->ExtValue = "旧";
    Man->FillTollAreaCodes();
    EXPECT_EQ(toll->ExtValue, "");
}

RECORDS_ON_BOTH_STORES(TollLibraryTest);

}  // namespace
