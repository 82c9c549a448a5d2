#pragma once
// The plain values the chart is made of: its points, the ranges of its axes,
// a view set by zooming or panning, and its texts.

#include <QString>
#include <QVector>
#include <algorithm>
#include <optional>

struct ChartPoint {
    double Value;
    QString Label;
};

// The series' points: their values, and their labels once per run of
// points with the same label, since a day at a 1 s interval repeats a label
// for the 60 points of its minute. A full day takes 0.7 MB this way instead
// of 2.8 MB, and a new process pays for every page of it.
class ChartPoints {
public:
    qsizetype size() const { return values_.size(); }
    bool isEmpty() const { return values_.isEmpty(); }
    double Value(qsizetype i) const { return values_[i]; }
    const double* Values() const { return values_.constData(); }
    const QString& Label(qsizetype i) const { return labels_[RunOf(i)]; }
    // The index after the run of points that share point i's label.
    qsizetype RunEnd(qsizetype i) const {
        const qsizetype run = RunOf(i);
        return run + 1 < starts_.size() ? starts_[run + 1] : values_.size();
    }
    ChartPoint operator[](qsizetype i) const { return {values_[i], Label(i)}; }
    ChartPoint front() const { return (*this)[0]; }

    void append(const ChartPoint& point) { Append(point.Value, point.Label); }
    void Append(double value, const QString& label) { AppendRun(&value, 1, label); }
    void AppendRun(const double* values, qsizetype count, const QString& label) {
        // A label shared with the last run's is equal without comparing it.
        if (labels_.isEmpty() || (!labels_.constLast().isSharedWith(label) && labels_.constLast() != label)) {
            starts_.append(values_.size());
            labels_.append(label);
        }
        using Position = QVector<double>::const_iterator;
        values_.append(Position(values), Position(values + count));
    }
    void reserve(qsizetype count) { values_.reserve(count); }
    void clear() {
        values_.clear();
        starts_.clear();
        labels_.clear();
    }

private:
    qsizetype RunOf(qsizetype i) const {
        return std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin() - 1;
    }

    QVector<double> values_;
    QVector<qsizetype> starts_;  // each run's first index, ascending
    QVector<QString> labels_;    // each run's label
};

namespace kestova::chart {

struct AxisRange {
    double Minimum = 0;
    double Maximum = 1;
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// A range set by zooming or panning; nullopt means automatic.
struct ChartView {
    std::optional<AxisRange> Bottom;
    std::optional<AxisRange> Left;
    bool IsZoomed() const { return Bottom || Left; }
    friend bool operator==(const ChartView&, const ChartView&) = default;
};

struct ChartTexts {
    QString Title;
    QString BottomTitle;
    QString LeftTitle;
};

}  // namespace kestova::chart
