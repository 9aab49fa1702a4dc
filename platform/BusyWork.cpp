#include "platform/BusyWork.h"

#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QWidget>

#include "platform/QtText.h"

namespace platform {

namespace {

int depth = 0;

// Someone can see a progress window: a screen, or (without one) a window already shown.
bool progressSeen() {
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal") return true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}

}  // namespace

struct TBusyWork::Impl {
    bool outermost = false;
    std::string caption;
    int total = 0;
    int delayMs = 500;
    QElapsedTimer clock;
    qint64 lastPaint = 0;
    std::unique_ptr<QProgressDialog> progress;
};

TBusyWork::TBusyWork(const std::string& caption, int total, int delayMs)
    : impl_(std::make_unique<Impl>()) {
    impl_->caption = caption;
    impl_->total = total;
    impl_->delayMs = delayMs;
    impl_->clock.start();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    impl_->outermost = depth++ == 0;
    if (impl_->outermost) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyWork::~TBusyWork() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    impl_->progress.reset();
    if (depth > 0) --depth;
    if (impl_->outermost) QGuiApplication::restoreOverrideCursor();
}

void TBusyWork::step(int done) {
    if (!impl_->outermost) return;
    const qint64 now = impl_->clock.elapsed();
    if (now < impl_->delayMs) return;
    if (!impl_->progress) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !progressSeen()) return;
        // Not modal: a modal one would take input while the work still runs.
        impl_->progress = std::make_unique<QProgressDialog>(
            qs(impl_->caption), QString(), 0, impl_->total, QApplication::activeWindow());
        impl_->progress->setMinimumDuration(0);
        impl_->progress->setAutoClose(false);
        impl_->progress->setAutoReset(false);
        impl_->progress->setValue(impl_->total > 0 ? std::min(done, impl_->total) : 0);
        impl_->progress->show();
        // Once, to bring the window up; user input waits for the work.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        impl_->lastPaint = now;
        return;
    }
    if (now - impl_->lastPaint < 50) return;  // a few repaints a second are enough
    impl_->lastPaint = now;
    // Unknown totals keep the bar busy.
    impl_->progress->setValue(impl_->total > 0 ? std::min(done, impl_->total) : 0);
    impl_->progress->repaint();
}

bool TBusyWork::progressShown() const {
    return impl_->progress && impl_->progress->isVisible();
}

bool TBusyWork::active() {
    return depth > 0;
}

}  // namespace platform
