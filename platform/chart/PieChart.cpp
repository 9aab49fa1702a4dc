#include "platform/chart/PieChart.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QLegend>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QWidget>
#include <algorithm>

#include "platform/QtText.h"

namespace platform {

namespace {

QChartView* viewOf(const TPieChart& chart) {
    return static_cast<QChartView*>(chart.widget());
}

QPieSeries* seriesOf(const TPieChart& chart) {
    QChart* c = viewOf(chart)->chart();
    return c->series().isEmpty() ? nullptr : static_cast<QPieSeries*>(c->series().front());
}

// Sets the chart's width from its parent's at every resize of the parent.
class TWidthFollower : public QObject {
public:
    TWidthFollower(TPieChart& chart, double share, int minWidth)
        : QObject(chart.widget()), Chart(chart), Share(share), MinWidth(minWidth) {}
    void apply() {
        if (!Chart.parent()) return;
        const int width =
            std::max(MinWidth, static_cast<int>(Chart.parent()->widget()->width() * Share));
        if (width != Chart.width()) Chart.setWidth(width);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) apply();
        return QObject::eventFilter(watched, event);
    }

private:
    TPieChart& Chart;
    double Share;
    int MinWidth;
};

}  // namespace

void TPieChart::followParentWidth(double share, int minWidth) {
    if (!parent()) return;
    auto* follower = new TWidthFollower(*this, share, minWidth);
    parent()->widget()->installEventFilter(follower);
    follower->apply();
}

TPieChart::TPieChart(TWinControl* parent) : TWinControl(parent, new QChartView()) {
    QChartView* view = viewOf(*this);
    view->setRenderHint(QPainter::Antialiasing);
    QChart* chart = view->chart();
    auto* series = new QPieSeries();
    // A little right of the middle: the small slices, which come after the large first one,
    // sit at the top left, and their labels need the room on that side.
    series->setPieSize(0.36);
    series->setHorizontalPosition(0.53);
    chart->addSeries(series);
    // The slices carry their own labels: a legend has no room for amounts beside a tree.
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
}

void TPieChart::setTitle(const std::string& title) {
    viewOf(*this)->chart()->setTitle(qs(title));
}

void TPieChart::setSlices(const std::vector<TChartSlice>& slices) {
    QPieSeries* series = seriesOf(*this);
    series->clear();
    double total = 0;
    for (const TChartSlice& slice : slices)
        if (slice.Amount > 0) total += slice.Amount;
    // Labels of small slices side by side would lie over each other: each next one of a run
    // of them stands further out, up to four steps.
    constexpr double kSmallShare = 0.08;
    int smallRun = 0;
    for (const TChartSlice& slice : slices) {
        if (slice.Amount <= 0) continue;
        const double share = slice.Amount / total;
        const QString label = QStringLiteral("%1<br>%2 (%3%)")
                                  .arg(qs(slice.Name))
                                  .arg(slice.Amount, 0, 'f', 2)
                                  .arg(100.0 * share, 0, 'f', 1);
        QPieSlice* part = series->append(label, slice.Amount);
        part->setLabelVisible(true);
        part->setLabelPosition(QPieSlice::LabelOutside);
        smallRun = share < kSmallShare ? smallRun + 1 : 0;
        part->setLabelArmLengthFactor(0.08 + 0.45 * ((std::max(smallRun, 1) - 1) % 4));
    }
}

std::vector<std::string> TPieChart::labels() const {
    std::vector<std::string> result;
    if (QPieSeries* series = seriesOf(*this))
        for (QPieSlice* slice : series->slices())
            result.push_back(
                us(slice->label().replace(QStringLiteral("<br>"), QStringLiteral(" "))));
    return result;
}

}  // namespace platform
