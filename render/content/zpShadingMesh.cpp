// Decoding the meshes of shadings of types 4 to 7 into triangles: free-form
// and lattice-form triangle meshes as they are, Coons and tensor-product
// patches cut into a grid of triangles (finer for fewer patches).
#include <algorithm>
#include <cmath>

#include "base/zpPDFExceptions.h"
#include "base/zpPDFLimits.h"
#include "pdf/zpPDFValues.h"
#include "render/content/zpShading.h"

namespace tolvane {

namespace {

// Reads values of any width up to 32 bits, high bit first.
class TzpBitReader {
public:
    explicit TzpBitReader(const Bytes& data) : FData(data) {}
    bool AtEnd() const { return FBit >= FData.size() * 8; }
    // False when the data ends first.
    bool Read(int bits, std::uint32_t& value) {
        // The bound is computed in 64 bits. A width of 0 reads nothing and yields 0.
        if (FBit + static_cast<std::uint64_t>(bits) > FData.size() * 8) return false;
        std::uint64_t v = 0;
        // Bits are taken from the high end of each byte first: reading 3 bits from the byte 0xA0
        // gives binary 101, that is 5.
        for (int i = 0; i < bits; ++i, ++FBit) v = (v << 1) | ((FData[FBit / 8] >> (7 - FBit % 8)) & 1);
        value = static_cast<std::uint32_t>(v);
        return true;
    }
    // Rounds up to the next byte boundary, so bit 13 becomes 16, while a position already on a
    // boundary stays where it is.
    void Align() { FBit = (FBit + 7) / 8 * 8; }

private:
    const Bytes& FData;
    std::uint64_t FBit = 0;
};

// A vertex as the stream gives it: its point and colour values.
struct TzpRawVertex {
    double X = 0, Y = 0;
    std::array<double, 8> Values{};
};

// The vertex as triangles keep it: t, or the colour converted.
TzpMeshVertex Finished(const TzpShading& sh, const TzpRawVertex& raw) {
    TzpMeshVertex v;
    // Clamped to ±1e30 so that the conversion to float stays within float's finite range.
    v.X = static_cast<float>(std::clamp(raw.X, -1e30, 1e30));
    v.Y = static_cast<float>(std::clamp(raw.Y, -1e30, 1e30));
    if (sh.Function) {
        v.T = static_cast<float>(std::clamp(raw.Values[0], -1e30, 1e30));
    } else {
        // ColorComponents values are passed; DecodeMesh has already limited these to 8, the size
        // of Values.
        const TzpRGBBytes c = sh.ColorOf({raw.Values.data(), static_cast<std::size_t>(sh.ColorComponents())});
        v.R = c.R, v.G = c.G, v.B = c.B;
    }
    return v;
}

struct TzpMeshFormat {
    int CoordBits = 0, CompBits = 0, FlagBits = 0;
    int Values = 0;  // values per vertex: 1 (t) with a function, else the colour components
    std::vector<double> Decode;

