/*
 * Refreshes the amounts shown in the tree's rows and appends new calculation items. A refresh asks
 * the owner for its amounts first, then walks the rows depth first, writing each result to the
 * record and to its cells together. Both paths save the records they touch, so the table and the
 * tree stay in step.
 */
#include <cmath>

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
    if (!Tree) return;
    Tree->beginUpdate();
    // Pairs beginUpdate on every exit, exceptions included; declared before the bulk change, it is
    // destroyed after it.
    struct EndUpdate {
        platform::TTreeList* t;
        ~EndUpdate() { t->endUpdate(); }
    } end{Tree};
    TBulkChange change(Table);
    for (int i = 0; i < Tree->count(); ++i) RefreshCalcRow(Tree->item(i), lines);
    change.Done();
}

void TInfoTreeMan::RefreshCalcRow(TTreeListNode* node, const TStrStrHashMap& lines) {
    if (TBaseInfo* record = NodeRecord(node)) {
        const std::string key = record->Name == "安全文明施工费" ? "AQFHWMSG" : record->Code;
        if (record->Code == "ZZJDX") {
            record->Content = AmountToCapitals(Owner->GetPriceAmount("ZZJ"));
        } else {
            // A price amount of practically zero falls back to the prepared line: 12.5 is shown as
            // a number, while 0 or a blank key takes the text stored in lines.
            const double value = Trim(key).empty() ? 0 : Owner->GetPriceAmount(key);
            record->Content = std::fabs(value) <= 1E-12 ? lines.GetValue(key) : FloatToStr(value);
        }
        node->setText(InfoColumn::Memo, record->Content);
        node->setText(InfoColumn::Content, record->Content);
        record->Save(0);
    }
    // Children are visited even when this row carries no record.
    for (int i = 0; i < node->count(); ++i) RefreshCalcRow(node->item(i), lines);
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
