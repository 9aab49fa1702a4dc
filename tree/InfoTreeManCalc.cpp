#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "host/BaseInfo.h"
#include "host/IoTable.h"
#include "platform/TreeList.h"
#include "records/InfoMan.h"
#include "shared/AppFuncs.h"
#include "tree/BulkChange.h"
#include "tree/InfoTreeMan.h"

using platform::TTreeListNode;

void TInfoTreeMan::RefreshCalcContents() {
    if (!Owner) return;
    TStrStrHashMap lines(16);
    if (!Owner->FillCalcAmounts(&lines)) return;
    // The rows' items in the tree's order: the tree's own, or, without a window (a command's
    // session), the items the tree would show, in the order it would show them.
    std::vector<std::pair<TBaseInfo*, TTreeListNode*>> items;
    if (Tree) {
        const auto collect = [&](const auto& self, TTreeListNode* node) -> void {
            if (TBaseInfo* record = NodeRecord(node)) items.emplace_back(record, node);
            for (int i = 0; i < node->count(); ++i) self(self, node->item(i));
        };
        for (int i = 0; i < Tree->count(); ++i) collect(collect, Tree->item(i));
    } else if (Table) {
        for (TBaseInfo* record : TreeRecords()) items.emplace_back(record, nullptr);
    } else {
        return;
    }
    // Only where a save would write is the change a transaction: a refresh that finds the
    // amounts as they were (a page turned to again) takes none, and no snapshot of the table.
    std::vector<std::string> contents;
    contents.reserve(items.size());
    bool writes = false;
    // Nor are the rows made again when they show the amounts already: with a large tree
    // that would take longer than the page may.
    bool shows = true;
    for (const auto& [record, node] : items) {
        contents.push_back(CalcContent(*record, lines));
        writes =
            writes || contents.back() != record->Content || !Table || Table->WouldWrite(*record);
        shows = shows && (!node || (node->text(InfoColumn::Memo) == contents.back() &&
                                    node->text(InfoColumn::Content) == contents.back()));
    }
    platform::TTreeList* updated = shows ? nullptr : Tree;
    if (updated) updated->beginUpdate();
    struct EndUpdate {
        platform::TTreeList* t;
        ~EndUpdate() {
            if (t) t->endUpdate();
        }
    } end{updated};
    std::optional<TBulkChange> change;
    if (writes) change.emplace(Table);
    for (size_t i = 0; i < items.size(); ++i) {
        auto [record, node] = items[i];
        record->Content = std::move(contents[i]);
        if (node && updated) {
            node->setText(InfoColumn::Memo, record->Content);
            node->setText(InfoColumn::Content, record->Content);
        }
        if (writes) record->Save(0);
    }
    if (change) change->Done();
}

std::string TInfoTreeMan::CalcContent(const TBaseInfo& record, const TStrStrHashMap& lines) const {
    const std::string key = record.Name == "安全文明施工费" ? "AQFHWMSG" : record.Code;
    if (record.Code == "ZZJDX") return AmountToCapitals(Owner->GetPriceAmount("ZZJ"));
    const double value = Trim(key).empty() ? 0 : Owner->GetPriceAmount(key);
    return std::fabs(value) <= 1E-12 ? lines.GetValue(key) : FloatToStr(value);
}

void TInfoTreeMan::AddCalcItem(int32_t /*number*/, const std::string& code,
                               const std::string& text1, const std::string& text2,
                               const std::string& text3, const std::string& text4) {
    FreshLoad = false;
    if (Group != 3 || !Tree || !Table) return;
    if (code.empty() && (text1 + text2 + text3 + text4).empty()) return;
    // Numbering continues from the last top-level row: after "7" the new item gets 8, and an empty
    // tree or unreadable text gives 1.
    int32_t seq = 0;
    if (Tree->count() > 0)
        seq = StrToIntDef(Tree->item(Tree->count() - 1)->text(InfoColumn::Seq), 0);
    auto* record = dynamic_cast<TBaseInfo*>(Table->NewObject(""));
    if (!record) return;
    if (record->ID.empty()) record->ID = GenLiteGUID();
    record->SEQ = seq + 1;
    record->Code = code;
    record->Name = text1;
    record->Content = text3;
    record->GroupNo = 3;
    record->Kind = 1;
    record->PARENTID = "-1";
    record->Save(0);
    FillNode(Tree->add(), record);
}
