// What the store writes into the change log for a description: its digest and size before
// and after every change, and its whole text only for an item's last changes of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/BaseInfo.h"
#include "host/ChangeLog.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/Utils.h"
#include "tests/host/StoreParam.h"

using hosttest::TStore;
using hosttest::TStoreDocs;

namespace {

std::string Text(const TMemoryStream& stream) {
    return stream.AsString();
}

void SetText(TMemoryStream& stream, const std::string& text) {
    stream.SetBytes(std::vector<uint8_t>(text.begin(), text.end()));
}

std::string DigestOf(const std::string& text) {
    return text.empty() ? std::string() : Sha256Hex(text);
}

class ChangeLogWriteTest : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
    }
    TStoreDocs Docs{GetParam()};
};

// Two items changed by turns, one's description again and again, each save of the other
// values between: every entry holds the digests and sizes of the texts it stood between
// (the same twice when the description stayed), and only the last kKeptTexts changes of
// the description keep its text.
TEST_P(ChangeLogWriteTest, DescriptionsAreLoggedByDigestAndTheLastTextsKept) {
    auto doc = TIoModule::OpenDocument(Docs.Name("texts"), true);
    doc->SetChangeOrigin(ChangeOrigin::Set);
    TIoTable* table = doc->BaseInfoTable();
    table->Open();
    std::vector<TBaseInfo*> items;
    for (const char* code : {"D1", "D2"}) {
        auto* item = static_cast<TBaseInfo*>(table->NewObject(""));
        item->ID = GenLiteGUID();
        item->PARENTID = "-1";
        item->Code = code;
        item->GroupNo = 1;
        SetText(item->Blob, std::string("{\\rtf1 ") + code + "}");
        ASSERT_TRUE(item->Save(0));
        items.push_back(item);
    }
    const size_t before = ReadChanges(*doc, {}).size();

    struct Expected {
        std::string Code, Before, After;
        bool Kept;
    };
    std::vector<Expected> expected;
    const int changes = kKeptTexts + 3;
    for (int round = 0; round < changes; ++round) {
        TBaseInfo* item = items[0];
        const std::string old = Text(item->Blob);
        const std::string next = round == changes - 1 ? std::string()
                                                      : "{\\rtf1 text " + std::to_string(round) +
                                                            std::string(200, 'x') + "}";
        SetText(item->Blob, next);
        ASSERT_TRUE(item->Save(0));
        expected.push_back({"D1", old, next, !next.empty()});
        for (TBaseInfo* other : items) {
            other->Content = "round " + std::to_string(round);
            ASSERT_TRUE(other->Save(0));
            expected.push_back({other->Code, Text(other->Blob), Text(other->Blob), false});
        }
    }
    // Of D1's texts only the last kKeptTexts stay: its adding's and the first changes' go.
    int kept = 0;
    for (auto e = expected.rbegin(); e != expected.rend(); ++e)
        if (e->Kept && ++kept > kKeptTexts) e->Kept = false;

    std::vector<TChangeEntry> entries = ReadChanges(*doc, {});
    ASSERT_EQ(entries.size(), before + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TChangeEntry& entry = entries[expected.size() - 1 - i];
        const Expected& e = expected[i];
        SCOPED_TRACE("change " + std::to_string(i) + " of " + e.Code);
        EXPECT_EQ(entry.Code, e.Code);
        EXPECT_EQ(entry.DigestBefore, DigestOf(e.Before));
        EXPECT_EQ(entry.SizeBefore, static_cast<int64_t>(e.Before.size()));
        EXPECT_EQ(entry.DigestAfter, DigestOf(e.After));
        EXPECT_EQ(entry.SizeAfter, static_cast<int64_t>(e.After.size()));
        EXPECT_EQ(entry.TextAfter.has_value(), e.Kept);
        if (entry.TextAfter) {
            EXPECT_EQ(*entry.TextAfter, e.After);
        }
    }
    for (size_t i = expected.size(); i < entries.size(); ++i)
        if (entries[i].Code == "D1") {
            EXPECT_FALSE(entries[i].TextAfter) << "the adding's text is past the last ones";
        }
}

INSTANTIATE_TEST_SUITE_P(Stores, ChangeLogWriteTest,
                         ::testing::Values(TStore::File, TStore::Server), hosttest::StoreLabel);

}  // namespace
