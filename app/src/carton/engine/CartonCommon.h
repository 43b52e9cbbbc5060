#pragma once

#include "carton/engine/DielineFace.h"

#include <QHash>
#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QVector>
#include <QVector2D>

namespace ka {

class Model;

// What every carton builder runs before it builds: the target model emptied, the die-line checked
// and tidied, folded inner faces lifted to the top level, and the look-ups of faces, edges and
// the rectangles shown with an error.

/// Empties the node and mesh lists (capacity kept) and sets the root to -1; materials, labels,
/// fold data and every other member stay.
void ClearCartonModel(Model& model);

/// Checks the top-level faces and tidies them in place: throws ka::CartonException for a face
/// identifier seen twice (code 5) and for a fold that fewer than two faces carry or that is not
/// straight within 0.3 (code 7). Straight folds of more than two points keep only their ends;
/// folds of exactly 12 points are curved folds and stay as they are. Duplicate inner faces of a
/// face are dropped (the first stays). Stops at the first fault, with earlier faces tidied.
void ValidateDieline(DielineFaceList& faces);

/// Appends a copy of each direct inner face that has a fold edge to the end of the list, once per
/// identifier (the inner face also stays in its parent). A lifted face becomes a face of its own,
/// so it gets the fold checks first, in every parent holding it (its hinge needs no second
/// carrier: only the flap holds it), and its identifier must not be one of a top-level face:
/// throws ka::CartonException as ValidateDieline does. Faces appended here are not visited.
void PromoteFoldedInnerFaces(DielineFaceList& faces);

/// Position of the first top-level face with the identifier; -1 when none has it or the
/// identifier is -1.
int FindDielineFaceIndex(const DielineFaceList& faces, quint32 faceID);

/// Whether one of the face's own edges is a fold (inner faces are not looked at).
bool HasFoldEdge(const DielineFace& face);

/// Appends the identifier of each top-level face that has an edge with the identifier, in face
/// order, each face once.
void FacesWithEdge(const DielineFaceList& faces, quint32 edgeID, QVector<int>& faceIDs);

/// Whether every interior point lies within tolerance of the chord from the first to the last
/// point (points at the tolerance pass). Two points or fewer are straight.
bool IsStraight(const QVector<QVector2D>& polyline, float tolerance);

/// The rectangle around the points of the face's own edges; (0, 0, 0, 0) without points.
QRectF FaceRect(const DielineFace& face);

/// The die-line rectangle to show with an error: whole top-level faces whose identifier is
/// listed, else their listed direct inner faces and their own listed edges. (0, 0, 0, 0) when
/// nothing is found; -1 names nothing.
QRectF HighlightRect(const DielineFaceList& faces, const QVector<int>& faceIDs, const QVector<int>& edgeIDs);
QRectF HighlightRect(const DielineFaceList& faces, int faceID, int edgeID);

/// The edges that fold together with the edge: the edge itself first, then the other members of
/// the first group holding it, ascending.
void LinkedEdges(const LinkedFoldGroups& groups, int edgeID, QVector<int>& edges);

/// The ten bend angles in degrees of a curved face's profile (editor scene coordinates, y down),
/// one per tenth of its smoothed length, each against the tenth before it (the first against a
/// line towards smaller y): 0 straight on, positive one way up to 180, negative the other. Ten
/// zeros for fewer than two points.
QVector<float> CurveProfileFoldAngles(const QVector<QPointF>& profile);

/// One bend of CurveProfileFoldAngles from a = 360 - the Qt line angle: snapped to a whole degree
/// within 0.1, 0 within 0.1 of 0 or 360, above 180 taken the other way round.
float ProfileBendAngle(float a);


// Questions asked of a built carton model (type 3 folded or 4 curved) and the set-up of its
// default materials and texture coordinates.

class AABoundingBox;
class Material;
class Node;

/// The carton's box, folded (nodes transformed) or flat. A curved carton: the model's own box, or
/// the flat carton mesh's box reaching one board thickness below its centre. A folded carton: the
/// parts' stored fold boxes and the meshes of each part's first two levels, or every mesh when no
/// fold box is stored. overrides apply after the nodes' own transformations, as in
/// Model::NodeBoundingBox (folded cartons only). May be invalid. Throws ka::CartonException
/// "Not a carton model" (code 3) for any other model.
AABoundingBox CartonBoundingBox(const Model& model, bool transformed);
AABoundingBox CartonBoundingBox(const Model& model, const QHash<int, QMatrix4x4>& overrides, bool transformed);

/// The box of the stored fold boxes of the node's subtree, each mapped whole (all eight corners)
/// through the node's matrix: parent alone when transformed is false.
AABoundingBox CartonFoldBoxBounds(const Model& model, int nodeIndex, const QMatrix4x4& parent, bool transformed);
AABoundingBox CartonFoldBoxBounds(const Model& model, int nodeIndex, const QMatrix4x4& parent,
                                  const QHash<int, QMatrix4x4>& overrides, bool transformed);

/// Identifiers of the node's children that carry a carton mesh, and of side/cut-out groups with
/// all their children, in child order.
QVector<int> CartonPartNodeIDs(const Model& model, int nodeIndex);

/// Identifiers of the node's children holding a front or back surface (not a hinge strip whose
/// first weight is 0), when the node hangs below a fold node; empty otherwise.
QVector<int> CartonSurfaceNodeIDs(const Model& model, int nodeIndex);

/// Appends a node with the name under the parent (-1 none), listed among the parent's children;
/// returns its position.
int AppendCartonNode(Model& model, int parent, const QString& name);

/// Appends the missing front (0), back (1) and side (2) default materials; present ones stay.
void AddDefaultCartonMaterials(Model& model);

/// How far the side texture runs per unit of side length: its height-to-width ratio (64 / 256
/// without an enabled texture) over the board thickness. A thickness of 0 counts as 1 and a
/// negative one by its size, so the scale is always finite and positive.
float SideTextureScale(float thickness, const Material& sideMaterial);

/// Texture channel 0 of every front and back mesh: the flat carton's extent mapped onto 0 to 1,
/// the back mirrored left to right. An axis of no extent gives 0. Throws as CartonBoundingBox.
void SetCartonPlanarTexCoords(Model& model);

} // namespace ka
