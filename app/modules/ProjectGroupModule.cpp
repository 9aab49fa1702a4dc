/*
 * Answers questions about the projects of a group from its project table. buildInto turns the
 * table into a tree and picks its root; GetProjectTree does this in the member tree, the lookups
 * in local ones. Units are matched by kind and Code, and SetBuildingSize writes its change back
 * through Save.
 */
#include "app/modules/ProjectGroupModule.h"

#include <vector>

#include "app/modules/TableTree.h"
#include "host/IoModule.h"
#include "shared/AppFuncs.h"

TProjectGroupModule::TProjectGroupModule(TCallLog& log, TIoModule* groupDocument)
    : Log(log), Document(groupDocument) {
    Construct();
}

TIoMemNode* TProjectGroupModule::buildInto(TIoMemNode& tree) {
    tree.Clear();
    TIoTable* table = Document ? Document->GetIoTable(TTableClass::Project) : nullptr;
    if (table) BuildTableTree<TProject>(*table, tree);
    // With several top-level projects the returned root is the bare tree, whose node has no
    // project; callers must allow for that, as the casts below do.
    if (tree.GetCount() == 0) return nullptr;
    // One summary on top is the group; several top-level projects have no summary.
    return tree.GetCount() == 1 ? tree.GetItem(0) : &tree;
}

// Returns a project after its local tree is gone, which relies on nodes not owning their Data. The
// stack takes the last child first, so of two sibling units with the same code the later one is
// found.
TProject* TProjectGroupModule::findUnit(const std::string& docName) {
    TIoMemNode tree;
    TIoMemNode* root = buildInto(tree);
    if (!root) return nullptr;
    std::vector<TIoMemNode*> pending{root};
    while (!pending.empty()) {
        TIoMemNode* node = pending.back();
        pending.pop_back();
        auto* project = dynamic_cast<TProject*>(node->Data);
        if (project && project->GetKind() == ProjectKind::Unit && project->Code == docName)
            return project;
        for (int i = 0; i < node->GetCount(); ++i) pending.push_back(node->GetItem(i));
    }
    return nullptr;
}

void TProjectGroupModule::GetDocSectionInfo(const std::string& docName, std::string& content,
                                            std::string& choices) {
    Log.Add(ModuleId::ProjectGroup, "GetDocSectionInfo", QuoteArgument(docName));
    content.clear();
    choices.clear();
    TIoMemNode tree;
    TIoMemNode* root = buildInto(tree);
    if (!root) return;
    // Sections in tree order.
    std::vector<TIoMemNode*> pending{root};
    while (!pending.empty()) {
        TIoMemNode* node = pending.back();
        pending.pop_back();
        auto* project = dynamic_cast<TProject*>(node->Data);
        if (project && project->GetKind() == ProjectKind::Section)
            choices += (choices.empty() ? "" : "\n") + project->Name;
        // Only the direct parent counts: a unit whose parent is not a section leaves content
        // empty. If several units share the name, the last one under a section decides.
        if (project && project->GetKind() == ProjectKind::Unit && project->Code == docName &&
            node->Parent) {
            auto* section = dynamic_cast<TProject*>(node->Parent->Data);
            if (section && section->GetKind() == ProjectKind::Section) content = section->Name;
        }
        // Pushed in reverse because the stack returns the last one first: for children A and B, B
        // goes in before A and A comes out first.
        for (int i = node->GetCount() - 1; i >= 0; --i) pending.push_back(node->GetItem(i));
    }
}

TIoMemNode* TProjectGroupModule::GetProjectTree() {
    Log.Add(ModuleId::ProjectGroup, "GetProjectTree");
    // Reuses the member tree, so nodes from the previous call are gone after this.
    return buildInto(Tree);
}

void TProjectGroupModule::SetBuildingSize(int32_t kind, const std::string& docName,
                                          const std::string& content) {
    Log.Add(ModuleId::ProjectGroup, "SetBuildingSize",
            std::to_string(kind) + ", " + QuoteArgument(docName) + ", " + QuoteArgument(content));
    TProject* unit = findUnit(docName);
    if (!unit) return;
    // Another kind returns before Save and changes nothing. For kind 2, text that is no number
    // stores 0.
    if (kind == 1)
        unit->Unit = content;
    else if (kind == 2)
        unit->Quantity = StrToFloatDef(Trim(content), 0);
    else
        return;
    unit->Save(2);
}
