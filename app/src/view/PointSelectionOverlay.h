#pragma once

#include <QMatrix4x4>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

namespace ka {

class Mesh;
class ShaderProgram;
class VertexArray;

/// \brief The point editor's mesh and selection drawn over the real-time view: back faces grey,
/// the wireframe white through everything, selected vertices as red 5-pixel points and selected
/// triangles translucent red.
///
/// The mesh's positions are copied into world space when it is set; later edits of the mesh show
/// after the next SetMesh.
class PointSelectionOverlay
{
public:
    PointSelectionOverlay();
    ~PointSelectionOverlay();
    PointSelectionOverlay(const PointSelectionOverlay&) = delete;
    PointSelectionOverlay& operator=(const PointSelectionOverlay&) = delete;

    /// A mesh without vertices changes nothing.
    void SetMesh(const Mesh& mesh, const QMatrix4x4& world);
    /// Ignored before a mesh is set; indices outside the mesh's vertices, and triangles with such
    /// an index, are skipped.
    void SetSelection(const QVector<int>& points, const QVector<int>& triangleIndices);
    void Draw();
    void Clear();

    bool HasSelection() const { return !m_selectedPoints.isEmpty() || !m_selectedTriangles.isEmpty(); }
    const QVector<QVector3D>& Positions() const { return m_positions; }
    const QVector<int>& SelectedPoints() const { return m_selectedPoints; }
    const QVector<int>& SelectedTriangles() const { return m_selectedTriangles; }

private:
    QSharedPointer<ShaderProgram> m_lineProgram;
    QSharedPointer<ShaderProgram> m_pointProgram;
    QVector<QVector3D> m_positions;
    QVector<int> m_selectedPoints;
    QVector<int> m_selectedTriangles;
    QSharedPointer<VertexArray> m_vertexArray;
    QMatrix4x4 m_world;
};

} // namespace ka
