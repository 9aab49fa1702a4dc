/*
 * Turns a tree grid into a finished worksheet. The column settings are read first, then an
 * explicit stack visits the nodes depth first, and each node becomes one row whose cells are
 * converted by value type and column alignment. Text in a column that is not left-aligned goes
 * through the decimal parser, which decides between a number cell and a text cell. The sheet must
 * be finished after the last row, since a row's texts are interned only when the next row begins
 * or the sheet is finished.
 */
#include "exportexcel/TreeListWalk.h"

#include <charconv>
#include <vector>

#include "platform/TreeList.h"

namespace xls {
namespace {

// A value outside the three cases falls out of the switch and is treated as Left too.
Align alignOf(platform::TAlignment a) {
    switch (a) {
        case platform::TAlignment::Center:
            return Align::Center;
        case platform::TAlignment::Right:
            return Align::Right;
        case platform::TAlignment::Left:
            break;
    }
    return Align::Left;
}

// Exactly one append call is made per cell, because the sheet counts columns by these calls; a
// skipped call would shift the rest of the row to the left.
void appendCell(Worksheet& sheet, const platform::TCellView& v, Align align) {
    if (const auto* s = std::get_if<std::string_view>(&v)) {
        double number;
        int decimals;
        if (align != Align::Left && parsePlainDecimal(*s, number, decimals)) {
            sheet.appendNumber(number, decimals);
        } else {
            sheet.appendText(*s);
        }
    } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
        sheet.appendNumber(static_cast<double>(*i));
    } else if (const auto* d = std::get_if<double>(&v)) {
        sheet.appendNumber(*d);
    } else {
        // A value of another kind still takes up its column.
        sheet.appendEmpty();
    }
}

}  // namespace

// Scans the text by hand first, since from_chars alone would accept exponents and stop quietly at
// trailing characters. For "-0.050" it finds one integer digit and three fraction digits, and
// returns -0.05 with 3 decimals.
bool parsePlainDecimal(std::string_view text, double& value, int& decimals) {
    const std::size_t n = text.size();
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const std::size_t intStart = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0) return false;
    // "007" is a code, not a number; "0.5" is a number.
    if (intDigits > 1 && text[intStart] == '0') return false;
    std::size_t fracDigits = 0;
    if (i < n && text[i] == '.') {
        ++i;
        const std::size_t fracStart = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        fracDigits = i - fracStart;
        if (fracDigits == 0) return false;
    }
    if (i != n) return false;
    // Beyond 15 significant digits a double would not show the same text.
    std::size_t significant = intDigits + fracDigits;
    // With a zero before the point, neither it nor the zeros right after the point are
    // significant: "0.050" has three fraction digits but counts as 2.
    if (text[intStart] == '0') {
        significant = fracDigits;
        for (std::size_t k = intStart + 2; k < n && text[k] == '0'; ++k) --significant;
    }
    if (significant > 15) return false;
    const auto r = std::from_chars(text.data(), text.data() + n, value);
    if (r.ec != std::errc() || r.ptr != text.data() + n) return false;
    decimals = static_cast<int>(fracDigits);
    return true;
}

Worksheet worksheetFromTreeList(const platform::TTreeList& tree, const std::string& sheetName) {
    const int ncols = tree.columnCount();
    std::vector<Column> columns;
    columns.reserve(static_cast<std::size_t>(ncols));
    for (int c = 0; c < ncols; ++c) {
        const platform::TTreeListColumn* col = tree.column(c);
        Column out;
        out.caption = col->caption();
        out.widthPixels = col->width();
        out.hidden = !col->visible();
        out.align = alignOf(col->alignment());
        columns.push_back(std::move(out));
    }
    // Copied out now because columns is moved into the sheet below.
    std::vector<Align> aligns;
    for (const Column& c : columns) aligns.push_back(c.align);

    Worksheet sheet(sheetName, std::move(columns), static_cast<std::size_t>(tree.totalCount()));
    // Depth first without recursion: a stack of (node, depth), children pushed in reverse.
    std::vector<std::pair<const platform::TTreeListNode*, int>> stack;
    // Pushed last to first so that item 0 is popped first. With roots A and D, and B and C under
    // A, the rows come out as A, B, C, D.
    for (int i = tree.count() - 1; i >= 0; --i) stack.emplace_back(tree.item(i), 0);
    while (!stack.empty()) {
        // A copy, not a reference: pop_back and the pushes below would invalidate a reference into
        // the stack.
        const auto [node, depth] = stack.back();
        stack.pop_back();
        sheet.beginRow(depth);
        for (int c = 0; c < ncols; ++c) appendCell(sheet, node->cell(c), aligns[c]);
        for (int i = node->count() - 1; i >= 0; --i) stack.emplace_back(node->item(i), depth + 1);
    }
    sheet.finish();
    return sheet;
}

}  // namespace xls
