// Table operations against a real document, once in a file and once on the test server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostError.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "tests/host/StoreParam.h"
#include "tests/support/DocumentBuilder.h"

using hosttest::TStore;
using hosttest::TStoreDocs;
using testsupport::TDocumentBuilder;
using testsupport::TItemRow;

namespace {

// Ten records whose order here is the table order, A to J. C and F are in group 2, E in group 0,
// the rest in group 1. Code DQLB occurs twice, and YSMC occurs in both letter cases. Many tests
// rely on these counts and positions, so a row added or moved here changes their expected values.
std::vector<TItemRow> SampleItems() {
    return {
        {.Code = "YSMC",
         .Content = "某路预算",
         .GroupNo = 1,
         .Name = "预算名称",
         .ID = "A",
         .SEQ = 1},
        {.Code = "DQLB",
         .Content = "二类地区",
         .GroupNo = 1,
         .Name = "地区类别",
         .ID = "B",
         .SEQ = 3},
        {.Code = "DQLB", .Content = "second", .GroupNo = 2, .Name = "地区", .ID = "C", .SEQ = 1},
        {.Code = "ysmc",
         .Content = "lower",
         .GroupNo = 1,
         .Name = "child",
         .ID = "D",
         .PARENTID = "A",
         .SEQ = 2},
        {.Code = "BA10",
         .GroupNo = 0,
         .Name = "备案10",
         .ID = "E",
         .SEQ = 1,
         .RECORDID = "Record10"},
        {.Code = "BA9", .GroupNo = 2, .Name = "备案9", .ID = "F", .SEQ = 1, .RECORDID = "Record9"},
        {.Code = "BA3",
         .GroupNo = 1,
         .Name = "lower record",
         .ID = "G",
         .SEQ = 2,
         .RECORDID = "record3"},
        {.Code = "", .GroupNo = 1, .Name = "heading", .ID = "H", .SEQ = 0},
        {.Code = "Q1", .GroupNo = 1, .Name = "", .ID = "I", .PARENTID = "O'B", .SEQ = 5},
        {.Code = "Q2",
         .GroupNo = 1,
         .Name = "quoted child",
         .ID = "J",
         .PARENTID = "O'B",
         .SEQ = 4},
    };
}

// Turns a selection into its IDs, in order, so it can be compared with a plain list. The cast is
// unchecked: pass only records of the BaseInfo table.
std::vector<std::string> Ids(const TIoObjectArray& records) {
    std::vector<std::string> ids;
    for (TIoObject* record : records) ids.push_back(static_cast<TBaseInfo*>(record)->ID);
    return ids;
}

class IoTableTest : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
        Path = Docs.Name("doc");
        // The extra value is there for ExtraValuesByKey; the other tests work on the ten items.
        Doc = TDocumentBuilder(Path).Items(SampleItems()).Extra("CE3B9C97FB9D483E", "1").Open();
        Table = Doc->BaseInfoTable();
        ASSERT_TRUE(Table->Open());
    }
    // Closes and opens the document again, so results come from the file.
    void Reopen() {
        // The old document is closed before the new one opens. Records fetched before this call
        // belong to the old document, so look them up again by ID.
        Doc.reset();
        Doc = TIoModule::OpenDocument(Path);
        Table = Doc->BaseInfoTable();
    }
    TBaseInfo* ById(const std::string& id) {
        return static_cast<TBaseInfo*>(Table->FindObject(id));
    }

    // Counts rows in the store through Docs and not through Table, so a record that was never
    // saved is not counted. Without an argument it counts all rows.
    int64_t RowCount(const std::string& where = "1=1") { return Docs.CountRows(Path, where); }

    TStoreDocs Docs{GetParam()};
    std::string Path;
    std::unique_ptr<TIoModule> Doc;
    TBaseInfoTable* Table = nullptr;
};

