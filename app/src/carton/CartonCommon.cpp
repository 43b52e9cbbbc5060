/*
 * Prepares a list of die-line faces for a carton build and finds the rectangles shown with errors.
 * ValidateDieline works through the top-level faces, after which PromoteFoldedInnerFaces lifts
 * flaps out of them into the same list. That order matters: a lifted flap's hinge may have a
 * single carrier, which ValidateDieline would reject. Both change the list in place and share the
 * fold shortening, and their errors measure the faces as they stand at the throw.
 */
#include "carton/CartonCommon.h"

#include "carton/CartonException.h"
#include "geometry/AABoundingBox.h"
#include "model/Model.h"
#include "model/Plane.h"

#include <QCoreApplication>

#include <algorithm>

namespace ka {

namespace {

// The bits of int -1 read as unsigned, so a caller's -1 converted to quint32 compares equal to it.
constexpr quint32 kNoDielineID = 0xFFFFFFFFu;
/// A fold of exactly this many points is a curved fold: never tested for straightness.
constexpr int kCurvedFoldPointCount = 12;
constexpr float kFoldStraightTolerance = 0.3f;

QString CartonCheckTr(const char* text)
{
    // The lookup key is the text with its %1 and %2 still in place, so callers fill in the numbers
    // only afterwards.
    return QCoreApplication::translate("ka::Carton", text);
}

/// Whether the list names the identifier; the all-bits identifier names nothing.
bool ListNamesDielineID(const QVector<int>& ids, quint32 id)
{
    // The lists hold int, so the identifier is converted the same way as when the error lists are
    // filled; large values wrap alike on both sides.
    return id != kNoDielineID && ids.contains(int(id));
}

void AddEdgesToBox(const QVector<DielineEdge>& edges, AABoundingBox& box)
{
    for (const DielineEdge& edge : edges)
        box.AddPoints(edge.points, 0, edge.points.size());
}

QRectF DielineBoxRect(const AABoundingBox& box)
{
    if (!box.valid)
        return QRectF(0, 0, 0, 0);
    // Corners (10, -5) and (40, 15) give x 10, y -5, width 30 and height 20.
    return QRectF(box.minima.x(), box.minima.y(), box.maxima.x() - box.minima.x(), box.maxima.y() - box.minima.y());
}

[[noreturn]] void ThrowDuplicateFace(const DielineFaceList& faces, quint32 faceID)
{
    // HighlightRect adds every top-level face with the identifier, so the rectangle spans both
    // duplicates. The -1 stands for no edge.
    KA_THROW_CARTON(CartonCheckTr("Duplicate face ID %1").arg(faceID), CartonException::DuplicateFace,
                    QVector<int>{int(faceID)}, QVector<int>{}, HighlightRect(faces, int(faceID), -1));
}

/// The errors of a bad fold name the face and the edge and show the whole face.
[[noreturn]] void ThrowBadFold(const DielineFaceList& faces, const char* text, quint32 faceID, quint32 edgeID)
{
    KA_THROW_CARTON(CartonCheckTr(text).arg(faceID).arg(edgeID), CartonException::BadFold,
                    QVector<int>{int(faceID)}, QVector<int>{int(edgeID)}, HighlightRect(faces, int(faceID), -1));
}

/// A fold of more than two points must be straight, and then keeps only its ends; a curved fold
/// keeps all its points.
void ShortenStraightFold(const DielineFaceList& faces, quint32 faceID, DielineEdge& edge)
{
    const int count = edge.points.size();
    if (count <= 2 || count == kCurvedFoldPointCount)
        return;
    // The throw comes before the points are cut, so the error rectangle still covers the whole
    // fold. Points (0, 0), (10, 0.2), (20, 0) pass and become (0, 0), (20, 0); with two points
    // left, a second call changes nothing.
    if (!IsStraight(edge.points, kFoldStraightTolerance))
        ThrowBadFold(faces, "Fold is not straight face ID %1, Edge ID %2", faceID, edge.edgeID);
    edge.points = QVector<QVector2D>{edge.points.first(), edge.points.last()};
}

void ShortenStraightFolds(const DielineFaceList& faces, DielineFace& face)
{
    for (DielineEdge& edge : face.edges) {
        if (edge.type == DielineEdge::Fold)
            ShortenStraightFold(faces, face.faceID, edge);
    }
}

/// The first of equal inner-face identifiers stays.
void RemoveDuplicateInnerFaces(QVector<DielineFace>& children)
{
    QSet<quint32> seen;
    // The index moves on only when a face is kept, because removeAt shifts the next face into
    // position i. Identifiers 7, 9, 7, 7 become 7, 9.
    for (int i = 0; i < children.size();) {
        const quint32 id = children.at(i).faceID;
        if (seen.contains(id)) {
            children.removeAt(i);
        } else {
            seen.insert(id);
            ++i;
        }
    }
}

} // namespace

void ClearCartonModel(Model& model)
{
    // QVector::clear keeps the capacity since Qt 5.7, so a rebuild does not reallocate.
    model.nodes.clear();
    model.meshes.clear();
    model.rootNode = -1;
}

void ValidateDieline(DielineFaceList& faces)
{
    QSet<quint32> seen;
    for (int f = 0; f < faces.size(); ++f) {
        const quint32 faceID = faces.at(f).faceID;
        if (seen.contains(faceID))
            ThrowDuplicateFace(faces, faceID);
        seen.insert(faceID);

        for (int e = 0; e < faces.at(f).edges.size(); ++e) {
            const DielineEdge& edge = faces.at(f).edges.at(e);
            if (edge.type != DielineEdge::Fold)
                continue;
            // Must start empty for each fold, as FacesWithEdge appends. It counts faces, not
            // edges: a fold listed twice in one face, or shared only with an inner face, still has
            // one carrier.
            QVector<int> carriers;
            FacesWithEdge(faces, edge.edgeID, carriers);
            if (carriers.size() < 2)
                ThrowBadFold(faces, "Fold has only one adjacent face ID %1, Edge ID %2", faceID, edge.edgeID);
            // Non-const access may detach the lists and leave the reference edge on the old copy,
            // so edge is not read after this line.
            ShortenStraightFold(faces, faceID, faces[f].edges[e]);
        }

        if (!faces.at(f).children.isEmpty())
            RemoveDuplicateInnerFaces(faces[f].children);
    }
}

void PromoteFoldedInnerFaces(DielineFaceList& faces)
{
    // Taken before anything is appended; otherwise the loop would also run over the lifted faces.
    const int topLevelCount = faces.size();
    QSet<quint32> topLevelIDs;
    for (int f = 0; f < topLevelCount; ++f)
        topLevelIDs.insert(faces.at(f).faceID);

    // Kept apart from topLevelIDs so that a flap held by two parents is skipped the second time
    // instead of reported as a duplicate. Faces 1 and 2 both holding folded flap 5 give the list
    // 1, 2, 5.
    QSet<quint32> promoted;
    for (int f = 0; f < topLevelCount; ++f) {
        for (int c = 0; c < faces.at(f).children.size(); ++c) {
            if (!HasFoldEdge(faces.at(f).children.at(c)))
                continue;
            // Tidied where it stands too, so the parent's hole and the lifted face keep one outline.
            ShortenStraightFolds(faces, faces[f].children[c]);
            const quint32 innerID = faces.at(f).children.at(c).faceID;
            if (promoted.contains(innerID))
                continue;
            // A lifted face sharing a top-level identifier would make the builders lose one of the two.
            if (topLevelIDs.contains(innerID))
                ThrowDuplicateFace(faces, innerID);
            promoted.insert(innerID);
            // Copied out first, because the append may reallocate the list that holds the inner
            // face.
            const DielineFace lifted = faces.at(f).children.at(c);
            faces.append(lifted);
        }
    }
}

int FindDielineFaceIndex(const DielineFaceList& faces, quint32 faceID)
{
    if (faceID == kNoDielineID)
        return -1;
    for (int f = 0; f < faces.size(); ++f) {
        if (faces.at(f).faceID == faceID)
            return f;
    }
    return -1;
}

bool HasFoldEdge(const DielineFace& face)
{
    return std::any_of(face.edges.cbegin(), face.edges.cend(),
                       [](const DielineEdge& edge) { return edge.type == DielineEdge::Fold; });
}

void FacesWithEdge(const DielineFaceList& faces, quint32 edgeID, QVector<int>& faceIDs)
{
    for (const DielineFace& face : faces) {
        const bool carries = std::any_of(face.edges.cbegin(), face.edges.cend(),
                                         [edgeID](const DielineEdge& edge) { return edge.edgeID == edgeID; });
        if (carries)
            faceIDs.append(int(face.faceID));
    }
}

bool IsStraight(const QVector<QVector2D>& polyline, float tolerance)
{
    if (polyline.size() <= 2)
        return true;
    const QVector2D first = polyline.first();
    const QVector2D d = (polyline.last() - first).normalized();
    // The unit normal of the chord, so the plane through the first point measures distance from
    // the line through both ends. For (0, 0) to (10, 0) it is (0, -1), and the point (5, 0.25)
    // lies 0.25 away whichever side it is on.
    const QVector2D n(d.y(), -d.x());
    const Plane chord(QVector3D(n.x(), n.y(), 0.0f), QVector2D::dotProduct(n, first));
    for (int i = 1; i < polyline.size() - 1; ++i) {
        if (std::fabs(chord.Distance(QVector3D(polyline.at(i), 0.0f))) > tolerance)
            return false;
    }
    return true;
}

QRectF FaceRect(const DielineFace& face)
{
    AABoundingBox box;
    AddEdgesToBox(face.edges, box);
    return DielineBoxRect(box);
}

QRectF HighlightRect(const DielineFaceList& faces, const QVector<int>& faceIDs, const QVector<int>& edgeIDs)
{
    AABoundingBox box;
    for (const DielineFace& face : faces) {
        if (ListNamesDielineID(faceIDs, face.faceID)) {
            AddEdgesToBox(face.edges, box);
            continue;
        }
        for (const DielineFace& inner : face.children) {
            if (ListNamesDielineID(faceIDs, inner.faceID))
                AddEdgesToBox(inner.edges, box);
        }
        // Reached only for faces not listed themselves. An edge shared by two such faces is added
        // from both, as each face has its own points for it.
        for (const DielineEdge& edge : face.edges) {
            if (ListNamesDielineID(edgeIDs, edge.edgeID))
                box.AddPoints(edge.points, 0, edge.points.size());
        }
    }
    return DielineBoxRect(box);
}

QRectF HighlightRect(const DielineFaceList& faces, int faceID, int edgeID)
{
    return HighlightRect(faces, QVector<int>{faceID}, QVector<int>{edgeID});
}

void LinkedEdges(const LinkedFoldGroups& groups, int edgeID, QVector<int>& edges)
{
    // Replaces the caller's list rather than adding to it. With groups {3, 8} and {9, 5, 2}, edge
    // 5 gives 5, 2, 9; an edge in no group gives just itself.
    edges = QVector<int>{edgeID};
    for (const QSet<int>& group : groups) {
        if (!group.contains(edgeID))
            continue;
        // Ascending, so the same die-line folds the same way in every run (set order follows the hash seed).
        QVector<int> others;
        for (int member : group) {
            if (member != edgeID)
                others.append(member);
        }
        std::sort(others.begin(), others.end());
        edges += others;
        return;
    }
}

} // namespace ka
