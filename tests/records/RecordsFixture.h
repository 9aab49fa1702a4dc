#pragma once
// Shared pieces of the records tests: a temporary folder, a real SQLite document with
// given items, an owner module, fake tree managers and fake host modules that record the
// calls reaching them.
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
#include "module/HostModules.h"
#include "module/IntfBaseInfo.h"
#include "module/Registry.h"
#include "records/InfoMan.h"
#include "tests/support/TempDir.h"

namespace recordstest {

using Log = std::vector<std::string>;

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

// Every item of the table in table order, as "Code|Group|Content|RECORDID".
inline std::vector<std::string> Snapshot(TIoTable& table) {
    std::vector<std::string> rows;
    table.MoveFirst();
    while (!table.Eof()) {
        auto* r = dynamic_cast<TBaseInfo*>(table.GetCurObject());
        rows.push_back(r->Code + "|" + std::to_string(r->GroupNo) + "|" + r->Content + "|" +
                       r->RECORDID);
        table.MoveNext();
    }
    return rows;
}

// Every field of every item, to compare a table before and after.
inline std::vector<std::string> FullSnapshot(TIoTable& table) {
    std::vector<std::string> rows;
    table.MoveFirst();
    while (!table.Eof()) {
        auto* r = dynamic_cast<TBaseInfo*>(table.GetCurObject());
        rows.push_back(r->ID + "|" + r->PARENTID + "|" + std::to_string(r->SEQ) + "|" + r->Code +
                       "|" + std::to_string(r->GroupNo) + "|" + r->Name + "|" + r->Content + "|" +
                       std::to_string(r->Kind) + "|" + r->ExtValue + "|" + r->Blob.AsString() +
                       "|" + r->Unit + "|" + r->RECORDID + "|" + std::to_string(r->Flag));
        table.MoveNext();
    }
    return rows;
}

inline std::vector<TBaseInfo*> FindAll(TIoTable& table, const std::string& code) {
    std::vector<TBaseInfo*> found;
    table.MoveFirst();
    while (!table.Eof()) {
        auto* r = dynamic_cast<TBaseInfo*>(table.GetCurObject());
        if (r->Code == code) found.push_back(r);
        table.MoveNext();
    }
    return found;
}

// The module that owns the manager.
class FakeInfoModule : public TIntfBaseInfo {
public:
    FakeInfoModule() { ModuleID = GetModuleID(); }
};

// A tree manager that records what the records manager asks of it.
class FakeTreeMan : public InfoTreeManIntf {
public:
    FakeTreeMan(std::string name, int32_t group, Log& log)
        : Name(std::move(name)), Group(group), Calls(log) {}

    bool LoadFromOwner() override { return Record("LoadFromOwner"); }
    bool Reload() override { return Record("Reload"); }
    bool RefreshNodeByCode(const std::string& code) override {
        return Record("RefreshNodeByCode(" + code + ")");
    }
    void SetBandCaption(void*) override { Record("SetBandCaption"); }
    void SetClosed(bool closed) override {
        IsClosed = closed;
        Record(closed ? "SetClosed(true)" : "SetClosed(false)");
    }
    bool Closed() const override { return IsClosed; }
    int32_t GroupNo() const override { return Group; }
    bool HasCodeIndex() const override { return true; }
    TBaseInfo* CodeIndexRecord(const std::string& code) override {
        auto it = CodeIndex.find(code);
        return it == CodeIndex.end() ? nullptr : it->second;
    }
    void SetCodeRowCell(const std::string& code, int column, const std::string& text) override {
        Record("SetCodeRowCell(" + code + "," + std::to_string(column) + "," + text + ")");
    }
    void AddNode(bool asChild) override { Record(asChild ? "AddNode(child)" : "AddNode"); }
    void DeleteFocused() override { Record("DeleteFocused"); }
    void MoveUp() override { Record("MoveUp"); }
    void MoveDown() override { Record("MoveDown"); }
    void ApplyTemplate() override { Record("ApplyTemplate"); }
    void SaveTemplate() override { Record("SaveTemplate"); }
    void SetTemplateMode(bool on) override {
        Record(on ? "SetTemplateMode(on)" : "SetTemplateMode(off)");
    }
    void ShowCodeColumn(bool visible) override {
        Record(visible ? "ShowCodeColumn(on)" : "ShowCodeColumn(off)");
    }
    void CollectRecords(std::vector<TBaseInfo*>& list) override {
        list.insert(list.end(), Collected.begin(), Collected.end());
    }
    void RefreshCalcContents() override { Record("RefreshCalcContents"); }
    void AddCalcItem(int32_t number, const std::string& code, const std::string& t1,
                     const std::string& t2, const std::string& t3, const std::string& t4) override {
        Record("AddCalcItem(" + std::to_string(number) + "," + code + "," + t1 + "," + t2 + "," +
               t3 + "," + t4 + ")");
    }