// Checks that a condition goes to the store with its own ORDER BY, and that without one the
// records come in table order.
TEST_P(IoTableTest, ConditionTextsSelectAndOrderAsWritten) {
    struct Case {
        std::string condition;
        std::vector<std::string> ids;
    };
    // The expected lists follow from the sample. For the roots in group 1 the SEQ values are H 0,
    // A 1, G 2, B 3. The doubled quote in O''B stands for one quote, giving J (4) before I (5).
    // The cast to integer puts Record9 before Record10, where text order would put 10 first;
    // record3 is left out for its small r.
    const std::vector<Case> cases = {
        {"(CODE <> '') AND (NAME <> '')", {"A", "B", "C", "D", "E", "F", "G", "J"}},
        {"GroupNo <> 2", {"A", "B", "D", "E", "G", "H", "I", "J"}},
        {"PARENTID='-1' and GroupNo=1 Order By SEQ", {"H", "A", "G", "B"}},
        {"PARENTID='A' and GroupNo=1 Order By SEQ", {"D"}},
        {"PARENTID='O''B' and GroupNo=1 Order By SEQ", {"J", "I"}},
        // Numeric order after "Record", exact letter case in LIKE.
        {" RECORDID LIKE 'Record%' order by Cast(substring(RECORDID from 7 for 100) as integer)",
         {"F", "E"}},
        {"RECORDID like 'record%'", {"G"}},
        {"", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
    };
    for (const Case& c : cases) {
        TIoObjectArray result;
        ASSERT_TRUE(Table->SelectObjects(c.condition, result)) << c.condition;
        EXPECT_EQ(Ids(result), c.ids) << c.condition;
    }
}

TEST_P(IoTableTest, RefusedConditionsChangeNothing) {
    // The first two try to carry a second statement, the third names a column that does not exist,
    // and the last reads something other than the document's rows.
    const std::vector<std::string> conditions = {
        "GroupNo = 1; DELETE FROM BaseInfo",
        "1=1) ; DROP TABLE BaseInfo --",
        "NoSuchColumn = 1",
        // Conditions may only read.
        "(SELECT count(*) FROM pragma_table_info('BaseInfo')) > 0",
    };
    for (const std::string& condition : conditions) {
        TIoObjectArray result;
        // Puts an entry into the result first, so the count of 0 below shows that a refused
        // selection empties the array and does not just leave it alone.
        result.Add(Table->GetCurObject());
        EXPECT_FALSE(Table->SelectObjects(condition, result)) << condition;
        EXPECT_EQ(result.Count(), 0) << condition;
        // The same texts fail in two ways: SelectObjects returns false, while DeleteWhere throws,
        // so a caller cannot take a refused removal for one that matched nothing.
        EXPECT_THROW(Table->DeleteWhere(condition), EHostError) << condition;
    }
    EXPECT_EQ(Table->GetRecordCount(), 10);
    Reopen();
    EXPECT_EQ(Table->GetRecordCount(), 10);
}

// Field names match in any letter case and with blanks around them, while values compare exactly:
// "ysmc" finds D and not A.
TEST_P(IoTableTest, LocateByFieldsInAnyLetterCase) {
    struct Case {
        std::string fields;
        std::vector<TFieldValue> values;
        std::string id;  // empty: not found
    };
    // The text "1" matches the number 1 in GroupNo. Not found, without an error, are an unknown
    // field, two fields with one value, an empty field name after the semicolon, and a value left
    // unset. The quote in YSMC' OR '1'='1 is part of the value and not of the query.
    const std::vector<Case> cases = {
        {"CODE", {std::string("YSMC")}, "A"},
        {"code", {std::string("ysmc")}, "D"},  // values compare exactly
        {"Code;GroupNo", {std::string("DQLB"), int64_t{2}}, "C"},
        {" CODE ; groupno ", {std::string("DQLB"), std::string("1")}, "B"},
        {"PARENTID;seq", {std::string("A"), int64_t{2}}, "D"},
        {"recordid", {std::string("Record9")}, "F"},
        {"Code", {std::string("YSMC' OR '1'='1")}, ""},
        {"Code", {std::string("NOPE")}, ""},
        {"NoSuchField", {std::string("x")}, ""},
        {"Code;GroupNo", {std::string("DQLB")}, ""},
        {"Code;", {std::string("YSMC"), std::string("")}, ""},
        {"Code", {TFieldValue{}}, ""},
    };
    for (const Case& c : cases) {
        // Each search starts with the same current record, so a case does not depend on where the
        // one before it ended.
        Table->MoveFirst();
        bool found = Table->Locate(c.fields, c.values);
        EXPECT_EQ(found, !c.id.empty()) << c.fields;
        if (found) {
            auto* current = static_cast<TBaseInfo*>(Table->GetCurObject());
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current->ID, c.id) << c.fields;
        }
    }
    // The form with one value takes it without a list. Two records have this code, and the first
    // in table order, B, is the one found.
    EXPECT_TRUE(Table->Locate("Code", std::string("DQLB")));
    EXPECT_EQ(static_cast<TBaseInfo*>(Table->GetCurObject())->ID, "B");
}

// The table keeps one object for a row. Walking, locating, finding by ID and selecting must all
// return the same pointer, or an edit made through one would be missed by the others.
TEST_P(IoTableTest, EveryRoadToARowReachesTheSameObject) {
    std::vector<TIoObject*> walked;
    for (Table->MoveFirst(); !Table->Eof(); Table->MoveNext())
        walked.push_back(Table->GetCurObject());
    ASSERT_EQ(walked.size(), 10u);
    EXPECT_EQ(Table->GetRecordCount(), 10);
    // Past the last record there is no current object, so a walk has to test Eof before it uses
    // the pointer.
    EXPECT_EQ(Table->GetCurObject(), nullptr);

    TIoObject* b = walked[1];
    ASSERT_TRUE(Table->Locate("Code", std::string("DQLB")));
    EXPECT_EQ(Table->GetCurObject(), b);
    EXPECT_EQ(Table->FindObject("B"), b);
    TIoObjectArray selected;
    ASSERT_TRUE(Table->SelectObjects("ID = 'B'", selected));
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(selected.GetItem(0), b);
    ASSERT_TRUE(b->Save(2));
    EXPECT_EQ(Table->FindObject("B"), b);
    EXPECT_EQ(Doc->GetIoTable(TTableClass::BaseInfo), Table);
    EXPECT_EQ(b->Owner(), Table);
}

