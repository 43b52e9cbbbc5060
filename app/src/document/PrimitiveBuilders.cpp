// The primitive shapes: vertices, normals and texture coordinates appended one at a time in step,
// triangle indices collected in one list and handed to the face array at the end.

#include "document/PrimitiveBuilders.h"

#include "carton/records/CartonEdge.h"
#include "carton/engine/DielineFaceGenerator.h"
#include "model/core/Exception.h"
#include "model/Mesh.h"
#include "model/PhysicalFoldData.h"
#include "model/SingleObjectFile.h"

#include <QtMath>

#include <cmath>
#include <memory>

namespace ka {

namespace {

// The mesh being filled and its triangle list.
class PrimitiveSink
{
public:
    // Expects an empty mesh: Vertex writes to the last texture channel, which is the one appended
    // here.
    explicit PrimitiveSink(Mesh& mesh) : m_mesh(mesh)
    {
        m_mesh.textureCoords.append(QVector<QVector3D>());
        m_mesh.primitiveTypes = 4;
        m_mesh.materialIndex = 0;
        m_mesh.numUVComponents.append(2);
        m_mesh.numUVComponents.append(0);
    }
    // Not copyable, since a copy would hand its own triangle list to the same mesh on destruction.
    PrimitiveSink(const PrimitiveSink&) = delete;
    PrimitiveSink& operator=(const PrimitiveSink&) = delete;
    // The triangles reach the mesh only here, so a builder must not read mesh.faces while its sink
    // is alive. SetTriangles takes a count of triangles, hence the division by 3.
    ~PrimitiveSink()
    {
        m_mesh.faces.SetTriangles(m_indices.constData(), m_indices.size() / 3);
    }

    // Also the index the next Vertex call will fill, which is how builders note where a patch
    // starts.
    int VertexCount() const { return m_mesh.vertices.size(); }
    void Vertex(const QVector3D& position, const QVector3D& normal, float u, float v)
    {
        m_mesh.vertices.append(position);
        m_mesh.normals.append(normal);
        m_mesh.textureCoords.last().append(QVector3D(u, v, 0.0f));
    }
    void Triangle(int a, int b, int c)
    {
        m_indices.append(uint(a));
        m_indices.append(uint(b));
        m_indices.append(uint(c));
    }
    // The cells of a patch of rows x columns cells whose vertices start at start, row by row.
    void GridCells(int start, int rows, int columns)
    {
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                // A row holds columns + 1 vertices, so q + columns + 1 lies in the next row. With
                // start 0 and 2 columns, row 1, column 0 gives q = 3 and the triangles 3, 4, 6 and
                // 6, 4, 7. They face along the column step crossed with the row step.
                const int q = start + row * (columns + 1) + column;
                Triangle(q, q + 1, q + columns + 1);
                Triangle(q + columns + 1, q + 1, q + columns + 2);
            }
    }

private:
    Mesh& m_mesh;
    QVector<uint> m_indices;
};

// Keeps the step sizes, which divide by these counts, from dividing by zero.
int AtLeastOneCell(int count)
{
    return count < 1 ? 1 : count;
}

// One flat face of the box (or the plane): rows along the first axis, columns along the second.
// The position, normal and texture of a grid point come from the caller.
template <typename PointAt>
void BoxPatch(PrimitiveSink& sink, int rows, int columns, const PointAt& pointAt)
{
    // Read before any point is added. pointAt must add exactly one vertex per call, because
    // GridCells counts on (rows + 1) x (columns + 1) vertices in this order.
    const int start = sink.VertexCount();
    for (int row = 0; row <= rows; ++row)
        for (int column = 0; column <= columns; ++column)
            pointAt(row, column);
    sink.GridCells(start, rows, columns);
}

// The top face of the box: y = +h/2, rows z from +d/2 downwards, columns x from -w/2 upwards.
void TopPatch(PrimitiveSink& sink, int nx, int nz, float w, float h, float d)
{
    const float dx = w / float(nx);
    const float dz = d / float(nz);
    BoxPatch(sink, nz, nx, [&](int row, int column) {
        // z falls as the row grows so that the column step crossed with the row step, +X x -Z,
        // points to +Y and the triangles face up.
        const float z = d / 2 - float(row) * dz;
        const float x = -w / 2 + float(column) * dx;
        sink.Vertex(QVector3D(x, h / 2, z), QVector3D(0, 1, 0), (x + w / 2) / w, (z - d / 2) / d);
    });
}

} // namespace

