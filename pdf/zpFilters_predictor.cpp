// Reversal of the PNG row predictors.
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

// Decodes one row of n bytes from raw into row, with up the decoded row above
// and bpp bytes to a pixel; false for an unknown tag, the row then left as raw.
bool UndoRow(std::uint8_t tag, const std::uint8_t* raw, const std::uint8_t* up, std::uint8_t* row, std::size_t n,
             std::size_t bpp) {
    const std::size_t first = std::min(bpp, n);  // the bytes with no pixel to their left
    switch (tag) {
        case 0: break;
        case 1:
            std::copy(raw, raw + first, row);
            for (std::size_t i = first; i < n; ++i) row[i] = static_cast<std::uint8_t>(raw[i] + row[i - bpp]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(raw[i] + up[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(raw[i] + up[i] / 2);
            for (std::size_t i = first; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(raw[i] + (row[i - bpp] + up[i]) / 2);
            return true;
        case 4:
            // Paeth(0, up, 0) is up.
            for (std::size_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(raw[i] + up[i]);
            for (std::size_t i = first; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(raw[i] + Paeth(row[i - bpp], up[i], up[i - bpp]));
            return true;
        default: break;
    }
    std::copy(raw, raw + n, row);
    return tag == 0;
}

}  // namespace

std::unique_ptr<TzpMemoryStream> UndoPNGPredictor(TzpMemoryStream& data, int columns) {
    if (columns < 1) throw Exception(FormatMessage("Invalid predictor columns (%d)", columns));
    if (columns > kMaxPredictorColumns) {
        throw ELimitExceeded(LimitMessage("predictor columns", kMaxPredictorColumns));
    }
    const std::size_t start = data.Position();
    const std::span<const std::uint8_t> rows(data.Data().data() + start, data.Size() - start);
    data.Seek(data.Size());
    // At most the data's size + columns bytes, as columns is bounded above.
    return std::make_unique<TzpMemoryStream>(
        UndoPNGRows(rows, static_cast<std::size_t>(columns), 1, TzpUnknownPNGTag::Raise));
}

Bytes UndoPNGRows(std::span<const std::uint8_t> data, std::size_t rowBytes, std::size_t bytesPerPixel,
                  TzpUnknownPNGTag unknown) {
    const std::size_t stride = rowBytes + 1;
    const std::size_t rows = data.size() / stride + (data.size() % stride != 0 ? 1 : 0);
    Bytes out(rows * rowBytes);
    const Bytes zeroRow(rows > 0 ? rowBytes : 0);
    Bytes shortRow;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* line = data.data() + r * stride;
        const std::size_t present = std::min(stride, data.size() - r * stride);
        const std::uint8_t* raw = line + 1;
        if (present < stride) {
            // A short last row counts as whole, its missing bytes zero.
            shortRow.assign(rowBytes, 0);
            std::copy(line + 1, line + present, shortRow.begin());
            raw = shortRow.data();
        }
        const std::uint8_t* up = r > 0 ? out.data() + (r - 1) * rowBytes : zeroRow.data();
        if (!UndoRow(line[0], raw, up, out.data() + r * rowBytes, rowBytes, bytesPerPixel) &&
            unknown == TzpUnknownPNGTag::Raise)
            throw EImproperPNGAlgorithm("Improper PNG algorithm tag in stream");
    }
    return out;
}

}  // namespace tolvane