TEST_P(IoTableTest, SaveAddsANewRecordOnceAndUpdatesInPlace) {
    auto* item = static_cast<TBaseInfo*>(Table->NewObject(""));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->ID.empty() && item->Code.empty() && item->Content.empty());
    // A new record counts as part of the table at once, before its first save.
    EXPECT_EQ(Table->GetRecordCount(), 11);
    item->ID = "NEW";
    item->Code = "NEWCODE";
    item->Content = "first";
    EXPECT_TRUE(item->Save(0));
    item->Content = "second";
    EXPECT_TRUE(item->Save(0));
    EXPECT_TRUE(item->Save(2));
    // Three saves, one row: the first inserts it and the later ones must find and update that same
    // row.
    EXPECT_EQ(RowCount("Code = 'NEWCODE'"), 1);

    auto* existing = ById("A");
    existing->Content = "changed";
    EXPECT_TRUE(existing->Save(2));
    existing->Name = "renamed";
    EXPECT_TRUE(existing->Save(0));
    EXPECT_EQ(RowCount(), 11);

    Reopen();
    EXPECT_EQ(Table->GetRecordCount(), 11);
    EXPECT_EQ(ById("NEW")->Content, "second");
    EXPECT_EQ(ById("A")->Content, "changed");
    EXPECT_EQ(ById("A")->Name, "renamed");
    // Table order: the stored records, the new one last.
    Table->MoveFirst();
    // A was changed and saved twice and is still the first record, so a save updates the row where
    // it is. Deleting and inserting it again would have moved it to the end.
    EXPECT_EQ(static_cast<TBaseInfo*>(Table->GetCurObject())->ID, "A");
}

TEST_P(IoTableTest, RecordsOutsideTheTableAreNotSaved) {
    // The record names the table as its owner but was never added to it. Ownership alone is not
    // enough for a save: it returns false and no row appears.
    TBaseInfo loose(Table, osFromFile);
    loose.Code = "LOOSE";
    EXPECT_TRUE(loose.Detached());
    EXPECT_FALSE(loose.Save(0));
    EXPECT_EQ(RowCount("Code = 'LOOSE'"), 0);
}

// Each field gets a value of its own, so one that is not written or read back shows up as a
// difference. The Blob is given its length of 9 because it holds a zero byte, where a plain C
// string would end.
TEST_P(IoTableTest, EveryFieldSurvivesTheDocument) {
    auto item = testsupport::MakeItem({.Code = "BZXX",
                                       .Content = "编制说明",
                                       .GroupNo = 3,
                                       .Name = "名称",
                                       .ID = "FULL",
                                       .PARENTID = "A",
                                       .SEQ = 7,
                                       .Kind = 2,
                                       .ExtValue = "一\\二",
                                       .Unit = "km",
                                       .RECORDID = "Record5",
                                       .Flag = 5,
                                       .Blob = std::string("{\\rtf1\0\xff}", 9)});
    TBaseInfo& source = *item;
    // InsertCopy stores a separate object that the table owns; the caller keeps the source.
    // Changing the source afterwards must not reach the copy.
    TIoObject* copy = Table->InsertCopy(source, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &source);
    source.Content = "caller's own";
    EXPECT_EQ(static_cast<TBaseInfo*>(copy)->Content, "编制说明");
    Reopen();
    auto* stored = ById("FULL");
    ASSERT_NE(stored, nullptr);
    // Puts the source back to what was stored, so that it can serve as the expected value for each
    // field.
    source.Content = "编制说明";
    for (size_t i = 0; i < source.Fields().size(); ++i)
        EXPECT_EQ(stored->GetField(i), source.GetField(i)) << source.Fields()[i].Name;
}

// Callers may still hold a pointer to a deleted record. It must stay readable, while saving it or
// deleting it again returns false and changes nothing.
TEST_P(IoTableTest, RemovedRecordsStayValidAndDetached) {
    auto* a = ById("A");
    auto* e = ById("E");
    ASSERT_TRUE(Table->DeleteObject(a, 0));
    EXPECT_TRUE(a->Detached());
    EXPECT_EQ(a->Code, "YSMC");  // still readable
    EXPECT_FALSE(a->Save(0));
    EXPECT_FALSE(Table->DeleteObject(a, 2));
    EXPECT_EQ(Table->FindObject("A"), nullptr);

    // The result is the number of records removed, here C and F. A condition that matches nothing
    // gives 0 and is no error.
    EXPECT_EQ(Table->DeleteWhere("GroupNo = 2"), 2);
    EXPECT_TRUE(ById("B") != nullptr);
    EXPECT_EQ(Table->FindObject("C"), nullptr);
    EXPECT_EQ(Table->DeleteWhere("GroupNo = 99"), 0);
    EXPECT_FALSE(e->Detached());
    // Ten less A, C and F. D, whose parent was A, is still counted: deleting a record does not
    // take its children along.
    EXPECT_EQ(Table->GetRecordCount(), 7);

    Reopen();
    EXPECT_EQ(Table->GetRecordCount(), 7);
    EXPECT_EQ(Table->FindObject("A"), nullptr);
    EXPECT_EQ(Table->FindObject("F"), nullptr);
}