void BuildCubePrimitive(int nx, int ny, int nz, Mesh& mesh, float w, float h, float d)
{
    nx = AtLeastOneCell(nx);
    ny = AtLeastOneCell(ny);
    nz = AtLeastOneCell(nz);
    PrimitiveSink sink(mesh);
    const float dx = w / float(nx);
    const float dy = h / float(ny);
    const float dz = d / float(nz);
    // Rows climb in Y on the four upright faces, so each face picks its column direction to make
    // column x row point outwards: +X x +Y = +Z at the front, -X x +Y = -Z at the back. Reversing
    // one direction alone would turn that face inside out.
    const auto yAt = [&](int row) { return -h / 2 + float(row) * dy; };
    BoxPatch(sink, ny, nx, [&](int row, int column) { // front
        const float x = -w / 2 + float(column) * dx;
        const float y = yAt(row);
        sink.Vertex(QVector3D(x, y, d / 2), QVector3D(0, 0, 1), (x + w / 2) / w, (y + h / 2) / h);
    });
    BoxPatch(sink, ny, nx, [&](int row, int column) { // back
        const float x = w / 2 - float(column) * dx;
        const float y = yAt(row);
        // The columns start at the positive edge here and on the right face, so u runs from 0 to
        // -1 instead of from 0 to 1.
        sink.Vertex(QVector3D(x, y, -d / 2), QVector3D(0, 0, -1), (x - w / 2) / w, (y + h / 2) / h);
    });
    BoxPatch(sink, ny, nz, [&](int row, int column) { // left
        const float z = -d / 2 + float(column) * dz;
        const float y = yAt(row);
        sink.Vertex(QVector3D(-w / 2, y, z), QVector3D(-1, 0, 0), (z + d / 2) / d, (y + h / 2) / h);
    });
    BoxPatch(sink, ny, nz, [&](int row, int column) { // right
        const float z = d / 2 - float(column) * dz;
        const float y = yAt(row);
        sink.Vertex(QVector3D(w / 2, y, z), QVector3D(1, 0, 0), (z - d / 2) / d, (y + h / 2) / h);
    });
    TopPatch(sink, nx, nz, w, h, d);
    BoxPatch(sink, nz, nx, [&](int row, int column) { // bottom
        // Opposite to the top face, z grows with the row, so that +X x +Z points to -Y.
        const float z = -d / 2 + float(row) * dz;
        const float x = -w / 2 + float(column) * dx;
        sink.Vertex(QVector3D(x, -h / 2, z), QVector3D(0, -1, 0), (x + w / 2) / w, (z + d / 2) / d);
    });
}

void BuildSpherePrimitive(int rings, int segments, int, Mesh& mesh, float w, float h, float d)
{
    const int r = AtLeastOneCell(rings);
    const int s = AtLeastOneCell(segments);
    PrimitiveSink sink(mesh);
    const float ringStep = 1.0f / float(r);
    const float segmentStep = 1.0f / float(s);
    for (int i = 0; i <= r; ++i) {
        // phi climbs from 0 to pi. At 0, yFactor is -1 and the radius 0 (bottom pole); at pi / 2
        // they are 0 and 1 (equator); at pi, 1 and practically 0 (top pole).
        const double phi = double(i) * M_PI * double(ringStep);
        const double yFactor = std::sin(phi - M_PI / 2);
        const double radiusFactor = std::sin(phi);
        // The point at j = s repeats the place of j = 0 but has u = 1 instead of 0; without it the
        // last segment would squeeze the whole texture backwards into its width.
        for (int j = 0; j <= s; ++j) {
            const double theta = double(j) * 2 * M_PI * double(segmentStep);
            const QVector3D n(float(std::cos(theta) * radiusFactor), float(yFactor),
                              float(std::sin(theta) * radiusFactor));
            sink.Vertex(QVector3D(w / 2 * n.x(), h / 2 * n.y(), d / 2 * n.z()), n, float(j) * segmentStep,
                        float(i) * ringStep);
        }
    }
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < s; ++j) {
            // b lies right above a in the next ring. With s = 4, i = 1 and j = 2, a is 7 and b is
            // 12, giving 7, 13, 8 and 7, 12, 13. In the first and last ring one triangle of each
            // cell collapses, because the pole's vertices coincide.
            const int a = i * (s + 1) + j;
            const int b = a + s + 1;
            sink.Triangle(a, b + 1, a + 1);
            sink.Triangle(a, b, b + 1);
        }
}

