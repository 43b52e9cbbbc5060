#include "materials/FresnelLensImages.h"

#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ka::fresnel {

namespace {

// Ends of segments, found by a grid of cells as wide as the tolerance: two ends that meet lie in
// the same or a neighbouring cell, so joining n segments costs n lookups, not n squared.
class EndIndex
{
public:
    EndIndex(const QVector<QLineF>& segments, double tolerance)
        : m_segments(segments)
        , m_tolerance(tolerance)
    {
        for (int i = 0; i < segments.size(); ++i) {
            m_cells[Cell(segments[i].p1())].append(2 * i);
            m_cells[Cell(segments[i].p2())].append(2 * i + 1);
        }
    }

    // An end of an unused segment within the tolerance of p, as 2 * segment + (0 first, 1 second
    // point); -1 when none.
    int Find(const QPointF& p, const QVector<bool>& used) const
    {
        const QPair<qint64, qint64> c = Cell(p);
        for (qint64 dx = -1; dx <= 1; ++dx) {
            for (qint64 dy = -1; dy <= 1; ++dy) {
                const auto it = m_cells.constFind(qMakePair(c.first + dx, c.second + dy));
                if (it == m_cells.constEnd())
                    continue;
                for (int end : *it) {
                    if (used[end / 2])
                        continue;
                    const QLineF& s = m_segments[end / 2];
                    const QPointF q = (end % 2) ? s.p2() : s.p1();
                    if (std::abs(q.x() - p.x()) <= m_tolerance && std::abs(q.y() - p.y()) <= m_tolerance)
                        return end;
                }
            }
        }
        return -1;
    }

private:
    QPair<qint64, qint64> Cell(const QPointF& p) const
    {
        return qMakePair(qint64(std::floor(p.x() / m_tolerance)), qint64(std::floor(p.y() / m_tolerance)));
    }

