// Long work shows the wait cursor at once and a progress window only after the delay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include "platform/BusyWork.h"
#include "platform/Framework.h"

using platform::TBusyWork;

namespace {

Qt::CursorShape OverrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

int ProgressWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) ++n;
    return n;
}

}  // namespace

TEST(BusyWorkTest, WaitCursorForTheOutermostScopeOnly) {
    platform::TApplication::ensureQtApp();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        TBusyWork outer("外");
        EXPECT_TRUE(TBusyWork::active());
        EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
        {
            TBusyWork inner("内");
            EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
        }
        EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    }
    EXPECT_FALSE(TBusyWork::active());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(BusyWorkTest, ProgressAfterTheDelayWhileAWindowIsShown) {
    platform::TApplication::ensureQtApp();
    QWidget window;
    {
        // No window on screen: no progress window, however long the work.
        TBusyWork work("处理", 10, 0);
        work.step(1);
        EXPECT_FALSE(work.progressShown());
    }
    window.show();
    {
        TBusyWork work("处理", 10, 200);
        work.step(1);  // still within the delay
        EXPECT_FALSE(work.progressShown());
        QThread::msleep(250);
        work.step(2);
        EXPECT_TRUE(work.progressShown());
        EXPECT_EQ(ProgressWindows(), 1);
        {
            TBusyWork nested("内层", 5, 0);
            nested.step(3);
            EXPECT_FALSE(nested.progressShown());  // the outer scope shows the progress
        }
        work.step(10);
    }
    EXPECT_EQ(ProgressWindows(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
