// The cells of the tree grid's nodes: every kind of value written over every other and
// cleared, beside cells that must stay as they were; texts short and long; columns set in any
// order; columns beyond the stored ones; and what the view is told and shown.
#include <gtest/gtest.h>
#include <QSignalSpy>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Framework.h"
#include "platform/TreeList.h"
#include "platform/TreeListView.h"

using namespace platform;

namespace {

constexpr int kColumns = 14;

std::string chinese(std::size_t characters) {
    std::string s;
    for (std::size_t i = 0; i < characters; ++i) s += i % 2 ? "称" : "名";
    return s;
}

std::string describe(const TCellValue& v) {
    switch (v.index()) {
        case 0:
            return "nothing";
        case 1:
            return "text of " + std::to_string(std::get<std::string>(v).size()) + " bytes";
        case 2:
            return "integer " + std::to_string(std::get<std::int64_t>(v));
        default:
            return "number " + cellText(v);
    }
}

// Values of every kind, and of the sizes at which the packed form changes.
std::vector<TCellValue> sampleValues() {
    return {
        TCellValue{},
        TCellValue{std::string()},
        TCellValue{std::string("km")},
        TCellValue{chinese(6)},  // 18 bytes
        TCellValue{std::string(244, 'a')},
        TCellValue{std::string(245, 'b')},
        TCellValue{chinese(30000)},  // 90,000 bytes
        TCellValue{std::int64_t{0}},
        TCellValue{std::int64_t{-1}},
        TCellValue{std::int64_t{127}},
        TCellValue{std::int64_t{128}},
        TCellValue{std::int64_t{-128}},
        TCellValue{std::int64_t{-129}},
        TCellValue{std::int64_t{INT32_MAX} + 1},
        TCellValue{std::int64_t{INT32_MIN}},
        TCellValue{std::int64_t{INT64_MAX}},
        TCellValue{std::int64_t{INT64_MIN}},
        TCellValue{0.5},
        TCellValue{-3.33},
        TCellValue{1e300},
    };
}

class TreeListCells : public ::testing::Test {
protected:
    void SetUp() override {
        TApplication::ensureQtApp();
        tree = std::make_unique<TTreeList>(nullptr);
        tree->setBounds(0, 0, 800, 300);
        for (int c = 0; c < kColumns; ++c) tree->createColumn();
    }
    QString shown(TTreeListNode* n, int column) const {
        return tree->model()->data(tree->model()->indexOf(n, column), Qt::DisplayRole).toString();
    }
    std::unique_ptr<TTreeList> tree;
};

TEST_F(TreeListCells, EveryKindOverwritesEveryOtherAndClearsWithoutTouchingItsNeighbours) {
    const std::vector<TCellValue> values = sampleValues();
    const TCellValue left{chinese(7)}, right{std::int64_t{-70000}};
    // The cell between two others, and the row's last cell.
    for (const bool last : {false, true}) {
        for (const TCellValue& first : values) {
            for (const TCellValue& second : values) {
                SCOPED_TRACE((last ? "last cell: " : "middle cell: ") + describe(first) + " then " +
                             describe(second));
                TTreeListNode* n = tree->add();
                n->setValue(2, left);
                if (!last) n->setValue(4, right);
                n->setValue(3, first);
                EXPECT_EQ(n->value(3), first);
                n->setValue(3, second);
                EXPECT_EQ(n->value(3), second);
                EXPECT_EQ(n->text(3), cellText(second));
                EXPECT_EQ(n->value(2), left);
                EXPECT_EQ(n->value(4), last ? TCellValue{} : right);
                n->setValue(3, TCellValue{});
                EXPECT_EQ(n->value(3), TCellValue{});
                EXPECT_EQ(n->value(2), left);
                EXPECT_EQ(n->value(4), last ? TCellValue{} : right);
                // The row takes a cell after the cleared one again.
                n->setInt(5, 9);
                EXPECT_EQ(n->value(5), TCellValue{std::int64_t{9}});
                EXPECT_EQ(n->value(3), TCellValue{});
                EXPECT_EQ(n->value(2), left);
                tree->deleteNode(n);
            }
        }
    }
}

TEST_F(TreeListCells, ColumnsSetInAnyOrderKeepTheirOwnValues) {
    struct Set {
        int column;
        TCellValue value;
    };
    const std::vector<Set> sets = {
        {13, TCellValue{std::int64_t{1}}},
        {9, TCellValue{std::string("CB12")}},
        {2, TCellValue{chinese(300)}},
        {0, TCellValue{std::int64_t{7}}},
        {5, TCellValue{2.25}},
        {1, TCellValue{chinese(6)}},
        {9, TCellValue{std::string()}},
        {0, TCellValue{std::string("12")}},
        {2, TCellValue{std::string("短")}},
        {11, TCellValue{std::int64_t{-5}}},
    };
    TTreeListNode* n = tree->add();
    std::vector<TCellValue> expected(kColumns);
    for (const Set& s : sets) {
        n->setValue(s.column, s.value);
        expected[static_cast<size_t>(s.column)] = s.value;
        for (int c = 0; c < kColumns; ++c) {
            SCOPED_TRACE("after column " + std::to_string(s.column) + ", column " +
                         std::to_string(c));
            EXPECT_EQ(n->value(c), expected[static_cast<size_t>(c)]);
            EXPECT_EQ(shown(n, c).toStdString(), cellText(expected[static_cast<size_t>(c)]));
        }
    }
    EXPECT_TRUE(std::holds_alternative<std::monostate>(n->value(3)))
        << "a column passed over reads as nothing, not as an empty text";
    EXPECT_TRUE(std::holds_alternative<std::string>(n->value(9)));
}

TEST_F(TreeListCells, ColumnsBeyondTheStoredOnesReadNothingAndClearingThemTellsNoOne) {
    TTreeListNode* n = tree->add();
    n->setText(0, "名称");
    n->setInt(2, 42);
    QSignalSpy changed(tree->model(), &QAbstractItemModel::dataChanged);
    for (const int c : {3, 13, 40, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(n->value(c), TCellValue{});
        EXPECT_EQ(n->text(c), "");
        n->setValue(c, TCellValue{});
    }
    n->setText(-1, "x");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(n->text(0), "名称");
    EXPECT_EQ(n->value(2), TCellValue{std::int64_t{42}});

    // Clearing a stored cell, even the last, is a change; clearing it twice is not.
    n->setValue(2, TCellValue{});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().column(), 2);
    n->setValue(2, TCellValue{});
    n->setValue(1, TCellValue{});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(n->text(0), "名称");

    // A column past the grid's own keeps its value for the code that put it there.
    n->setText(30, chinese(100));
    EXPECT_EQ(n->text(30), chinese(100));
    EXPECT_EQ(n->value(29), TCellValue{});
}

TEST_F(TreeListCells, ATextReadInPlaceCanBeWrittenBackIntoTheSameRow) {
    TTreeListNode* n = tree->add();
    const std::string content = chinese(200);
    n->setText(1, content);
    n->setInt(2, 5);
    // Into a column past the last (the row grows) and over the text's own neighbour.
    n->setText(12, std::get<std::string_view>(n->cell(1)));
    EXPECT_EQ(n->text(12), content);
    n->setText(0, std::get<std::string_view>(n->cell(12)));
    EXPECT_EQ(n->text(0), content);
    n->setText(1, std::get<std::string_view>(n->cell(1)).substr(3, 6));
    EXPECT_EQ(n->text(1), content.substr(3, 6));
    EXPECT_EQ(n->value(2), TCellValue{std::int64_t{5}});
    EXPECT_EQ(n->text(12), content);
    // A short text kept among the row's other cells.
    n->setText(13, std::get<std::string_view>(n->cell(1)));
    n->setText(3, std::get<std::string_view>(n->cell(13)));
    EXPECT_EQ(n->text(3), content.substr(3, 6));
    EXPECT_EQ(n->text(13), content.substr(3, 6));
}

}  // namespace