    const QVector<QLineF>& m_segments;
    double m_tolerance;
    QHash<QPair<qint64, qint64>, QVector<int>> m_cells;
};

bool Meets(const QPointF& a, const QPointF& b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Follows unused segments from the chain's last point; appends (or, backwards, prepends) the far end
// of each joined segment until the chain comes back to its other end or no segment continues it.
void Extend(QVector<QPointF>& chain, bool forwards, const QVector<QLineF>& segments, const EndIndex& index,
            QVector<bool>& used, double tolerance)
{
    for (;;) {
        const QPointF tip = forwards ? chain.last() : chain.first();
        const QPointF other = forwards ? chain.first() : chain.last();
        if (chain.size() > 2 && Meets(tip, other, tolerance))
            return;
        const int end = index.Find(tip, used);
        if (end < 0)
            return;
        used[end / 2] = true;
        const QLineF& s = segments[end / 2];
        const QPointF far = (end % 2) ? s.p1() : s.p2();
        if (forwards)
            chain.append(far);
        else
            chain.prepend(far);
    }
}

} // namespace

int PixelsForMillimetres(float millimetres)
{
    return int(millimetres / 25.4f * 300.0f);
}

QRectF LinesBoundingRect(const QVector<QVector<QLineF>>& edges)
{
    float minX = 100000.0f, minY = 100000.0f, maxX = -100000.0f, maxY = -100000.0f;
    for (const QVector<QLineF>& edge : edges) {
        for (const QLineF& line : edge) {
            for (const QPointF& p : {line.p1(), line.p2()}) {
                minX = std::min(minX, float(p.x()));
                minY = std::min(minY, float(p.y()));
                maxX = std::max(maxX, float(p.x()));
                maxY = std::max(maxY, float(p.y()));
            }
        }
    }
    return QRectF(minX, minY, double(maxX) - minX, double(maxY) - minY);
}

QVector<QPolygonF> OutlineLoops(const QVector<QVector<QLineF>>& edges)
{
    QVector<QLineF> segments;
    for (const QVector<QLineF>& edge : edges)
        segments += edge;
    QVector<QPolygonF> loops;
    if (segments.isEmpty())
        return loops;
    const QRectF bounds = LinesBoundingRect(edges);
    const double tolerance = std::max(1e-6 * std::max(bounds.width(), bounds.height()), 1e-12);
    const EndIndex index(segments, tolerance);
    QVector<bool> used(segments.size(), false);
    for (int i = 0; i < segments.size(); ++i) {
        if (used[i])
            continue;
        used[i] = true;
        QVector<QPointF> chain{segments[i].p1(), segments[i].p2()};
        Extend(chain, true, segments, index, used, tolerance);
        if (!Meets(chain.first(), chain.last(), tolerance))
            Extend(chain, false, segments, index, used, tolerance);
        // The fill closes every loop; a closing point that repeats the first is not drawn twice.
        if (chain.size() > 1 && Meets(chain.first(), chain.last(), tolerance))
            chain.removeLast();
        loops.append(QPolygonF(chain));
    }
    return loops;
}

QImage BuildMaskImage(const QVector<QVector<QLineF>>& edges, int px)
{
    if (px <= 0)
        return QImage();
    QImage mask(px, px, QImage::Format_ARGB32);
    mask.fill(QColor(0, 0, 0, 255));
    QVector<QPolygonF> loops = OutlineLoops(edges);
    if (loops.isEmpty())
        return mask;
    QRectF bounds;
    for (const QPolygonF& loop : loops)
        bounds = bounds.united(loop.boundingRect());
    const double larger = std::max(bounds.width(), bounds.height());
    if (!(larger > 0.0))
        return mask;
    const double s = px / larger;
    // Scaled about the bounds' corner, then centred: the larger side spans the picture exactly.
    const QPointF shift((px - bounds.width() * s) / 2.0, (px - bounds.height() * s) / 2.0);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (QPolygonF& loop : loops) {
        for (QPointF& p : loop)
            p = (p - bounds.topLeft()) * s + shift;
        path.addPolygon(loop);
        path.closeSubpath();
    }
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QBrush(Qt::white), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter.drawPath(path);
    return mask;
}

void BuildNormalImage(const QImage& mask, float degrees, float ox, float oy, FloatImage* materialImage,
                      QImage* displayImage)
{
    const int px = mask.width();
    *materialImage = FloatImage(px, px, 2, 1);
    *displayImage = QImage(px, px, QImage::Format_ARGB32);
    if (px <= 0 || mask.height() < px)
        return;
    const QImage maskArgb = mask.convertToFormat(QImage::Format_ARGB32);
    const float d = std::sqrt(ox * ox + oy * oy);
    const float half = px * 0.5f;
    const float radius = (180.0f / std::max(degrees, 1.0f)) * (d + half);
    const float cx = half + ox;
    const float cy = half - oy;
    const float oz = radius + 10.0f;
    const float k0 = oz * oz - radius * radius;
    const QRgb outside = qRgba(128, 128, 255, 0);
    for (int y = 0; y < px; ++y) {
        const QRgb* m = reinterpret_cast<const QRgb*>(maskArgb.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(displayImage->scanLine(y));
        float* normal = materialImage->ScanLine(y);
        const float dy = y - cy;
        for (int x = 0; x < px; ++x, normal += 2) {
            normal[0] = 0.0f;
            normal[1] = 0.0f;
            out[x] = outside;
            if (qRed(m[x]) != 255)
                continue;
            // Ray from (dx, dy, oz) straight down: b = O.D = -oz, k = O.O - R^2.
            const float dx = x - cx;
            const float b = -oz;
            const float k = dx * dx + dy * dy + k0;
            const double disc = double(b) * b - k;
            if ((k > 0.0f && b > 0.0f) || disc < 0.0)
                continue;
            const float t = std::max(0.0f, float(-b - std::sqrt(disc)));
            const float pz = oz - t;
            const float length = std::sqrt(dx * dx + dy * dy + pz * pz);
            const float nx = dx / length, ny = dy / length, nz = pz / length;
            normal[0] = nx;
            normal[1] = ny;
            out[x] = qRgba(int((nx + 1.0f) * 0.5f * 255.0f), int((ny + 1.0f) * 0.5f * 255.0f),
                           int((nz + 1.0f) * 0.5f * 255.0f), 255);
        }
    }
}

void ClearPreviewModel(Model& model)
{
    model.nodes.clear();
    model.meshes.clear();
    model.materials.clear();
    model.rootNode = -1;
}

void BuildPreviewModel(Model& model, const FloatImage& materialImage, float width, float height)
{
    ClearPreviewModel(model);
    const float w = width / 2.0f;
    const float h = height / 2.0f;
    Mesh mesh;
    mesh.vertices = {{-w, h, 0.0f}, {w, h, 0.0f}, {w, -h, 0.0f}, {-w, -h, 0.0f}};
    mesh.normals = QVector<QVector3D>(4, QVector3D(0.0f, 0.0f, 1.0f));
    mesh.textureCoords = {{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}};
    mesh.numUVComponents = {2, 0};
    const uint triangles[6] = {0, 3, 1, 3, 2, 1};
    mesh.faces.SetTriangles(triangles, 2);
    mesh.primitiveTypes = 4;
    mesh.materialIndex = 0;
    model.meshes = {mesh};

    Node root;
    root.parent = -1;
    root.children = {1};
    root.baseArtworkIndex = -1;
    Node sample;
    sample.parent = 0;
    sample.meshes = {0};
    sample.baseArtworkIndex = -1;
    model.nodes = {root, sample};
    model.rootNode = 0;

    Material material(false, false);
    material.SetTemplate(7);
    material.SetSource(Material::Diffuse, Material::ColourSource(QColor(200, 200, 200, 255)));
    material.SetSource(Material::Specular, Material::ColourSource(QColor(200, 200, 200, 255)));
    // Without a relief the channel stays the default one, switched off.
    Material::ColourSource relief = material.Source(Material::Bump);
    relief.textureenabled = !materialImage.IsNull();
    if (!materialImage.IsNull())
        relief.SetHdrTexture(materialImage, 1);
    material.SetSource(Material::Bump, relief);
    material.SetSource(Material::Shininess, Material::ColourSource(1.0f));
    material.SetSource(Material::Refraction, Material::ColourSource(0.145f));
    model.materials = {material};
    model.ComputeTangents(1, 0);
}

} // namespace ka::fresnel
