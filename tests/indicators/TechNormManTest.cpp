// The indicator tree: rows from bill items and from projects, and the indices the user keeps.
#include <cmath>

#include "records/InfoMan.h"
#include "tests/indicators/TechNormFixture.h"

namespace indicatorstest {
namespace {

namespace col = TechNormColumn;
using platform::TTreeListNode;

// Texts of the row's cells 0 to 12.
std::vector<std::string> Cells(const TTreeListNode* row) {
    // Hidden columns are read as well, since the manager fills them like the others.
    std::vector<std::string> texts;
    for (int c = 0; c < col::Count; ++c) texts.push_back(row->text(c));
    return texts;
}

TEST_F(TechNormTest, BindingHidesTheHelperColumns) {
    for (int c = 0; c < col::Count; ++c) {
        // These four are hidden but still filled, as the cell texts in the tests below show.
        const bool hidden =
            c == col::SqCost || c == col::UCost || c == col::Audit || c == col::Present;
        EXPECT_EQ(Tree->column(c)->visible(), !hidden) << c;
    }
}

TEST_F(TechNormTest, ItemRowsShowThePricedItemsWithOutlineNumbers) {
    // The index text holds the current index first and the audit index second. The price is 1000 /
    // 2.5 = 400, so the present value is 1.21 / 1.1 × 400 = 440.
    TBQItem* a = Item(&ItemRoot, 1, "A", 2.5, 1000, "1.1;1.21");
    TIoMemNode* aNode = ItemRoot.GetItem(0);
    TBQItem* a1 = Item(aNode, 2, "A1", 3, 10, "1;2");
    // Without a quantity there is nothing to divide by: the quantity, unit cost and price cells
    // stay blank and the present value is 0.
    TBQItem* a11 = Item(aNode->GetItem(0), 1, "A11", 0, 0, "1.1");
    // Kind 3 is not shown and takes no number, so A3, the third child in the source, is numbered
    // 1.2.
    TBQItem* other = Item(aNode, 3, "A2", 1, 1);
    Item(aNode->GetItem(1), 1, "A21", 1, 1);      // below an item of another kind: not shown
    // 1 / 1000 = 0.001 remains in the unit cost, but the price, rounded to two places, would be
    // 0.00 and is left blank.
    TBQItem* a3 = Item(aNode, 1, "A3", 1000, 1);  // a unit price that rounds to 0
    Item(&ItemRoot, 5, "B", 1, 1);
    TBQItem* c = Item(&ItemRoot, 2, "C", 4, -2);
    // The quoted empty element keeps the current index empty and 0.98 in second place. Without a
    // current index the present value is 0.
    TBQItem* c1 = Item(ItemRoot.GetItem(2), 1, "C1", 1, 100, "\"\";0.98");
    Man.SetSourceRoot(&ItemRoot);

    ASSERT_TRUE(Man.RebuildRows());

    // The two top rows are A and C; with A1, A11, A3 and C1 there are six.
    ASSERT_EQ(Tree->count(), 2);
    EXPECT_EQ(Tree->totalCount(), 6);
    EXPECT_EQ(RowOf(other), nullptr);
    // The row of A1 shows the rounding: 10 / 3 stays 3.33333333333333 as the unit cost but becomes
    // 3.33 as the price, and the present value builds on the price: 2 / 1 × 3.33 = 6.66.
    const std::vector<std::pair<TBQItem*, std::vector<std::string>>> expected = {
        // seq, code, name, features, unit, qty, sq, unit cost, total, price, cur, audit, present
        {a,
         {"1", "A", "项目A", "特征A", "m³", "2.500", "2.5", "400", "1000", "400", "1.1", "1.21",
          ""}},
        {a1,
         {"1.1", "A1", "项目A1", "特征A1", "m³", "3.000", "3", "3.33333333333333", "10", "3.33",
          "1", "2", "6.66"}},
        {a11, {"1.1.1", "A11", "项目A11", "特征A11", "m³", "", "0", "", "", "", "1.1", "", "0"}},
        {a3,
         {"1.2", "A3", "项目A3", "特征A3", "m³", "1000.000", "1000", "0.001", "1", "", "", "",
          "0"}},
        {c, {"2", "C", "项目C", "特征C", "m³", "4.000", "4", "-0.5", "-2", "-0.5", "", "", "0"}},
        {c1,
         {"2.1", "C1", "项目C1", "特征C1", "m³", "1.000", "1", "100", "100", "100", "", "0.98",
          "0"}},
    };
    for (const auto& [item, cells] : expected) {
        TTreeListNode* row = RowOf(item);
        ASSERT_NE(row, nullptr) << item->Code;
        std::vector<std::string> actual = Cells(row);
        if (item == a) {
            // 1.21 / 1.1 × 400, in floating point.
            EXPECT_NEAR(std::get<double>(row->value(col::Present)), 440, 1e-9);
            // The present value was compared with a tolerance above; its exact text depends on
            // floating-point rounding, so it is left out of the comparison of texts.
            actual[col::Present].clear();
        }
        EXPECT_EQ(actual, cells) << item->Code;
        EXPECT_TRUE(row->expanded() || !row->hasChildren()) << item->Code;
    }
    // Numbers stay numbers for the export; the quantity and the outline number are texts.
    EXPECT_TRUE(std::holds_alternative<double>(RowOf(a)->value(col::Total)));
    EXPECT_TRUE(std::holds_alternative<std::string>(RowOf(a)->value(col::Qty)));
    // Rebuilding replaces the rows.
    ASSERT_TRUE(Man.RebuildRows());
    EXPECT_EQ(Tree->totalCount(), 6);
}

TEST_F(TechNormTest, ProjectRowsListTheUnitProjectsFlat) {
    TProject* group = Project(nullptr, 6, "G", 10, 5000, "1.1;1.21");
    // The group's project is the object of the root node itself, and it gets the first row.
    TIoMemNode root(group);
    TProject* p1 = Project(&root, 6, "P1", 100, 20000, "1.2");
    TProject* section = Project(&root, 1, "S", 1, 1);
    // P2 lies below a project of kind 1 that has no row, yet it is listed. This differs from the
    // bill items, where an item of another kind hides what is below it.
    TProject* p2 = Project(root.GetItem(1), 6, "P2", 0, 300);
    Project(&root, 3, "X", 1, 1);
    Man.SetSourceRoot(&root);

    ASSERT_TRUE(Man.RebuildRows());

    ASSERT_EQ(Tree->count(), 3);
    EXPECT_EQ(Tree->totalCount(), 3);
    EXPECT_EQ(RowOf(section), nullptr);
    const std::vector<std::pair<TProject*, std::vector<std::string>>> expected = {
        {group, {"1", "G", "工程G", "", "m²", "10.000", "", "", "5000", "500", "1.1", "1.21", ""}},
        {p1, {"2", "P1", "工程P1", "", "m²", "100.000", "", "", "20000", "200", "1.2", "", "0"}},
        {p2, {"3", "P2", "工程P2", "", "m²", "", "", "", "300", "", "", "", "0"}},
    };
    for (const auto& [project, cells] : expected) {
        TTreeListNode* row = RowOf(project);
        ASSERT_NE(row, nullptr) << project->Code;
        std::vector<std::string> actual = Cells(row);
        if (project == group) {
            // The price is 5000 / 10 = 500, so the present value is 1.21 / 1.1 × 500 = 550.
            EXPECT_NEAR(std::get<double>(row->value(col::Present)), 550, 1e-9);
            actual[col::Present].clear();
        }
        EXPECT_EQ(actual, cells) << project->Code;
        // The running number of a project is an integer, whereas a bill item has its outline
        // number as text.
        EXPECT_TRUE(std::holds_alternative<std::int64_t>(row->value(col::Seq)));
    }

    // Editing a project's index stores it in the project.
    TypeCurrentIndex(RowOf(p1), "1.3");
    // The stored text was "1.2", with no audit index; an edit writes both places, so a separator
    // follows the new value.
    EXPECT_EQ(StoredIndexText(TTableClass::Project, p1->ID), "1.3;");
}

TEST_F(TechNormTest, RowsStayWithoutSourceOrWithAnEmptyProjectGroup) {
    Item(&ItemRoot, 1, "A", 1, 1);
    Man.SetSourceRoot(&ItemRoot);
    ASSERT_TRUE(Man.RebuildRows());
    ASSERT_EQ(Tree->count(), 1);

    // False means that the rows were left alone, so the row of the earlier source is still there.
    Man.SetSourceRoot(nullptr);
    EXPECT_FALSE(Man.RebuildRows());
    EXPECT_EQ(Tree->count(), 1);

    // The group has a project of its own but no projects below it. That counts as nothing to show,
    // and the old rows stay.
    TIoMemNode emptyGroup(Project(nullptr, 6, "G", 1, 1));
    Man.SetSourceRoot(&emptyGroup);
    EXPECT_FALSE(Man.RebuildRows());
    EXPECT_EQ(Tree->count(), 1);

    // A bill without items empties the table.
    TIoMemNode emptyBill;
    // This root has no project, so it is read as a bill; an empty bill is a valid source, and the
    // result is true with no rows.
    Man.SetSourceRoot(&emptyBill);
    EXPECT_TRUE(Man.RebuildRows());
    EXPECT_EQ(Tree->count(), 0);

    // A manager without a tree has nowhere to put rows and answers false even with a filled
    // source.
    TTechNormMan unbound;
    unbound.SetSourceRoot(&ItemRoot);
    EXPECT_FALSE(unbound.RebuildRows());
}

TEST_F(TechNormTest, TypingTheCurrentIndexStoresItAtOnce) {
    // An edit replaces the first element and keeps the rest: "1;2;3" with 5 typed becomes "5;2;3".
    // "x y" is stored in quotes, because a bare blank would split it into two elements on reading.
    // Clearing an empty index still writes the separator.
    const struct {
        const char* Before;
        const char* Typed;
        const char* Stored;
        const char* Current;  // after a rebuild
        const char* Audit;
    } cases[] = {
        {"", "1.1", "1.1;", "1.1", ""},         {"1.05;0.98", "1.1", "1.1;0.98", "1.1", "0.98"},
        {"1.05;0.98", "", ";0.98", "", "0.98"}, {"1;2;3", "5", "5;2;3", "5", "2"},
        {"1.05", "x y", "\"x y\";", "x y", ""}, {"", "", ";", "", ""},
    };
    std::vector<TBQItem*> items;
    for (const auto& c : cases)
        items.push_back(
            Item(&ItemRoot, 1, "I" + std::to_string(items.size()), 2.5, 1000, c.Before));
    Man.SetSourceRoot(&ItemRoot);
    ASSERT_TRUE(Man.RebuildRows());

    for (size_t i = 0; i < items.size(); ++i) TypeCurrentIndex(RowOf(items[i]), cases[i].Typed);

    // The rows are made anew from the objects, so the texts checked below are read back from the
    // index texts and are not leftovers of the typing. Rows found before this call must not be
    // used after it.
    Man.Rebuild();
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(StoredIndexText(TTableClass::BQItem, items[i]->ID), cases[i].Stored) << i;
        EXPECT_EQ(RowOf(items[i])->text(col::Exponent), cases[i].Current) << i;
        EXPECT_EQ(RowOf(items[i])->text(col::Audit), cases[i].Audit) << i;
    }
}

TEST_F(TechNormTest, AnEditRecomputesThePresentValue) {
    TBQItem* a = Item(&ItemRoot, 1, "A", 3, 10, "1;1.5");
    Man.SetSourceRoot(&ItemRoot);
    ASSERT_TRUE(Man.RebuildRows());
    TTreeListNode* row = RowOf(a);
    // The price is 10 / 3 rounded to 3.33. With the unrounded quotient the result would be 5,
    // outside the tolerance.
    EXPECT_NEAR(std::get<double>(row->value(col::Present)), 4.995, 1e-9);  // 1.5 × 3.33

    TypeCurrentIndex(row, "0.5");
    // A smaller current index raises the value: 1.5 / 0.5 × 3.33 = 9.99.
    EXPECT_NEAR(std::get<double>(row->value(col::Present)), 9.99, 1e-9);
    // A text that is not a number makes the present value 0 but is stored as typed.
    TypeCurrentIndex(row, "abc");
    EXPECT_EQ(row->text(col::Present), "0");
    EXPECT_EQ(StoredIndexText(TTableClass::BQItem, a->ID), "abc;1.5");
}

TEST_F(TechNormTest, OnlyTheCurrentIndexOpensAnEditor) {
    TBQItem* a = Item(&ItemRoot, 1, "A", 3, 10, "1;2");
    Man.SetSourceRoot(&ItemRoot);
    ASSERT_TRUE(Man.RebuildRows());
    TTreeListNode* row = RowOf(a);
    for (int c = 0; c < col::Count; ++c) {
        Tree->clickCell(row, c);
        EXPECT_EQ(Tree->editing(), c == col::Exponent) << c;
        // Closes the editor before the next column, so that an editor left open cannot be taken
        // for one opened by the next click.
        Tree->cancelEditor();
    }
    // Typing on a read-only cell changes nothing and stores nothing.
    Tree->clickCell(row, col::Name);
    Tree->typeText("x");
    Tree->pressKey(13);
    EXPECT_EQ(row->text(col::Name), "项目A");
    EXPECT_EQ(StoredIndexText(TTableClass::BQItem, a->ID), "1;2");
}

TEST_F(TechNormTest, ApplyingAnIndexToAllRowsStoresEveryRow) {
    TBQItem* a = Item(&ItemRoot, 1, "A", 2.5, 1000, "1.05;0.98");
    TBQItem* a1 = Item(ItemRoot.GetItem(0), 2, "A1", 1, 1);
    TBQItem* a11 = Item(ItemRoot.GetItem(0)->GetItem(0), 1, "A11", 1, 1, "1;2;3");
    TBQItem* b = Item(&ItemRoot, 2, "B", 1, 1);
    Man.SetSourceRoot(&ItemRoot);
    // The call works through the rows of the tree, not through the source, so before the first
    // rebuild it stores nothing although a source is set.
    Man.ApplyIndexToAll("1.2");  // no rows yet: nothing
    EXPECT_EQ(StoredIndexText(TTableClass::BQItem, a->ID), "1.05;0.98");
    ASSERT_TRUE(Man.RebuildRows());

    Man.ApplyIndexToAll("1.2");
    // Nested rows are reached too, and just the first element changes: "1;2;3" becomes "1.2;2;3",
    // and an item without an index text gets "1.2;".
    const std::vector<std::pair<TBQItem*, std::string>> applied = {
        {a, "1.2;0.98"}, {a1, "1.2;"}, {a11, "1.2;2;3"}, {b, "1.2;"}};
    for (const auto& [item, stored] : applied) {
        EXPECT_EQ(StoredIndexText(TTableClass::BQItem, item->ID), stored) << item->Code;
        EXPECT_EQ(RowOf(item)->text(col::Exponent), "1.2") << item->Code;
    }
    // The present value follows the new index at once, with no rebuild: 0.98 / 1.2 × 400 is about
    // 326.67.
    EXPECT_NEAR(std::get<double>(RowOf(a)->value(col::Present)), 0.98 / 1.2 * 400, 1e-9);

    // An empty text clears every current index.
    Man.ApplyIndexToAll("");
    const std::vector<std::pair<TBQItem*, std::string>> cleared = {
        {a, ";0.98"}, {a1, ";"}, {a11, ";2;3"}, {b, ";"}};
    // After the rebuild the cells come from the stored texts, which shows that an empty first
    // element reads back as an empty index.
    Man.Rebuild();
    for (const auto& [item, stored] : cleared) {
        EXPECT_EQ(StoredIndexText(TTableClass::BQItem, item->ID), stored) << item->Code;
        EXPECT_EQ(RowOf(item)->text(col::Exponent), "") << item->Code;
    }
}

}  // namespace
}  // namespace indicatorstest

