// Folded parts that come to rest in one plane. A carton's closures are made of layers: the dust
// flaps under the closure panel, the tuck behind the panel it slides down, the glue flap behind
// the panel it is glued to. Folded at their angles about the board's middle, each layer lands in
// the very plane of the part it lies on, and the two surfaces fight for every pixel. Here each
// such part is stepped towards the inside of the carton, the smaller under the larger, by the
// board's thickness and a little air, so every layer has a depth of its own.

#include "carton/engine/CurvedFold.h"

#include "carton/records/PFaceData.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Mesh.h"
#include "model/Model.h"

#include <QHash>
#include <QVector2D>

#include <algorithm>
#include <array>
#include <cmath>

namespace ka {

namespace {

/// The air between two layers (millimetres): a layer's back never shares the plane of the front
/// of the one under it, and a board without thickness still keeps its layers apart.
constexpr float kLayerGap = 0.05f;
/// A part holds at most this many layers: past it a die-line is not a carton's closure.
constexpr int kMostLayers = 8;

struct PlanarPart
{
    int face = -1;
    QVector3D normal;
    double offset = 0; // of the board's middle along the normal
    double area = 0;
    AABoundingBox box;
    std::array<int, 2> axes{{0, 1}};
    QVector<std::array<QVector2D, 3>> triangles;
    int layer = 0;
};

double SignedArea(const QVector<QVector2D>& polygon)
{
    double sum = 0;
    for (int k = 0; k < polygon.size(); ++k) {
        const QVector2D& p = polygon[k];
        const QVector2D& q = polygon[(k + 1) % polygon.size()];
        sum += double(p.x()) * q.y() - double(q.x()) * p.y();
    }
    return sum / 2;
}

/// The area two triangles of one plane share (each counter-clockwise), by clipping the one by the
/// other's edges.
double SharedArea(const std::array<QVector2D, 3>& a, const std::array<QVector2D, 3>& b)
{
    QVector<QVector2D> polygon{a[0], a[1], a[2]};
    QVector<QVector2D> next;
    for (int e = 0; e < 3 && !polygon.isEmpty(); ++e) {
        const QVector2D p = b[e], q = b[(e + 1) % 3];
        const auto side = [&](const QVector2D& v) {
            return double(q.x() - p.x()) * (v.y() - p.y()) - double(q.y() - p.y()) * (v.x() - p.x());
        };
        next.clear();
        for (int k = 0; k < polygon.size(); ++k) {
            const QVector2D& u = polygon[k];
            const QVector2D& w = polygon[(k + 1) % polygon.size()];
            const double su = side(u), sw = side(w);
            if (su >= 0)
                next.append(u);
            if ((su >= 0) != (sw >= 0))
                next.append(u + (w - u) * float(su / (su - sw)));
        }
        polygon.swap(next);
    }
    return polygon.size() < 3 ? 0.0 : std::fabs(SignedArea(polygon));
}

bool Overlap(const PlanarPart& a, const PlanarPart& b)
{
    for (int k = 0; k < 3; ++k) {
        if (a.box.maxima[k] < b.box.minima[k] || b.box.maxima[k] < a.box.minima[k])
            return false;
    }
    // Parts that only meet along an edge share slivers of rounding; a layer shares a real area.
    const double least = std::max(0.01, 1e-4 * std::min(a.area, b.area));
    double shared = 0;
    for (const auto& s : a.triangles) {
        for (const auto& t : b.triangles) {
            shared += SharedArea(s, t);
            if (shared > least)
                return true;
        }
    }
    return false;
}

/// The part's plane from its front mesh, or nothing when the face is missing, without area or
/// not flat (a curved panel keeps its shape and its place).
bool MakePlanarPart(const Model& model, int face, PlanarPart& part)
{
    const PFaceData& data = model.physicalFoldData.faces[face];
    if (data.frontMeshIndex < 0 || data.frontMeshIndex >= model.meshes.size() || data.backMeshIndex < 0 ||
        data.backMeshIndex >= model.meshes.size())
        return false;
    const Mesh& front = model.meshes[data.frontMeshIndex];
    const Mesh& back = model.meshes[data.backMeshIndex];
    if (front.vertices.isEmpty() || back.vertices.isEmpty())
        return false;
    QVector3D sum;
    const int count = front.faces.FaceCount();
    for (int f = 0; f < count; ++f) {
        const uint* corner = front.faces.Face(f);
        if (front.faces.FaceVertexCount(f) != 3 || corner[0] >= uint(front.vertices.size()) ||
            corner[1] >= uint(front.vertices.size()) || corner[2] >= uint(front.vertices.size()))
            continue;
        const QVector3D& p = front.vertices[int(corner[0])];
        sum += QVector3D::crossProduct(front.vertices[int(corner[1])] - p, front.vertices[int(corner[2])] - p);
    }
    const float twice = sum.length();
    if (!(twice > 1e-6f))
        return false;
    part.face = face;
    part.normal = sum / twice;
    part.area = twice / 2.0;
    for (const QVector3D& v : front.vertices)
        part.box.AddPoint(v);
    for (const QVector3D& v : back.vertices)
        part.box.AddPoint(v);
    const float size = (part.box.maxima - part.box.minima).length();
    if (!std::isfinite(size))
        return false;
    const double flatness = 1e-3 + 1e-5 * size;
    const QVector3D origin = front.vertices.first();
    for (const QVector3D& v : front.vertices) {
        if (std::fabs(QVector3D::dotProduct(v - origin, part.normal)) > flatness)
            return false;
    }
    double middle = 0;
    for (const QVector3D& v : front.vertices)
        middle += QVector3D::dotProduct(v, part.normal);
    for (const QVector3D& v : back.vertices)
        middle += QVector3D::dotProduct(v, part.normal);
    part.offset = middle / (front.vertices.size() + back.vertices.size());
    // Seen along the normal's largest component, counter-clockwise.
    int drop = 0;
    for (int k = 1; k < 3; ++k) {
        if (std::fabs(part.normal[k]) > std::fabs(part.normal[drop]))
            drop = k;
    }
    part.axes = {{(drop + 1) % 3, (drop + 2) % 3}};
    for (int f = 0; f < count; ++f) {
        const uint* corner = front.faces.Face(f);
        if (front.faces.FaceVertexCount(f) != 3 || corner[0] >= uint(front.vertices.size()) ||
            corner[1] >= uint(front.vertices.size()) || corner[2] >= uint(front.vertices.size()))
            continue;
        std::array<QVector2D, 3> t;
        for (int k = 0; k < 3; ++k) {
            const QVector3D& v = front.vertices[int(corner[k])];
            t[std::size_t(k)] = QVector2D(v[part.axes[0]], v[part.axes[1]]);
        }
        const double turn = double(t[1].x() - t[0].x()) * (t[2].y() - t[0].y()) -
                            double(t[1].y() - t[0].y()) * (t[2].x() - t[0].x());
        if (turn < 0)
            std::swap(t[1], t[2]);
        if (turn != 0)
            part.triangles.append(t);
    }
    return true;
}

/// A plane and a square of it as a key: the normal turned to one side, the offset along it in
/// steps, and the cell of the square in the plane's two axes.
struct PlaneKey
{
    int nx = 0, ny = 0, nz = 0;
    qint64 d = 0;
    qint64 cx = 0, cy = 0;
    bool operator==(const PlaneKey& o) const
    {
        return nx == o.nx && ny == o.ny && nz == o.nz && d == o.d && cx == o.cx && cy == o.cy;
    }
};

uint qHash(const PlaneKey& k, uint seed = 0)
{
    return ::qHash(qint64(k.nx) * 73856093 ^ qint64(k.ny) * 19349663 ^ qint64(k.nz) * 83492791 ^ k.d * 2654435761 ^
                       k.cx * 40503 ^ k.cy * 1000003,
                   seed);
}

PlaneKey KeyOf(const PlanarPart& part, double step, qint64 shift, qint64 cx, qint64 cy)
{
    QVector3D n = part.normal;
    double d = part.offset;
    const int major = std::fabs(n.x()) >= std::fabs(n.y()) && std::fabs(n.x()) >= std::fabs(n.z()) ? 0
                      : std::fabs(n.y()) >= std::fabs(n.z())                                      ? 1
                                                                                                  : 2;
    if (n[major] < 0) {
        n = -n;
        d = -d;
    }
    return {int(std::lround(n.x() * 1e4)), int(std::lround(n.y() * 1e4)), int(std::lround(n.z() * 1e4)),
            qint64(std::llround(d / step)) + shift, cx, cy};
}

void MoveMesh(Model& model, int index, const QVector3D& by)
{
    if (index < 0 || index >= model.meshes.size())
        return;
    for (QVector3D& v : model.meshes[index].vertices)
        v += by;
    if (model.animMeshes.size() == model.meshes.size()) {
        for (QVector3D& v : model.animMeshes[index].vertices)
            v += by;
    }
}

} // namespace

void StackCoincidentFaces(Model& model)
{
    const int faceCount = model.physicalFoldData.faces.size();
    QVector<PlanarPart> parts;
    parts.reserve(faceCount);
    AABoundingBox all;
    for (int f = 0; f < faceCount; ++f) {
        PlanarPart part;
        if (MakePlanarPart(model, f, part)) {
            all.AddPoint(part.box.minima);
            all.AddPoint(part.box.maxima);
            parts.append(std::move(part));
        }
    }
    if (parts.size() < 2 || !all.valid)
        return;
    const double tolerance = 1e-3 + 1e-6 * double((all.maxima - all.minima).length());
    // Larger parts first: the larger of two layers stays outside.
    QVector<int> order(parts.size());
    for (int k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return parts[a].area > parts[b].area; });

