// Reversal of the PNG row predictors, one byte per pixel.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "pdf/zpFilters.h"
#include "base/zpPDFExceptions.h"

namespace tolvane {

namespace {

std::uint8_t Paeth(int left, int up, int upperLeft) {
    const int toLeft = std::abs(up - upperLeft);                 // |p - left|
    const int toUp = std::abs(left - upperLeft);                 // |p - up|
    const int toUpperLeft = std::abs(left + up - 2 * upperLeft);  // |p - upperLeft|
    if (toLeft <= toUp && toLeft <= toUpperLeft) return static_cast<std::uint8_t>(left);
    if (toUp <= toUpperLeft) return static_cast<std::uint8_t>(up);
    return static_cast<std::uint8_t>(upperLeft);
}

// Decodes one row of n bytes from raw into row, with up the decoded row above.
void UndoRow(std::uint8_t tag, const std::uint8_t* raw, const std::uint8_t* up, std::uint8_t* row, std::size_t n) {
    switch (tag) {
        case 0:
            std::copy(raw, raw + n, row);
            return;
        case 1:
            row[0] = raw[0];
            for (std::size_t i = 1; i < n; ++i) row[i] = static_cast<std::uint8_t>(raw[i] + row[i - 1]);
            return;
        case 2:
            for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(raw[i] + up[i]);
            return;
        case 3:
            row[0] = static_cast<std::uint8_t>(raw[0] + up[0] / 2);
            for (std::size_t i = 1; i < n; ++i) row[i] = static_cast<std::uint8_t>(raw[i] + (row[i - 1] + up[i]) / 2);
            return;
        case 4:
            row[0] = static_cast<std::uint8_t>(raw[0] + up[0]);  // Paeth(0, up, 0) is up
            for (std::size_t i = 1; i < n; ++i) {
                row[i] = static_cast<std::uint8_t>(raw[i] + Paeth(row[i - 1], up[i], up[i - 1]));
            }
            return;
        default:
            throw EImproperPNGAlgorithm("Improper PNG algorithm tag in stream");
    }
}

}  // namespace

std::unique_ptr<TzpMemoryStream> UndoPNGPredictor(TzpMemoryStream& data, int columns) {
    if (columns < 1) throw Exception(FormatMessage("Invalid predictor columns (%d)", columns));
    if (columns > kMaxPredictorColumns) {
        throw ELimitExceeded(LimitMessage("predictor columns", kMaxPredictorColumns));
    }
    const auto width = static_cast<std::size_t>(columns);
    const std::size_t stride = width + 1;
    const std::size_t start = data.Position();
    const std::size_t available = data.Size() - start;
    const std::uint8_t* input = data.Data().data() + start;
    data.Seek(data.Size());

    // At most available + columns bytes, as columns is bounded above.
    const std::size_t rows = available / stride + (available % stride != 0 ? 1 : 0);
    Bytes out(rows * width);
    const Bytes zeroRow(rows > 0 ? width : 0);
    Bytes shortRow;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* line = input + r * stride;
        const std::size_t present = std::min(stride, available - r * stride);
        const std::uint8_t* raw = line + 1;
        if (present < stride) {
            // A short last row counts as whole, its missing bytes zero.
            shortRow.assign(width, 0);
            std::copy(line + 1, line + present, shortRow.begin());
            raw = shortRow.data();
        }
        const std::uint8_t* up = r > 0 ? out.data() + (r - 1) * width : zeroRow.data();
        UndoRow(line[0], raw, up, out.data() + r * width, width);
    }
    return std::make_unique<TzpMemoryStream>(std::move(out));
}

}  // namespace tolvane
