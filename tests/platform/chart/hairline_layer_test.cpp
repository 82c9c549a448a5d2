#include "platform/chart/hairline_layer.h"

#include "platform/chart/cardinal_spline.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestova::chart {
namespace {

const QSize kDevice(120, 80);
const QRect kClip(10, 8, 100, 64);
const QColor kUnder(0, 0, 0);
const QColor kOver(153, 153, 255);

// The path as Qt's raster engine strokes it with a 1 px cosmetic pen, first
// in one colour and then in the other.
QImage StrokedByQt(const QPainterPath& path) {
    QImage image(kDevice, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(kClip);
    for (const QColor& color : {kUnder, kOver}) {
        QPen pen(color, 1);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawPath(path);
    }
    return image;
}

QImage StrokedByQt(const QVector<QPointF>& polyline) {
    QPainterPath path;
    path.moveTo(polyline.front());
    for (qsizetype i = 1; i < polyline.size(); ++i) path.lineTo(polyline[i]);
    return StrokedByQt(path);
}

QImage StrokedByLayer(const QVector<QPointF>& polyline) {
    QImage image(kDevice, QImage::Format_RGB32);
    image.fill(Qt::white);
    HairlineLayer layer(kClip, QRect(QPoint(0, 0), kDevice));
    layer.Stroke(polyline);
    const QImage strokes = layer.Image(kUnder, kOver);
    if (!strokes.isNull()) QPainter(&image).drawImage(strokes.offset(), strokes);
    return image;
}

int LargestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// The layer lays its pixels where Qt lays them; only the rounding of
// blending once instead of once per piece may differ.
TEST(HairlineLayer, StrokesAsQtStrokesACosmeticPen) {
    struct Case {
        const char* name;
        QVector<QPointF> polyline;
        int tolerance;
    };
    // A curve that runs up and down a few columns many times, as a full day does.
    QVector<QPointF> dense, denseAtTheEdge;
    for (int i = 0; i <= 400; ++i) {
        dense.append(QPointF(40 + i * 0.01, 20 + 35 * std::abs(std::sin(i * 0.7))));
        // In the clip's last two columns, down to its last row.
        denseAtTheEdge.append(QPointF(107.6 + i * 0.002, 40 + 31.8 * std::abs(std::sin(i * 0.9))));
    }
    const Case cases[] = {
        {"steep", {{30.3, 12.2}, {33.9, 60.7}}, 1},
        {"shallow", {{12.6, 30.1}, {95.2, 41.8}}, 1},
        {"upwards and leftwards", {{80.1, 66.4}, {50.7, 15.3}, {20.2, 14.9}}, 1},
        {"pixel centres", {{20.5, 20.5}, {20.5, 50.5}, {60.5, 50.5}}, 1},
        {"within one pixel", {{44.2, 30.1}, {44.6, 30.7}}, 1},
        {"zigzag", {{15, 20}, {16, 60}, {17, 21}, {18, 59}, {19, 22}, {20, 58}}, 2},
        {"over the clip's edges", {{2.5, 40.2}, {60.3, -5.1}, {118.4, 75.8}, {70.2, 79.6}}, 1},
        {"far outside the device", {{-500, -300}, {60.2, 40.1}, {900.7, 2000.3}}, 1},
        {"a full day's pile", dense, 4},
        {"a pile in the clip's last columns", denseAtTheEdge, 4},
        {"steep down the clip's last columns into its corner", {{108.3, 50.2}, {108.6, 71.9}}, 1},
        {"steep, moving a column every row or two", {{30.2, 10.4}, {52.7, 34.1}}, 1},
        {"steep and a few rows long", {{70.4, 30.2}, {70.9, 35.6}}, 1},
    };
    for (const Case& c : cases) {
        const QImage qt = StrokedByQt(c.polyline);
        const QImage layer = StrokedByLayer(c.polyline);
        EXPECT_LE(LargestDifference(qt, layer), c.tolerance) << c.name;
    }
}

// A cardinal spline's pieces, as the raster engine flattens its Beziers,
// give the picture Qt gives stroking the curve itself.
TEST(HairlineLayer, SplinePiecesStrokeAsQtStrokesTheCurve) {
    const QVector<QPointF> curves[] = {
        {{12.5, 60.2}, {40.1, 12.7}, {70.8, 66.3}, {104.2, 30.9}},
        {{20, 40}, {21.5, 40}, {23, 70}, {24.5, 12}, {26, 40}, {60, 41}},  // steps closer than a pixel
        {{11.2, 71.9}, {55.5, 9.1}},
        {{5, 40}, {30, 90}, {60, -20}, {115, 40}},  // bends out of the clip and back
    };
    for (const QVector<QPointF>& points : curves) {
        const QImage qt = StrokedByQt(CardinalSpline(points));
        const QImage layer = StrokedByLayer(CardinalSplinePolyline(points));
        EXPECT_LE(LargestDifference(qt, layer), 2) << points.front().x() << "," << points.front().y();
    }
}

TEST(HairlineLayer, NothingOutsideTheClipAndNothingForNoPiece) {
    // A piece wholly outside the clip, and lone points: no image at all.
    for (const QVector<QPointF>& polyline :
         {QVector<QPointF>{{1, 1}, {5, 70}}, QVector<QPointF>{{50, 50}}, QVector<QPointF>{}}) {
        HairlineLayer layer(kClip, QRect(QPoint(0, 0), kDevice));
        layer.Stroke(polyline);
        EXPECT_TRUE(layer.Image(kUnder, kOver).isNull());
    }
    // A piece through the clip leaves every pixel outside it as it was.
    HairlineLayer layer(kClip, QRect(QPoint(0, 0), kDevice));
    layer.Stroke({{0, 0}, {119, 79}});
    const QImage strokes = layer.Image(kUnder, kOver);
    EXPECT_TRUE(kClip.contains(QRect(strokes.offset(), strokes.size())));
    EXPECT_EQ(layer.Transmittance(5, 3), 1.0);
    EXPECT_LT(layer.Transmittance(40, 27), 1.0);
}

TEST(HairlineLayer, PiecesWithoutAPlaceAreLeftOut) {
    HairlineLayer layer(kClip, QRect(QPoint(0, 0), kDevice));
    layer.Stroke({{NAN, 20}, {40.2, 30.1}, {40.2, INFINITY}, {60.5, 30.5}});
    const QImage image = layer.Image(kUnder, kOver);
    // Every piece has an end that is no number or lies infinitely far.
    EXPECT_TRUE(image.isNull());
    layer.Stroke({{20.5, 20.5}, {40.5, 20.5}});
    EXPECT_FALSE(layer.Image(kUnder, kOver).isNull());
}

}  // namespace
}  // namespace kestova::chart
