// The description a new document is built from: what it accepts and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "app/DocumentSource.h"

TEST(DocumentSource, ReadsWizardItemsAndBill) {
    const TDocumentSource s = TDocumentSource::Parse(R"({
        "_comment": "ignored",
        "projectGroup": "Group.db",
        "wizard": {"1": "名称", "12": 7, "17": "公路工程"},
        "items": [{"code": "BZDW", "value": "单位"}, {"code": "DQLB", "group": 1, "value": "二类地区"}],
        "bill": [{"code": "100", "name": "第100章", "children": [
                   {"kind": 2, "code": "101-1", "name": "保险费", "unit": "总额",
                    "quantity": 1, "total": 1.5, "index": "1.1;"}]}]
    })",
                                                     "s.json");
    EXPECT_FALSE(s.ProjectGroup);
    EXPECT_EQ(s.GroupFile, "Group.db");
    EXPECT_EQ(s.Wizard.at(1), "名称");
    EXPECT_EQ(s.Wizard.at(12), "7");
    ASSERT_EQ(s.Items.size(), 2u);
    EXPECT_EQ(s.Items[0].Group, -1);
    EXPECT_EQ(s.Items[1].Group, 1);
    EXPECT_EQ(s.Items[1].Value, "二类地区");
    ASSERT_EQ(s.Bill.size(), 1u);
    EXPECT_EQ(s.Bill[0].Kind, 1) << "kind defaults to 1";
    ASSERT_EQ(s.Bill[0].Children.size(), 1u);
    EXPECT_EQ(s.Bill[0].Children[0].Total, 1.5);
    EXPECT_EQ(s.Bill[0].Children[0].IndexText, "1.1;");

    const TDocumentSource g = TDocumentSource::Parse(
        R"({"kind": "group", "projects": [{"name": "项目", "costs": {"TotalCost": 9}}]})",
        "g.json");
    EXPECT_TRUE(g.ProjectGroup);
    EXPECT_EQ(g.Projects[0].Costs.at("TotalCost"), 9);
}

TEST(DocumentSource, RefusesWhatIsNoDescription) {
    struct Case {
        const char* Json;
        const char* Message;
    };
    const Case cases[] = {
        {"{", "s.json: not valid JSON at offset"},
        {"[]", "must be a JSON object"},
        {R"({"colour": "red"})", "top level: unknown key \"colour\""},
        {R"({"kind": "both"})", "must be \"unit\" or \"group\""},
        {R"({"wizard": {"21": "x"}})", "\"21\" is no query number 1 to 20"},
        {R"({"wizard": {"one": "x"}})", "\"one\" is no query number"},
        {R"({"wizard": {"1": ["x"]}})", "wizard.1: must be a text"},
        {R"({"items": [{"value": "x"}]})", "items[0]: \"code\" is missing"},
        {R"({"items": [{"code": "", "value": "x"}]})", "items[0]: \"code\" is empty"},
        {R"({"items": [{"code": "A"}]})", "items[0]: \"value\" is missing"},
        {R"({"items": [{"code": "A", "value": "x", "group": 1.5}]})",
         "\"group\" must be an integer"},
        {R"({"bill": [{"name": "x", "total": "many"}]})", "bill[0]: \"total\" must be a number"},
        {R"({"bill": [{"name": "x", "children": [{"code": "1"}]}]})",
         "bill[0].children[0]: \"name\" is missing"},
        {R"({"bill": [{"name": "x", "qty": 1}]})", "bill[0]: unknown key \"qty\""},
        {R"({"projects": [{"name": "x"}]})", "a unit project has a bill of quantities"},
        {R"({"kind": "group", "bill": [{"name": "x"}]})", "a project group has projects"},
        {R"({"kind": "group", "projects": [{"name": "x", "costs": {"Cost": 1}}]})",
         "unknown cost \"Cost\""},
    };
    for (const Case& c : cases) {
        try {
            TDocumentSource::Parse(c.Json, "s.json");
            ADD_FAILURE() << "accepted: " << c.Json;
        } catch (const ESourceError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Json << " -> " << e.what();
        }
    }
    // Nesting without end is refused before it exhausts the reader.
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += R"({"name": "x", "children": [)";
    deep += R"({"name": "x"})";
    for (int i = 0; i < 100; ++i) deep += "]}";
    EXPECT_THROW(TDocumentSource::Parse(R"({"bill": [)" + deep + "]}", "s.json"), ESourceError);
    EXPECT_THROW(TDocumentSource::Load("/nonexistent/source.json"), ESourceError);
}
