#include "engine/zpDocItems.h"

#include <algorithm>
#include <cmath>

namespace tolvane {

void TzpImageItem::SetFromRect(const TzpRectD& rect)
{
    X = std::min(rect.Left, rect.Right);
    Y = std::min(rect.Top, rect.Bottom);
    Width = std::fabs(rect.Right - rect.Left);
    Height = std::fabs(rect.Bottom - rect.Top);
}

void TzpPolyPolygonItem::SetPolygons(const std::vector<int>& perPolygon)
{
    Counts.assign(1, 0);
    for (const int count : perPolygon) {
        const int points = std::max(count, 0);
        Counts.push_back(points);
        Counts[0] += points;
    }
    Points.resize(static_cast<std::size_t>(Counts[0]));
}

}  // namespace tolvane
