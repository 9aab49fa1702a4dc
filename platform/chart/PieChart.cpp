#include "platform/chart/PieChart.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>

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

}  // namespace

TPieChart::TPieChart(TWinControl* parent) : TWinControl(parent, new QChartView()) {
    QChartView* view = viewOf(*this);
    view->setRenderHint(QPainter::Antialiasing);
    QChart* chart = view->chart();
    auto* series = new QPieSeries();
    series->setPieSize(0.4);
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
    for (const TChartSlice& slice : slices) {
        if (slice.Amount <= 0) continue;
        const QString label = QStringLiteral("%1<br>%2 (%3%)")
                                  .arg(qs(slice.Name))
                                  .arg(slice.Amount, 0, 'f', 2)
                                  .arg(100.0 * slice.Amount / total, 0, 'f', 1);
        QPieSlice* part = series->append(label, slice.Amount);
        part->setLabelVisible(true);
        part->setLabelPosition(QPieSlice::LabelOutside);
        part->setLabelArmLengthFactor(0.08);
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
