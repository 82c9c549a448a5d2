#pragma once
// Antialiased strokes of a 1 px cosmetic pen along a polyline, laid out on
// the pixels exactly as Qt's raster engine lays them (a pair of pixels across
// the stroke per row or column, shared by where the stroke passes between
// them, square caps at the two ends), but gathered into a layer of our own.
//
// Where a full day's curve runs up and down the same pixel column dozens of
// times, Qt blends the pen's colour into each pixel once per piece; here a
// piece only lessens how much of what lies beneath still shows through each
// of its pixels, and the layer is blended onto the picture once.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QVector>

#include <cstdint>
#include <vector>

namespace kestova::chart {

struct PieceWalk;

class HairlineLayer {
public:
    // Strokes reach only the pixels of `clip`; pieces far outside `device`
    // are cut at its edges first, as the raster engine cuts them, so the
    // pixels they leave are the same.
    HairlineLayer(QRect clip, QRect device);

    // One open polyline: the pieces between consecutive points, with a
    // square cap at the first point and at the last.
    void Stroke(const QVector<QPointF>& polyline);

    // The strokes drawn once in `under`, then once more in `over` along the
    // same course, as a premultiplied image of the pixels touched, to draw at
    // its offset() with the painter's source-over mode. Null when no pixel
    // was touched.
    QImage Image(const QColor& under, const QColor& over) const;

    // The share of what lies beneath the strokes that still shows through a
    // pixel after one stroke: 1 where no piece passed, 0 under full cover.
    // Pixels outside the clip give 1.
    double Transmittance(int x, int y) const;

private:
    void StrokePiece(double x1, double y1, double x2, double y2, int caps);
    void StrokeSteep(const PieceWalk& walk);
    bool CutToDevice(double& x1, double& y1, double& x2, double& y2) const;
    // Lessens the light through the pixels (x, y) and (x + 1, y), or (x, y)
    // and (x, y + 1), by their coverages 0..255.
    void CoverAcross(int y, int x, int first, int second);
    void CoverDown(int x, int y, int first, int second);
    // The rows of each column of the clip from the first pixel some piece
    // covered to the last, and the smallest rectangle holding them all.
    struct Rows {
        int First = 0, Last = -1;
    };
    std::vector<Rows> TouchedRows() const;
    QRect TouchedArea(const std::vector<Rows>& columns) const;

    QRect clip_;
    double left_, right_, top_, bottom_;  // the rough cut's bounds
    // The light still through each pixel, 65535 for all of it, column by
    // column over the clip: a dense curve's pieces run mostly up and down,
    // so a piece's pixels follow one another in memory.
    static constexpr uint16_t kAllLight = 65535;
    // Followed by a few values no pixel has, so that eight rows at once can
    // be read and written back from any row of the last column.
    static constexpr size_t kSpare = 8;
    std::vector<uint16_t> light_;
    size_t IndexOf(int x, int y) const {
        return static_cast<size_t>(x - clip_.left()) * clip_.height() + (y - clip_.top());
    }
};

}  // namespace kestova::chart
