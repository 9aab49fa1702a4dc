#pragma once
// Shared pieces of the records tests: a temporary folder, a real document with given items
// on either store (a file, or a document on the test server), an owner module, fake tree
// managers, and the shared fake host modules that record the calls reaching them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/BaseInfo.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/MemTree.h"
#include "host/ProjectObjects.h"
#include "host/Utils.h"
#include "intf/HostModules.h"
#include "intf/IntfBaseInfo.h"
#include "intf/Registry.h"
#include "records/InfoMan.h"
#include "tests/host/StoreParam.h"
#include "tests/support/FakeHostModules.h"
#include "tests/support/RecordingManagers.h"
#include "tests/support/TempDir.h"

namespace recordstest {

using Log = testsupport::CallLog;

// The shared temporary folder, with paths written as Dir / "name".
class TempDir {
public:
    std::string operator/(const std::string& name) const { return Folder.File(name); }
    testsupport::TTempDir Folder;
    const std::filesystem::path Path{Folder.Path()};
};

// An item as the tests give it.
struct Item {
    std::string Code{};
    int32_t Group = 0;
    std::string Content{};
    std::string Name{};
    int32_t Flag = 0;
    std::string RecordId{};
    std::string Id{};
    std::string ParentId = "-1";
    int32_t Seq = 1;
    std::string Ext{};
    int32_t Kind = 0;
};

inline void Fill(TBaseInfo& r, const Item& item) {
    r.Code = item.Code;
    r.GroupNo = item.Group;
    r.Content = item.Content;
    r.Name = item.Name;
    r.Flag = item.Flag;
    r.RECORDID = item.RecordId;
    r.ID = item.Id;
    r.PARENTID = item.ParentId;
    r.SEQ = item.Seq;
    r.ExtValue = item.Ext;
    r.Kind = item.Kind;
}

inline TBaseInfo* AddItem(TBaseInfoTable& table, const Item& item) {
    auto* r = dynamic_cast<TBaseInfo*>(table.NewObject(""));
    Fill(*r, item);
    r->Save(0);
    return r;
}

inline std::unique_ptr<TBaseInfo> TemplateRecord(const Item& item) {
    auto r = std::make_unique<TBaseInfo>(nullptr, osFromFile);
    Fill(*r, item);
    return r;
}

// Calls `visit` with every item of the table, in table order.
template <typename Visit>
void ForEachItem(TIoTable& table, Visit visit) {
    table.MoveFirst();
    while (!table.Eof()) {
        visit(*dynamic_cast<TBaseInfo*>(table.GetCurObject()));
        table.MoveNext();
    }
}

// Every item of the table in table order, as "Code|Group|Content|RECORDID".
inline std::vector<std::string> Snapshot(TIoTable& table) {
    std::vector<std::string> rows;
    ForEachItem(table, [&](const TBaseInfo& r) {
        rows.push_back(r.Code + "|" + std::to_string(r.GroupNo) + "|" + r.Content + "|" +
                       r.RECORDID);
    });
    return rows;
}

// Every field of every item, to compare a table before and after.
inline std::vector<std::string> FullSnapshot(TIoTable& table) {
    std::vector<std::string> rows;
    ForEachItem(table, [&](const TBaseInfo& r) {
        rows.push_back(r.ID + "|" + r.PARENTID + "|" + std::to_string(r.SEQ) + "|" + r.Code + "|" +
                       std::to_string(r.GroupNo) + "|" + r.Name + "|" + r.Content + "|" +
                       std::to_string(r.Kind) + "|" + r.ExtValue + "|" + r.Blob.AsString() + "|" +
                       r.Unit + "|" + r.RECORDID + "|" + std::to_string(r.Flag));
    });
    return rows;
}

inline std::vector<TBaseInfo*> FindAll(TIoTable& table, const std::string& code) {
    std::vector<TBaseInfo*> found;
    ForEachItem(table, [&](TBaseInfo& r) {
        if (r.Code == code) found.push_back(&r);
    });
    return found;
}

using FakeTreeMan = testsupport::RecordingTreeMan;
using FakeTechNormMan = testsupport::RecordingTechNormMan;

// Factories that create recording fakes, and messages that land in the log.
inline InfoManFactories FakeFactories(Log& log) {
    InfoManFactories f = testsupport::RecordingManagerFactories<FakeTreeMan>(log);
    f.ShowMessageText = [&log](const std::string& text, const std::string& caption) {
        log.push_back("ShowMessageText(" + caption + ")\n" + text);
    };
    f.ShowMessage = [&log](const std::string& text) { log.push_back("ShowMessage(" + text + ")"); };
    return f;
}

inline FakeTreeMan& Fake(const std::unique_ptr<InfoTreeManIntf>& tree) {
    return dynamic_cast<FakeTreeMan&>(*tree);
}

// The other host modules: the shared recording stand-ins.
using testsupport::FakeBillMod;
using testsupport::FakeCostSumMod;
using testsupport::FakeInfoModule;
using testsupport::FakePriceSumMod;
using testsupport::FakeProjectGroupMod;
using testsupport::FakeRegionMod;

// The new-project wizard (10103): answers by query number, and which queries were asked.
class FakeNewProjectWizard : public TIntfNewProjectWizardMod {
public:
    FakeNewProjectWizard() { ModuleID = GetModuleID(); }
    std::map<int, std::string> Answers;
    std::vector<int> Asked;
    void Answer(int n, std::string& text) {
        Asked.push_back(n);
        text = Answers.count(n) ? Answers[n] : "";
    }
    void Query1(std::string& t) override { Answer(1, t); }
    void Query2(std::string& t) override { Answer(2, t); }
    void Query3(std::string& t) override { Answer(3, t); }
    void Query4(std::string& t) override { Answer(4, t); }
    void Query5(std::string& t) override { Answer(5, t); }
    void Query18(std::string& t) override { Answer(18, t); }
    void Query19(std::string& t) override { Answer(19, t); }
    void Query6(std::string& t) override { Answer(6, t); }
    void Query7(std::string& t) override { Answer(7, t); }
    void Query8(std::string& t) override { Answer(8, t); }
    void Query9(std::string& t) override { Answer(9, t); }
    void Query10(std::string& t) override { Answer(10, t); }
    void Query11(std::string& t) override { Answer(11, t); }
    int32_t Query12() override {
        Asked.push_back(12);
        return 42;
    }
    void Query13(std::string& t) override { Answer(13, t); }
    void Query15(std::string& t) override { Answer(15, t); }
    void Query14(std::string& t) override { Answer(14, t); }
    void Query16(std::string& t) override { Answer(16, t); }
    void Query17(std::string& t) override { Answer(17, t); }
    void Query20(std::string& t) override { Answer(20, t); }
};

using hosttest::TStore;

// The manager over a real document on the store of the test's parameter, with an owner and
// recording fakes. A suite of it runs on both stores (RECORDS_ON_BOTH_STORES).
class RecordsTest : public ::testing::TestWithParam<TStore> {
protected:
    void SetUp() override {
        if (!Docs.Available()) BASEINFO_WITHOUT_SERVER();
        DocumentName = Docs.Name("Unit");
        Document = TIoModule::OpenDocument(DocumentName, true);
        Owner.UnitProject = Document.get();
        Owner.DocRegistry = &Registry;
        Registry.FilePath = DocumentName;
        Man = std::make_unique<TInfoMan>(&Owner, FakeFactories(Calls));
        Man->Table = Document->BaseInfoTable();
        Man->Table->Open();
    }
    void TearDown() override {
        Man.reset();
        Owner.UnitProject = nullptr;
        Owner.DocRegistry = nullptr;
    }
    bool OnServer() const { return GetParam() == TStore::Server; }
    // The name the other host modules know the document by: the file's name without folder
    // and extension, or the document's name on the server.
    std::string DocumentBase() const {
        return OnServer() ? hosttest::TStoreDocs::DocumentOf(DocumentName) : "Unit";
    }
    TBaseInfoTable& Table() { return *Man->Table; }
    TBaseInfo* Add(const Item& item) { return AddItem(Table(), item); }
    // The calls the fakes recorded, from `from` on.
    std::vector<std::string> CallsFrom(size_t from) const {
        return std::vector<std::string>(Calls.begin() + static_cast<long>(from), Calls.end());
    }

    // Declared first, so its server documents go only after the modules that use them.
    hosttest::TStoreDocs Docs{GetParam()};
    TempDir Dir;
    std::string DocumentName;
    Log Calls;
    std::unique_ptr<TIoModule> Document;
    TDocRegistry Registry;
    FakeInfoModule Owner;
    std::unique_ptr<TInfoMan> Man;
};

}  // namespace recordstest

// Runs every test of a suite of RecordsTest once on a file and once on the server.
#define RECORDS_ON_BOTH_STORES(Suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite,                                                       \
                             ::testing::Values(hosttest::TStore::File, hosttest::TStore::Server), \
                             hosttest::StoreLabel)
