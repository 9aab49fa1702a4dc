// Runs in a process of its own: a control must be creatable as the very first
// object, before anybody created the Qt application.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/TreeList.h"

TEST(FirstControl, TreeListCreatesTheApplicationItself) {
    ASSERT_EQ(QApplication::instance(), nullptr);
    platform::TTreeList tree(nullptr);
    EXPECT_NE(QApplication::instance(), nullptr);
    EXPECT_EQ(tree.count(), 0);
}