TEST_P(IoTableTest, DeleteWhereKeepsTheWalkAndTheRecordsNotStoredYet) {
    struct Case {
        const char* current;  // ID of the current record before the removal
        const char* after;    // ID current after it (empty: the end)
    };
    // C, F (group 2), H and I go; the walk stays on a kept record or moves to the next.
    for (const Case& c :
         {Case{"G", "G"}, Case{"C", "D"}, Case{"I", "J"}, Case{"A", "A"}, Case{"P", "P"}}) {
        // Each case needs a document with all ten records, so it builds one under its own name.
        // The old one is closed first.
        Doc.reset();
        Path = Docs.Name(std::string("walk") + c.current);
        Doc = TDocumentBuilder(Path).Items(SampleItems()).Open();
        Table = Doc->BaseInfoTable();
        ASSERT_TRUE(Table->Open());
        // P exists only in memory. A removal by condition works on stored rows, so it must neither
        // drop P nor lose its place at the end.
        auto* pending = static_cast<TBaseInfo*>(Table->NewObject(""));
        pending->ID = "P";
        TBaseInfo* gone = ById("C");
        ASSERT_TRUE(Table->Locate("ID", std::string(c.current))) << c.current;
        // Group 2 holds C and F, and the list adds H and I, which makes four.
        EXPECT_EQ(Table->DeleteWhere("GroupNo = 2 OR ID IN ('H', 'I')"), 4);
        auto* current = static_cast<TBaseInfo*>(Table->GetCurObject());
        ASSERT_NE(current, nullptr) << c.current;
        EXPECT_EQ(current->ID, c.after) << c.current;

        std::vector<std::string> order;
        for (Table->MoveFirst(); !Table->Eof(); Table->MoveNext())
            order.push_back(static_cast<TBaseInfo*>(Table->GetCurObject())->ID);
        EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "D", "E", "G", "J", "P"}));
        // The removed record keeps what identifies it; its payload is gone.
        EXPECT_TRUE(gone->Detached());
        EXPECT_EQ(gone->ID, "C");
        EXPECT_EQ(gone->Code, "DQLB");
        EXPECT_EQ(gone->Name, "地区");
        EXPECT_EQ(gone->GroupNo, 2);
        EXPECT_EQ(gone->Content, "");
        // The record not stored yet joins the stored ones by its first save.
        EXPECT_TRUE(pending->Save(0));
        EXPECT_EQ(Table->FindObject("P"), pending);
        // Ten rows less the four removed, plus P after its first save.
        EXPECT_EQ(RowCount(), 7);
    }
}

TEST_P(IoTableTest, StoringRecordsAtTheEndKeepsTheObjectsAndWritesTheirChanges) {
    std::vector<std::string> order;
    // Collects the IDs in table order. It leaves the table at its end, so a test that cares about
    // the current record has to locate it again afterwards.
    const auto walk = [&] {
        order.clear();
        for (Table->MoveFirst(); !Table->Eof(); Table->MoveNext())
            order.push_back(static_cast<TBaseInfo*>(Table->GetCurObject())->ID);
        return order;
    };
    TBaseInfo* a = ById("A");
    TBaseInfo* d = ById("D");
    TBaseInfo* g = ById("G");
    auto* pending = static_cast<TBaseInfo*>(Table->NewObject(""));
    pending->ID = "P";
    // Not saved on purpose: the move has to write this change along with the row.
    a->Content = "moved with a change";
    ASSERT_TRUE(Table->Locate("ID", std::string("D")));
    // J is the last stored record, so its row key is the highest. Records moved to the end must
    // get keys above it.
    const int64_t highest = Table->FindObject("J")->RowId();

    // In table order (the rows only move), with a record not stored yet, and in another
    // order (stored anew).
    ASSERT_TRUE(Table->StoreAtEnd({a, d}));
    // A and D now follow J in the order they were passed. P is still behind them because it has no
    // row yet; a record not stored comes after the stored ones.
    EXPECT_EQ(walk(),
              (std::vector<std::string>{"B", "C", "E", "F", "G", "H", "I", "J", "A", "D", "P"}));
    EXPECT_GT(a->RowId(), highest);
    EXPECT_GT(d->RowId(), a->RowId());
    ASSERT_TRUE(Table->Locate("ID", std::string("D")));
    ASSERT_TRUE(Table->StoreAtEnd({g, pending}));
    EXPECT_EQ(Table->GetCurObject(), d);  // the walk stays on its record
    // The call gives P its first row, right after G, so the list passed in decides the order of
    // stored and new records alike.
    EXPECT_GT(pending->RowId(), g->RowId());
    // D before A is the reverse of their present order, so their rows cannot simply be shifted
    // together.
    ASSERT_TRUE(Table->StoreAtEnd({d, a}));
    EXPECT_EQ(walk(),
              (std::vector<std::string>{"B", "C", "E", "F", "H", "I", "J", "G", "P", "D", "A"}));
    for (const char* id : {"A", "D", "G", "P"}) {
        EXPECT_EQ(Table->FindObject(id)->Owner(), Table) << id;
        EXPECT_FALSE(Table->FindObject(id)->Detached()) << id;
    }
    EXPECT_EQ(ById("A"), a);
    EXPECT_EQ(ById("G"), g);

    // Refused whole: a record twice, or one of no table.
    TBaseInfo outside;
    // The whole list is checked before anything moves: A is valid in both calls, yet it stays
    // where it is because the other entry is not.
    EXPECT_FALSE(Table->StoreAtEnd({a, a}));
    EXPECT_FALSE(Table->StoreAtEnd({a, &outside}));
    EXPECT_EQ(walk(),
              (std::vector<std::string>{"B", "C", "E", "F", "H", "I", "J", "G", "P", "D", "A"}));

    // The document holds the new order, each row once.
    EXPECT_EQ(RowCount(), 11);
    // The ten sample records and P. A move that left its old row behind would give a higher count.
    Reopen();
    EXPECT_EQ(walk(),
              (std::vector<std::string>{"B", "C", "E", "F", "H", "I", "J", "G", "P", "D", "A"}));
    EXPECT_EQ(ById("A")->Content, "moved with a change");
    EXPECT_EQ(ById("G")->RECORDID, "record3");
}

