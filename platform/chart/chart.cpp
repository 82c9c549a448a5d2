// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/chart.h"

#include "platform/chart/chart_layout.h"
#include "platform/chart/chart_renderer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

using kestova::chart::AxisRange;
using kestova::chart::ChartLayout;

namespace {

ChartLayout LayoutOf(const TChart& chart, const kestova::chart::ChartView& view) {
    return kestova::chart::LayoutChart(chart.size(), chart.Series().Points(), view,
                                       kestova::chart::DefaultChartFonts());
}

// A plain widget is a filler to assistive technologies; the chart is a chart.
QAccessibleInterface* ChartAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("TChart") || !object || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
}

// Installed before any chart exists: Qt keeps the first interface it makes
// for an object.
const bool kChartFactoryInstalled = [] {
    QAccessible::installFactory(ChartAccessible);
    return true;
}();

// The frame of a focused chart: the theme's deep cobalt, 12:1 on the white
// ground it is drawn on, two pixels in from the edge, so that white lies
// between it and the page around the chart.
const QColor kFocusFrame(0x1b, 0x35, 0x64);

}  // namespace

TChart::TChart(QWidget* parent) : QWidget(parent) {
    (void)kChartFactoryInstalled;
    texts_ = kestova::chart::DefaultChartTexts();
    setAccessibleName(texts_.Title);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A day is loaded point by point, 86,400 of them at a 1 s interval:
    // one repaint is asked for once the changes are done, not one per point.
    series_.OnChanged = [this] {
        if (repaintQueued_) return;
        repaintQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                repaintQueued_ = false;
                update();
            },
            Qt::QueuedConnection);
    };
}

QImage TChart::TeeCreateBitmap() const {
    return kestova::chart::RenderChartPicture(size(), series_.Points(), view_, texts_);
}

void TChart::SetTitle(const QString& title) {
    texts_.Title = title;
    setAccessibleName(title);
    update();
}

void TChart::SetDescription(const QString& description) {
    if (description == accessibleDescription()) return;
    setAccessibleDescription(description);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TChart::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TChart::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TChart::SetBottomAxisTitle(const QString& title) {
    texts_.BottomTitle = title;
    update();
}

void TChart::SetLeftAxisTitle(const QString& title) {
    texts_.LeftTitle = title;
    update();
}

void TChart::UndoZoom() {
    view_ = {};
    update();
}

void TChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kestova::chart::RenderChart(painter, LayoutOf(*this, view_), series_.Points(), texts_,
                                kestova::chart::DefaultChartFonts());
    if (hasFocus()) {
        painter.setPen(QPen(kFocusFrame, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(3, 3, -3, -3));
    }
    if (drag_ == Drag::Zoom) {
        // The zoom rectangle inverts what lies under it, so it shows on any
        // colour and a second drawing would take it away again.
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(dragStart_, dragNow_).normalized());
    }
}

void TChart::mousePressEvent(QMouseEvent* event) {
    if (drag_ != Drag::None) return;
    if (event->button() == Qt::LeftButton)
        drag_ = Drag::Zoom;
    else if (event->button() == Qt::RightButton)
        drag_ = Drag::Pan;
    else
        return;
    dragStart_ = dragNow_ = event->position().toPoint();
    viewAtDragStart_ = view_;
}

void TChart::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::None) return;
    dragNow_ = event->position().toPoint();
    if (drag_ == Drag::Pan) PanBy(dragStart_, dragNow_);
    update();
}

void TChart::mouseReleaseEvent(QMouseEvent* event) {
    const bool zoomEnds = drag_ == Drag::Zoom && event->button() == Qt::LeftButton;
    const bool panEnds = drag_ == Drag::Pan && event->button() == Qt::RightButton;
    if (!zoomEnds && !panEnds) return;
    dragNow_ = event->position().toPoint();
    drag_ = Drag::None;
    if (zoomEnds) ZoomTo(dragStart_, dragNow_);
    if (panEnds) PanBy(dragStart_, dragNow_);
    update();
}

void TChart::wheelEvent(QWheelEvent* event) {
    event->accept();
}

void TChart::ZoomTo(QPoint from, QPoint to) {
    const QPoint delta = to - from;
    if (delta.x() < 0 || delta.y() < 0) {
        view_ = {};
        return;
    }
    if (delta.x() == 0 || delta.y() == 0) return;  // a click, or a line: nothing to zoom into
    const ChartLayout layout = LayoutOf(*this, view_);
    view_.Bottom = AxisRange{layout.PositionAt(from.x()), layout.PositionAt(to.x())};
    view_.Left = AxisRange{layout.ValueAt(to.y()), layout.ValueAt(from.y())};
}

void TChart::PanBy(QPoint from, QPoint to) {
    // Measured against the view when the drag began, so the point under the
    // mouse stays under it.
    const ChartLayout layout = LayoutOf(*this, viewAtDragStart_);
    const double along = layout.PositionAt(from.x()) - layout.PositionAt(to.x());
    const double up = layout.ValueAt(from.y()) - layout.ValueAt(to.y());
    view_.Bottom = AxisRange{layout.Bottom.Minimum + along, layout.Bottom.Maximum + along};
    view_.Left = AxisRange{layout.Left.Minimum + up, layout.Left.Maximum + up};
}
