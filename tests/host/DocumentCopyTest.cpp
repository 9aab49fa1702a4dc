// Copying documents between the stores: whole, never over a document, all or nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/ProjectObjects.h"
#include "tests/host/StoreParam.h"
#include "tests/support/DocumentBuilder.h"

using hosttest::TStore;
using hosttest::TStoreDocs;
using testsupport::TDocumentBuilder;

namespace {

// Flattens a table into one string per record, its fields in order with a bar after each, so that
// comparing two results checks values, field order and record order at once. It walks with the
// table's own cursor and leaves that at the end. Fields "A", unset and 2 give "A|-|2|".
std::vector<std::string> Rows(TIoModule& doc, TTableClass tableClass) {
    std::vector<std::string> rows;
    TIoTable* table = doc.GetIoTable(tableClass);
    for (table->MoveFirst(); !table->Eof(); table->MoveNext()) {
        TIoObject* record = table->GetCurObject();
        std::string row;
        for (size_t i = 0; i < record->Fields().size(); ++i)
            row += std::visit(
                       [](const auto& v) -> std::string {
                           using V = std::decay_t<decltype(v)>;
                           // An unset field gives "-" and an empty text gives nothing between the
                           // bars, so a copy that turns one into the other shows up. A double
                           // prints with six decimals: 2.5 becomes 2.500000.
                           if constexpr (std::is_same_v<V, std::monostate>)
                               return "-";
                           else if constexpr (std::is_same_v<V, std::string>)
                               return v;
                           else
                               return std::to_string(v);
                       },
                       record->GetField(i)) +
                   "|";
        rows.push_back(row);
    }
    return rows;
}

// The first parameter is the store copied from, the second the store copied to.
class DocumentCopyTest : public ::testing::TestWithParam<std::tuple<TStore, TStore>> {
protected:
    void SetUp() override {
        if (!From.Available() || !To.Available()) BASEINFO_WITHOUT_SERVER();
        // The records are picked for what a copy could lose: text beyond ASCII, a parent link, a
        // sequence number, a zero group and binary data. The blob's length of 9 is given because a
        // plain C string would end at its zero byte, after six characters.
        Source =
            TDocumentBuilder(From.Name("source"))
                .Items(
                    {{.Code = "YSMC", .Content = "某路预算", .Name = "预算名称", .ID = "A"},
                     {.Code = "BZXX",
                      .GroupNo = 0,
                      .ID = "B",
                      .Blob = std::string("{\\rtf1\0\xff}", 9)},
                     {.Code = "DQLB", .Content = "二类地区", .ID = "C", .PARENTID = "A", .SEQ = 2}})
                .Extra("K", "v")
                .Build();
        // The builder calls above add no bill, so one is saved through an opened document. That
        // document closes when SetUp returns, before a test copies Source.
        auto doc = TIoModule::OpenDocument(Source);
        auto* bill = static_cast<TBQItem*>(doc->GetIoTable(TTableClass::BQItem)->NewObject(""));
        bill->ID = "Q1";
        bill->Quantity = 2.5;
        bill->Total = 1234.5678;
        ASSERT_TRUE(bill->Save(0));
    }
    TStoreDocs From{std::get<0>(GetParam())};
    TStoreDocs To{std::get<1>(GetParam())};
    std::string Source;
};

TEST_P(DocumentCopyTest, CopiesEveryTableWholeAndInOrder) {
    std::string target = To.Name("target");
    TIoModule::CopyDocument(Source, target);
    auto from = TIoModule::OpenDocument(Source);
    auto to = TIoModule::OpenDocument(target);
    for (TTableClass c : {TTableClass::BaseInfo, TTableClass::ExtraValue, TTableClass::BQItem,
                          TTableClass::Project})
        EXPECT_EQ(Rows(*to, c), Rows(*from, c)) << static_cast<int>(c);
    // Two empty tables would compare equal above; the count proves that the three items arrived.
    EXPECT_EQ(to->BaseInfoTable()->GetRecordCount(), 3);
    // Closed before the folder is listed, since an open SQLite document may have "-wal" and "-shm"
    // files beside it whose names also start with "target".
    to.reset();
    // Nothing but the target is left beside it.
    if (To.Store() == TStore::File) {
        int files = 0;
        // Adds 1 for each name that begins with "target", so a leftover named after the target
        // would raise the count above 1.
        for (const auto& entry : std::filesystem::directory_iterator(To.Dir.Path()))
            files += entry.path().filename().string().find("target") == 0;
        EXPECT_EQ(files, 1);
    }
}

TEST_P(DocumentCopyTest, NeverReplacesADocumentAndNeedsASource) {
    std::string target = TDocumentBuilder(To.Name("existing")).Item({.Code = "OLD"}).Build();
    try {
        TIoModule::CopyDocument(Source, target);
        ADD_FAILURE() << "copied over a document";
    } catch (const EHostError& error) {
        EXPECT_NE(std::string(error.what()).find("document exists"), std::string::npos)
            << error.what();
    }
    // Source has three items, so one row, still OLD, rules out both a replacement and a merge.
    EXPECT_EQ(To.CountRows(target), 1);
    EXPECT_EQ(To.CountRows(target, "Code = 'OLD'"), 1);

    std::string fresh = To.Name("fresh");
    EXPECT_THROW(TIoModule::CopyDocument(From.Name("missing"), fresh), EHostError);
    // The source is missing, and the failed copy must not leave an empty document under the new
    // name.
    EXPECT_FALSE(TIoModule::DocumentExists(fresh));
}

// Gives all four directions, a store to its own kind included.
INSTANTIATE_TEST_SUITE_P(Stores, DocumentCopyTest,
                         ::testing::Combine(::testing::Values(TStore::File, TStore::Server),
                                            ::testing::Values(TStore::File, TStore::Server)),
                         [](const ::testing::TestParamInfo<std::tuple<TStore, TStore>>& info) {
                             auto label = [](TStore s) {
                                 return s == TStore::File ? "File" : "Server";
                             };
                             // The first label is made a std::string so that + joins text; the
                             // names come out as "FileToServer".
                             return std::string(label(std::get<0>(info.param))) + "To" +
                                    label(std::get<1>(info.param));
                         });

TEST(DocumentCopy, AFailureHalfWayLeavesNoTarget) {
    if (hosttest::ServerUri().empty()) BASEINFO_WITHOUT_SERVER();
    TStoreDocs files(TStore::File), server(TStore::Server);
    // The server takes no text that is not UTF-8: the copy stops at the second item. The data
    // package stores none either; such a file is one an older version wrote.
    std::string source =
        TDocumentBuilder(files.Name("bad")).Items({{.Code = "OK"}, {.Code = "BAD"}}).Build();
    // Written by SQL straight into the file: SQLite's cast takes the bytes FF FE as text without
    // checking them. The item OK stays good, so the copy has a valid record before the bad one.
    files.RunSql(source, "UPDATE BaseInfo SET Content = CAST(X'FFFE' AS TEXT) WHERE Code = 'BAD'");
    std::string target = server.Name("target");
    EXPECT_THROW(TIoModule::CopyDocument(source, target), EHostError);
    EXPECT_FALSE(TIoModule::DocumentExists(target));
    // Nor is the temporary copy left on the server.
    std::string document = TStoreDocs::DocumentOf(target);
    // Counts schemas instead of records: the pattern matches the document's own schema and any
    // whose name continues it.
    EXPECT_EQ(
        server.CountRows(target, "nspname LIKE '" + document + "%'", "pg_catalog.pg_namespace"), 0);
}

}  // namespace
