#pragma once

#include <QPointF>

#include "carton/records/PCurveFaceData.h"

#include <QHash>
#include <QMatrix4x4>
#include <QSet>
#include <QString>
#include <QVector3D>
#include <QVector>

namespace ka {

class AABoundingBox;
class Mesh;
class Model;
class Node;

// Folding a folded carton (type 3): each part hangs from its parent part through a node whose
// fold modifier (type 3) holds the hinge; setting an angle rebuilds that node's transformation as
// a turn about the hinge, with the hinge on the board face that the sign and kind of fold pick.

/// Sets the fold of the edge (the first fold modifier naming it, in node then modifier order) and
/// turns its node about the hinge. An edge without a fold does nothing. With centre set, the
/// carton's folded box is centred on the origin through the first node's translation (overrides
/// as Model::SetNodeTranslation takes them). Throws ka::CartonException "Not a carton model"
/// (code 3) unless the model is a folded carton.
void SetCartonFoldAngle(Model& model, int edgeID, float angle, bool centre, QHash<int, QMatrix4x4>& overrides);

/// SetCartonFoldAngle on the fold that the node's modifier at the position holds, for a caller
/// that already knows it is the first naming its edge (a builder keeps that index as it goes).
/// A modifier that is no fold naming an edge does nothing.
void SetCartonNodeFoldAngle(Model& model, int nodeIndex, int modifierIndex, float angle, bool centre,
                            QHash<int, QMatrix4x4>& overrides);

/// SetCartonFoldAngle for each pair in order; lists of different sizes change nothing.
void SetCartonFoldAngles(Model& model, const QVector<int>& edgeIDs, const QVector<float>& angles, bool centre,
                         QHash<int, QMatrix4x4>& overrides);

/// Sets the first fold, in node order, whose edge is one of the given ones.
void SetFirstCartonFoldAngle(Model& model, const QSet<int>& edgeIDs, float angle, bool centre,
                             QHash<int, QMatrix4x4>& overrides);

/// Points the normals along the crease of a folded curved-face fold along the bisectors of the two
/// boards. Folds whose parts lack the builders' node layout are left alone.
void UpdateCreaseNormals(int edgeID, Model& model);

/// Whether the points are equal in the relative sense per coordinate, or closer than tolerance.
bool PointsCoincide(const QVector3D& a, const QVector3D& b, float tolerance);

/// The name a carton part's row shows: the node's own name, unless it is only the builders'
/// "Face<n>", which says nothing a user can find on the die-line; then the face's number with
/// where the panel lies on the flat die-line ("Face 3 - Top Left"). A node of no part: its name.
QString CartonPartDisplayName(const Model& model, int nodeIndex);

/// One fold as the fold dock lists it.
struct CartonFoldEntry
{
    QString name;
    int edgeID = -1;
    int nodeID = 0;
    float angle = 0.0f;
    bool isCurvedFace = false;
    PCurveFaceData curvedFace;
};

/// One entry per node with a fold modifier that names an edge; a curved carton shows its fold
/// records' angles. Throws "Not a carton model" (code 3) for any other model.
QVector<CartonFoldEntry> CartonFoldEntries(const Model& model);

/// What a fold node's stored transformation is multiplied by to fold it offset degrees further:
/// a turn about the hinge on the board side of the new total (first undoing the stored angle when
/// the total changes sign). Identity for an unknown node or one without a fold.
QMatrix4x4 FoldNodeAnimationMatrix(const Model& model, int nodeID, float offset);

/// Whether the node is a fold node of a carton part: no meshes of its own, a first child with a
/// carton surface or side mesh, and a fold modifier.
bool IsCartonFoldNode(const Model& model, const Node& node);

/// The stored flat box of the node's fold; an invalid box without a fold.
AABoundingBox FoldModifierBounds(const Node& node);

/// The angle of the node's fold; 0 without one.
float FoldModifierAngle(const Node& node);

/// Whether the mesh's first weight is exactly 0 (a hinge strip's fixed side).
bool MeshHasZeroFirstWeight(const Mesh& mesh);

/// The node ids that move with start's fold: empty unless start or an ancestor carries a fold;
/// otherwise start's own children, in child order, whose first mesh is a board side (mesh flag 0x4
/// or 0x8) that is not a hinge strip's fixed side.
QVector<uint> FoldGroupNodes(const Model& model, const Node& start);

/// The face nodes that picking a fold selects: each child of the fold node whose first mesh is a
/// carton face (flags 0x3c), or a child whose first child's first mesh is a face side (0x30)
/// followed by all its children.
QVector<uint> FoldFaceNodeIds(const Model& model, const Node& foldNode);

/// The fold angles (degrees) of the profile the curved face editor sends: one per segment, the
/// turn from the previous segment (the first from straight up, -y), as a signed angle in
/// (-180, 180]; within 0.1 of a whole degree it is that degree, and a turn within 0.1 of none is 0.
QVector<float> CurveProfileAngles(const QVector<QPointF>& profile);

/// Called after a model is read; carton models need nothing further.
void OnCartonModelRead(Model& model);

} // namespace ka