// Row keys are part of what a rollback restores. If a kept its new key, its next save would look
// for a row that no longer exists.
TEST_P(IoTableTest, ARolledBackMoveLeavesTheRowsAndRecordsWhereTheyWere) {
    TBaseInfo* a = ById("A");
    const int64_t row = a->RowId();
    {
        TIoTransaction transaction(Doc.get());
        ASSERT_TRUE(Table->StoreAtEnd({a, ById("B")}));
        // Makes sure the move really changed the key; otherwise the comparison after the rollback
        // would prove nothing.
        EXPECT_NE(a->RowId(), row);
    }
    EXPECT_EQ(a->RowId(), row);
    Table->MoveFirst();
    EXPECT_EQ(Table->GetCurObject(), a);
    Reopen();
    Table->MoveFirst();
    EXPECT_EQ(static_cast<TBaseInfo*>(Table->GetCurObject())->ID, "A");
}

TEST_P(IoTableTest, AMoveThatFailsHalfWayMovesNothingInsideATransaction) {
    const std::vector<std::string> before = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    TBaseInfo* e = ById("E");
    // Another program removes E's row after this one read it. A file moves rows to the front
    // (new keys below the lowest); the server, which gives no keys below its own, moves
    // rows to the end only, so its move of the same rows is tried there.
    const auto move = [&](const std::vector<TIoObject*>& rows) {
        return GetParam() == TStore::File ? Table->StoreAtFront(rows) : Table->StoreAtEnd(rows);
    };
    {
        // A second document on the same path stands for the other program. It is closed again at
        // the end of the block, before the move is tried.
        auto other = TIoModule::OpenDocument(Path);
        TBaseInfoTable* theirs = other->BaseInfoTable();
        ASSERT_TRUE(theirs->DeleteObject(theirs->FindObject("E"), 0));
    }
    const int64_t jRow = ById("J")->RowId();
    {
        TIoTransaction transaction(Doc.get());
        // J moves, E's row is gone: the move fails and J is where it was.
        EXPECT_THROW(move({ById("J"), e, ById("I")}), EHostError);
        EXPECT_EQ(ById("J")->RowId(), jRow);
        // The failed move undoes only its own work and leaves the transaction open, so the caller
        // can still commit the rest.
        transaction.Commit();  // what the caller kept of the transaction is stored
    }
    // Asks the store itself whether J still has its old key, as the object could hold the right
    // number while the row had another.
    EXPECT_EQ(RowCount("RowNo = " + std::to_string(jRow) + " AND ID = 'J'"), 1);
    Reopen();
    std::vector<std::string> order;
    for (Table->MoveFirst(); !Table->Eof(); Table->MoveNext())
        order.push_back(static_cast<TBaseInfo*>(Table->GetCurObject())->ID);
    std::vector<std::string> expected = before;
    // Removes E from the expected list; the other program deleted it, and that stays.
    std::erase(expected, "E");
    EXPECT_EQ(order, expected);
}

TEST_P(IoTableTest, StoringRecordsAtTheFrontKeepsTheOthersWhereTheyAre) {
    const auto walk = [&] {
        std::vector<std::string> order;
        for (Table->MoveFirst(); !Table->Eof(); Table->MoveNext())
            order.push_back(static_cast<TBaseInfo*>(Table->GetCurObject())->ID);
        return order;
    };
    std::vector<std::string> before = walk();
    auto* pending = static_cast<TBaseInfo*>(Table->NewObject(""));
    pending->ID = "P";
    TBaseInfo outside;
    // Refused whole, as at the end of the table, and one case more: a record without a row, which
    // StoreAtEnd accepts, cannot go to the front.
    EXPECT_FALSE(Table->StoreAtFront({ById("E"), pending}));
    EXPECT_FALSE(Table->StoreAtFront({ById("E"), ById("E")}));
    EXPECT_FALSE(Table->StoreAtFront({&outside}));
    if (GetParam() == TStore::Server) {
        // The server gives no keys below its own: the caller stores at the end instead.
        EXPECT_FALSE(Table->StoreAtFront({ById("E")}));
        before.push_back("P");
        EXPECT_EQ(walk(), before);
        // The rest of the test is about keys below the lowest, which the server store does not
        // give.
        return;
    }
    TBaseInfo* b = ById("B");
    // B is not moved. Its key is compared at the end to show that the others are not renumbered.
    const int64_t row = b->RowId();
    const int64_t jRow = ById("J")->RowId();
    {
        TIoTransaction transaction(Doc.get());
        ASSERT_TRUE(Table->StoreAtFront({ById("J"), ById("E")}));
    }  // rolled back
    // The rollback restores J's key, and with it the order checked below.
    EXPECT_EQ(ById("J")->RowId(), jRow);
    std::vector<std::string> unchanged = before;
    unchanged.push_back("P");
    EXPECT_EQ(walk(), unchanged);
    ById("E")->Content = "moved with a change";
    ASSERT_TRUE(Table->StoreAtFront({ById("J"), ById("E")}));
    const std::vector<std::string> moved = {"J", "E", "A", "B", "C", "D", "F", "G", "H", "I", "P"};
    EXPECT_EQ(walk(), moved);
    EXPECT_EQ(b->RowId(), row);
    // The list order decides the keys: J is lowest, then E, and both are below A, which was first
    // until now.
    EXPECT_LT(ById("J")->RowId(), ById("E")->RowId());
    EXPECT_LT(ById("E")->RowId(), ById("A")->RowId());
    // Keys counted down from a positive one can reach 0; J's key must not be that value.
    EXPECT_NE(ById("J")->RowId(), 0);
    Reopen();
    // The last entry, P, is left out because it was never saved and so is not in the reopened
    // document.
    EXPECT_EQ(walk(), (std::vector<std::string>(moved.begin(), moved.end() - 1)));
    EXPECT_EQ(ById("E")->Content, "moved with a change");
}

