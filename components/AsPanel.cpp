#include "components/AsPanel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/canvas/QtCanvas.h"

namespace components {

using platform::TCanvas;
using platform::TColor;
using platform::TRect;

void FillGradient(TCanvas& canvas, const TRect& r, TColor from, TColor to,
                  TAsGradientDirection direction) {
    const TColor c1 = platform::colorToRGB(from);
    const TColor c2 = platform::colorToRGB(to);
    if (c1 == c2) {
        canvas.fillRect(r, c1);
        return;
    }
    if (r.isEmpty()) return;
    const bool across = direction == gdHorizontal;
    const int n = across ? r.width() : r.height();
    auto strip = [&](int i, TColor c) {
        if (across)
            canvas.fillRect({r.Left + i, r.Top, r.Left + i + 1, r.Bottom}, c);
        else
            canvas.fillRect({r.Left, r.Top + i, r.Right, r.Top + i + 1}, c);
    };
    // The formulas divide by n div 2 and n - 1; a single strip shows the first colour.
    if (n == 1) {
        strip(0, c1);
        return;
    }
    const int half = n / 2;
    const int m = n - 1;
    struct Channel {
        int s, e, mid, ext, sec;
    };
    auto channel = [&](int s, int e) {
        Channel ch{s, e, 0, 0, 0};
        ch.mid = s + (e - s) * 15 / 40;
        ch.ext = s + (ch.mid - s) * n / half;
        ch.sec = 2 * ch.mid - e;
        return ch;
    };
    const Channel chans[3] = {channel(platform::redOf(c1), platform::redOf(c2)),
                              channel(platform::greenOf(c1), platform::greenOf(c2)),
                              channel(platform::blueOf(c1), platform::blueOf(c2))};
    auto value = [&](const Channel& ch, int i) {
        int v;
        if (i < half)
            v = ch.s + (ch.ext - ch.s) * i / m;
        else if (i == half)
            v = ch.mid;
        else
            v = ch.sec + (ch.e - ch.sec) * i / m;
        return std::clamp(v, 0, 255);
    };
    for (int i = 0; i < n; ++i)
        strip(i, platform::rgbColor(value(chans[0], i), value(chans[1], i), value(chans[2], i)));
}

TAsPanel::TAsPanel(QWidget* parent)
    : QWidget(parent), color_(platform::clBtnFace), colorTo_(platform::clBtnFace) {
    resize(150, 80);
    setAutoFillBackground(false);
    updateMargins();
}

TAsPanel::~TAsPanel() = default;

void TAsPanel::SetColor(TColor c) {
    color_ = c;
    update();
}

void TAsPanel::SetColorTo(TColor c) {
    colorTo_ = c;
    update();
}

void TAsPanel::SetGradientDirection(TAsGradientDirection d) {
    direction_ = d;
    update();
}

void TAsPanel::SetBorderWidth(int w) {
    borderWidth_ = std::max(w, 0);
    updateMargins();
    update();
}

void TAsPanel::SetBorderStyle(TBorderStyle s) {
    if (s == borderStyle_) return;
    borderStyle_ = s;
    updateMargins();
    update();
}

void TAsPanel::SetCtl3D(bool on) {
    if (on == ctl3D_) return;
    ctl3D_ = on;
    if (borderStyle_ == TBorderStyle::bsSingle) {
        updateMargins();
        update();
    }
}

void TAsPanel::SetAutoSize(bool on) {
    autoSize_ = on;
    doAutoSize();
}

TCreateParams TAsPanel::CreateParams() const {
    TCreateParams p;
    p.ThinBorder = borderStyle_ == TBorderStyle::bsSingle;
    if (ctl3D_ && p.ThinBorder) {
        p.ThinBorder = false;
        p.ClientEdge = true;
    }
    // A resize invalidates the whole panel itself.
    p.HRedraw = false;
    p.VRedraw = false;
    p.WinClassName = kWinClassName;
    return p;
}

int TAsPanel::borderSize() const {
    const TCreateParams p = CreateParams();
    return p.ClientEdge ? 2 : p.ThinBorder ? 1 : 0;
}

TRect TAsPanel::ClientRect() const {
    const int b = borderSize();
    return {0, 0, std::max(width() - 2 * b, 0), std::max(height() - 2 * b, 0)};
}

TRect TAsPanel::AdjustClientRect(TRect r) const {
    r.Left += borderWidth_;
    r.Top += borderWidth_;
    r.Right -= borderWidth_;
    r.Bottom -= borderWidth_;
    return r;
}

bool TAsPanel::CanAutoSize(int& newWidth, int& newHeight) const {
    if (docking_) return false;
    bool any = false;
    int right = 0, bottom = 0;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden()) continue;
        any = true;
        right = std::max(right, w->x() + w->width());
        bottom = std::max(bottom, w->y() + w->height());
    }
    if (!any) return false;
    const QMargins m = contentsMargins();
    newWidth = right + m.right();
    newHeight = bottom + m.bottom();
    return true;
}

