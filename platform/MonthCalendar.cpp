#include "platform/MonthCalendar.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QWidget>

namespace platform {

// ---- TMonthCalendar

namespace {

QDate toQDate(std::chrono::year_month_day d) {
    return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                 static_cast<int>(static_cast<unsigned>(d.day())));
}

std::chrono::year_month_day fromQDate(QDate d) {
    return std::chrono::year_month_day{std::chrono::year(d.year()),
                                       std::chrono::month(static_cast<unsigned>(d.month())),
                                       std::chrono::day(static_cast<unsigned>(d.day()))};
}

}  // namespace

TMonthCalendar::TMonthCalendar(TWinControl* parent)
    : TControl(parent, newWidget<QCalendarWidget>()) {
    auto* c = static_cast<QCalendarWidget*>(widget());
    c->setGridVisible(true);
    // The application is Chinese: month and day names as in China, not Qt's default locale.
    c->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    QObject::connect(c, &QCalendarWidget::clicked, [this] { click(); });
    setBounds(0, 0, 267, 143);
}

std::chrono::year_month_day TMonthCalendar::date() const {
    return fromQDate(static_cast<QCalendarWidget*>(widget())->selectedDate());
}

void TMonthCalendar::setDate(std::chrono::year_month_day d) {
    static_cast<QCalendarWidget*>(widget())->setSelectedDate(toQDate(d));
}

void TMonthCalendar::pickDate(std::chrono::year_month_day d) {
    setDate(d);
    click();
}

int TMonthCalendar::neededHeight() const {
    return widget()->minimumSizeHint().height();
}

std::chrono::year_month_day TMonthCalendar::today() {
    return fromQDate(QDate::currentDate());
}

}  // namespace platform