    // Maps a raw value of the given width linearly onto Decode pair number pair: pair 0 is x, pair
    // 1 is y and pair 2 + i is value i. With 8 bits and a pair of [0 100], raw 51 gives 51 × 100 /
    // 255 = 20.
    double Map(std::uint32_t raw, int bits, std::size_t pair) const {
        const double max = std::ldexp(1.0, bits) - 1;
        return Decode[2 * pair] + raw * (Decode[2 * pair + 1] - Decode[2 * pair]) / max;
    }
};

class TzpMeshReader {
public:
    TzpMeshReader(const Bytes& data, const TzpMeshFormat& format) : FBits(data), F(format) {}
    bool Flag(std::uint32_t& flag) { return FBits.Read(F.FlagBits, flag); }
    bool Point(double& x, double& y) {
        std::uint32_t rx = 0, ry = 0;
        if (!FBits.Read(F.CoordBits, rx) || !FBits.Read(F.CoordBits, ry)) return false;
        x = F.Map(rx, F.CoordBits, 0);
        y = F.Map(ry, F.CoordBits, 1);
        return true;
    }
    bool Color(std::array<double, 8>& values) {
        for (int i = 0; i < F.Values; ++i) {
            std::uint32_t raw = 0;
            if (!FBits.Read(F.CompBits, raw)) return false;
            // Only the first F.Values entries are written; any others keep what they held.
            values[static_cast<std::size_t>(i)] = F.Map(raw, F.CompBits, 2 + static_cast<std::size_t>(i));
        }
        return true;
    }
    bool Vertex(TzpRawVertex& v) { return Point(v.X, v.Y) && Color(v.Values); }
    void Align() { FBits.Align(); }

private:
    TzpBitReader FBits;
    const TzpMeshFormat& F;
};

void CheckTriangles(std::int64_t count) {
    // Throws instead of returning a result, so the mesh being decoded is abandoned.
    if (count > kMaxMeshTriangles)
        throw ELimitExceeded(LimitMessage("triangles of a mesh shading", kMaxMeshTriangles));
}

void AddTriangle(TzpShading& sh, const TzpMeshVertex& a, const TzpMeshVertex& b, const TzpMeshVertex& c) {
    // The limit is checked before the push, so Triangles never grows past kMaxMeshTriangles.
    CheckTriangles(static_cast<std::int64_t>(sh.Triangles.size()) + 1);
    sh.Triangles.push_back({{a, b, c}});
}

void DecodeFreeForm(TzpMeshReader& in, TzpShading& sh) {
    std::vector<TzpMeshVertex> last;  // the previous triangle's corners
    for (;;) {
        std::uint32_t flag = 0;
        TzpRawVertex v;
        // Data that ends in the middle of a vertex ends decoding without an error; the triangles
        // added so far are kept.
        if (!in.Flag(flag) || !in.Vertex(v)) return;
        in.Align();
        // A zero flag, or a nonzero flag before any triangle exists, starts a new triangle from
        // this vertex and the next two; the flags of those two are read and ignored.
        if (flag == 0 || last.size() < 3) {
            TzpRawVertex b, c;
            std::uint32_t skip = 0;
            if (!in.Flag(skip) || !in.Vertex(b)) return;
            in.Align();
            if (!in.Flag(skip) || !in.Vertex(c)) return;
            in.Align();
            last = {Finished(sh, v), Finished(sh, b), Finished(sh, c)};
        } else {
            // Flag 1 shares the previous triangle's second and third corners; any other nonzero
            // flag shares its first and third corners.
            last = flag == 1 ? std::vector<TzpMeshVertex>{last[1], last[2], Finished(sh, v)}
                             : std::vector<TzpMeshVertex>{last[0], last[2], Finished(sh, v)};
        }
        AddTriangle(sh, last[0], last[1], last[2]);
    }
}

// Vertices come in rows of perRow, each vertex byte-aligned. A row cut short ends decoding, and
// that partial row adds nothing.
void DecodeLattice(TzpMeshReader& in, TzpShading& sh, int perRow) {
    std::vector<TzpMeshVertex> previous, row;
    for (;;) {
        row.clear();
        for (int i = 0; i < perRow; ++i) {
            TzpRawVertex v;
            if (!in.Vertex(v)) return;
            in.Align();
            row.push_back(Finished(sh, v));
        }
        // Each pair of adjacent rows gives 2 × (perRow − 1) triangles, so rows of 3 give 4
        // triangles.
        if (!previous.empty())
            for (std::size_t i = 0; i + 1 < row.size(); ++i) {
                AddTriangle(sh, previous[i], previous[i + 1], row[i]);
                AddTriangle(sh, previous[i + 1], row[i + 1], row[i]);
            }
        // The finished row becomes the previous row, and the swap lets the buffers be reused.
        previous.swap(row);
    }
}

// A patch: its 4 × 4 control points p[i][j] and the values at its corners
// c00, c03, c33, c30.
struct TzpPatch {
    double X[4][4]{}, Y[4][4]{};
    // Corner values are indexed c00, c03, c33 and c30 in that order, which is the order PatchPoint
    // blends them.
    std::array<std::array<double, 8>, 4> C{};
};

// The boundary order of the stream: p00 p01 p02 p03 p13 p23 p33 p32 p31 p30 p20 p10.
constexpr int kRing[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
// The interior points in the order a tensor patch gives them: p11 p12 p22 p21.
constexpr int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};

// The interior points a Coons patch implies from its boundary.
void CoonsInterior(TzpPatch& p) {
    // The same formula runs on the X grid and then on the Y grid.
    for (double (*m)[4] : {p.X, p.Y}) {
        const auto inner = [&](int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l, int o,
                               int q) {
            // For p11 this is (−4 p00 + 6 (p01 + p10) − 2 (p03 + p30) + 3 (p31 + p13) − p33) / 9;
            // the other three calls mirror it from the other corners.
            return (-4 * m[a][b] + 6 * (m[c][d] + m[e][f]) - 2 * (m[g][h] + m[i][j]) + 3 * (m[k][l] + m[o][q]) -
                    m[3 - a][3 - b]) / 9;
        };
        m[1][1] = inner(0, 0, 0, 1, 1, 0, 0, 3, 3, 0, 3, 1, 1, 3);
        m[1][2] = inner(0, 3, 0, 2, 1, 3, 0, 0, 3, 3, 3, 2, 1, 0);
        m[2][1] = inner(3, 0, 3, 1, 2, 0, 3, 3, 0, 0, 0, 1, 2, 3);
        m[2][2] = inner(3, 3, 3, 2, 2, 3, 3, 0, 0, 3, 0, 2, 2, 0);
    }
}

// The cubic Bernstein weights for t; any i other than 0, 1 or 2 gets t³.
double Bernstein(int i, double t) {
    const double s = 1 - t;
    switch (i) {
        case 0: return s * s * s;
        case 1: return 3 * t * s * s;
        case 2: return 3 * t * t * s;
        default: return t * t * t;
    }
}

// The point is bicubic over all 16 control points, with u weighting the first index and v the
// second. The values are only bilinear between the corners: (0,0) gives C[0], (0,1) gives C[1],
// (1,1) gives C[2] and (1,0) gives C[3].
TzpRawVertex PatchPoint(const TzpPatch& p, double u, double v, int values) {
    TzpRawVertex out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double w = Bernstein(i, u) * Bernstein(j, v);
            out.X += w * p.X[i][j];
            out.Y += w * p.Y[i][j];
        }
    for (int k = 0; k < values; ++k) {
        const auto sk = static_cast<std::size_t>(k);
        out.Values[sk] = (1 - u) * (1 - v) * p.C[0][sk] + (1 - u) * v * p.C[1][sk] + u * v * p.C[2][sk] +
                         u * (1 - v) * p.C[3][sk];
    }
    return out;
}

bool ReadPatch(TzpMeshReader& in, bool tensor, const TzpPatch* previous, TzpPatch& p) {
    std::uint32_t flag = 0;
    if (!in.Flag(flag)) return false;
    int first = 0, firstColor = 0;
    if (flag != 0) {
        // A nonzero flag on the first patch, or a flag above 3, stops patch reading, since the
        // shared edge has no source.
        if (previous == nullptr || flag > 3) return false;
        // The shared edge and its two corner values, from the previous patch.
        const int start = 3 * static_cast<int>(flag);
        for (int k = 0; k < 4; ++k) {
            const auto [i, j] = kRing[(start + k) % 12];
            p.X[kRing[k][0]][kRing[k][1]] = previous->X[i][j];
            p.Y[kRing[k][0]][kRing[k][1]] = previous->Y[i][j];
        }
        // Flag 1 takes the previous patch's c03 and c33; flag 3 takes c30 and then c00.
        p.C[0] = previous->C[flag % 4];
        p.C[1] = previous->C[(flag + 1) % 4];
        first = 4;
        firstColor = 2;
    }
    // A full patch reads all 12 boundary points; a patch sharing an edge reads the last 8.
    for (int k = first; k < 12; ++k)
        if (!in.Point(p.X[kRing[k][0]][kRing[k][1]], p.Y[kRing[k][0]][kRing[k][1]])) return false;
    if (tensor)
        for (const auto& [i, j] : kInner)
            if (!in.Point(p.X[i][j], p.Y[i][j])) return false;
    // A full patch reads four corner values; a patch sharing an edge reads the last two.
    for (int k = firstColor; k < 4; ++k)
        if (!in.Color(p.C[static_cast<std::size_t>(k)])) return false;
    // Each patch ends on a byte boundary.
    in.Align();
    // A Coons patch has no interior points in the stream, so they are derived from the boundary
    // after it has been read.
    if (!tensor) CoonsInterior(p);
    return true;
}

// Every patch of the stream to visit, in order; the count of patches.
template <typename Visit>
std::int64_t ForEachPatch(const Bytes& data, const TzpMeshFormat& format, bool tensor, Visit visit) {
    TzpMeshReader in(data, format);
    TzpPatch previous, p;
    std::int64_t count = 0;
    // A patch that fails to read, including one cut short, ends the loop silently; the patches
    // read before it still count.
    while (ReadPatch(in, tensor, count > 0 ? &previous : nullptr, p)) {
        // Each patch is charged two triangles, the fewest the cutting below makes, so too many
        // patches throw during the counting pass before any triangles are kept.
        CheckTriangles(2 * ++count);
        visit(p);
        previous = p;
    }
    return count;
}

void DecodePatches(const Bytes& data, const TzpMeshFormat& format, TzpShading& sh, bool tensor) {
    // Counted first, so that each patch is cut as finely (an n × n grid)
    // as the triangle limit leaves room for.
    const std::int64_t patches = ForEachPatch(data, format, tensor, [](const TzpPatch&) {});
    if (patches == 0) return;
    const double room = static_cast<double>(kMaxMeshTriangles) / (2.0 * static_cast<double>(patches));
    // n is the largest grid size for which 2 n² triangles per patch fit in the room, bounded to 1
    // to 16. A room of 50 gives n = 7, which is 98 triangles per patch; at most n is 16, which is
    // 512 triangles.
    const int n = static_cast<int>(std::clamp(std::floor(std::sqrt(room)), 1.0, 16.0));
    sh.Triangles.reserve(static_cast<std::size_t>(patches) * static_cast<std::size_t>(2 * n * n));
    std::vector<TzpMeshVertex> grid(static_cast<std::size_t>((n + 1) * (n + 1)));
    // Grid point (a, b) is stored at index a × (n + 1) + b.
    const auto at = [&](int i, int j) -> const TzpMeshVertex& { return grid[static_cast<std::size_t>(i * (n + 1) + j)]; };
    ForEachPatch(data, format, tensor, [&](const TzpPatch& p) {
        // Grid point (a, b) is the patch evaluated at u = a / n and v = b / n.
        for (int a = 0; a <= n; ++a)
            for (int b = 0; b <= n; ++b)
                grid[static_cast<std::size_t>(a * (n + 1) + b)] = Finished(
                    sh, PatchPoint(p, static_cast<double>(a) / n, static_cast<double>(b) / n, format.Values));
        // Each grid cell is split into two triangles along its diagonal from (a + 1, b) to (a, b +
        // 1).
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                AddTriangle(sh, at(a, b), at(a + 1, b), at(a, b + 1));
                AddTriangle(sh, at(a + 1, b), at(a + 1, b + 1), at(a, b + 1));
            }
    });
}

}  // namespace