// Moving most rows of a big table takes another way on a file (its indexes made again); the
// rows, the look-ups through the indexes and a rollback behave the same.
TEST_P(IoTableTest, MovingMostRowsOfABigTableKeepsItsIndexesAndOrder) {
    std::vector<TIoObject*> moving;
    {
        TIoTransaction transaction(Doc.get());
        // Together with the ten samples this makes 1210 rows, of which 1200 are then moved.
        for (int i = 0; i < 1200; ++i) {
            auto* item = static_cast<TBaseInfo*>(Table->NewObject(""));
            item->ID = "N" + std::to_string(i);
            item->Code = "C" + std::to_string(i);
            ASSERT_TRUE(item->Save(0));
            moving.push_back(item);
        }
        transaction.Commit();
    }
    const auto first = [&] {
        Table->MoveFirst();
        return static_cast<TBaseInfo*>(Table->GetCurObject())->ID;
    };
    {
        TIoTransaction transaction(Doc.get());
        ASSERT_TRUE(Table->StoreAtEnd(moving));
        // None of the moved records stood in front, so A is first during the move as well as after
        // the rollback.
        EXPECT_EQ(first(), "A");
    }  // rolled back
    EXPECT_EQ(first(), "A");
    // A now goes with the others and ahead of them in the list, so B becomes the first record.
    moving.insert(moving.begin(), ById("A"));
    ASSERT_TRUE(Table->StoreAtEnd(moving));
    EXPECT_EQ(first(), "B");
    Reopen();
    std::vector<std::string> order;
    for (Table->MoveFirst(); !Table->Eof(); Table->MoveNext())
        order.push_back(static_cast<TBaseInfo*>(Table->GetCurObject())->ID);
    ASSERT_EQ(order.size(), 1210u);
    // B to J take positions 0 to 8. A follows at 9, N0 at 10, and N1199 ends the list at 1209.
    EXPECT_EQ(order[8], "J");
    EXPECT_EQ(order[9], "A");
    EXPECT_EQ(order[10], "N0");
    EXPECT_EQ(order.back(), "N1199");
    // Looks records up by ID and by code after the move; an index not matching the new row keys
    // would miss them or find another record.
    EXPECT_EQ(static_cast<TBaseInfo*>(Table->FindObject("N700"))->Code, "C700");
    ASSERT_TRUE(Table->Locate("Code", std::string("C1199")));
    EXPECT_EQ(static_cast<TBaseInfo*>(Table->GetCurObject())->ID, "N1199");
    // The index names come from sqlite_master, which only the file store has. All four must be
    // there again after the move.
    if (GetParam() == TStore::File) {
        EXPECT_EQ(Docs.ReadRows(Path,
                                "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                "tbl_name = 'BaseInfo' ORDER BY name"),
                  (std::vector<std::string>{"ix_BaseInfo_Code", "ix_BaseInfo_ID",
                                            "ix_BaseInfo_PARENTID_GroupNo", "ux_baseinfo_id"}));
    }
}

// Deleting the current record makes the next one current. The loop therefore calls MoveNext only
// for a record it keeps; calling it after a deletion too would skip one.
TEST_P(IoTableTest, DeletingTheCurrentRecordDuringAWalkVisitsTheRest) {
    std::vector<std::string> kept;
    Table->MoveFirst();
    while (!Table->Eof()) {
        auto* item = static_cast<TBaseInfo*>(Table->GetCurObject());
        if (item->GroupNo == 1) {
            Table->DeleteObject(item, 0);
        } else {
            kept.push_back(item->ID);
            Table->MoveNext();
        }
    }
    // The seven records of group 1 are gone, some of them neighbours such as A and B or G to J,
    // where skipping would show.
    EXPECT_EQ(kept, (std::vector<std::string>{"C", "E", "F"}));
    EXPECT_EQ(RowCount(), 3);
}

TEST_P(IoTableTest, GetInfoAndSetInfoByCodeAndGroup) {
    // Without a group the first record with the code counts, here B before C. A code in another
    // letter case, an unknown code or a group without it gives an empty text.
    EXPECT_EQ(Table->GetInfo("DQLB"), "二类地区");  // the first in table order
    EXPECT_EQ(Table->GetInfo("DQLB", 2), "second");
    EXPECT_EQ(Table->GetInfo("DQLB", 3), "");
    EXPECT_EQ(Table->GetInfo("dqlb"), "");
    EXPECT_EQ(Table->GetInfo("MISSING"), "");

    // Changes C alone, since the group picks it out. B has the same code and must keep its text.
    EXPECT_TRUE(Table->SetInfo("DQLB", 2, "三类地区"));
    EXPECT_TRUE(Table->SetInfo("YSMC", "新名称"));
    // No record has this code, so SetInfo makes one in the group given. GUID below is made the
    // same way, which brings the count to 12.
    EXPECT_TRUE(Table->SetInfo("ZZJ", 3, "1234.5"));
    EXPECT_TRUE(Table->SetInfo("GUID", "G-1"));
    Reopen();
    EXPECT_EQ(Table->GetInfo("DQLB"), "二类地区");
    EXPECT_EQ(Table->GetInfo("DQLB", 2), "三类地区");
    EXPECT_EQ(Table->GetInfo("YSMC"), "新名称");
    EXPECT_EQ(Table->GetInfo("ZZJ", 3), "1234.5");
    EXPECT_EQ(Table->GetInfo("GUID"), "G-1");
    ASSERT_TRUE(Table->Locate("Code", std::string("ZZJ")));
    auto* created = static_cast<TBaseInfo*>(Table->GetCurObject());
    EXPECT_EQ(created->GroupNo, 3);
    // SetInfo fills in an ID for the record it creates; the caller gave none.
    EXPECT_FALSE(created->ID.empty());
    EXPECT_EQ(Table->GetRecordCount(), 12);
}

TEST_P(IoTableTest, AnItemAnotherProgramStoredAnewIsNotMadeTwice) {
    // The look-up matters beyond its result: the table has to hold the old row before the other
    // program replaces it.
    ASSERT_EQ(Table->GetInfo("YSMC"), "某路预算");  // read before the other program writes
    {
        // The other program gives the item a new row, as a template merge does.
        auto other = TIoModule::OpenDocument(Path);
        TBaseInfoTable* theirs = other->BaseInfoTable();
        ASSERT_TRUE(theirs->Locate("Code", std::string("YSMC")));
        auto* old = static_cast<TBaseInfo*>(theirs->GetCurObject());
        TBaseInfo copy;
        copy.Assign(*old);
        copy.Content = "他的名称";
        // Delete and insert, not an update, so the item gets another row while its code stays the
        // same.
        ASSERT_TRUE(theirs->DeleteObject(old, 0));
        ASSERT_NE(theirs->InsertCopy(copy, 0), nullptr);
    }
    // This program's save of its copy finds the row gone; it makes no second item.
    try {
        // Either outcome is accepted, a false result or a conflict exception. What counts is
        // checked below: one item with the code, holding the other program's text.
        EXPECT_FALSE(Table->SetInfo("YSMC", "我的名称"));
    } catch (const EDocumentConflict&) {
    }
    EXPECT_EQ(RowCount("Code = 'YSMC'"), 1);
    Reopen();
    EXPECT_EQ(Table->GetInfo("YSMC"), "他的名称");
}

TEST_P(IoTableTest, LookUpsSeeRecordsNotStoredYet) {
    auto* item = static_cast<TBaseInfo*>(Table->NewObject(""));
    item->Code = "PENDING";
    item->Content = "p";
    // The record has no row yet, so a look-up that asked only the store would not find it.
    EXPECT_EQ(Table->GetInfo("PENDING"), "p");
    EXPECT_TRUE(Table->Locate("code", std::string("PENDING")));
    EXPECT_EQ(Table->GetCurObject(), item);
    // Deleting a record that was never stored works as well: it is detached and the count is back
    // to ten.
    EXPECT_TRUE(Table->DeleteObject(item, 0));
    EXPECT_TRUE(item->Detached());
    EXPECT_EQ(Table->GetRecordCount(), 10);
}

TEST_P(IoTableTest, ExtraValuesByKey) {
    TIoTable* extras = Doc->ExtraValueTable();
    auto* flag = static_cast<TExtraValue*>(extras->FindObject("CE3B9C97FB9D483E"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->Value, "1");
    // Keys compare in exact letter case.
    EXPECT_EQ(extras->FindObject("ce3b9c97fb9d483e"), nullptr);
    // For extra values the argument of NewObject becomes the key of the new record.
    auto* added = static_cast<TExtraValue*>(extras->NewObject("K2"));
    EXPECT_EQ(added->Key, "K2");
    added->Value = "v";
    EXPECT_TRUE(added->Save(0));
    Doc.reset();
    Doc = TIoModule::OpenDocument(Path);
    auto* stored = static_cast<TExtraValue*>(Doc->ExtraValueTable()->FindObject("K2"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Value, "v");
}

// Each call on a table without a connection must return its empty answer, false, 0 or null, and
// not throw or crash. No store is involved, so this is a plain TEST.
TEST(IoTableDetached, ATableWithoutConnectionIsLeftAlone) {
    TBaseInfoTable table(nullptr);
    EXPECT_EQ(table.Connection, nullptr);
    EXPECT_FALSE(table.Open());
    EXPECT_FALSE(table.IsOpen());
    EXPECT_EQ(table.GetRecordCount(), 0);
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.NewObject(""), nullptr);
    EXPECT_EQ(table.InsertCopy(TBaseInfo(), 0), nullptr);
    EXPECT_EQ(table.GetInfo("YSMC"), "");
    EXPECT_FALSE(table.SetInfo("YSMC", "x"));
    TIoObjectArray result;
    EXPECT_FALSE(table.SelectObjects("1=1", result));
    EXPECT_FALSE(table.Locate("Code", std::string("YSMC")));
}

// Another program renumbered the rows since this one read them (a template applied to a
// group deletes its items and stores them anew): a look-up by code finds the item asked
// for, never the item this program read under the row key the store now gives the code.
TEST_P(IoTableTest, ALookUpFindsTheItemAskedForAfterAnotherProgramRenumberedTheRows) {
    const std::string path = Docs.Name("renumbered");
    // The records are stored as SHR, then BAZJLY. The other program stores them in the reverse
    // order, so a row key the reader knows for one code may now belong to the other.
    auto reader = TDocumentBuilder(path)
                      .Items({{.Code = "SHR", .Content = "审核", .ID = "s"},
                              {.Code = "BAZJLY", .Content = "资金", .ID = "b"}})
                      .Open();
    TBaseInfoTable* table = reader->BaseInfoTable();
    // Reads both rows before the other program replaces them, so that the reader holds row keys
    // that are out of date.
    ASSERT_TRUE(table->Open());
    {
        auto other = TIoModule::OpenDocument(path);
        TBaseInfoTable* theirs = other->BaseInfoTable();
        ASSERT_TRUE(theirs->Open());
        ASSERT_EQ(theirs->DeleteWhere("1=1"), 2);
        for (const char* code : {"BAZJLY", "SHR"}) {
            auto* item = static_cast<TBaseInfo*>(theirs->NewObject(""));
            item->Code = code;
            item->ID = std::string(code) + "-again";
            ASSERT_TRUE(item->Save(0));
        }
    }
    for (const char* code : {"SHR", "BAZJLY"}) {
        ASSERT_TRUE(table->Locate("Code", TFieldValue{std::string(code)})) << code;
        // Comparing the code of the record found is the point of the test: Locate could return
        // true and still stand on the wrong item.
        EXPECT_EQ(static_cast<TBaseInfo*>(table->GetCurObject())->Code, code);
    }
    // The other program stored SHR without a Content, so this text comes from the record the
    // reader already held.
    EXPECT_EQ(table->GetInfo("SHR"), "审核");
}

// A text that is not UTF-8 reaches neither store, each refusing it with the same message
// naming the item; UTF-8 of every length is stored as it is.
TEST_P(IoTableTest, TextThatIsNotUtf8IsRefusedWithTheSameMessageOnEveryStore) {
    // One expected message for both stores, naming the item and the field.
    const std::string refused = NotUtf8Message("item \"YSMC\"", "Content");
    struct Case {
        std::string Text;
        bool Valid;
    };
    // The first text is split in two because a hex escape takes every hex digit that follows, so
    // the b would become part of it. The valid text at the end has characters of one, two, three
    // and four bytes.
    const Case cases[] = {
        {"a\xff\xfe"
         "b",
         false},                      // bytes no UTF-8 text has
        {"\xc0\xaf", false},          // an overlong '/'
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
        {"中\xe6\x96", false},        // cut in the middle of a character
        {"\x80", false},              // a continuation byte alone
        {"é中文𝄞\x7f", true},
    };
    TBaseInfo* item = ById("A");
    ASSERT_NE(item, nullptr);
    for (const Case& c : cases) {
        // The same record serves all cases. A refused value stays in the object only until the
        // next case overwrites it.
        item->Content = c.Text;
        if (c.Valid) {
            EXPECT_TRUE(item->Save(0));
            continue;
        }
        try {
            item->Save(0);
            ADD_FAILURE() << "stored " << c.Text;
        } catch (const EValueRefused& e) {
            EXPECT_EQ(e.what(), refused);
        }
        // Nor is a new item with it stored.
        auto* added = static_cast<TBaseInfo*>(Table->NewObject(""));
        added->Code = "NEW";
        // Here the bad text is in Name and the record is new, so the refusal covers another field
        // and the insert as well as the update.
        added->Name = c.Text;
        EXPECT_THROW(added->Save(0), EValueRefused);
        EXPECT_EQ(RowCount("Code = 'NEW'"), 0);
        // Drops the record that could not be stored, so none are left waiting in the table for the
        // next case.
        Table->DeleteObject(added, 0);
    }
    Reopen();
    // The valid text is the last case, so it is what record A holds in the reopened document.
    EXPECT_EQ(Table->GetInfo("YSMC", 1), "é中文𝄞\x7f");
}

// Needs no shared setup: the test closes its document part way through and keeps a table of its
// own.
class IoTableLifetime : public ::testing::TestWithParam<TStore> {};

TEST_P(IoTableLifetime, TablesOutlivingTheirDocumentAreDetached) {
    TStoreDocs docs(GetParam());
    if (!docs.Available()) BASEINFO_WITHOUT_SERVER();
    auto doc = TDocumentBuilder(docs.Name("d")).Item({.Code = "X", .ID = "1"}).Open();
    // A second table on the same document, owned by the test and not by the document. It is
    // connected by hand and is still there after the document is gone.
    TBaseInfoTable own(doc.get());
    own.Connection = doc->Connection();
    ASSERT_TRUE(own.Open());
    TIoObject* record = own.GetCurObject();
    doc.reset();
    // Closing the document clears the connection of a table it does not own, so the table holds no
    // pointer to something destroyed.
    EXPECT_EQ(own.Connection, nullptr);
    EXPECT_EQ(static_cast<TBaseInfo*>(record)->Code, "X");
    // The record still belongs to the table and can be read, but without a connection its save
    // returns false.
    EXPECT_FALSE(record->Save(0));
}

// Both suites in this part need their own instantiation; one does not cover the other, even with
// the same stores and labels.
INSTANTIATE_TEST_SUITE_P(Stores, IoTableTest, ::testing::Values(TStore::File, TStore::Server),
                         hosttest::StoreLabel);
INSTANTIATE_TEST_SUITE_P(Stores, IoTableLifetime, ::testing::Values(TStore::File, TStore::Server),
                         hosttest::StoreLabel);

}  // namespace