namespace indicatorstest {
namespace {

// The records manager creates the indicator manager through its factory; the module binds it to
// the window's tree, and "应用全部" reaches it through ApplyCurrentIndex.
TEST_F(TechNormTest, TheRecordsManagerDrivesTheManagerItCreated) {
    TBQItem* a = Item(&ItemRoot, 1, "A", 2.5, 1000, "1.05;0.98");
    InfoManFactories factories;
    // The records manager gets its indicator manager from this factory, so it holds the concrete
    // class this test casts to below.
    factories.CreateTechNormMan = [](TInfoMan&) -> std::unique_ptr<TechNormManIntf> {
        return std::make_unique<TTechNormMan>();
    };
    // The window's tree outlives the records manager, as in the module: the manager takes its
    // handlers off the tree when it goes.
    platform::TTreeList tree(nullptr);
    // This tree is separate from the fixture's own, which stays bound to the fixture's manager;
    // the columns are needed before the binding here as well.
    AddTechNormColumns(tree);
    TInfoMan infoMan(nullptr, factories);
    // Borrowed from the records manager, which keeps the ownership; the pointer is good for as
    // long as infoMan lives.
    auto* man = dynamic_cast<TTechNormMan*>(infoMan.TechNormMan.get());
    ASSERT_NE(man, nullptr);
    man->BindTree(&tree);
    man->SetSourceRoot(&ItemRoot);
    man->Rebuild();
    ASSERT_EQ(tree.count(), 1);

    // The call must reach the same code as ApplyIndexToAll: the current index is replaced and the
    // audit index 0.98 stays.
    infoMan.ApplyCurrentIndex("1.1");
    EXPECT_EQ(StoredIndexText(TTableClass::BQItem, a->ID), "1.1;0.98");
    // Without a bill-of-quantities module there is no source: the rows stay.
    infoMan.RefreshTechNorm();
    EXPECT_EQ(tree.count(), 1);
    EXPECT_EQ(tree.item(0)->text(TechNormColumn::Exponent), "1.1");
}

}  // namespace
}  // namespace indicatorstest