bool DecodeMesh(const TzpFunctionSource& source, const TzpPDFStreamObject& stream, TzpShading& sh) {
    const TzpPDFObjectStore* store = source.Store;
    const TzpPDFDictObject& dict = *stream.Dict;
    TzpMeshFormat format;
    format.CoordBits = static_cast<int>(pdfvalues::IntegerOf(store, dict.Lookup("/BitsPerCoordinate")).value_or(0));
    format.CompBits = static_cast<int>(pdfvalues::IntegerOf(store, dict.Lookup("/BitsPerComponent")).value_or(0));
    // /BitsPerFlag defaults to 8 when absent, while the other two widths default to 0, which the
    // checks below reject.
    format.FlagBits = static_cast<int>(pdfvalues::IntegerOf(store, dict.Lookup("/BitsPerFlag")).value_or(8));
    format.Values = sh.Function ? 1 : sh.ColorComponents();
    if (const TzpPDFArrayObject* decode = pdfvalues::ArrayOf(store, dict.Lookup("/Decode")))
        for (int i = 0; i < decode->Count(); ++i)
            format.Decode.push_back(pdfvalues::NumberOf(store, decode->Item(i)).value_or(0));
    const auto goodBits = [](int bits, std::initializer_list<int> allowed) {
        return std::ranges::find(allowed, bits) != allowed.end();
    };
    // /Decode needs one pair each for x and y, plus one pair per value; three colour components
    // without a function need at least 10 numbers.
    if (!goodBits(format.CoordBits, {1, 2, 4, 8, 12, 16, 24, 32}) || !goodBits(format.CompBits, {1, 2, 4, 8, 12, 16}) ||
        format.Values < 1 || format.Values > 8 || format.Decode.size() < 4 + 2 * static_cast<std::size_t>(format.Values))
        return false;
    // Only the lattice form (type 5) has no flags, so its flag width is not checked.
    if (sh.Type != 5 && !goodBits(format.FlagBits, {2, 4, 8})) return false;

    // Without a Decode callback the data is empty, which yields no triangles but still returns
    // true.
    const Bytes data = source.Decode ? source.Decode(stream) : Bytes{};
    TzpMeshReader reader(data, format);
    switch (sh.Type) {
        case 4: DecodeFreeForm(reader, sh); break;
        case 5: {
            const auto perRow = pdfvalues::IntegerOf(store, dict.Lookup("/VerticesPerRow")).value_or(0);
            // Fewer than two vertices per row cannot form a triangle, and the upper bound keeps
            // the value within int before the cast.
            if (perRow < 2 || perRow > kMaxMeshTriangles) return false;
            DecodeLattice(reader, sh, static_cast<int>(perRow));
            break;
        }
        // Types 6 and 7 are both patches; only type 7 reads the four interior points of a tensor
        // patch.
        default: DecodePatches(data, format, sh, sh.Type == 7); break;
    }
    return true;
}

}  // namespace tolvane
