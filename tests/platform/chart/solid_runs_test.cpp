#include "platform/chart/solid_runs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestova::chart {
namespace {

// Columns first..last, each of four slices running from row 10 to row 50
// or back, as a full day's noise does.
QVector<QPointF> Zigzag(int first, int last) {
    QVector<QPointF> polyline;
    bool down = true;
    for (int column = first; column <= last; ++column)
        for (int slice = 0; slice < 4; ++slice) {
            const double x = column + slice * 0.25;
            polyline.append({x + 0.01, down ? 10.0 : 50.0});
            polyline.append({x + 0.2, down ? 50.0 : 10.0});
            down = !down;
        }
    return polyline;
}

TEST(SolidRuns, ColumnsEverySliceCrossesAreFilledLessAMargin) {
    const SolidRunsOfCurve solid = SolidRuns(Zigzag(4, 6), 4);
    EXPECT_EQ(solid.Runs, (QVector<QRect>{QRect(4, 11, 1, 38), QRect(5, 11, 1, 38), QRect(6, 11, 1, 38)}));
}

TEST(SolidRuns, StrokesAreCutOnlyWhereTheNeighboursAreSolidToo) {
    const SolidRunsOfCurve solid = SolidRuns(Zigzag(4, 6), 4);
    int insideMiddle = 0, insideEdges = 0;
    for (int i = 0; i < solid.Strokes.elementCount(); ++i) {
        const QPainterPath::Element e = solid.Strokes.elementAt(i);
        const bool inside = e.y > 13.5 && e.y < 46.5;
        (e.x >= 5 && e.x < 6 ? insideMiddle : insideEdges) += inside;
    }
    // The middle column's strokes stop two rows inside its run ...
    EXPECT_EQ(insideMiddle, 0);
    EXPECT_EQ(insideEdges, 0) << "whole pieces end at rows 10 and 50";
    double length = 0;
    for (int i = 1; i < solid.Strokes.elementCount(); ++i)
        if (solid.Strokes.elementAt(i).isLineTo())
            length += std::abs(solid.Strokes.elementAt(i).y - solid.Strokes.elementAt(i - 1).y);
    // The outer columns, beside columns of nothing, keep their four crossings
    // of 40 rows; the middle one only the 3 + 3 rows from either end into
    // its run.
    EXPECT_NEAR(length, 2 * 4 * 40 + 4 * 6, 1e-9);
}

// The rows a path's line pieces cover, added up over all pieces.
double VerticalLength(const QPainterPath& path) {
    double length = 0;
    for (int i = 1; i < path.elementCount(); ++i)
        if (path.elementAt(i).isLineTo()) length += std::abs(path.elementAt(i).y - path.elementAt(i - 1).y);
    return length;
}

TEST(SolidRuns, OutlineStopsWhereTheLinesOwnStrokesCoverIt) {
    const SolidRunsOfCurve solid = SolidRuns(Zigzag(4, 6), 4);
    for (int i = 0; i < solid.Outline.elementCount(); ++i) {
        const QPainterPath::Element e = solid.Outline.elementAt(i);
        if (e.x >= 5 && e.x < 6) {
            EXPECT_FALSE(e.y > 11.5 && e.y < 48.5) << e.x << ", " << e.y;
        }
    }
    // Beside columns of nothing the outline keeps all four crossings of 40
    // rows; in the middle a row at either end of each.
    EXPECT_NEAR(VerticalLength(solid.Outline), 2 * 4 * 40 + 4 * 2, 1e-9);
    // Where a column lacks a slice, no column's outline is cut: the eleven
    // slices left and the piece that now joins the middle column's first
    // slice to its third all keep their 40 rows.
    QVector<QPointF> gap = Zigzag(4, 6);
    gap.remove(10, 2);  // the second slice of the middle column
    EXPECT_NEAR(VerticalLength(SolidRuns(gap, 4).Outline), 12 * 40, 1e-9);
}

TEST(SolidRuns, ColumnMissingASliceHasNoRun) {
    QVector<QPointF> polyline = Zigzag(4, 4);
    polyline.remove(2, 2);  // the second slice
    EXPECT_TRUE(SolidRuns(polyline, 4).Runs.isEmpty());
    EXPECT_TRUE(SolidRuns({}, 4).Runs.isEmpty());
    EXPECT_TRUE(SolidRuns({{1, 2}}, 4).Runs.isEmpty());
}

}  // namespace
}  // namespace kestova::chart
