// In-memory trees and the price summary.
#include <gtest/gtest.h>

#include "host/MemTree.h"

namespace {

TEST(MemTreeTest, ChildrenInOrderWithParentAndData) {
    TBQItem a, b, c;
    TIoMemTree tree;
    TIoMemNode* first = tree.Add(&a);
    TIoMemNode* second = tree.Add(&b);
    TIoMemNode* child = first->AddChild(&c);
    ASSERT_EQ(tree.GetCount(), 2);
    EXPECT_EQ(tree.GetItem(0), first);
    EXPECT_EQ(tree.GetItem(1), second);
    EXPECT_EQ(first->GetCount(), 1);
    EXPECT_EQ(first->GetItem(0)->Data, &c);
    EXPECT_EQ(child->Parent, first);
    EXPECT_THROW(first->GetItem(1), std::out_of_range);
    tree.Clear();
    EXPECT_EQ(tree.GetCount(), 0);
}

TEST(MemTreeTest, CalcTreeRefreshAndPriceSummaryLookUp) {
    TCalcTree tree;
    TCalcItem line("ZZJ", 12.5);
    int refreshed = 0;
    tree.RefreshNodeList();  // nothing installed: nothing happens
    tree.OnRefresh = [&](TCalcTree& t) {
        ++refreshed;
        t.Clear();
        t.Add(&line);
    };
    tree.RefreshNodeList();
    EXPECT_EQ(refreshed, 1);
    ASSERT_EQ(tree.GetCount(), 1);
    EXPECT_EQ(static_cast<TCalcItem*>(tree.GetItem(0)->Data)->Amount, 12.5);

    TPriceSumTree sums;
    sums.Amounts["RGF"] = 100.25;
    double amount = 0;
    EXPECT_TRUE(sums.FindCode("RGF", amount));
    EXPECT_EQ(amount, 100.25);
    amount = 0;
    EXPECT_FALSE(sums.FindCode("rgf", amount));
    EXPECT_EQ(amount, 0);
}

}  // namespace
