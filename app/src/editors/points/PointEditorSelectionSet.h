#pragma once

#include <QString>
#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief A selection saved under a name. It holds vertex numbers only, so it can be restored on
/// whichever mesh is current; numbers that mesh does not have are dropped on restoring.
struct PointEditorSelectionSet
{
    QString name;
    QVector<int> points;
    /// Three vertex numbers per selected triangle.
    QVector<int> faces;
    QVector<int> seeds;
    QVector<float> weights;
    int softSelection = 0;

    /// Follows a renumbering of the vertices (new number per old one, -1 for a vertex that went):
    /// points and seeds that went are dropped, a triangle as a whole, and weights with their points.
    void Remap(const QVector<int>& vertexTable);

    /// The set on a mesh of these vertices, as the view's selection lists: the points (or the
    /// corners of the triangles) it has, and the soft-selection seeds with their positions (the
    /// points themselves when the set keeps fewer seeds than points). The set may come from another
    /// mesh, or from this one before a clean-up: numbers it does not have are dropped, a triangle
    /// as a whole.
    void Resolve(const QVector<QVector3D>& vertices, QVector<int>& seeds, QVector<QVector3D>& seedPositions,
                 QVector<int>& faces) const;

    bool operator==(const PointEditorSelectionSet& other) const
    {
        return name == other.name && points == other.points && faces == other.faces && seeds == other.seeds
               && weights == other.weights && softSelection == other.softSelection;
    }
    bool operator!=(const PointEditorSelectionSet& other) const { return !(*this == other); }
};

} // namespace ka
