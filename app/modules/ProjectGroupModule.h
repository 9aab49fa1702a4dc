#pragma once
#include <cstdint>
#include <string>

#include "app/modules/CallLog.h"
#include "host/MemTree.h"
#include "intf/HostModules.h"

class TIoModule;

// Kinds of the project table the stand-in tells apart.
namespace ProjectKind {
constexpr int32_t Section = 5;  // a section ("标段") holding unit projects
constexpr int32_t Unit = 6;     // a unit project; its Code is the document's name
}  // namespace ProjectKind

// Module 101 over the project table of a project-group document: the projects as a
// tree, the sections of the group (the section projects) and the building size the
// unit projects report.
class TProjectGroupModule : public TIntfProjectGroupMod {
public:
    TProjectGroupModule(TCallLog& log, TIoModule* groupDocument);

    // The section of the unit project named docName (content) and the names of all
    // sections, one per line (choices).
    void GetDocSectionInfo(const std::string& docName, std::string& content,
                           std::string& choices) override;
    // The group's summary project (the one top-level project) with everything below it;
    // rebuilt from the table on every call. None without projects.
    TIoMemNode* GetProjectTree() override;
    // Stored into the unit project: kind 1 its unit, kind 2 its quantity.
    void SetBuildingSize(int32_t kind, const std::string& docName,
                         const std::string& content) override;

private:
    // The projects below tree; the root as GetProjectTree gives it. The other operations
    // use a tree of their own, so the nodes handed out stay valid until the next call.
    TIoMemNode* buildInto(TIoMemNode& tree);
    TProject* findUnit(const std::string& docName);

    TCallLog& Log;
    TIoModule* Document;  // not owned
    TIoMemNode Tree;
};
