#include <string>
#include <string_view>
#include <vector>

#include "host/ChangeLog.h"
#include "host/IoModule.h"
#include "host/IoTable.h"
#include "host/Utils.h"
#include "intf/HostModules.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"

namespace {

// One finished edit of an item, as its reactions see it. Code and contents are copies: a
// reaction may change or reload the record.
struct TItemEdit {
    InfoTreeManIntf* Tree;  // none while the record is only stored
    const TBaseInfo& Record;
    std::string Code;
    std::string OldContent;
    std::string Content;
    // An undo or redo put the record back: the document holds every record as it was, so
    // only the host modules and the window hear of it again.
    bool Restoring = false;
};

// How a row of the table matches the edited item's code: exactly as written, compared
// without blanks and case, every code, or every code but the listed ones.
enum class TMatch { Exact, Folded, Any, AllBut };

// When a reaction runs: on the stored record before it is saved (only for a record the row
// had already), or after the save.
enum class TStage { Stored, Saved };

struct TItemReaction {
    TStage Stage;
    TMatch Match;
    std::vector<std::string_view> Codes;
    void (*Run)(TInfoMan& man, const TItemEdit& edit);
};

std::string Folded(const std::string& text) {
    return UpperCase(Trim(text));
}

const std::vector<std::string_view> kFeeItems = {"WJFBJJYJ", "WJCSJJYJ"};

// The code reactions in the order they run; the rows of one stage run one after the other
// for every code they match.
const std::vector<TItemReaction> kItemReactions = {
    {TStage::Stored, TMatch::Exact, kFeeItems,
     [](TInfoMan& man, const TItemEdit&) {
         if (auto* costSum = dynamic_cast<TIntfCostSumMod*>(man.Module150))
             costSum->FeeItemChanged(true);
     }},
    {TStage::Stored,
     TMatch::Exact,
     {"GLJXBBFYXS"},
     [](TInfoMan& man, const TItemEdit& edit) {
         if (auto* coefficient = dynamic_cast<TIntfCoefficientMod*>(man.Module140))
             coefficient->SetCoefficient(StrToFloatDef(edit.Content, 1));
     }},
    {TStage::Saved, TMatch::Exact, kFeeItems,
     [](TInfoMan& man, const TItemEdit& edit) {
         if (man.GroupMode || edit.Content == edit.OldContent) return;
         man.NotifyCostsChanged();
         man.NotifyDocumentChanged(-2);
     }},
    {TStage::Saved,
     TMatch::Any,
     {},
     [](TInfoMan&, const TItemEdit& edit) {
         if (edit.Tree && edit.Tree->OnChanged) edit.Tree->OnChanged(TChangeSender(edit.Tree));
     }},
    {TStage::Saved,
     TMatch::Exact,
     {"DQLB"},
     [](TInfoMan& man, const TItemEdit& edit) {
         man.SetRegionText(edit.Content);
         if (!edit.Restoring) man.SelectTollStandard(edit.Content);
         if (man.GroupMode)
             man.NotifyInfoChanged(edit.Code, edit.OldContent, edit.Content);
         else
             man.SetRegionNumber(edit.Content);
     }},
    // Acts on the building-size codes only.
    {TStage::Saved,
     TMatch::Any,
     {},
     [](TInfoMan& man, const TItemEdit& edit) { man.SendBuildingSize(&edit.Record); }},
    {TStage::Saved,
     TMatch::AllBut,
     {"DQLB"},
     [](TInfoMan& man, const TItemEdit& edit) {
         man.NotifyInfoChanged(edit.Code, edit.OldContent, edit.Content);
     }},
    {TStage::Saved,
     TMatch::Folded,
     {"GCLX"},
     [](TInfoMan& man, const TItemEdit& edit) {
         if (!edit.Restoring && edit.Tree && edit.Tree->GroupNo() == 1 &&
             Folded(edit.OldContent) != Folded(edit.Content))
             man.ApplyTypeTemplate(edit.Content);
     }},
    {TStage::Saved,
     TMatch::Folded,
     {"ZZJ", "JZMJ", "JZGMDW"},
     [](TInfoMan& man, const TItemEdit& edit) {
         if (!edit.Restoring) man.UpdateIndicatorItem();
     }},
    {TStage::Saved,
     TMatch::Exact,
     {"JLJDGL", "JLJDGL25", "JLJDGL1000", "JLJDGL1", "DQLB", "DYJSGZJF1", "DYJSGZJF2", "DYJSGZJF3"},
     [](TInfoMan& man, const TItemEdit&) { man.NotifyPriceInputs(); }},
};

bool Listed(const std::vector<std::string_view>& codes, const std::string& code) {
    for (std::string_view c : codes)
        if (c == code) return true;
    return false;
}

bool Matches(const TItemReaction& reaction, const std::string& code) {
    switch (reaction.Match) {
        case TMatch::Exact:
            return Listed(reaction.Codes, code);
        case TMatch::Folded:
            return Listed(reaction.Codes, Folded(code));
        case TMatch::Any:
            return true;
        case TMatch::AllBut:
            return !Listed(reaction.Codes, code);
    }
    return false;
}

void RunReactions(TInfoMan& man, TStage stage, const TItemEdit& edit) {
    for (const TItemReaction& reaction : kItemReactions)
        if (reaction.Stage == stage && Matches(reaction, edit.Code)) reaction.Run(man, edit);
}

// A record whose save failed holds what it held before the edit; one made for the edit
// leaves the table (it was never stored, so the document is not asked).
void TakeBack(TBaseInfo& record, const TBaseInfo* before) {
    if (before)
        record.Assign(*before);
    else if (TIoTable* table = record.Owner())
        table->DeleteObject(&record, 0);
}

}  // namespace

bool TInfoMan::StoreEdit(InfoTreeManIntf& tree, TBaseInfo& record, const TBaseInfo* before) {
    // The tree filled the record before the step began: the step takes it as it was.
    const bool outermost = !Journal.InStep();
    auto step = EditStep("编辑");
    if (outermost) Journal.SetBefore(record, before);

    // An edit in a tree is a cell edit unless the caller named what made it (a restore).
    TIoModule* document = record.Owner() ? record.Owner()->Module() : nullptr;
    const bool named = document && document->ChangeOriginName() != ChangeOrigin::Other;
    TChangeOriginScope origin(named ? nullptr : document, ChangeOrigin::CellEdit);
    const std::string oldContent = before ? before->Content : std::string();
    if (before)
        RunReactions(*this, TStage::Stored,
                     TItemEdit{nullptr, record, record.Code, std::string(), record.Content});
    bool saved = false;
    try {
        saved = record.Save(0);
    } catch (...) {
        TakeBack(record, before);
        throw;
    }
    if (!saved) {
        TakeBack(record, before);
        return false;
    }
    TChangeOriginScope followUp(document, ChangeOrigin::FollowUp);
    RunReactions(*this, TStage::Saved,
                 TItemEdit{&tree, record, record.Code, oldContent, record.Content});
    return true;
}

void TInfoMan::ItemRestored(InfoTreeManIntf* tree, const TBaseInfo& record,
                            const std::string& oldContent) {
    TItemEdit edit{tree, record, record.Code, oldContent, record.Content, true};
    RunReactions(*this, TStage::Stored, edit);
    RunReactions(*this, TStage::Saved, edit);
}

bool TInfoMan::ItemFollowsGroup(const std::string& code) const {
    return !GroupMode && InGroupDocument() && Folded(code) == "DQLB";
}
