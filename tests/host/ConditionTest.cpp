// Condition texts give the same records in the same order in both stores, also on rows
// that the callers' texts meet only at the edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/IoModule.h"
#include "host/IoTable.h"
#include "tests/host/StoreParam.h"
#include "tests/support/DocumentBuilder.h"

using hosttest::TStore;
using hosttest::TStoreDocs;
using testsupport::TDocumentBuilder;

namespace {

class ConditionTest : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
        Doc = TDocumentBuilder(Docs.Name("conditions"))
                  .Items({{.Code = "a1", .Name = "乙", .ID = "1", .RECORDID = "Record10"},
                          {.Code = "A1", .Name = "甲", .ID = "2", .RECORDID = "Record"},
                          {.Code = "a_", .Name = "b", .ID = "3", .RECORDID = "RecordX"},
                          {.Code = "ab", .Name = "B", .ID = "4", .RECORDID = "Record9"},
                          {.Code = "x", .Name = "", .ID = "5", .RECORDID = "Record 7th"}})
                  .Open();
    }
    std::vector<std::string> Select(const std::string& condition) {
        TIoObjectArray result;
        EXPECT_TRUE(Doc->BaseInfoTable()->SelectObjects(condition, result)) << condition;
        std::vector<std::string> ids;
        for (TIoObject* record : result) ids.push_back(static_cast<TBaseInfo*>(record)->ID);
        return ids;
    }
    TStoreDocs Docs{GetParam()};
    std::unique_ptr<TIoModule> Doc;
};

TEST_P(ConditionTest, BothStoresAnswerAlike) {
    struct Case {
        std::string condition;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        // A number after "Record" orders; none counts as 0, as a leading number counts.
        {"RECORDID LIKE 'Record%' order by Cast(substring(RECORDID from 7 for 100) as integer)",
         {"2", "3", "5", "4", "1"}},
        {"Code LIKE 'a%'", {"1", "3", "4"}},  // exact letter case
        {"Code LIKE 'a_'", {"1", "3", "4"}},
        {"Code = 'a_'", {"3"}},
        {"GroupNo = '1' AND Code <> 'x'", {"1", "2", "3", "4"}},
        {"Name <> '' ORDER BY Name", {"4", "3", "1", "2"}},  // byte order: B b 乙 甲
        {"Code IN ('a1', 'A1') ORDER BY Code DESC", {"1", "2"}},
        {"substring(Code from 2 for 1) = '1'", {"1", "2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Select(c.condition), c.ids) << c.condition;
}

INSTANTIATE_TEST_SUITE_P(Stores, ConditionTest, ::testing::Values(TStore::File, TStore::Server),
                         hosttest::StoreLabel);

}  // namespace
