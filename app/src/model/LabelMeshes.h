#pragma once

// Records and small steps of turning labels into meshes: where a label sits on the surface, the
// label coordinates each reached vertex gets, and the clipping of a face to the label's square.

#include <QHash>
#include <QMatrix4x4>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

namespace ka {

class Model;

/// A point on a model's surface in world space.
struct SurfacePointInfo
{
    QVector3D position;
    /// Unit length.
    QVector3D normal;
    /// The first three vertex indices of the face; empty when the point names no face.
    QVector<uint> faceVertexIndices;
};

/// \brief The label coordinates of one mesh vertex a label reaches.
///
/// A label wraps in two halves; a vertex can be reached by both (a label going all round a
/// bottle meets itself at the back). Geometry made from slot A lies 0.001 world units above the
/// surface, from slot B 0.002, so the overlap does not fight for depth.
struct LabelCoordinateEntry
{
    bool setA = false;
    QVector2D a;
    bool setB = false;
    QVector2D b;
};

/// Per node id, per vertex index, the label coordinates of one label.
using LabelCoordinateTable = QHash<int, QHash<int, LabelCoordinateEntry>>;

/// One point of a label's layout on its membrane: the position in millimetres from the label's
/// centre, and the vertices it stands for (entry i: vertex vertexIndices[i] of node nodeIds[i]
/// and of the mesh with id meshIds[i], the last node id standing for the rest when the lists
/// differ in length).
struct LabelLayoutPoint
{
    QVector2D position;
    QVector<int> nodeIds;
    QVector<int> vertexIndices;
    QVector<int> meshIds;
};

/// How far one world unit reaches in the space of matrix m (its inverse applied to the direction
/// (1, 1, 1)/sqrt(3)).
float InverseScale(const QMatrix4x4& m);

/// The label coordinates of a triangle's three vertices: slot A of all three when all have it,
/// then slot B likewise; 0, 3 or 6 points. A vertex without an entry gives none. firstIsA tells
/// which slot the first three come from.
QVector<QVector2D> FaceLabelCoordinates(const QHash<int, LabelCoordinateEntry>& vertices, uint a, uint b, uint c,
                                        bool* firstIsA = nullptr);

/// Clips the triangle abc to the unit square and writes what is left, as triangles, to out.
/// Returns whether the triangle was cut. A triangle that lies wholly outside the square leaves
/// out empty.
bool ClipToUnitSquare(const QVector2D& a, const QVector2D& b, const QVector2D& c, QVector<QVector2D>& out);

/// Per point, its barycentric coordinates (1 - v - w, v, w) in the triangle abc; a triangle
/// without area gives (1, 0, 0).
QVector<QVector3D> BarycentricCoordinates2D(const QVector2D& a, const QVector2D& b, const QVector2D& c,
                                            const QVector<QVector2D>& points);

/// Appends the label geometry of one triangle of a mesh (its corners' vertex indices): for each
/// set of three coordinates of label2D, the triangle clipped to the label's square, corners at the
/// current-pose surface (cut corners interpolated) lifted along their normals, the first set by
/// lifts[0] when firstIsA says it is the first, every other set by lifts[1]; coordinates (u, v, 0).
void AppendLiftedLabelFace(const Model& model, int meshIndex, const uint* corner, const QVector<QVector2D>& label2D,
                           bool firstIsA, const float lifts[2], QVector<QVector3D>& positions,
                           QVector<QVector3D>& normals, QVector<QVector3D>& uvs);

/// Per corner of the consecutive triangles, the tangent and bitangent of its triangle's texture
/// mapping, made orthogonal to the corner's normal and normalised.
void LabelTriangleTangents(const QVector<QVector3D>& positions, const QVector<QVector3D>& normals,
                           const QVector<QVector3D>& uvs, QVector<QVector3D>& tangents,
                           QVector<QVector3D>& bitangents);

/// The coordinate slot (0: A, 1: B) that side s (0 or 1, as LabelSurfaceMapping orders them) of a
/// label's layout fills: A when s is overlapRight (0 or 1), the half that lies underneath where
/// the label reaches round onto itself; each side fills its own slot wherever it reaches.
int LabelLayoutSlot(int side, bool overlapRight);

/// Enters a label's layout into the coordinate table: position (x, y) becomes (0.5 + x / width,
/// 0.5 + y / height), each side in its slot (LabelLayoutSlot).
void AddLabelLayout(const QVector<QVector<LabelLayoutPoint>>& sides, float width, float height, bool overlapRight,
                    LabelCoordinateTable& table);

} // namespace ka