    std::string Name;
    int32_t Group;
    Log& Calls;
    bool IsClosed = false;
    std::map<std::string, TBaseInfo*> CodeIndex;
    std::vector<TBaseInfo*> Collected;

private:
    bool Record(const std::string& call) {
        Calls.push_back(Name + "." + call);
        return true;
    }
};

class FakeTechNormMan : public TechNormManIntf {
public:
    explicit FakeTechNormMan(Log& log) : Calls(log) {}
    void SetSourceRoot(TIoMemNode* root) override {
        Calls.push_back(root ? "technorm.SetSourceRoot(node)" : "technorm.SetSourceRoot(none)");
    }
    void Rebuild() override { Calls.push_back("technorm.Rebuild"); }
    void ApplyIndexToAll(const std::string& index) override {
        Calls.push_back("technorm.ApplyIndexToAll(" + index + ")");
    }
    Log& Calls;
};

// Factories that create recording fakes: budget, attributes, calculation, filing, in the
// order the manager creates them.
inline InfoManFactories FakeFactories(Log& log) {
    InfoManFactories f;
    auto created = std::make_shared<int>(0);
    f.CreateTreeMan = [&log, created](TInfoMan&) -> std::unique_ptr<InfoTreeManIntf> {
        static const char* names[] = {"budget", "attr", "calc", "filing"};
        static const int32_t groups[] = {1, 2, 3, 8};
        const int i = (*created)++ % 4;
        return std::make_unique<FakeTreeMan>(names[i], groups[i], log);
    };
    f.CreateTechNormMan = [&log](TInfoMan&) -> std::unique_ptr<TechNormManIntf> {
        return std::make_unique<FakeTechNormMan>(log);
    };
    f.ShowMessageText = [&log](const std::string& text, const std::string& caption) {
        log.push_back("ShowMessageText(" + caption + ")\n" + text);
    };
    f.ShowMessage = [&log](const std::string& text) { log.push_back("ShowMessage(" + text + ")"); };
    return f;
}

inline FakeTreeMan& Fake(const std::unique_ptr<InfoTreeManIntf>& tree) {
    return dynamic_cast<FakeTreeMan&>(*tree);
}

// --- Fake host modules.

class FakeProjectGroupMod : public TIntfProjectGroupMod {
public:
    explicit FakeProjectGroupMod(Log& log) : Calls(log) { ModuleID = GetModuleID(); }
    void GetDocSectionInfo(const std::string& docName, std::string& content,
                           std::string& choices) override {
        Calls.push_back("101.GetDocSectionInfo(" + docName + ")");
        content = SectionContent;
        choices = SectionChoices;
    }
    TIoMemNode* GetProjectTree() override { return Root.get(); }
    void SetBuildingSize(int32_t kind, const std::string& docName,
                         const std::string& content) override {
        Calls.push_back("101.SetBuildingSize(" + std::to_string(kind) + "," + docName + "," +
                        content + ")");
    }
    Log& Calls;
    std::unique_ptr<TIoMemNode> Root;
    TProject Summary;
    std::string SectionContent, SectionChoices;
};

class FakeBillMod : public TIntfBillMod {
public:
    explicit FakeBillMod(Log& log) : Calls(log) { ModuleID = GetModuleID(); }
    void SetRegionClass(int32_t n) override {
        Calls.push_back("120.SetRegionClass(" + std::to_string(n) + ")");
    }
    TIoMemNode* GetItemTree() override { return &Root; }
    void RecalculateAll(const std::string& text, bool all, int32_t flags) override {
        Calls.push_back("120.RecalculateAll(" + text + "," + (all ? "true" : "false") + "," +
                        std::to_string(flags) + ")");
    }
    Log& Calls;
    TIoMemNode Root;
};

class FakeRegionMod : public TIntfRegionMod {
public:
    explicit FakeRegionMod(Log& log) : Calls(log) { ModuleID = GetModuleID(); }
    void SetRegionClass(int32_t n) override {
        Calls.push_back("122.SetRegionClass(" + std::to_string(n) + ")");
    }
    Log& Calls;
};

class FakePriceSumMod : public TIntfPriceSumMod {
public:
    explicit FakePriceSumMod(Log& log) : Calls(log) { ModuleID = GetModuleID(); }
    void RefreshPriceSum(const std::string& text) override {
        Calls.push_back("135.RefreshPriceSum(" + text + ")");
    }
    TPriceSumTree* GetPriceSumTree() override {
        Calls.push_back("135.GetPriceSumTree");
        return &Tree;
    }
    void PriceItemChanged() override { Calls.push_back("135.PriceItemChanged"); }
    Log& Calls;
    TPriceSumTree Tree;
};

class FakeCostSumMod : public TIntfCostSumMod {
public:
    explicit FakeCostSumMod(Log& log) : Calls(log) {
        ModuleID = GetModuleID();
        Data.CalcTree = &Tree;
        Tree.OnRefresh = [this](TCalcTree&) { Calls.push_back("150.RefreshNodeList"); };
    }
    bool SetRegionText(const std::string& text) override {
        Calls.push_back("150.SetRegionText(" + text + ")");
        return true;
    }
    TCostData* GetCostData(int32_t flags) override {
        Calls.push_back("150.GetCostData(" + std::to_string(flags) + ")");
        return &Data;
    }
    void PickCostLines(TPickCostLineProc callback, void* context) override {
        Calls.push_back("150.PickCostLines");
        for (const auto& line : Picks)
            callback(context, 7, line[0], line[1], line[2], line[3], line[4]);
    }
    void FeeItemChanged(bool changed) override {
        Calls.push_back(std::string("150.FeeItemChanged(") + (changed ? "true" : "false") + ")");
    }
    void RefreshCosts() override { Calls.push_back("150.RefreshCosts"); }
    Log& Calls;
    TCostData Data;
    TCalcTree Tree;
    std::vector<std::vector<std::string>> Picks;
};

// The manager over a real document, with an owner and recording fakes.
class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Document = TIoModule::OpenDocument(Dir / "Unit.db", true);
        Owner.UnitProject = Document.get();
        Owner.DocRegistry = &Registry;
        Registry.FilePath = Dir / "Unit.db";
        Man = std::make_unique<TInfoMan>(&Owner, FakeFactories(Calls));
        Man->Table = Document->BaseInfoTable();
        Man->Table->Open();
    }
    void TearDown() override {
        Man.reset();
        Owner.UnitProject = nullptr;
        Owner.DocRegistry = nullptr;
    }
    TBaseInfoTable& Table() { return *Man->Table; }
    TBaseInfo* Add(const Item& item) { return AddItem(Table(), item); }
    // The calls the fakes recorded, from `from` on.
    std::vector<std::string> CallsFrom(size_t from) const {
        return std::vector<std::string>(Calls.begin() + static_cast<long>(from), Calls.end());
    }

    TempDir Dir;
    Log Calls;
    std::unique_ptr<TIoModule> Document;
    TDocRegistry Registry;
    FakeInfoModule Owner;
    std::unique_ptr<TInfoMan> Man;
};

}  // namespace recordstest
