/*
 * Draws manipulation handles as coloured vertices in one buffer that is refilled at every Draw.
 * BuildGeometry supplies the shapes; the Add helpers append vertices and close each run of them
 * with AddBatch, which records its range and render modes. Draw then issues the batches in the
 * order they were added. With the depth test off, later batches paint over earlier ones. Sizes
 * come from ScreenSize, so the handles keep about the same size on screen at any distance.
 */
#include "gl/Gizmo.h"

#include "gl/RenderContext.h"
#include "gl/RenderScopes.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "model/Node.h"

#include <QColor>
#include <QSize>

#include <cmath>

namespace ka {

namespace {

constexpr int kRingPoints = 50;
constexpr int kConeSteps = 30;
// Cone radius and the start of the cone along the shaft, both as fractions of the arrow's length.
constexpr float kArrowRadius = 0.05f;
constexpr float kArrowBase = 0.83f;

const QColor kFill(255, 255, 0, 128);
const QColor kFillHighlighted(255, 255, 255, 153);
const QColor kOutline(255, 255, 51, 255);
const QColor kSquareOutlineHighlighted(255, 255, 255, 153);
const QColor kTriangleOutlineHighlighted(255, 255, 255, 152);

} // namespace

Gizmo::Gizmo(int capacity, int noHandle) : m_capacity(capacity), m_active(noHandle) {}

int Gizmo::SetActiveAxis(int code)
{
    // The old code is returned so that a caller can tell whether the active handle changed.
    const int previous = m_active;
    m_active = code;
    return previous;
}

Gizmo::~Gizmo()
{
    if (m_vertexArray)
        m_vertexArray->Release();
}

void Gizmo::Draw(const QSize& size, int frame, int frameCount)
{
    Q_UNUSED(size);
    if (!m_vertexArray) {
        // Without capacity nothing is made or drawn, and the test repeats at the next Draw.
        if (m_capacity < 1)
            return;
        // Each vertex is a position of three floats and a colour of four, the order in which
        // AddVertex writes them.
        const QSharedPointer<VertexBuffer> vb = VertexBuffer::Make("3f4f", m_capacity, 1);
        m_vertexArray = VertexArray::Create(vb, ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex,a_colour0")));
        m_program = ShaderProgram::Create(QStringLiteral(":/resource/gizmo"));
    }
    RenderContext::SetDepthTest(0);
    RenderContext::SetLineWidth(1.0f);
    // Both are reset together, because AddBatch derives its ranges from them and the buffer is
    // filled from the start again.
    m_batches.clear();
    m_vertexCount = 0;
    {
        VertexBufferLock lock(*m_vertexArray->Bindings().first().buffer);
        // Must come before BuildGeometry: the handle, arrow and ring helpers scale by m_size.
        m_size = ScreenSize(m_centre);
        BuildGeometry(frame, frameCount);
        lock.Unlock();
    }
    RenderContext::UseProgram(m_program);
    for (const Batch& b : qAsConst(m_batches)) {
        RenderContext::SetBlendMode(b.blend);
        RenderContext::SetCullMode(b.cull);
        RenderContext::Draw(b.primitive, m_vertexArray, b.first, b.count);
    }
}

float Gizmo::ScreenSize(const QVector3D& c)
{
    const QMatrix4x4 m =
        RenderContext::GetMatrix(RenderContext::Projection) * RenderContext::GetMatrix(RenderContext::View);
    const QVector4D clip = m * QVector4D(c, 1.0f);
    const QRect& viewport = RenderContext::GetViewport();
    const float width = float(viewport.right() - viewport.left() + 1);
    // Takes the centre to pixels, moves it 128 pixels sideways and goes back. In an 800 pixel wide
    // view a centred point is at 400, the moved one at 528, which is 0.32 in normalised
    // coordinates.
    const float sx = ((clip.x() / clip.w()) * 0.5f + 0.5f) * width;
    const float nx = ((sx + 128.0f) / width - 0.5f) * 2.0f;
    // Multiplying by clip.w undoes the perspective division, so the moved point keeps the centre's
    // depth when it is taken back to world space.
    const QVector4D q = m.inverted() * QVector4D(nx * clip.w(), clip.y(), clip.z(), clip.w());
    // Three quarters of the distance for 128 pixels, so the size is the world length of 96 pixels
    // at the centre.
    return (q.toVector3D() - c).length() * 0.75f;
}

void Gizmo::SetColour(const QColor& colour)
{
    m_colour = QVector4D(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), float(colour.alphaF()));
}

void Gizmo::AddVertex(const QVector3D& p)
{
    VertexBuffer& buffer = *m_vertexArray->Bindings().first().buffer;
    buffer.Add(p);
    buffer.Add(m_colour);
    ++m_vertexCount;
}

void Gizmo::AddBatch(int primitive, int blend, int cull)
{
    Batch batch;
    batch.primitive = primitive;
    batch.blend = blend;
    batch.cull = cull;
    // A batch starts where the last one ended and takes all vertices added since, so call this
    // once after each run. For a first arrow the shaft gets first 0 and count 2, the cone first 2
    // and count 93.
    batch.first = m_batches.isEmpty() ? 0 : m_batches.last().first + m_batches.last().count;
    batch.count = m_vertexCount - batch.first;
    m_batches.append(batch);
}

void Gizmo::AddRing(const QVector3D& centre, const QColor& colour, const QVector3D& u, const QVector3D& v)
{
    SetColour(colour);
    // u and v carry the radius. The points are 7.2 degrees apart and end at 352.8, so the starting
    // point is not repeated.
    for (int i = 0; i < kRingPoints; ++i) {
        const double t = i * 2.0 * M_PI / kRingPoints;
        AddVertex(centre + float(std::cos(t)) * u + float(std::sin(t)) * v);
    }
    AddBatch(4, 0, 2);
}

// d reaches from p to the tip, and the cone begins at base times d. radius multiplies u and v, so
// these must be as long as d for the cone to keep its proportions. One arrow adds 95 vertices: 2
// for the shaft and 31 triangles for the cone.
void Gizmo::AddArrow(float radius, float base, const QVector3D& p, const QVector3D& d, const QVector3D& u,
                     const QVector3D& v, const QColor& colour)
{
    SetColour(colour);
    AddVertex(p);
    AddVertex(p + d);
    AddBatch(3, 0, 2);
    const auto rim = [&](int step) {
        const double t = step * 2.0 * M_PI / kConeSteps;
        return p + base * d + radius * (float(std::cos(t)) * u + float(std::sin(t)) * v);
    };
    // One step past the full turn; the fan's first vertex is rim(0).
    for (int i = 1; i <= kConeSteps + 1; ++i) {
        AddVertex(rim(i - 1));
        AddVertex(rim(i));
        AddVertex(p + d);
    }
    AddBatch(2, 0, 2);
}

void Gizmo::AddPlaneQuad(float side, const QVector3D& p, bool highlighted, const QVector3D& a, const QVector3D& b)
{
    SetColour(highlighted ? kFillHighlighted : kFill);
    // The fill takes the corners in a zigzag, while the outline below walks round the edge; the
    // two orders are not interchangeable.
    AddVertex(p);
    AddVertex(p + side * b);
    AddVertex(p + side * a);
    AddVertex(p + side * (a + b));
    AddBatch(1, 1, 0);
    SetColour(highlighted ? kSquareOutlineHighlighted : kOutline);
    AddVertex(p);
    AddVertex(p + side * a);
    AddVertex(p + side * (a + b));
    AddVertex(p + side * b);
    AddBatch(3, 0, 2);
}

void Gizmo::AddTriangle(float side, const QVector3D& p, bool highlighted, const QVector3D& a, const QVector3D& b)
{
    SetColour(highlighted ? kFillHighlighted : kFill);
    AddVertex(p);
    AddVertex(p + side * a);
    AddVertex(p + side * b);
    AddBatch(0, 1, 0);
    SetColour(highlighted ? kTriangleOutlineHighlighted : kOutline);
    // Unlike the square's outline, this is just the one edge from p along a.
    AddVertex(p);
    AddVertex(p + side * a);
    AddBatch(3, 1, 0);
}

void Gizmo::AddHandlesAndArrows(bool triangles, const QVector3D& x, const QVector3D& y, const QVector3D& z,
                                int active)
{
    const float s = m_size;
    const QVector3D& c = m_centre;
    struct Handle
    {
        QVector3D a;
        QVector3D b;
        int code;
    };
    // The codes name the planes: 3 for x and y, 4 for y and z, 5 for x and z. Code 6 highlights
    // all three, and 0 to 2 belong to the arrows.
    const Handle handles[] = {{x, z, 5}, {x, y, 3}, {y, z, 4}};
    for (const Handle& h : handles) {
        const bool highlighted = active == h.code || active == 6;
        if (triangles)
            AddTriangle(0.5f * s, c, highlighted, h.a, h.b);
        else
            AddPlaneQuad(0.5f * s, c, highlighted, h.a, h.b);
    }
    // Added last so that the arrows paint over the translucent fills. Together this makes 309
    // vertices with squares and 300 with triangles, which the buffer's capacity has to allow for.
    AddArrows(x, y, z, active);
}

void Gizmo::AddArrows(const QVector3D& x, const QVector3D& y, const QVector3D& z, int active)
{
    const float s = m_size;
    const QVector3D& c = m_centre;
    // The other two axes span the cone's rim, so the three should be perpendicular and of equal
    // length for a round cone.
    AddArrow(kArrowRadius, kArrowBase, c, s * x, s * y, s * z, active == 0 ? Qt::white : Qt::red);
    AddArrow(kArrowRadius, kArrowBase, c, s * y, s * x, s * z, active == 1 ? Qt::white : Qt::green);
    AddArrow(kArrowRadius, kArrowBase, c, s * z, s * x, s * y, active == 2 ? Qt::white : Qt::blue);
}

void Gizmo::AddRings(const QVector3D axes[3], int activeRing)
{
    // The view matrix maps the eye to the origin, so its inverse maps the origin back to the eye's
    // world position.
    const QVector3D eye = RenderContext::GetMatrix(RenderContext::View).inverted().map(QVector3D());
    const QVector3D w = (eye - m_centre).normalized();
    const Qt::GlobalColor colours[3] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        const QVector3D n = axes[i].normalized();
        // u is perpendicular to both the ring's axis and the line of sight, and v below then
        // points towards the eye. With the axis (0, 1, 0) and the eye along (0, 0, 1), u is (1, 0,
        // 0) and v is (0, 0, 1), so points 0 to 25 form the half facing the viewer.
        QVector3D u = QVector3D::crossProduct(-w, n);
        // Seen along its axis the ring has no preferred start; any perpendicular keeps it a circle.
        if (u.lengthSquared() < 1e-12f)
            u = QVector3D::crossProduct(n, std::fabs(n.x()) < 0.9f ? QVector3D(1, 0, 0) : QVector3D(0, 1, 0));
        u.normalize();
        const QVector3D v = QVector3D::crossProduct(u, n).normalized();
        AddRing(m_centre, activeRing == i ? Qt::white : colours[i], m_size * u, m_size * v);
    }
}

QVector3D Gizmo::FirstRotation(const QVector<Node*>& nodes)
{
    // An empty list or a null first node gives a zero rotation; the other nodes are not looked at.
    return nodes.isEmpty() || !nodes.first() ? QVector3D() : nodes.first()->rotation;
}

} // namespace ka
