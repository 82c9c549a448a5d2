// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The series' points: their values, and their labels once per run of
// points with the same label, since a day at a 1 s interval repeats a label
// for the 60 points of its minute. A full day takes 0.7 MB this way instead
// of 2.8 MB, and a new process pays for every page of it.

#include <QString>
#include <QVector>
#include <algorithm>

namespace kestova::chart {

class ChartPoints {
public:
    qsizetype Size() const { return values_.size(); }
    bool IsEmpty() const { return values_.isEmpty(); }
    double Value(qsizetype i) const { return values_[i]; }
    const double* Values() const { return values_.constData(); }
    const QString& Label(qsizetype i) const { return labels_[RunOf(i)]; }
    // The index after the run of points that share point i's label.
    qsizetype RunEnd(qsizetype i) const {
        const qsizetype run = RunOf(i);
        return run + 1 < starts_.size() ? starts_[run + 1] : values_.size();
    }

    void Append(double value, const QString& label) { AppendRun(&value, 1, label); }
    void AppendRun(const double* values, qsizetype count, const QString& label) {
        // A label shared with the last run's is equal without comparing it.
        if (labels_.isEmpty() || (!labels_.constLast().isSharedWith(label) && labels_.constLast() != label)) {
            starts_.append(values_.size());
            labels_.append(label);
        }
        // Copied in place, since QList takes a range only as its own
        // iterators, and those cannot be made from a pointer where they are
        // strict (Qt 6.6 and later turn that on by themselves). The values
        // are never the series' own.
        const qsizetype end = values_.size();
        values_.resize(end + count);
        std::copy_n(values, count, values_.data() + end);
    }
    void Reserve(qsizetype count) { values_.reserve(count); }
    // Gives the memory back as well: a day of millions of points must not
    // hold on to it once a small day replaces it. Each list takes an empty
    // one's place: "= {}" would be an assignment from an initializer list,
    // which keeps the capacity since Qt 6.7, and so does clear().
    void Clear() {
        values_ = QVector<double>();
        starts_ = QVector<qsizetype>();
        labels_ = QVector<QString>();
    }

private:
    qsizetype RunOf(qsizetype i) const {
        return std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin() - 1;
    }

    QVector<double> values_;
    QVector<qsizetype> starts_;  // each run's first index, ascending
    QVector<QString> labels_;    // each run's label
};

}  // namespace kestova::chart