void BuildCylinderPrimitive(int segments, int divisions, int capRings, Mesh& mesh, float w, float h, float d)
{
    const int k = AtLeastOneCell(segments);
    const int m = AtLeastOneCell(divisions);
    const int c = AtLeastOneCell(capRings);
    PrimitiveSink sink(mesh);
    constexpr double kDegreesToRadians = 0.017453292519943295;
    QVector<double> cosines, sines, angles;
    // k + 1 entries: the last, at 360 degrees, repeats the first direction so that the seam has
    // vertices for both u = 0 and u = 1.
    for (int i = 0; i <= k; ++i) {
        const double angle = double(i) * (360.0 / double(k));
        angles.append(angle);
        cosines.append(std::cos(angle * kDegreesToRadians));
        sines.append(std::sin(angle * kDegreesToRadians));
    }
    for (int row = 0; row <= m; ++row) {
        const float y = -h / 2 + float(row) * (h / float(m));
        for (int i = 0; i <= k; ++i) {
            const QVector3D position(float(cosines[i] * w / 2), y, float(sines[i] * d / 2));
            sink.Vertex(position, QVector3D(position.x(), 0, position.z()).normalized(), float(angles[i] / 360.0),
                        y);
        }
    }
    for (int row = 0; row < m; ++row)
        for (int column = 0; column < k; ++column) {
            // q + k + 1 is the point above q. With k = 4 the first cell gives 5, 1, 0 and 6, 1, 5.
            // The angle turns from +X to +Z, so this order makes the wall face outwards.
            const int q = row * (k + 1) + column;
            sink.Triangle(q + k + 1, q + 1, q);
            sink.Triangle(q + k + 2, q + 1, q + k + 1);
        }
    // The caps have vertices of their own, since their flat normals differ from the wall's radial
    // ones at the same rim. Each cap is a centre vertex followed by c rings of k + 1 vertices,
    // from the inside out.
    for (const bool top : {true, false}) {
        const float y = top ? h / 2 : -h / 2;
        const QVector3D normal(0, top ? 1.0f : -1.0f, 0);
        const int centre = sink.VertexCount();
        sink.Vertex(QVector3D(0, y, 0), normal, 0, top ? 1.0f : 0.0f);
        const int first = sink.VertexCount();
        for (int n = 1; n <= c; ++n) {
            // With c = 2 the rings lie at 0.5 and 1 of the radius; the last ring always meets the
            // wall.
            const double t = double(n) / double(c);
            for (int i = 0; i <= k; ++i)
                sink.Vertex(QVector3D(float(cosines[i] * w / 2 * t), y, float(sines[i] * d / 2 * t)), normal,
                            float(angles[i] / 360.0), 1.0f);
        }
        // A fan joins the centre to the innermost ring. The bottom uses the reverse order of the
        // top, because the same turn seen from below runs the other way.
        for (int j = 0; j < k; ++j) {
            if (top)
                sink.Triangle(centre, first + j + 1, first + j);
            else
                sink.Triangle(first + j, first + j + 1, centre);
        }
        // Bands between ring n and ring n + 1; with a single ring there are none and the fan is
        // the whole cap.
        for (int n = 0; n + 1 < c; ++n)
            for (int j = 0; j < k; ++j) {
                const int q = first + n * (k + 1) + j;
                if (top) {
                    sink.Triangle(q, q + 1, q + k + 1);
                    sink.Triangle(q + k + 1, q + 1, q + k + 2);
                } else {
                    sink.Triangle(q + k + 1, q + 1, q);
                    sink.Triangle(q + k + 2, q + 1, q + k + 1);
                }
            }
    }
}

// Uses the same patch as the top of the box, so h only sets the height at which the grid lies.
void BuildPlanePrimitive(int nx, int, int nz, Mesh& mesh, float w, float h, float d)
{
    PrimitiveSink sink(mesh);
    TopPatch(sink, AtLeastOneCell(nx), AtLeastOneCell(nz), w, h, d);
}

