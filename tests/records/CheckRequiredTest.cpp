// The required-item check: which items take part, what counts as missing, the report and
// the message window.
#include "tests/records/RecordsFixture.h"

using namespace recordstest;

namespace {

class CheckRequiredTest : public RecordsTest {};

// Mask 5 is 1 + 4: A with flag 1 and B with flag 4 take part, while C with 2 shares no bit with
// it. Each group has a heading followed by its items, and one closing line ends the report.
TEST_P(CheckRequiredTest, ReportExample) {
    Add({.Code = "A", .Group = 1, .Content = "", .Name = "A", .Flag = 1});
    Add({.Code = "B", .Group = 2, .Content = "0", .Name = "B", .Flag = 4});
    Add({.Code = "C", .Group = 1, .Content = "", .Name = "C", .Flag = 2});  // not in mask 5
    std::string message;
    EXPECT_TRUE(Man->CheckRequired(message, 5, false));
    EXPECT_EQ(message,
              "[预算、招投标信息]存在未填写的必填项!\r\n必填项：[A]未填写！\r\n"
              "[工程特征信息]存在未填写的必填项!\r\n必填项：[B]未填写！\r\n请返回界面完成填写");
    EXPECT_TRUE(Calls.empty());
}

// Blank text and numbers equal to zero count as missing, with white space around them ignored.
// Other text counts as filled in, even "0x0", which is not read as a number.
TEST_P(CheckRequiredTest, WhatCountsAsMissing) {
    const struct {
        const char* Content;
        bool Missing;
    } cases[] = {
        {"", true},        {"   ", true}, {"0", true},    {"0.00", true}, {" 0 ", true},
        {"\t0\r\n", true}, {"-0", true},  {"abc", false}, {"-5", false},  {"0.01", false},
        {"1e-3", false},   {"零", false}, {"0x0", false},
    };
    for (const auto& c : cases) {
        Table().DeleteWhere("1 = 1");
        Add({.Code = "X", .Group = 1, .Content = c.Content, .Name = "X", .Flag = 1});
        // The check leaves the caller's text alone when nothing is missing, so any change means
        // that a report was written.
        std::string message = "caller";
        EXPECT_TRUE(Man->CheckRequired(message, 1, false));
        EXPECT_EQ(message != "caller", c.Missing) << "[" << c.Content << "]";
    }
}

// An item takes part when flag and mask have a common bit and the result of the AND is positive.
// Flag -8 shows the difference: with mask 8 the result is 8 and the item is reported, with mask -1
// it is -8 and the item is left out. Flag 0 matches no mask.
TEST_P(CheckRequiredTest, MaskSelectsTheItems) {
    Add({.Code = "T", .Group = 1, .Name = "招", .Flag = 1});
    Add({.Code = "B", .Group = 1, .Name = "投", .Flag = 2});
    Add({.Code = "F", .Group = 2, .Name = "特", .Flag = 4});
    Add({.Code = "Z", .Group = 1, .Name = "无", .Flag = 0});
    Add({.Code = "N", .Group = 1, .Name = "负", .Flag = -8});
    const struct {
        int32_t Mask;
        int Lines;  // "必填项" lines in the report
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 1}, {7, 3}, {-1, 3}, {8, 1}};
    for (const auto& c : cases) {
        std::string message;
        EXPECT_TRUE(Man->CheckRequired(message, c.Mask, false));
        int lines = 0;
        // Moving on by one byte keeps the search from finding the same match again.
        for (size_t pos = 0; (pos = message.find("必填项：", pos)) != std::string::npos; ++pos)
            ++lines;
        EXPECT_EQ(lines, c.Lines) << c.Mask;
    }
}

// Items are added in mixed order; the report puts group 1 before group 0 and gathers 3 and 9 under
// one last heading.
TEST_P(CheckRequiredTest, GroupsAreReportedInPageOrder) {
    Add({.Code = "O", .Group = 3, .Name = "计算", .Flag = 1});
    Add({.Code = "F", .Group = 0, .Name = "备案", .Flag = 1, .RecordId = "Record1"});
    Add({.Code = "B1", .Group = 1, .Name = "预算1", .Flag = 1});
    Add({.Code = "Q", .Group = 9, .Name = "其他", .Flag = 1});
    Add({.Code = "B2", .Group = 1, .Name = "预算2", .Flag = 1});
    std::string message;
    EXPECT_TRUE(Man->CheckRequired(message, 1, false));
    EXPECT_EQ(
        message,
        "[预算、招投标信息]存在未填写的必填项!\r\n必填项：[预算1]未填写！\r\n"
        "必填项：[预算2]未填写！\r\n[备案信息]存在未填写的必填项!\r\n必填项：[备案]未填写！\r\n"
        "[其他信息(其他信息可能是错误信息!)]存在未填写的必填项!\r\n必填项：[计算]未填写！\r\n"
        "必填项：[其他]未填写！\r\n请返回界面完成填写");
}

TEST_P(CheckRequiredTest, MessageWindow) {
    // Nothing missing, caller's text: shown as it is.
    std::string message = "调用方的说明";
    EXPECT_TRUE(Man->CheckRequired(message, 1, true));
    EXPECT_EQ(message, "调用方的说明");
    EXPECT_EQ(Calls, (Log{"ShowMessageText(检查必填项)\n调用方的说明"}));

    // Nothing missing and nothing to say: no window.
    Calls.clear();
    message.clear();
    EXPECT_TRUE(Man->CheckRequired(message, 1, true));
    EXPECT_TRUE(Calls.empty());

    // A report, shown only when asked.
    Add({.Code = "A", .Group = 1, .Name = "A", .Flag = 1});
    // The message is still empty from above and now takes the report; without the window flag
    // nothing is shown.
    EXPECT_TRUE(Man->CheckRequired(message, 1, false));
    EXPECT_TRUE(Calls.empty());
    EXPECT_TRUE(Man->CheckRequired(message, 1, true));
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0], "ShowMessageText(检查必填项)\n" + message);
}

// With both documents set the project group's table is used, otherwise the unit project's.
TEST_P(CheckRequiredTest, TheTableComesFromTheDataModulesProjectGroupFirst) {
    Add({.Code = "U", .Group = 1, .Name = "单位", .Flag = 1});
    auto group = TIoModule::OpenDocument(Docs.Name("Group"), true);
    group->BaseInfoTable()->Open();
    AddItem(*group->BaseInfoTable(), {.Code = "G", .Group = 1, .Name = "项目组", .Flag = 1});

    // The manager's own table plays no part.
    Man->Table = nullptr;
    std::string message;
    EXPECT_TRUE(Man->CheckRequired(message, 1, false));
    EXPECT_NE(message.find("[单位]"), std::string::npos);

    Owner.ProjectGroup = group.get();
    message.clear();
    EXPECT_TRUE(Man->CheckRequired(message, 1, false));
    EXPECT_NE(message.find("[项目组]"), std::string::npos);
    EXPECT_EQ(message.find("[单位]"), std::string::npos);

    // The group document is local to this test, so the owner must let go of it before the end.
    // With neither document the check returns false, leaves the message alone and opens no window.
    Owner.ProjectGroup = nullptr;
    Owner.UnitProject = nullptr;
    message = "kept";
    EXPECT_FALSE(Man->CheckRequired(message, 1, true));
    EXPECT_EQ(message, "kept");
    EXPECT_TRUE(Calls.empty());
    Owner.UnitProject = Document.get();
}

RECORDS_ON_BOTH_STORES(CheckRequiredTest);

}  // namespace
