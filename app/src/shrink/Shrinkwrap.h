#pragma once

#include "geometry/primitives/AABoundingBox.h"

#include <QMatrix4x4>
#include <QVector2D>
#include <QtGlobal>

namespace ka {

/// \brief What the film drawing needs of every shrink membrane: counts, array copies and the change
/// flags that say which arrays must go to the GPU again.
///
/// The array operations copy into buffers the caller sized from the matching count; they never
/// allocate, so the drawing loop can call them every frame. Producers raise flags when they change
/// an array; only the film drawing clears them.
class Shrinkwrap
{
public:
    enum ChangeFlag : int {
        PositionsChanged = 0x01,
        NormalsChanged = 0x02,
        UVsChanged = 0x04,
        TrianglesChanged = 0x08,
        LinesChanged = 0x10,
    };
    /// What every membrane reports when it is made: all arrays but the normals (0x1D).
    static constexpr int kInitialChangeFlags = PositionsChanged | UVsChanged | TrianglesChanged | LinesChanged;

    Shrinkwrap() = default;
    Shrinkwrap(const Shrinkwrap& other) = default;
    Shrinkwrap& operator=(const Shrinkwrap& other) = default;
    virtual ~Shrinkwrap();

    /// (min, max) of fract(u) that counts as label area; outside it the film is drawn more opaque.
    virtual QVector2D LabelURange() const = 0;
    virtual QMatrix4x4 TextureMatrix() const = 0;
    virtual int VertexCount() const = 0;
    /// 3 floats per vertex.
    virtual void GetVertices(float* xyz) const = 0;
    virtual bool HasNormals() const = 0;
    /// 3 floats per vertex, in the order of GetVertices.
    virtual void GetNormals(float* xyz) const = 0;
    /// 2 floats per vertex, in the order of GetVertices.
    virtual void GetUVs(float* uv) const = 0;
    virtual int TriangleCount() const = 0;
    /// 3 vertex indices per triangle.
    virtual void GetTriangles(quint32* indices) const = 0;
    /// Line segments (the simulation's links); 0 means the membrane has no line buffer.
    virtual int LineCount() const = 0;
    /// 2 vertex indices per line.
    virtual void GetLines(quint32* indices) const = 0;
    virtual void SetChangeFlags(int flags) { m_changeFlags = flags; }
    virtual int ChangeFlags() const { return m_changeFlags; }
    virtual AABoundingBox BoundingBox() const = 0;

private:
    int m_changeFlags = kInitialChangeFlags;
};

} // namespace ka