    // Parts by plane and square of it; the neighbouring offset steps are looked at too, so a plane
    // on a step's boundary still finds its partner. The squares are as wide as a middling part, so
    // a die-line laid flat (every part in one plane) is not a comparison of each with all.
    QVector<float> widths;
    widths.reserve(parts.size());
    for (const PlanarPart& part : qAsConst(parts)) {
        const QVector3D extent = part.box.maxima - part.box.minima;
        widths.append(std::max(extent[part.axes[0]], extent[part.axes[1]]));
    }
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    const double cell = std::max(double(widths[widths.size() / 2]), 1e-3);
    constexpr qint64 kMostCells = 4096;
    const auto cells = [&](const PlanarPart& part, qint64& x0, qint64& x1, qint64& y0, qint64& y1) {
        for (int a : part.axes) {
            if (!(std::fabs(part.box.minima[a] / cell) < 1e9 && std::fabs(part.box.maxima[a] / cell) < 1e9))
                return false;
        }
        x0 = qint64(std::floor(part.box.minima[part.axes[0]] / cell));
        x1 = qint64(std::floor(part.box.maxima[part.axes[0]] / cell));
        y0 = qint64(std::floor(part.box.minima[part.axes[1]] / cell));
        y1 = qint64(std::floor(part.box.maxima[part.axes[1]] / cell));
        // A part far larger than the rest is kept in a list of its own: it looks at every part
        // placed before it, and every part after it looks at it.
        return (x1 - x0 + 1) * (y1 - y0 + 1) <= kMostCells;
    };
    QHash<PlaneKey, QVector<int>> byPlane;
    QVector<int> large; // parts that cover too many squares: looked at by every part
    QVector<int> placed;
    QVector<int> seen(parts.size(), -1);
    for (int k : qAsConst(order)) {
        PlanarPart& part = parts[k];
        QVector<int> near;
        const auto consider = [&](int other) {
            if (seen[other] == k)
                return;
            seen[other] = k;
            const PlanarPart& o = parts[other];
            const double facing = QVector3D::dotProduct(part.normal, o.normal);
            if (std::fabs(std::fabs(facing) - 1.0) < 1e-6 &&
                std::fabs(part.offset - (facing > 0 ? o.offset : -o.offset)) < tolerance && Overlap(part, o))
                near.append(other);
        };
        qint64 x0 = 0, x1 = -1, y0 = 0, y1 = -1;
        const bool small = cells(part, x0, x1, y0, y1);
        for (int other : qAsConst(large))
            consider(other);
        if (small) {
            for (qint64 shift = -1; shift <= 1; ++shift) {
                for (qint64 x = x0; x <= x1; ++x) {
                    for (qint64 y = y0; y <= y1; ++y) {
                        const auto found = byPlane.constFind(KeyOf(part, 4 * tolerance, shift, x, y));
                        if (found == byPlane.constEnd())
                            continue;
                        for (int other : *found)
                            consider(other);
                    }
                }
            }
        } else {
            for (int other : qAsConst(placed))
                consider(other);
        }
        // The first layer that none of the parts it covers holds.
        for (bool taken = true; taken && part.layer < kMostLayers;) {
            taken = false;
            for (int other : qAsConst(near)) {
                if (parts[other].layer == part.layer) {
                    taken = true;
                    ++part.layer;
                    break;
                }
            }
        }
        placed.append(k);
        if (small) {
            for (qint64 x = x0; x <= x1; ++x) {
                for (qint64 y = y0; y <= y1; ++y)
                    byPlane[KeyOf(part, 4 * tolerance, 0, x, y)].append(k);
            }
        } else {
            large.append(k);
        }
    }

    const float step = std::fabs(model.physicalFoldData.thickness) + kLayerGap;
    const QVector3D centre = (all.minima + all.maxima) * 0.5f;
    for (const PlanarPart& part : qAsConst(parts)) {
        if (part.layer == 0)
            continue;
        // Inwards: towards the middle of the carton.
        const float side = float(QVector3D::dotProduct(centre, part.normal)) - float(part.offset) < 0 ? -1.0f : 1.0f;
        const QVector3D by = part.normal * (side * step * float(part.layer));
        const PFaceData& data = model.physicalFoldData.faces[part.face];
        MoveMesh(model, data.frontMeshIndex, by);
        MoveMesh(model, data.backMeshIndex, by);
        MoveMesh(model, data.sideMeshIndex, by);
    }
}

} // namespace ka