void TAsPanel::doAutoSize() {
    if (!autoSize_) return;
    int w = width(), h = height();
    if (!CanAutoSize(w, h)) return;
    switch (align_) {
        case TAlign::alTop:
        case TAlign::alBottom:
            resize(width(), h);
            break;
        case TAlign::alLeft:
        case TAlign::alRight:
            resize(w, height());
            break;
        case TAlign::alClient:
            break;
        default:
            resize(w, h);
            break;
    }
}

void TAsPanel::DockDrop(QWidget* client) {
    // Taking itself or an ancestor as a child would make the widget tree a cycle.
    if (!client || client == this || client->isAncestorOf(this)) return;
    if (!autoSize_) {
        dockIn(client);
        return;
    }
    // Held until the client sits in the panel, so the panel keeps the size it takes here.
    struct Flag {
        bool& f;
        explicit Flag(bool& v) : f(v) { f = true; }
        ~Flag() { f = false; }
    } guard(docking_);
    const int w = client->width();
    const int h = client->height();
    switch (align_) {
        case TAlign::alTop:
            if (height() == 0) resize(width(), h);
            break;
        case TAlign::alBottom:
            if (height() == 0) setGeometry(x(), y() - h, width(), h);
            break;
        case TAlign::alLeft:
            if (width() == 0) resize(w, height());
            break;
        case TAlign::alRight:
            if (width() == 0) setGeometry(x() - w, y(), w, height());
            break;
        default:
            break;
    }
    dockIn(client);
}

void TAsPanel::dockIn(QWidget* client) {
    dockClient_ = client;
    if (client->parentWidget() != this) client->setParent(this);
    layoutDockClient();
    client->show();
}

void TAsPanel::Click() {
    if (OnClick) OnClick(this);
}

void TAsPanel::Paint(TCanvas& canvas) {
    TRect r = ClientRect();
    if (colorTo_ == platform::clNone || colorTo_ == color_) {
        canvas.fillRect(r, color_);
    } else {
        // Narrowed as the panel always did; only the left edge moves in by one width.
        const int w = borderWidth_;
        r.Left += w;
        r.Right -= 2 * w;
        r.Bottom -= 2 * w;
        FillGradient(canvas, r, color_, colorTo_, direction_);
    }
    if (OnPaint) {
        // Canvas() is this canvas for the handler and nothing once the paint is over.
        struct Current {
            TCanvas*& slot;
            TCanvas* saved;
            Current(TCanvas*& s, TCanvas* c) : slot(s), saved(s) { slot = c; }
            ~Current() { slot = saved; }
        } current(canvas_, &canvas);
        OnPaint(this);
    }
}

void TAsPanel::paintBorder(TCanvas& canvas) {
    const TCreateParams p = CreateParams();
    const int w = width(), h = height();
    if (p.ThinBorder) {
        canvas.frameRect({0, 0, w, h}, platform::clWindowFrame);
    } else if (p.ClientEdge) {
        canvas.fillRect({0, 0, w - 1, 1}, platform::clBtnShadow);
        canvas.fillRect({0, 0, 1, h - 1}, platform::clBtnShadow);
        canvas.fillRect({0, h - 1, w, h}, platform::clBtnHighlight);
        canvas.fillRect({w - 1, 0, w, h}, platform::clBtnHighlight);
        canvas.fillRect({1, 1, w - 2, 2}, platform::cl3DDkShadow);
        canvas.fillRect({1, 1, 2, h - 2}, platform::cl3DDkShadow);
        canvas.fillRect({1, h - 2, w - 1, h - 1}, platform::cl3DLight);
        canvas.fillRect({w - 2, 1, w - 1, h - 1}, platform::cl3DLight);
    }
}

void TAsPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    platform::TQtCanvas canvas(painter);
    paintBorder(canvas);
    const int b = borderSize();
    const TRect client = ClientRect();
    painter.translate(b, b);
    painter.setClipRect(QRect(0, 0, client.width(), client.height()));
    Paint(canvas);
}

void TAsPanel::resizeEvent(QResizeEvent*) {
    update();
    layoutDockClient();
    if (OnResize) OnResize(this);
}

void TAsPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) clickPending_ = true;
    QWidget::mousePressEvent(event);
}

void TAsPanel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = clickPending_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) clickPending_ = false;
    if (click) Click();
    QWidget::mouseReleaseEvent(event);
}

void TAsPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
}

bool TAsPanel::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) doAutoSize();
    return QWidget::event(event);
}

void TAsPanel::updateMargins() {
    const int m = borderSize() + borderWidth_;
    setContentsMargins(m, m, m, m);
    layoutDockClient();
}

void TAsPanel::layoutDockClient() {
    if (!dockClient_ || dockClient_->parentWidget() != this) return;
    dockClient_->setGeometry(contentsRect());
}

}  // namespace components