void BuildPyramidPrimitive(int, int divisions, int, Mesh& mesh, float w, float h, float d)
{
    const int b = AtLeastOneCell(divisions);
    PrimitiveSink sink(mesh);
    // The fifth corner repeats the first, so the seam can hold two different u values.
    const QPointF outline[5] = {{-w / 2, d / 2}, {w / 2, d / 2}, {w / 2, -d / 2}, {-w / 2, -d / 2}, {-w / 2, d / 2}};
    for (int n = 0; n < b; ++n) {
        const float y = -h / 2 + float(n) * (h / float(b));
        // The share of the height already climbed. With b = 4, level n = 2 lies at y = 0 and its
        // corners stand at half the base's extent. The loop stops below the tip, which is a single
        // vertex added afterwards.
        const float t = float(n) / float(b);
        for (int k = 0; k < 5; ++k) {
            const float x = float(outline[k].x()) * (1 - t);
            const float z = float(outline[k].y()) * (1 - t);
            sink.Vertex(QVector3D(x, y, z), QVector3D(x, y + h / 2, z).normalized(), float(k) * 0.33f,
                        (-h / 2 - y) / h);
        }
    }
    const int apex = sink.VertexCount();
    sink.Vertex(QVector3D(0, h / 2, 0), QVector3D(0, 1, 0), 1, 1);
    for (int n = 0; n + 1 < b; ++n) {
        // Five vertices a level, so s + j + 5 is the corner above s + j. Level 1 with j = 0 gives
        // 5, 6, 10 and 10, 6, 11.
        const int s = 5 * n;
        for (int j = 0; j < 4; ++j) {
            sink.Triangle(s + j, s + j + 1, s + j + 5);
            sink.Triangle(s + j + 5, s + j + 1, s + j + 6);
        }
    }
    // First vertex of the topmost level. With one division that is the base outline itself, and
    // the sides are just these four triangles.
    const int last = 5 * (b - 1);
    for (int j = 1; j <= 4; ++j)
        sink.Triangle(last + j - 1, last + j, apex);
    // Four separate vertices, because the base needs normals pointing down while the sides' lowest
    // level has its own. The order 0, 3, 1 makes the triangles face down.
    const int base = sink.VertexCount();
    for (int k = 0; k < 4; ++k)
        sink.Vertex(QVector3D(float(outline[k].x()), -h / 2, float(outline[k].y())), QVector3D(0, -1, 0), 0, 0);
    sink.Triangle(base, base + 3, base + 1);
    sink.Triangle(base + 1, base + 3, base + 2);
}

void BuildOutlinePrimitive(const QString& path, Mesh& mesh, PhysicalFoldData& foldData, QVector<float>& guides,
                           float* width, float* height)
{
    // The same mesh setup as in PrimitiveSink, done by hand because the generator fills the mesh
    // itself; a sink would overwrite the faces with its empty list when destroyed.
    mesh.textureCoords.append(QVector<QVector3D>());
    mesh.primitiveTypes = 4;
    mesh.materialIndex = 0;
    mesh.numUVComponents.append(2);
    mesh.numUVComponents.append(0);
    foldData.meshID = 0;

    QVector<CartonEdge*> edges;
    // The edges are the reader's allocations; they go whatever happens below.
    const std::unique_ptr<QVector<CartonEdge*>, void (*)(QVector<CartonEdge*>*)> owner(
        &edges, [](QVector<CartonEdge*>* list) { qDeleteAll(*list); });
    // Called once owner is in place, so edges read before a throw are freed too. It stays outside
    // the try block below so that a read error reaches the caller.
    LoadSingleObject(path, edges);

    // Declared after owner and therefore destroyed before the edges it was given are deleted.
    DielineFaceGenerator generator(edges);
    bool built = false;
    try {
        // The chain stops at the first step that fails, so no later step runs on an incomplete
        // result.
        built = generator.Generate() && generator.BuildFoldData(mesh) &&
                generator.BuildPhysicalFoldData(foldData, -1) &&
                generator.BuildTextureCoords(mesh, guides, width, height);
    } catch (const Exception&) {
        // A face whose outline does not close is a die-line the generator cannot fold: like its
        // other failures, nothing is built and nothing is shown.
        built = false;
    }
    // A failed step may leave the mesh partly filled, so it is emptied and a caller can tell
    // failure by the missing vertices. The texture channels stay but hold nothing. foldData,
    // guides, width and height are not reset here and mean something only when the mesh has
    // vertices.
    if (!built) {
        const Mesh empty;
        mesh.vertices.clear();
        mesh.normals.clear();
        mesh.faces = empty.faces;
        for (QVector<QVector3D>& channel : mesh.textureCoords)
            channel.clear();
    }
}

} // namespace ka
