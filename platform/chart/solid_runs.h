#pragma once
// Where a dense curve's strokes pile up into solid colour. Through a pixel
// column at a full day's density the curve crosses the same rows again and
// again; after a few crossings those pixels are the line's colour whatever
// lies beneath. Filling them at once and stroking only what lies around
// them saves the painter most of its work.

#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QVector>

namespace kestova::chart {

struct SolidRunsOfCurve {
    // The polyline without its pieces deep inside a solid run: still to be
    // stroked with the line's colour.
    QPainterPath Strokes;
    // The polyline for the outline under the line: it may stop where the
    // line's own strokes, not only the fill, cover it.
    QPainterPath Outline;
    // One rectangle of one pixel's width per column, to fill with the line's
    // colour after the strokes.
    QVector<QRect> Runs;
};

// From a polyline as DenseCurvePolyline makes it: the rows of a column that
// every one of its slices crosses from above to below count as solid, less a
// margin of a row at either end; the strokes are cut a little inside that,
// so their ends never show.
SolidRunsOfCurve SolidRuns(const QVector<QPointF>& polyline, int slicesPerPixel);

}  // namespace kestova::chart
