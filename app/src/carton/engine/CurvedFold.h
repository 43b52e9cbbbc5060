#pragma once

#include "carton/engine/DielineFace.h"
#include "carton/records/PCurveFaceData.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector3D>
#include <QVector>

namespace ka {

class Mesh;
class Model;
class PFaceData;
class PFoldData;

// The curved carton (model type 4): one node per face with front, back and side meshes at the
// board's thickness, folds turned by their angles and baked into the vertices, and connectors
// closing the board where folds and bridges open it.

/// Builds (faces given) or rebuilds (faces empty: the model's own fold data, with linkedEdges,
/// curvedFaces and thickness its own values) the curved carton in model, each fold at its angle
/// plus its edge's offset. Node identifiers, artwork indexes and the root's transformation survive
/// a rebuild by node position; centreFolding keeps the carton centred (a rebuild keeps its place).
/// initialAngles apply only to a first build of a model without folds. m_foldHash gets the hash of
/// the angles and offsets used. Returns false only for a null model. Throws ka::CartonException
/// ("No faces specified", code 0, and those of the die-line checks; "Not a carton model" for a
/// built model of another kind) with the model left without nodes and meshes.
bool BuildCurvedCarton(const QVector<DielineFace>& faces, uint frontFaceID, QVector<QSet<int>>& linkedEdges,
                       QVector<PCurveFaceData>& curvedFaces, bool centreFolding, bool scaleCurvedFaces,
                       float thickness, const QMap<int, float>& initialAngles, Model* model,
                       const QHash<uint, float>& angleOffsets);

/// Gives the first fold of each edge the angle and rebuilds the carton; nothing unless the model
/// is a curved carton. Edges without a fold are skipped.
void SetCurvedFoldAngle(Model* model, const QVector<int>& edgeIDs, bool centreFolding, bool scaleCurvedFaces,
                        const QHash<uint, float>& angleOffsets, float angle);
void SetCurvedFoldAngle(Model* model, int edgeID, bool centreFolding, bool scaleCurvedFaces,
                        const QHash<uint, float>& angleOffsets, float angle);
/// One angle per edge; nothing when the lists differ in length.
void SetCurvedFoldAngles(Model* model, const QVector<int>& edgeIDs, const QVector<float>& angles,
                         bool centreFolding, bool scaleCurvedFaces, const QHash<uint, float>& angleOffsets);

/// The angle of the first fold of the edge; 0 when none has it.
float FoldAngleForEdge(const Model& model, int edgeID);

/// Moves the carton's flat meshes to the board's faces (front +|t|/2, back -|t|/2, side pairs
/// spanning both) and gives each node's first fold box that depth. Nothing without nodes.
void ApplyCartonThickness(Model& model, float thickness);

/// Steps each flat part of the folded carton that lies in the plane of a larger part it overlaps
/// (a tuck behind its panel, dust flaps under the closure) towards the carton's middle by the
/// board's thickness and 0.05 of air, a layer further for each part already there. Works on the
/// baked meshes; curved parts stay where they are.
void StackCoincidentFaces(Model& model);

/// Texture channel 0 of the front and back meshes of faces that curved-face scaling moved, from
/// their die-line points (the back mirrored left to right).
void SetScaledFaceTexCoords(Model& model);

/// The normal the mesh holds most often (exactly equal values; the first met wins a tie).
QVector3D DominantNormal(const Mesh& mesh);

// Face nodes and meshes.

/// Gives the face a node under parentNode with its fold modifier (of the fold of incomingEdgeID,
/// -1 for the front face), front and back meshes of its triangles and a side mesh standing on its
/// free edges, converts its crease lists and its bridges' index lists to face-local positions, and
/// goes on across its folds in ascending edge identifier. A face in visited is left alone.
void BuildFaceNodes(float sideTextureScale, int parentNode, int faceIndex, int incomingEdgeID,
                    const QVector<QSet<int>>& linkedEdges, QHash<int, int>& visited, Model& model, Mesh& flatMesh);

/// Appends the node "Face<faceIndex>-<suffix>" under the parent with the mesh
/// "Mesh<faceIndex>-<suffix>" (flags 4 for material 0, else 8): the vertices with the one normal,
/// tangent and bitangent, weight 1, triangles kept (keepWinding 1) or reversed. Triangles naming a
/// vertex that is not there are skipped.
void AddFaceMeshNode(int parentNode, int faceIndex, const QVector<QVector3D>& vertices, const QVector<int>& triangles,
                     int materialIndex, const QVector3D& normal, const QVector3D& tangent,
                     const QVector3D& bitangent, int keepWinding, const QString& suffix, Model& model);

// Connectors. Pairs hold the crease vertex of each point in the first and in the second face's
// meshes (front and back alike); faces are two positions in the fold data's faces. A face whose
// meshes are missing, a fold position outside the list and an empty pair list add nothing.

using CreaseVertexPairs = QVector<QPair<int, int>>;

/// Closes the front surface of a fold turned by a positive angle: a strip between the two faces'
/// front creases and an end triangle on each side of the board; a curved fold's back creases are
/// welded.
void AddFrontSideConnector(const CreaseVertexPairs& pairs, const QVector<int>& faces, int foldIndex, Model& model);
/// The same on the back surface for a negative angle.
void AddBackSideConnector(const CreaseVertexPairs& pairs, const QVector<int>& faces, int foldIndex, Model& model);
/// Closes a bridge: strips on the front and back surfaces and a quad at each end.
void AddSideBridgeConnector(const CreaseVertexPairs& pairs, const QVector<int>& faces, Model& model);
/// Moves the inner crease vertices of one face of a fold turned past 90 degrees a board thickness
/// (plus 0.05) clear of the other face's, on the surface the total angle picks. Nothing below three
/// pairs.
void SeparateOverfoldedCrease(const CreaseVertexPairs& pairs, const QVector<int>& faces, int foldIndex,
                              float totalAngle, Model& model);
/// Moves both vertices of each pair to their midpoint.
void WeldCreaseVertices(const CreaseVertexPairs& pairs, int firstMesh, int secondMesh, Model& model);
/// Whether the fold's crease curves into the face in the flat die-line (a straight crease: true).
bool FoldCurvesIntoFace(const Model& model, const PFaceData& face, const PFoldData& fold);
/// For each fold point, the first of the face's outline points (a die-line point index taken from
/// faceIndexes) within 0.001 of it, else the nearest one closer than 100000; -1 when there is none.
void MatchFoldVerticesToFace(const Model& model, const QVector<int>& faceIndexes, const QVector<int>& foldIndexes,
                             QVector<int>& matches);

// Crease layout.

/// The crease line of each fold (in fold order) from the flat die-line: a straight fold's two end
/// points; a curved fold's points turned about their chord by its crease twist (any other count,
/// from a damaged file, is laid out straight between its ends). Then each face laid out along its
/// creases in flatMesh (its crease lists reset to the base lists first).
void LayOutCurvedCarton(Model& model, Mesh& flatMesh, const QHash<uint, float>& angleOffsets);

/// The crease line of one fold (see LayOutCurvedCarton) for its total angle.
QVector<QVector3D> CreaseLine(const Model& model, const PFoldData& fold, const QHash<uint, float>& angleOffsets);

/// The profile from fold angle (x, degrees 0 to 90) to crease twist (y), from the reference crease.
const QVector<QVector2D>& CreaseTwistProfile();
/// The profile's twist for a total angle (clamped to +-90; 0 at 0; negative for negative angles).
float CreaseTwistLookUp(float totalAngle);
/// The turn of a curved crease about its chord: -90 past +-90 degrees, else the look-up rounded up
/// to a whole degree, sign changed.
float CreaseTwistAngle(float lookUp, float totalAngle);

// Faces bent by curved creases. Total angles are the stored angle plus the edge's offset.

/// A face's connected folds as the layout and the scaling take them: curved (more than two points)
/// and straight ones in connected order, and whether a curved one has a non-zero total angle.
struct CurvedFaceFolds
{
    QVector<const PFoldData*> curved;
    QVector<const PFoldData*> straight;
    bool closed = false;
};
CurvedFaceFolds CollectCurvedFaceFolds(const Model& model, const PFaceData& face,
                                       const QHash<uint, float>& angleOffsets);
/// The straight fold a type-3 face pairs with its curved fold: the only one, or the first of
/// several parallel to it (|dot| > 0.75); null when none is.
const PFoldData* StraightFoldAcross(const PFoldData& curved, const QVector<const PFoldData*>& straight);
/// Three curved folds (in connected order) as X, Y and Z, X and Z the parallel pair.
void OrderThreeCurvedFolds(const QVector<const PFoldData*>& curved, const PFoldData*& x, const PFoldData*& y,
                           const PFoldData*& z);

/// Places one face's points along its creases in flatMesh: x and y stay at the die-line's, the
/// height follows the creases of its curved folds as its face fold type says (1 to 7). A face
/// without a curved fold at a non-zero total angle keeps what flatMesh holds.
void LayoutCurvedFace(const Model& model, Mesh& flatMesh, const PFaceData& face,
                      const QHash<uint, float>& angleOffsets, const QVector<QVector<QVector3D>>& creases);
/// Type 6: three curved folds, X and Z parallel.
void LayoutFaceThreeCurvedFolds(const Model& model, Mesh& flatMesh, const PFaceData& face, const PFoldData& X,
                                bool curvesIntoX, const PFoldData& Y, bool curvesIntoY, const PFoldData& Z,
                                bool curvesIntoZ, const QHash<uint, float>& angleOffsets,
                                const QVector<QVector<QVector3D>>& creases);
/// Type 7: as type 6 with a straight fold S across from Y.
void LayoutFaceThreeCurvedFoldsAndStraight(const Model& model, Mesh& flatMesh, const PFaceData& face,
                                           const PFoldData& X, bool curvesIntoX, const PFoldData& Y,
                                           bool curvesIntoY, const PFoldData& Z, bool curvesIntoZ,
                                           const PFoldData& S, const QHash<uint, float>& angleOffsets,
                                           const QVector<QVector<QVector3D>>& creases);
/// The crease line of the fold with that edge, its interior on the bulge side: above its first
/// point's height when it curves into the face and the total angle is not negative, or when it
/// does not and the angle is negative; below otherwise.
QVector<QVector3D> BentFoldCurve(float foldAngle, const QVector<PFoldData>& folds, uint edgeID, bool curvesIntoFace,
                                 const QHash<uint, float>& angleOffsets, const QVector<QVector<QVector3D>>& creases);
/// Mirrors the interior points whose height lies on the wrong side of the first point's.
void SetCurveBulgeSide(QVector<QVector3D>& curve, bool up);
/// Where the polyline crosses the plane across its chord at chord fraction t; the ends exactly at
/// t 0 and 1; the first point when nothing is crossed; (0, 0, 0) below two points.
QVector3D CurveApex(const QVector<QVector3D>& polyline, float t);
/// Reverses polyline when its first point is nearer the reference's last point than its first.
void OrientPolylineLike(const QVector<QVector3D>& reference, QVector<QVector3D>& polyline);
/// Where point lies between the fold's flat crease (at chord fraction t) and opposite, 0 to 1.
float CrossCurveFraction(float t, const QVector<QVector3D>& curve, const PFaceData& face, uint edgeID,
                         const QVector3D& point, const QVector3D& opposite, const Model& model);
/// The angle between the vectors in degrees, negative when b lies clockwise of a (x and y decide).
float SignedAngleDegrees(const QVector3D& a, const QVector3D& b);

// Curved-face scaling (the builder's scaleCurvedFaces).

/// A fold's shrink factor: 1 open, the chord-to-crease ratio at a total angle of 90 degrees or
/// more, linear between.
float CurvedShrinkFactor(const PFoldData& fold, const QHash<uint, float>& angleOffsets);
/// Shrinks one face in flatMesh along the chords of its curved folds by its face fold type and sets
/// its xScale and yScale; a face without a curved fold at a non-zero total angle is left alone.
void ScaleCurvedFace(Model& model, Mesh& flatMesh, PFaceData& face, const QHash<uint, float>& angleOffsets);
/// Types 2 and 4: from A's factor at A to B's at B (A's for both when they share a stored angle).
void ScaleFaceTwoCurvedFolds(const Model& model, Mesh& flatMesh, PFaceData& face, const PFoldData& A,
                             const PFoldData& B, const QHash<uint, float>& angleOffsets);
/// Type 6: along X blended to Z, then across by Y's factor.
void ScaleFaceThreeCurvedFolds(const Model& model, Mesh& flatMesh, PFaceData& face, const PFoldData& X,
                               const PFoldData& Y, const PFoldData& Z, const QHash<uint, float>& angleOffsets);
/// Type 7: as type 6, the second pass blended from Y to the straight fold S.
void ScaleFaceThreeCurvedFoldsAndStraight(const Model& model, Mesh& flatMesh, PFaceData& face, const PFoldData& X,
                                          const PFoldData& Y, const PFoldData& Z, const PFoldData& S,
                                          const QHash<uint, float>& angleOffsets);
/// Puts the scaled faces back together from faceIndex across the folds, depth first: each
/// neighbour turned and moved (in x and y) so its fold edge's midpoint meets the parent's, and each
/// fold's axis taken again from its moved end points.
void ReattachScaledFaces(int faceIndex, QVector<int>& visitedFaces, QVector<int>& visitedFolds, Mesh& flatMesh,
                         Model& model);

} // namespace ka
