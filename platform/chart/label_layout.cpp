#include "platform/chart/label_layout.h"

namespace kestova::chart {

LabelSpan SpanOfLabel(double center, double textWidth, bool first) {
    const double half = first ? textWidth / 2 : textWidth * 0.6;
    return LabelSpan{center - half, center + half};
}

QVector<int> WrittenLabels(int count, const std::function<double(int)>& center,
                           const std::function<std::optional<double>(int)>& textWidth) {
    QVector<int> written;
    std::optional<double> lastRight;
    int index = 0;
    while (index < count) {
        if (lastRight) {
            // The first index whose centre reaches the end of the last span.
            int low = index, high = count;
            while (low < high) {
                const int middle = low + (high - low) / 2;
                if (center(middle) < *lastRight)
                    low = middle + 1;
                else
                    high = middle;
            }
            index = low;
            if (index >= count) break;
        }
        const std::optional<double> width = textWidth(index);
        if (width) {
            const LabelSpan span = SpanOfLabel(center(index), *width, index == 0);
            if (!lastRight || span.Left >= *lastRight) {
                written.append(index);
                lastRight = span.Right;
            }
        }
        ++index;
    }
    return written;
}

}  // namespace kestova::chart
