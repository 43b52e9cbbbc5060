#pragma once

#include <QMatrix4x4>
#include <QSharedPointer>
#include <QVector>
#include <QVector3D>
#include <QVector4D>

class QColor;
class QSize;

namespace ka {

class Node;
class ShaderProgram;
class VertexArray;

/// \brief A manipulator drawn over the finished scene for the user to grab: rebuilt in world space
/// at every draw, sized to keep the same length on screen, drawn without depth test.
///
/// A gizmo only draws; its owner decides what lies under the cursor, writes the centre, the nodes
/// or frame and the active handle, and reads back Size for its own hit tests. Handle codes: 0 to 2
/// the X, Y, Z arrows, 3 X-Y, 4 Y-Z, 5 X-Z handle, 6 all three handles, 7 none.
class Gizmo
{
public:
    struct Batch
    {
        int primitive = 0;
        int blend = 0;
        int cull = 0;
        int first = 0;
        int count = 0;
    };
    static constexpr int kCapacity = 400;
    static constexpr int kNoHandle = 7;

    /// noHandle is the kind's code for "nothing highlighted" (7, or 4 for the rotate rings).
    Gizmo(int capacity, int noHandle);
    virtual ~Gizmo();
    Gizmo(const Gizmo&) = delete;
    Gizmo& operator=(const Gizmo&) = delete;

    /// Builds and draws with the render context's current matrices and viewport; the arguments
    /// are handed to BuildGeometry.
    void Draw(const QSize& size, int frame, int frameCount);
    /// The world length that spans 96 pixels at the depth of c (128 pixels times 0.75).
    static float ScreenSize(const QVector3D& c);

    void SetCentre(const QVector3D& centre) { m_centre = centre; }
    const QVector3D& Centre() const { return m_centre; }
    /// The size of the last draw.
    float Size() const { return m_size; }
    const QVector<Batch>& Batches() const { return m_batches; }
    int VertexCount() const { return m_vertexCount; }
    int Capacity() const { return m_capacity; }
    /// The vertex array of the last draw (null before the first).
    QSharedPointer<VertexArray> Vertices() const { return m_vertexArray; }
    /// The highlighted handle or ring; returns the previous code.
    int SetActiveAxis(int code);
    int ActiveAxis() const { return m_active; }

protected:
    virtual void BuildGeometry(int frame, int frameCount) = 0;

    void AddVertex(const QVector3D& p);
    void AddBatch(int primitive, int blend, int cull);
    void AddRing(const QVector3D& centre, const QColor& colour, const QVector3D& u, const QVector3D& v);
    void AddArrow(float radius, float base, const QVector3D& p, const QVector3D& d, const QVector3D& u,
                  const QVector3D& v, const QColor& colour);
    void AddPlaneQuad(float side, const QVector3D& p, bool highlighted, const QVector3D& a, const QVector3D& b);
    void AddTriangle(float side, const QVector3D& p, bool highlighted, const QVector3D& a, const QVector3D& b);

    /// The three two-axis handles (squares, or triangles) and the three arrows along the axes.
    void AddHandlesAndArrows(bool triangles, const QVector3D& x, const QVector3D& y, const QVector3D& z, int active);
    /// The X, Y and Z arrows (red, green, blue; the active one white).
    void AddArrows(const QVector3D& x, const QVector3D& y, const QVector3D& z, int active);
    /// Three rings of radius Size around the axes (X, Y, Z order), each started from the viewing
    /// direction; activeRing is drawn white.
    void AddRings(const QVector3D axes[3], int activeRing);
    /// The first node's rotation, degrees about X, Y, Z.
    static QVector3D FirstRotation(const QVector<Node*>& nodes);

private:
    void SetColour(const QColor& colour);

    float m_size = 1.0f;
    QVector3D m_centre;
    QSharedPointer<ShaderProgram> m_program;
    QVector<Batch> m_batches;
    int m_vertexCount = 0;
    QVector4D m_colour;
    int m_capacity = kCapacity;
    QSharedPointer<VertexArray> m_vertexArray;
    int m_active = kNoHandle;
};

} // namespace ka
