#include "platform/Panel.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/ControlGeometry.h"
#include "platform/QtText.h"

namespace platform {

// ---- TPanel

namespace {

class PanelWidget : public QWidget {
public:
    explicit PanelWidget(TPanel* p) : panel_(p) {}
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int bw = panel_->bevelOuter() == TBevel::None ? 0 : panel_->bevelWidth();
        if (bw > 0) {
            const bool raised = panel_->bevelOuter() == TBevel::Raised;
            const QColor light = toQColor(clBtnHighlight), dark = toQColor(clBtnShadow);
            for (int i = 0; i < bw; ++i) {
                const QRect r = rect().adjusted(i, i, -i - 1, -i - 1);
                painter.setPen(raised ? light : dark);
                painter.drawLine(r.topLeft(), r.topRight());
                painter.drawLine(r.topLeft(), r.bottomLeft());
                painter.setPen(raised ? dark : light);
                painter.drawLine(r.bottomLeft(), r.bottomRight());
                painter.drawLine(r.topRight(), r.bottomRight());
            }
        }
        if (!panel_->caption().empty()) {
            painter.setPen(toQColor(panel_->font().Color));
            painter.drawText(rect(), Qt::AlignCenter, qs(panel_->caption()));
        }
    }

private:
    TPanel* panel_;
};

}  // namespace

TPanel::TPanel(TWinControl* parent) : TWinControl(parent, newWidget<PanelWidget>(this)) {
    setColor(clBtnFace);
    setBounds(0, 0, 185, 41);
}

void TPanel::setBevelOuter(TBevel b) {
    bevelOuter_ = b;
    widget()->update();
    realign();
}

void TPanel::setBevelWidth(int w) {
    bevelWidth_ = std::max(0, w);
    widget()->update();
    realign();
}

TRect TPanel::clientRect() const {
    const int bw = bevelOuter_ == TBevel::None ? 0 : bevelWidth_;
    return ltwh(bw, bw, width() - 2 * bw, height() - 2 * bw);
}

}  // namespace platform
