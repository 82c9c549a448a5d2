// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The day chart: a line chart of one series drawn as a cardinal spline, its
// title, the bottom axis of the points' labels and the left axis of values
// from 0, rendered on screen and into an image of the chart's size.
//
// Mouse: dragging with the left button to the right and down zooms into the
// rectangle dragged; dragging it to the left or up returns to the automatic
// ranges. Dragging with the right button pans. The wheel does nothing.
//
// Accessibility: a chart (its role) named by its title, whose description
// the window sets at every load to the day's figures in words
// (SetDescription), announced to assistive technologies when it changes.
// Tab reaches it, so a screen reader can be sent to it; a focused chart
// shows a frame on the screen, never in its picture.

#include "platform/chart/chart_types.h"
#include "platform/chart/line_series.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

class TChart : public QWidget {
    Q_OBJECT
public:
    // The texts start as the program's: "Tiempo de PING a lo largo del día",
    // "Hora" and "Time (milisegundos)".
    explicit TChart(QWidget* parent = nullptr);

    TLineSeries& Series() { return series_; }
    const TLineSeries& Series() const { return series_; }

    // Draws the chart in its current state (zoom included) into a new image of
    // the chart's size on white; works whether the chart is shown or not.
    QImage TeeCreateBitmap() const;

    // Title and axis titles (set to the program's texts by the window).
    void SetTitle(const QString& title);
    void SetBottomAxisTitle(const QString& title);
    void SetLeftAxisTitle(const QString& title);
    // The accessible description: what the chart shows, in words.
    void SetDescription(const QString& description);
    const kestova::chart::ChartTexts& Texts() const { return texts_; }

    // The ranges set by zooming or panning; empty when automatic.
    const kestova::chart::ChartView& View() const { return view_; }
    void UndoZoom();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Drag { None, Zoom, Pan };

    void ZoomTo(QPoint from, QPoint to);
    void PanBy(QPoint from, QPoint to);

    TLineSeries series_;
    kestova::chart::ChartTexts texts_;
    kestova::chart::ChartView view_;
    bool repaintQueued_ = false;
    Drag drag_ = Drag::None;
    QPoint dragStart_, dragNow_;
    kestova::chart::ChartView viewAtDragStart_;
};
