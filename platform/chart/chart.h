#pragma once
// The day chart: a line chart of one series drawn as a cardinal spline, its
// title, the bottom axis of the points' labels and the left axis of values
// from 0, rendered on screen and into an image of the chart's size.

#include "core/day_series.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

struct ChartPoint {
    double Value;
    QString Label;
};

// The line series: points at horizontal positions 0, 1, 2, ...
class TLineSeries : public kestova::DaySeriesSink {
public:
    void Clear() override;
    void Add(double value, const QString& label, uint32_t color) override;
    int Count() const { return static_cast<int>(points_.size()); }
    const QVector<ChartPoint>& Points() const { return points_; }
    QColor SeriesColor() const { return QColor(153, 153, 255); }

    // Called after every change, so the chart can repaint.
    std::function<void()> OnChanged;

private:
    QVector<ChartPoint> points_;
};

class TChart : public QWidget {
    Q_OBJECT
public:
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TLineSeries series_;
    QString title_, bottomTitle_, leftTitle_;
};
