// The metafile processor's shape records (lines, polygons, polylines in their
// 16- and 32-bit forms, Béziers, boxes and arcs, region fills) and path
// brackets.
#include <algorithm>
#include <cmath>

#include "engine/zpMetafileProcessorRun.h"
#include "platform/gdi/zpEmfRecords.h"
#include "platform/gdi/zpGdiGeometry.h"
#include "platform/gdi/zpRegion.h"
#include "platform/gdi/zpStockObjects.h"

namespace tolvane::metaproc {

namespace {

// Outlines above this many points are taken as self-intersecting without a test.
constexpr std::size_t kMaxIntersectionTest = 1024;

double Cross(const TzpPointD& o, const TzpPointD& a, const TzpPointD& b) {
    return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

bool SegmentsCross(const TzpPointD& a, const TzpPointD& b, const TzpPointD& c, const TzpPointD& d) {
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // Touching or collinear overlaps count as crossings: the winding fill is then kept.
    const auto on = [](const TzpPointD& p, const TzpPointD& q, const TzpPointD& r, double cross) {
        return cross == 0 && std::min(p.X, q.X) <= r.X && r.X <= std::max(p.X, q.X) && std::min(p.Y, q.Y) <= r.Y &&
               r.Y <= std::max(p.Y, q.Y);
    };
    return on(c, d, a, d1) || on(c, d, b, d2) || on(a, b, c, d3) || on(a, b, d, d4);
}

// True when two edges of the closed outline that share no vertex meet.
bool SelfIntersects(const TzpPoints& p) {
    const std::size_t n = p.size();
    if (n < 4) return false;
    if (n > kMaxIntersectionTest) return true;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // adjacent through the closing edge
            if (SegmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
        }
    }
    return false;
}

}  // namespace

// ---- Lines and polygons ----

void TzpMetafileRun::LineTo(TzpPoint point) {
    if (FInPath) {
        ContinueFigure({MapPoint(point.x, point.y)});
    } else {
        const TzpPoint from = FModel.State().CurrentPosition;
        AddShape(skLine, {MapPoint(from.x, from.y), MapPoint(point.x, point.y)});
    }
    SetPosition(point);
}

void TzpMetafileRun::AddPolygon(TzpPoints points) {
    if (!FHost.ShapeSwitch || points.empty()) return;
    const TzpDCState& s = FModel.State();
    if (s.PolyFillMode == WINDING && !s.Brush.IsNull() && SelfIntersects(points)) {
        // A polygon item is filled alternately: keep the winding fill.
        auto poly = std::make_unique<TzpPolyPolygonItem>();
        poly->Brush = PageBrush();
        poly->Pen = PagePen();
        poly->EvenOdd = false;
        poly->SetPolygons({static_cast<int>(points.size())});
        poly->Points = std::move(points);
        Add(std::move(poly));
        return;
    }
    AddShape(skPolygon, std::move(points));
}

void TzpMetafileRun::Poly(const TzpEmrPoly& poly) {
    const std::vector<TzpPoint>& points = poly.Points;
    const std::size_t count = points.size();
    if (count == 0) return;
    const TzpPoint from = FModel.State().CurrentPosition;
    switch (poly.Type) {
        case EMR_POLYGON:
            if (FInPath) AddFigure(MapPoints(points), true);
            else AddPolygon(MapPoints(points));
            break;
        case EMR_POLYLINE:
            if (FInPath) AddFigure(MapPoints(points), false);
            else AddShape(skPolyline, MapPoints(points));
            break;
        case EMR_POLYLINETO: {
            // From the current position, which moves to the last point.
            if (FInPath) {
                ContinueFigure(MapPoints(points));
            } else {
                TzpPoints mapped{MapPoint(from.x, from.y)};
                const TzpPoints rest = MapPoints(points);
                mapped.insert(mapped.end(), rest.begin(), rest.end());
                AddShape(skPolyline, std::move(mapped));
            }
            SetPosition(points.back());
            break;
        }
        case EMR_POLYBEZIER: {
            if (count < 4 || (count - 1) % 3 != 0) return;
            if (FInPath) {
                std::vector<TzpVertexD> flat = FlattenBeziers(points);
                TzpPoints mapped;
                for (const TzpVertexD& v : flat) mapped.push_back(MapPoint(v.x, v.y));
                AddFigure(std::move(mapped), false);
            } else {
                AddShape(skPolyBezier, MapPoints(points));
            }
            break;
        }
        case EMR_POLYBEZIERTO: {
            if (count % 3 != 0) return;
            std::vector<TzpPoint> all{from};
            all.insert(all.end(), points.begin(), points.end());
            if (FInPath) {
                const std::vector<TzpVertexD> flat = FlattenBeziers(all);
                TzpPoints mapped;
                for (std::size_t i = 1; i < flat.size(); ++i) mapped.push_back(MapPoint(flat[i].x, flat[i].y));
                ContinueFigure(mapped);
            } else {
                AddShape(skPolyBezier, MapPoints(all));
            }
            SetPosition(points.back());
            break;
        }
        default:
            break;
    }
}

void TzpMetafileRun::PolyPoly(const TzpEmrPolyPoly& poly) {
    const std::vector<std::uint32_t>& counts = poly.Counts;
    if (counts.empty()) return;
    const TzpPoints points = MapPoints(poly.Points);
    const bool polygons = poly.Type == EMR_POLYPOLYGON;
    if (FInPath) {
        std::size_t at = 0;
        for (const std::uint32_t c : counts) {
            AddFigure(TzpPoints(points.begin() + static_cast<std::ptrdiff_t>(at),
                                points.begin() + static_cast<std::ptrdiff_t>(at + c)),
                      polygons);
            at += c;
        }
        return;
    }
    if (!FHost.ShapeSwitch) return;
    if (polygons) {
        auto poly = std::make_unique<TzpPolyPolygonItem>();
        poly->Brush = PageBrush();
        poly->Pen = PagePen();
        poly->EvenOdd = FModel.State().PolyFillMode == ALTERNATE;
        poly->SetPolygons(std::vector<int>(counts.begin(), counts.end()));
        poly->Points = points;
        Add(std::move(poly));
        return;
    }
    auto shapes = std::make_unique<TzpPolyShapeItem>();
    std::size_t at = 0;
    for (const std::uint32_t c : counts) {
        if (c > 0) {
            shapes->Shapes.push_back(MakeShape(skPolyline, TzpPoints(points.begin() + static_cast<std::ptrdiff_t>(at),
                                                                     points.begin() + static_cast<std::ptrdiff_t>(at + c))));
        }
        at += c;
    }
    if (!shapes->Shapes.empty()) Add(std::move(shapes));
}

void TzpMetafileRun::PolyDraw(const TzpEmrPolyDraw& draw) {
    enum : std::uint8_t { PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6 };
    const std::vector<TzpPoint>& points = draw.Points;
    const std::vector<std::uint8_t>& types = draw.Types;
    const std::size_t count = points.size();
    if (count == 0) return;
    if (FInPath) {
        TzpPoint last = FModel.State().CurrentPosition;
        for (std::size_t i = 0; i < count;) {
            const std::uint8_t kind = types[i] & ~PT_CLOSEFIGURE;
            std::size_t used = 1;
            if (kind == PT_MOVETO) {
                FFigureOpen = false;
                SetPosition(points[i]);
            } else if (kind == PT_LINETO) {
                ContinueFigure({MapPoint(points[i].x, points[i].y)});
            } else if (kind == PT_BEZIERTO && i + 3 <= count) {
                const TzpPoint segment[4] = {last, points[i], points[i + 1], points[i + 2]};
                const std::vector<TzpVertexD> flat = FlattenBeziers(segment);
                TzpPoints mapped;
                for (std::size_t k = 1; k < flat.size(); ++k) mapped.push_back(MapPoint(flat[k].x, flat[k].y));
                ContinueFigure(mapped);
                used = 3;
            }
            last = points[i + used - 1];
            SetPosition(last);
            if ((types[i + used - 1] & PT_CLOSEFIGURE) && FFigureOpen && !FPath.empty()) {
                FPath.back().Closed = true;
                FFigureOpen = false;
            }
            i += used;
        }
        return;
    }
    if (FHost.ShapeSwitch) {
        auto item = std::make_unique<TzpPolyDrawItem>();
        item->Brush = PageBrush();
        item->Pen = PagePen();
        item->PointTypes = types;
        item->Points = MapPoints(points);
        Add(std::move(item));
    }
    SetPosition(points.back());
}

// ---- Boxes and arcs ----

void TzpMetafileRun::Box(const TzpEmrBox& record) {
    const std::uint32_t type = record.Type;
    const TzpRect& box = record.Box;
    const TzpSize corner = record.Corner;
    const TzpPoint start = record.Start, end = record.End;
    const TzpAffine m = PageTransform();
    const bool arc = type == EMR_ARC || type == EMR_CHORD || type == EMR_PIE;
    // Items hold upright boxes and arcs drawn counter-clockwise on the page:
    // anything else is drawn as its outline.
    if (FInPath || !m.IsAxisAligned() || (arc && m.Determinant() < 0)) {
        std::vector<TzpVertexD> outline;
        switch (type) {
            case EMR_RECTANGLE:
                outline = {{double(box.left), double(box.top)}, {double(box.right), double(box.top)},
                           {double(box.right), double(box.bottom)}, {double(box.left), double(box.bottom)}};
                break;
            case EMR_ELLIPSE: outline = FlattenEllipse(box); break;
            case EMR_ROUNDRECT: outline = FlattenRoundRect(box, corner); break;
            default:
                outline = FlattenArc(box, start, end);
                if (type == EMR_PIE) {
                    outline.insert(outline.begin(), {(box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0});
                }
                break;
        }
        TzpPoints mapped;
        mapped.reserve(outline.size());
        for (const TzpVertexD& v : outline) mapped.push_back(MapPoint(v.x, v.y));
        if (FInPath) AddFigure(std::move(mapped), type != EMR_ARC);
        else if (type == EMR_ARC) AddShape(skPolyline, std::move(mapped));
        else AddShape(skPolygon, std::move(mapped));
        return;
    }
    TzpPoints points{MapPoint(box.left, box.top), MapPoint(box.right, box.bottom)};
    switch (type) {
        case EMR_RECTANGLE: AddShape(skRectangle, std::move(points)); break;
        case EMR_ELLIPSE: AddShape(skEllipse, std::move(points)); break;
        case EMR_ROUNDRECT:
            points.push_back({std::fabs(corner.cx * m.m11), std::fabs(corner.cy * m.m22)});
            AddShape(skRoundRect, std::move(points));
            break;
        default:
            points.push_back(MapPoint(start.x, start.y));
            points.push_back(MapPoint(end.x, end.y));
            AddShape(type == EMR_ARC ? skArc : type == EMR_CHORD ? skChord : skPie, std::move(points));
            break;
    }
}

// ---- Region fills ----

void TzpMetafileRun::FillRegion(const TzpEmrFillRegion& fill) {
    TBrush brush = PageBrush();
    if (fill.Brush) {
        const std::uint32_t handle = *fill.Brush;
        if (IsStockHandle(handle)) {
            if (StockObjectKind(handle) != TzpStockKind::Brush) return;
            brush = ToBrush(StockBrush(static_cast<TzpStockObject>(handle)), nullptr);
        } else {
            const auto it = FObjects.find(handle);
            if (it == FObjects.end()) return;
            const auto* object = std::get_if<TzpBrushObject>(&it->second);
            if (object == nullptr) return;
            brush = ToBrush(object->Log, object->Pattern);
        }
    }
    if (!FHost.ShapeSwitch || brush.Style() == TBrushStyle::bsClear) return;
    // Region data is in device pixels. Each rectangle is filled exactly: a
    // one-pixel outline in the brush colour covers its right and bottom edges.
    TPen pen;
    pen.SetWidth(1);
    pen.SetColor(brush.Color());
    if (brush.Style() != TBrushStyle::bsSolid || brush.Bitmap() != nullptr) pen.SetStyle(TPenStyle::psClear);
    for (const TzpRect& rect : NormalizeRegion(fill.Region)) {
        const TzpIntRect page = DeviceRectToPage(rect);
        auto shape = std::make_unique<TzpShapeItem>();
        shape->Brush = brush;
        shape->Pen = pen;
        shape->Kind = skRectangle;
        shape->Points = {{double(page.Left), double(page.Top)}, {double(page.Right), double(page.Bottom)}};
        Add(std::move(shape));
        if (Full()) return;
    }
}

// ---- Paths ----

void TzpMetafileRun::AddFigure(TzpPoints points, bool closed) {
    FFigureOpen = false;
    if (points.empty() || points.size() > kMaxPathPoints - FPathPoints) return;
    FPathPoints += points.size();
    FPath.push_back({std::move(points), closed});
}

void TzpMetafileRun::ContinueFigure(const TzpPoints& points) {
    if (points.size() + 1 > kMaxPathPoints - FPathPoints) return;
    if (!FFigureOpen || FPath.empty()) {
        const TzpPoint from = FModel.State().CurrentPosition;
        FPath.push_back({{MapPoint(from.x, from.y)}, false});
        ++FPathPoints;
        FFigureOpen = true;
    }
    TzpPoints& figure = FPath.back().Points;
    figure.insert(figure.end(), points.begin(), points.end());
    FPathPoints += points.size();
}

std::vector<TzpFigure> TzpMetafileRun::TakePath() {
    std::vector<TzpFigure> figures = std::move(FPath);
    FPath.clear();
    FPathPoints = 0;
    FInPath = false;
    FFigureOpen = false;
    return figures;
}

void TzpMetafileRun::Path(std::uint32_t type) {
    auto item = std::make_unique<TzpPathItem>();
    const bool paints = type == EMR_FILLPATH || type == EMR_STROKEANDFILLPATH || type == EMR_STROKEPATH;
    if (paints) {
        item->Brush = PageBrush();
        item->Pen = PagePen();
    }
    item->EvenOdd = FModel.State().PolyFillMode == ALTERNATE && (type == EMR_FILLPATH || type == EMR_STROKEANDFILLPATH);
    std::vector<TzpFigure> figures;
    switch (type) {
        case EMR_BEGINPATH:
            item->Kind = pkBeginPath;
            TakePath();
            FInPath = true;
            break;
        case EMR_ENDPATH:
            item->Kind = pkEndPath;
            FInPath = false;
            FFigureOpen = false;
            break;
        case EMR_CLOSEFIGURE:
            item->Kind = pkCloseFigure;
            if (FFigureOpen && !FPath.empty()) FPath.back().Closed = true;
            FFigureOpen = false;
            break;
        case EMR_ABORTPATH:
            item->Kind = pkAbortPath;
            TakePath();
            break;
        case EMR_FILLPATH: item->Kind = pkFillPath; figures = TakePath(); break;
        case EMR_STROKEANDFILLPATH: item->Kind = pkStrokeAndFillPath; figures = TakePath(); break;
        case EMR_STROKEPATH: item->Kind = pkStrokePath; figures = TakePath(); break;
        default: return;
    }
    Add(std::move(item));
    if (paints) PathFigures(std::move(figures), type != EMR_STROKEPATH, type != EMR_FILLPATH);
}

void TzpMetafileRun::SelectClipPath(std::uint32_t mode) {
    auto item = std::make_unique<TzpPathItem>();
    item->Kind = pkSelectClipPath;
    item->Mode = static_cast<int>(mode);
    Add(std::move(item));
    ClipToPath(mode);
    TakePath();
}

void TzpMetafileRun::PathFigures(std::vector<TzpFigure> figures, bool fill, bool stroke) {
    if (!FHost.ShapeSwitch) return;
    std::erase_if(figures, [](const TzpFigure& f) { return f.Points.size() < 2; });
    if (figures.empty()) return;
    if (fill) {
        // Filling closes every figure.
        auto poly = std::make_unique<TzpPolyPolygonItem>();
        poly->Brush = PageBrush();
        poly->Pen = PagePen();
        if (!stroke) poly->Pen.SetStyle(TPenStyle::psClear);
        poly->EvenOdd = FModel.State().PolyFillMode == ALTERNATE;
        std::vector<int> counts;
        for (const TzpFigure& f : figures) counts.push_back(static_cast<int>(f.Points.size()));
        poly->SetPolygons(counts);
        poly->Points.clear();
        for (const TzpFigure& f : figures) poly->Points.insert(poly->Points.end(), f.Points.begin(), f.Points.end());
        Add(std::move(poly));
        return;
    }
    std::vector<std::unique_ptr<TzpShapeItem>> shapes;
    for (TzpFigure& f : figures) {
        if (f.Closed) f.Points.push_back(f.Points.front());
        auto shape = MakeShape(skPolyline, std::move(f.Points));
        shape->Brush.reset();  // outline only
        shapes.push_back(std::move(shape));
    }
    if (shapes.size() == 1) {
        Add(std::move(shapes.front()));
        return;
    }
    auto poly = std::make_unique<TzpPolyShapeItem>();
    poly->Shapes = std::move(shapes);
    Add(std::move(poly));
}

}  // namespace tolvane::metaproc
