/*
 * Lets a test watch which calls a records manager makes of its tree and indicator managers, and in
 * which order. RecordingManagerFactories supplies the creating functions; the managers they make
 * write to the log given there, which must therefore outlive both. Commands are logged, whereas
 * queries such as Closed, GroupNo, CodeIndexRecord and CollectRecords answer silently from public
 * fields. A test prepares those fields, and may derive from RecordingTreeMan to name buttons.
 */
#pragma once
// Tree and indicator managers that record the calls the records manager makes of them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/BaseInfo.h"
#include "records/InfoManFactories.h"
#include "records/InfoTreeManIntf.h"
#include "records/TechNormManIntf.h"
#include "tests/support/FakeHostModules.h"

namespace testsupport {

// A tree manager that records the calls that reach it, as "<name>.<call>".
class RecordingTreeMan : public InfoTreeManIntf {
public:
    RecordingTreeMan(std::string name, int32_t group, CallLog& log)
        : Name(std::move(name)), Group(group), Calls(log) {}

    bool LoadFromOwner() override { return Record("LoadFromOwner"); }
    bool Reload() override { return Record("Reload"); }
    bool RefreshNodeByCode(const std::string& code) override {
        return Record("RefreshNodeByCode(" + code + ")");
    }
    void SetBandCaption(platform::TControl* button) override {
        const std::string text = ButtonText(button);
        // Without a button text the entry has no brackets. If a derived class returned "Next" for
        // the button, the budget manager would log "budget.SetBandCaption(Next)".
        Record(text.empty() ? "SetBandCaption" : "SetBandCaption(" + text + ")");
    }
    void SetClosed(bool closed) override {
        IsClosed = closed;
        Record(closed ? "SetClosed(true)" : "SetClosed(false)");
    }
    bool Closed() const override { return IsClosed; }
    int32_t GroupNo() const override { return Group; }
    bool HasCodeIndex() const override { return true; }
    TBaseInfo* CodeIndexRecord(const std::string& code) override {
        // Uses find, so asking for an unknown code gives null and does not add an empty entry to
        // the map.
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
        // Appends to the list and keeps what the caller has already gathered in it.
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
    CallLog& Calls;
    bool IsClosed = false;
    // Neither this map nor Collected owns its records; the test must keep them alive while the
    // manager is in use.
    std::map<std::string, TBaseInfo*> CodeIndex;
    std::vector<TBaseInfo*> Collected;

protected:
    // How a navigation button shows in the record; empty: not at all.
    virtual std::string ButtonText(platform::TControl*) { return {}; }

private:
    // Returns true so that the calls with a bool result can log and report success in one
    // statement. A test of a failed load needs an override.
    bool Record(const std::string& call) {
        Calls.push_back(Name + "." + call);
        return true;
    }
};

class RecordingTechNormMan : public TechNormManIntf {
public:
    explicit RecordingTechNormMan(CallLog& log) : Calls(log) {}
    void SetSourceRoot(TIoMemNode* root) override {
        // Only the presence of a root is logged, not which node it is.
        Calls.push_back(root ? "technorm.SetSourceRoot(node)" : "technorm.SetSourceRoot(none)");
    }
    void Rebuild() override { Calls.push_back("technorm.Rebuild"); }
    void ApplyIndexToAll(const std::string& index) override {
        Calls.push_back("technorm.ApplyIndexToAll(" + index + ")");
    }
    CallLog& Calls;
};

// Factories that create recording managers: tree managers of type `TreeMan` named budget,
// attr, calc and filing (groups 1, 2, 3, 8) in the order the records manager creates them,
// and an indicator manager.
template <typename TreeMan = RecordingTreeMan>
InfoManFactories RecordingManagerFactories(CallLog& log) {
    InfoManFactories f;
    // Shared, because a copy of the factory function copies its captures: a plain counter would
    // then start a separate count in each copy. Each call of RecordingManagerFactories begins a
    // new count.
    auto created = std::make_shared<int>(0);
    f.CreateTreeMan = [&log, created](TInfoMan&) -> std::unique_ptr<InfoTreeManIntf> {
        static const char* names[] = {"budget", "attr", "calc", "filing"};
        static const int32_t groups[] = {1, 2, 3, 8};
        // Calls one to four give budget, attr, calc and filing, and the fifth starts again with
        // budget. The name depends on the order of creation alone, so a changed order would label
        // the managers wrongly.
        const int i = (*created)++ % 4;
        // TreeMan must be constructible from name, group and log, so a derived class has to offer
        // or inherit that constructor.
        return std::make_unique<TreeMan>(names[i], groups[i], log);
    };
    f.CreateTechNormMan = [&log](TInfoMan&) -> std::unique_ptr<TechNormManIntf> {
        return std::make_unique<RecordingTechNormMan>(log);
    };
    return f;
}

}  // namespace testsupport
