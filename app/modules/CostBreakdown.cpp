/*
 * Turns a bill tree into amounts by cost code. FromBill sorts each top-level item into one code,
 * takes its amount from NodeTotal and derives the subtotals; the result holds plain values and no
 * longer needs the tree.
 */
#include "app/modules/CostBreakdown.h"

#include <vector>

#include "host/MemTree.h"
#include "host/ProjectObjects.h"

const std::vector<TCostBreakdown::Line>& TCostBreakdown::Lines() {
    static const std::vector<Line> lines = {
        {"ZZJ", "总造价", ""},          {"QDF", "分部分项工程费", "ZZJ"},
        {"QSF", "措施项目费", "ZZJ"},   {"AQFHWMSG", "安全文明施工费", "QSF"},
        {"QTCSF", "其他措施费", "QSF"}, {"QTF", "其他项目费", "ZZJ"},
        {"GF", "规费", "ZZJ"},          {"SJ", "税金", "ZZJ"},
    };
    return lines;
}

double TCostBreakdown::NodeTotal(const TIoMemNode& root) {
    // Iterative, so that a deep bill cannot exhaust the call stack.
    double sum = 0;
    std::vector<const TIoMemNode*> pending{&root};
    while (!pending.empty()) {
        const TIoMemNode* node = pending.back();
        pending.pop_back();
        if (node->GetCount() == 0) {
            if (auto* item = dynamic_cast<const TBQItem*>(node->Data)) sum += item->Total;
            // A group's own Total is ignored, so a stale one does no harm; a leaf without a bill
            // item adds nothing.
            continue;
        }
        for (int i = 0; i < node->GetCount(); ++i) pending.push_back(node->GetItem(i));
    }
    return sum;
}

TCostBreakdown TCostBreakdown::FromBill(const TIoMemNode& root) {
    TCostBreakdown result;
    // Seeding with 0 makes every summary code present in Amounts(), even for an empty bill.
    for (const Line& line : Lines()) result.Values[line.Code] = 0;
    for (int i = 0; i < root.GetCount(); ++i) {
        const TIoMemNode& node = *root.GetItem(i);
        auto* item = dynamic_cast<const TBQItem*>(node.Data);
        if (!item) continue;
        const double total = NodeTotal(node);
        std::string code = "QDF";
        if (item->GetKind() != 1 && item->GetKind() != 2) {
            code = item->Code;
            // Subtotal codes such as "QSF" or "ZZJ" on a fee line also fall to "QTF", so an item
            // cannot write into a subtotal directly.
            if (code != "AQFHWMSG" && code != "QTCSF" && code != "GF" && code != "SJ") code = "QTF";
        }
        result.Values[code] += total;
        result.Values["ZZJ"] += total;
    }
    // Not added to "ZZJ", which already holds both parts: QDF 100, AQFHWMSG 5 and QTCSF 3 give QSF
    // 8 and ZZJ 108.
    result.Values["QSF"] = result.Values["AQFHWMSG"] + result.Values["QTCSF"];
    return result;
}

double TCostBreakdown::Amount(const std::string& code) const {
    auto found = Values.find(code);
    return found == Values.end() ? 0 : found->second;
}
