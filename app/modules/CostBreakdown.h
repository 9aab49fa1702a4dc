#pragma once
#include <map>
#include <string>
#include <vector>

class TIoMemNode;

// The cost summary of a unit project, derived from its bill of quantities: every
// top-level item of a priced kind (1, 2) counts as bill items ("QDF"); a top-level item
// of any other kind is a fee line whose code is its cost code ("AQFHWMSG", "QTCSF",
// "QTF", "GF", "SJ"; other codes count as other items, "QTF"). An item with children
// counts the sum of its children, a leaf its own total.
class TCostBreakdown {
public:
    struct Line {
        const char* Code;
        const char* Name;
        const char* Parent;  // code of the line above, "" at the top
    };
    // The lines of the summary, each parent before its children.
    static const std::vector<Line>& Lines();

    // root: the node whose children are the top-level bill items.
    static TCostBreakdown FromBill(const TIoMemNode& root);

    // 0 for a code the summary does not have.
    double Amount(const std::string& code) const;
    const std::map<std::string, double>& Amounts() const { return Values; }

    // A node's amount: the sum over its children, or its own total for a leaf.
    static double NodeTotal(const TIoMemNode& node);

private:
    std::map<std::string, double> Values;
};
