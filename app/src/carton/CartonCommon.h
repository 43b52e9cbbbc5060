#pragma once

#include "carton/DielineFace.h"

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

} // namespace ka
