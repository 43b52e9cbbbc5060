// The curved carton builder: the order of the build, fold rotations, thickness, normals along
// curved faces, connectors, centring and the angle setters that rebuild it.

#include "carton/engine/CurvedFold.h"

#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonCreate.h"
#include "carton/engine/CartonException.h"
#include "carton/engine/CartonFold.h"
#include "carton/engine/CartonFoldAngles.h"
#include "carton/records/PBridgeData.h"
#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/PhysicalFoldData.h"

#include <QCoreApplication>

#include <cmath>

namespace ka {

namespace {

// Holds what a rebuild carries over from the model it replaces: the root's placement, the node
// identifiers, the artwork indexes and the box used for centring.
struct PreservedRoot
{
    // Stays false when the model had no valid root, as before a first build; then nothing is
    // restored and centring moves the carton to the origin.
    bool present = false;
    QMatrix4x4 transformation;
    QMatrix4x4 origTransformation;
    QVector3D translation;
    QVector3D rotation;
    QVector3D scaling;
    // The identifiers and the artwork indexes run in parallel, one entry per node in node order,
    // and are given back by position.
    QVector<int> ids;
    QVector<qint32> artwork;
    AABoundingBox box;
    /// Each mesh's identifier with its place: the node's position and the mesh's among its meshes.
    QHash<uint, QPair<int, int>> meshPlaces;
};

// Has to run before the model is cleared, because it reads the nodes, meshes and bounding box of
// the old carton.
PreservedRoot PreserveRoot(const Model& model)
{
    PreservedRoot kept;
    if (model.rootNode < 0 || model.rootNode >= model.nodes.size())
        return kept;
    const Node& root = model.nodes[model.rootNode];
    kept.present = true;
    kept.transformation = root.transformation;
    kept.origTransformation = root.origTransformation;
    kept.translation = root.m_translation;
    kept.rotation = root.rotation;
    kept.scaling = root.scaling;
    for (int n = 0; n < model.nodes.size(); ++n) {
        const Node& node = model.nodes[n];
        kept.ids.append(node.Id());
        kept.artwork.append(node.baseArtworkIndex);
        for (int k = 0; k < node.meshes.size(); ++k) {
            // A mesh index beyond the mesh list is passed over, so a label on it is looked up by
            // its node instead.
            if (int(node.meshes[k]) < model.meshes.size())
                kept.meshPlaces.insert(uint(model.meshes[int(node.meshes[k])].Id()), {n, k});
        }
    }
    kept.box = CartonBoundingBox(model, true);
    return kept;
}

// The rebuilt faces keep their nodes' identifiers but their meshes are new: each label's point
// moves to the mesh in the same place of the same face. A point that no longer names a triangle
// there is given up, and the label placed on its face again when it is next drawn.
void KeepLabelsOnRebuiltFaces(Model& model, const PreservedRoot& kept)
{
    for (Label& label : model.labels) {
        Label::Origin& origin = label.origin;
        // The mesh identifier is the more exact key, as it gives node and slot. Without it the
        // node identifier is tried with slot 0, which works only once the old identifiers have
        // been handed back to the new nodes.
        const auto place = kept.meshPlaces.find(origin.mesh);
        const int node = place != kept.meshPlaces.end() ? place->first : model.NodeIndexFromId(int(origin.node));
        const int slot = place != kept.meshPlaces.end() ? place->second : 0;
        if (node < 0 || node >= model.nodes.size() || model.nodes[node].meshes.isEmpty()) {
            origin.valid = false;
            continue;
        }
        const QVector<quint32>& meshes = model.nodes[node].meshes;
        // A face that now has fewer meshes than before falls back to its first one.
        const int index = int(meshes[slot < meshes.size() ? slot : 0]);
        if (index >= model.meshes.size()) {
            origin.valid = false;
            continue;
        }
        // Both identifiers are rewritten from the new model, so that the next rebuild can find the
        // label by its mesh again.
        origin.node = quint32(model.nodes[node].Id());
        origin.mesh = quint32(model.meshes[index].Id());
        if (origin.face < 0 || origin.face >= model.meshes[index].faces.FaceCount())
            origin.valid = false;
        // The placement was worked out on the old mesh, so its hash must not pass as current, even
        // when the triangle number still exists.
        label.placementHashValid = false;
    }
    // Their surfaces were built over the meshes that are gone.
    model.shrinkMembranes.clear();
}

// The offset is added for the current build only and leaves the stored angle alone: an angle of 90
// with an offset of -15 turns by 75. An edge without an offset turns by its own angle.
float TotalAngle(const PFoldData& fold, const QHash<uint, float>& offsets)
{
    return fold.angle + offsets.value(uint(fold.edgeID), 0.0f);
}

/// The die-line steps of a first build: checks, fold data of every face, the fold tree, lengths
/// and angles carried over.
void BuildFoldData(const QVector<DielineFace>& faces, uint frontFaceID, const QVector<QSet<int>>& linkedEdges,
                   float thickness, const QMap<int, float>& initialAngles, Model& model)
{
    // Taken before the lists are cleared below, as the angles of the old folds are carried over at
    // the end.
    const QVector<PFoldData> oldFolds = model.physicalFoldData.folds;
    DielineFaceList copy = faces;
    ValidateDieline(copy);
    PromoteFoldedInnerFaces(copy);
    // Looked up in the copy after promotion, because the index must fit the list that the fold
    // data is built from. An unknown identifier falls back to the first face.
    int front = FindDielineFaceIndex(copy, frontFaceID);
    if (front < 0)
        front = 0;

    PhysicalFoldData& data = model.physicalFoldData;
    data.faces.clear();
    data.folds.clear();
    data.bridges.clear();
    data.frontFaceIndex = -1;
    data.meshID = quint32(-1);
    data.thickness = thickness;
    data.linkedEdges = linkedEdges;
    data.frontFaceID = frontFaceID;
    data.frontFaceIndex = front;

    // All faces add to this one flat mesh, and the fold indexes of each fold refer to its
    // vertices.
    Mesh flat(0);
    QVector<PFaceData> faceList;
    QVector<PFoldData> foldList;
    QVector<PBridgeData> bridgeList;
    for (const DielineFace& face : copy) {
        // A face that cannot be built would silently be missing from the carton.
        if (!BuildFaceFoldData(face, flat, foldList, faceList, bridgeList))
            KA_THROW_CARTON(QCoreApplication::translate("ka::Carton", "Incomplete edge in face %1").arg(face.faceID),
                            CartonException::IncompleteFace, QVector<int>{int(face.faceID)}, QVector<int>(),
                            HighlightRect(copy, int(face.faceID), -1));
    }
    BuildFoldTree(copy, data, foldList, faceList, bridgeList, front);
    model.physicsCartonMesh = flat;

    const QVector<QVector3D>& v = model.physicsCartonMesh.vertices;
    // An index outside the mesh reads as the origin, so a damaged fold gives a wrong length
    // instead of a read out of range.
    const auto point = [&v](int index) { return index >= 0 && index < v.size() ? v[index] : QVector3D(); };
    for (PFoldData& fold : data.folds) {
        fold.foldLength = 0.0f;
        fold.curveLength = 0.0f;
        if (fold.foldIndexes.isEmpty())
            continue;
        // The straight distance between the ends; curveLength below follows each point. For (0,
        // 0), (3, 4), (6, 0) they are 6 and 10, and for a crease of two points they are equal.
        fold.foldLength = (point(fold.foldIndexes.last()) - point(fold.foldIndexes.first())).length();
        for (int k = 1; k < fold.foldIndexes.size(); ++k)
            fold.curveLength += (point(fold.foldIndexes[k]) - point(fold.foldIndexes[k - 1])).length();
    }

    // The initial angles count only when the model had no folds yet. Otherwise the old angles win,
    // matched by edge, and a fold with a new edge keeps the angle that building the fold data gave
    // it.
    if (oldFolds.isEmpty()) {
        for (auto it = initialAngles.cbegin(); it != initialAngles.cend(); ++it) {
            for (PFoldData& fold : data.folds) {
                if (fold.edgeID == it.key()) {
                    fold.angle = it.value();
                    break;
                }
            }
        }
    } else {
        for (const PFoldData& old : oldFolds) {
            for (PFoldData& fold : data.folds) {
                if (fold.edgeID == old.edgeID) {
                    fold.angle = old.angle;
                    break;
                }
            }
        }
    }
}

// Turns the node of each fold about the fold axis by the stored angle plus its offset. Nodes are
// found through the edge identifier of their fold modifier, so the axes must be up to date and the
// nodes built before this runs.
void RotateFolds(Model& model, const QHash<uint, float>& offsets)
{
    const float t = model.physicalFoldData.thickness;
    for (const PFoldData& fold : model.physicalFoldData.folds) {
        const float a = TotalAngle(fold, offsets);
        QVector3D p = fold.foldRotationPnt;
        // The axis lies half a thickness off the middle of the sheet, on the side that the sign of
        // the angle and the fold type select. With thickness 0.4 and type 0, an angle of 90 lowers
        // it by 0.2 and -90 raises it by 0.2.
        const bool lower = (a > 0.0f && fold.foldType == 0) || (a < 0.0f && fold.foldType == 1);
        p.setZ(p.z() + (lower ? -t : t) * 0.5f);
        // QMatrix4x4 applies the last call to a point first: the axis point moves to the origin,
        // the turn happens there, and the point moves back.
        QMatrix4x4 turn;
        turn.translate(p);
        turn.rotate(a, fold.foldRotationNormal);
        turn.translate(-p);
        for (Node& node : model.nodes) {
            for (NodeModifier& modifier : node.modifiers) {
                if (modifier.type == NodeModifier::Fold && modifier.edgeid == quint32(fold.edgeID)) {
                    // Starts from the original transformation, so turning again replaces the
                    // earlier turn and doesn't add to it.
                    node.transformation = node.origTransformation * turn;
                    // The modifier records the stored angle without the offset.
                    modifier.foldangle = fold.angle;
                    break;
                }
            }
        }
    }
}

// Gives null when the child, its node or its first mesh doesn't exist. The pointer leads into the
// model's own mesh list and holds only as long as that list isn't changed.
const Mesh* FirstMeshOfChild(const Model& model, const Node& node, int child)
{
    if (child >= node.children.size() || node.children[child] >= quint32(model.nodes.size()))
        return nullptr;
    const Node& c = model.nodes[int(node.children[child])];
    if (c.meshes.isEmpty() || c.meshes.first() >= quint32(model.meshes.size()))
        return nullptr;
    return &model.meshes[int(c.meshes.first())];
}

/// Neighbouring strips of a curved face share one normal along their common crease.
void SmoothCurvedFaceNormals(Model& model)
{
    // The tolerance includes the thickness, so corners of neighbouring strips that the thickness
    // sets apart still count as the same place.
    const float tolerance = model.physicalFoldData.thickness + 0.001f;
    for (const PCurveFaceData& curved : model.curvedFaceData) {
        QSet<uint> edges;
        for (const QVector<uint>& group : curved.edgeIDs) {
            for (uint id : group)
                edges.insert(id);
        }
        // First and second children are collected apart, so a mesh is blended only with meshes
        // that hold the same place under their fold nodes.
        QVector<int> lists[2];
        for (const Node& node : model.nodes) {
            bool holds = false;
            for (const NodeModifier& modifier : node.modifiers)
                holds = holds || (modifier.type == NodeModifier::Fold && edges.contains(modifier.edgeid));
            if (!holds)
                continue;
            for (int side = 0; side < 2; ++side) {
                // Kept as an index and not as a pointer, because writing to the mesh list later
                // may move its storage.
                if (const Mesh* mesh = FirstMeshOfChild(model, node, side))
                    lists[side].append(int(mesh - model.meshes.constData()));
            }
        }
        for (const QVector<int>& list : lists) {
            // Only meshes next to each other in node order are compared, so the strips are
            // expected in that order.
            for (int k = 0; k + 1 < list.size(); ++k) {
                Mesh& a = model.meshes[list[k]];
                Mesh& b = model.meshes[list[k + 1]];
                if (a.normals.isEmpty() || b.normals.isEmpty())
                    continue;
                // The direction halfway between the two: (0, 0, 1) and (1, 0, 0) give about (0.71,
                // 0, 0.71). Vertices away from the common crease keep their own normal.
                const QVector3D n = (DominantNormal(a) + DominantNormal(b)).normalized();
                for (int i = 0; i < a.vertices.size() && i < a.normals.size(); ++i) {
                    for (int j = 0; j < b.vertices.size() && j < b.normals.size(); ++j) {
                        if (PointsCoincide(a.vertices[i], b.vertices[j], tolerance)) {
                            a.normals[i] = n;
                            b.normals[j] = n;
                        }
                    }
                }
            }
        }
    }
}

/// The die-line's y flip leaves -0 where a turned neighbour computes +0 for the same point; files
/// and tools that compare coordinates bit by bit (STL edge matching) would see two points.
void PositiveZeros(Model& model)
{
    // Adding +0 turns -0 into +0 and leaves other numbers as they are. A compiler mode that drops
    // additions of zero would undo this.
    for (Mesh& mesh : model.meshes) {
        for (QVector3D& v : mesh.vertices)
            v = QVector3D(v.x() + 0.0f, v.y() + 0.0f, v.z() + 0.0f);
    }
}

// Closes the gaps along turned folds and along bridges. Only folds of type 0 with an angle other
// than 0 get a connector, and the sign of the angle decides between the front and the back side.
void AddFoldConnectors(Model& model, const QHash<uint, float>& offsets)
{
    const PhysicalFoldData& data = model.physicalFoldData;
    for (int f = 0; f < data.folds.size(); ++f) {
        // Copied, because the calls below receive the model for writing while the fold's values
        // are still needed.
        const PFoldData fold = model.physicalFoldData.folds[f];
        const float a = TotalAngle(fold, offsets);
        if (fold.foldType != 0 || a == 0.0f)
            continue;
        QVector<int> pair;
        // Takes the first two faces that list this fold; a fold with a face on one side only has
        // nothing to connect.
        for (int i = 0; i < data.faces.size() && pair.size() < 2; ++i) {
            if (data.faces[i].connectedFolds.contains(f))
                pair.append(i);
        }
        if (pair.size() < 2)
            continue;
        const QVector<int> first = data.faces[pair[0]].faceFoldIndexes.value(fold.edgeID);
        const QVector<int> second = data.faces[pair[1]].faceFoldIndexes.value(fold.edgeID);
        CreaseVertexPairs pairs;
        // The two faces run along their crease in opposite directions, so the second list is read
        // from its end: {4, 5, 6} and {10, 11, 12} give (4, 12), (5, 11), (6, 10).
        for (int k = 0; k < std::min(first.size(), second.size()); ++k)
            pairs.append(qMakePair(first[k], second[second.size() - 1 - k]));
        // A straight crease has just its two end points. Only curved creases turned past 90
        // degrees are separated first, so at 120 a straight one goes directly to its connector.
        const bool curved = fold.foldIndexes.size() > 2;
        if (a > 0.0f) {
            if (a > 90.0f && curved)
                SeparateOverfoldedCrease(pairs, pair, f, a, model);
            AddFrontSideConnector(pairs, pair, f, model);
        } else {
            if (a < -90.0f && curved)
                SeparateOverfoldedCrease(pairs, pair, f, a, model);
            AddBackSideConnector(pairs, pair, f, model);
        }
    }
    for (int b = 0; b < model.physicalFoldData.bridges.size(); ++b) {
        const PBridgeData bridge = model.physicalFoldData.bridges[b];
        CreaseVertexPairs pairs;
        const int n = bridge.edgeIndexes0.size();
        // Bridge edges are paired in opposite order as well, but only when both have the same
        // number of points; otherwise the list of pairs stays empty.
        if (n == bridge.edgeIndexes1.size()) {
            for (int k = 0; k < n; ++k)
                pairs.append(qMakePair(bridge.edgeIndexes0[k], bridge.edgeIndexes1[n - 1 - k]));
        }
        AddSideBridgeConnector(pairs, {bridge.faceIndex0, bridge.faceIndex1}, model);
    }
}

/// Each build turns the folds about the die-line's fold axes: the scaling's reattachment rewrites
/// them, and the same angles must always give the same carton (also after a scaled build).
void ResetFoldAxes(Model& model)
{
    const QVector<QVector3D>& v = model.physicsCartonMesh.vertices;
    for (PFoldData& fold : model.physicalFoldData.folds) {
        // A fold without usable end points keeps the axis it has.
        if (fold.foldIndexes.isEmpty() || fold.foldIndexes.first() < 0 || fold.foldIndexes.last() < 0 ||
            fold.foldIndexes.first() >= v.size() || fold.foldIndexes.last() >= v.size())
            continue;
        const QVector3D first = v[fold.foldIndexes.first()], last = v[fold.foldIndexes.last()];
        // The axis goes through the middle of the line between the ends, also for a curved crease:
        // ends at x 0 and 4 give the point x 2 and the direction (1, 0, 0). Swapping the ends
        // would turn the fold the other way.
        fold.foldRotationPnt = first + (last - first) * 0.5f;
        fold.foldRotationNormal = (last - first).normalized();
    }
}

void ScaleCurvedFaces(Model& model, Mesh& flatMesh, const QHash<uint, float>& angleOffsets)
{
    PhysicalFoldData& data = model.physicalFoldData;
    for (PFaceData& face : data.faces) {
        // Each build starts from the base lists, whatever an earlier scaled build left in the
        // working ones.
        face.faceFoldIndexes = face.baseFaceFoldIndexes;
        ScaleCurvedFace(model, flatMesh, face, angleOffsets);
    }
    QVector<int> visitedFaces, visitedFolds;
    // Follows only after all faces are scaled, and starts from the front face with nothing visited
    // yet.
    ReattachScaledFaces(data.frontFaceIndex, visitedFaces, visitedFolds, flatMesh, model);
}

// Runs the whole build in a fixed order: flat layout, nodes, texture coordinates, thickness, fold
// turns, and then the steps that need the folded shape. Without faces it skips the die-line steps
// and works from the fold data and flat mesh already in the model, which is how the angle setters
// rebuild.
void RunCurvedBuild(const QVector<DielineFace>& faces, uint frontFaceID, const QVector<QSet<int>>& linkedEdges,
                    const QVector<PCurveFaceData>& curvedFaces, bool centreFolding, bool scaleCurvedFaces,
                    float thickness, const QMap<int, float>& initialAngles, Model& model,
                    const QHash<uint, float>& angleOffsets)
{
    // Must come before the clearing, which would leave nothing to preserve.
    const PreservedRoot kept = PreserveRoot(model);
    ClearCartonModel(model);
    model.metadata.modelType = ModelMetaData::CurvedCarton;
    model.curvedFaceData = curvedFaces;

    if (!faces.isEmpty())
        BuildFoldData(faces, frontFaceID, linkedEdges, thickness, initialAngles, model);

    ResetFoldAxes(model);
    // Layout and scaling get this copy to work on, apart from the stored mesh that ResetFoldAxes
    // reads at the start of each build.
    Mesh flatMesh = model.physicsCartonMesh;
    LayOutCurvedCarton(model, flatMesh, angleOffsets);
    if (scaleCurvedFaces)
        ScaleCurvedFaces(model, flatMesh, angleOffsets);

    model.rootNode = AppendCartonNode(model, -1, QStringLiteral("CurvedCarton"));

    // The materials have to exist before the next line reads the third of them.
    AddDefaultCartonMaterials(model);
    const float sideScale = SideTextureScale(model.physicalFoldData.thickness, model.materials[2]);

    PhysicalFoldData& data = model.physicalFoldData;
    if (data.faces.isEmpty())
        KA_THROW_CARTON(QCoreApplication::translate("ka::Carton", "No faces specified"), CartonException::NoFaces,
                        QVector<int>(), QVector<int>(), QRectF());

    // The stored bridges keep their die-line indexes; this build's faces convert a copy.
    const QVector<PBridgeData> storedBridges = data.bridges;
    QHash<int, int> visited;
    // A stored front index that doesn't fit the face list falls back to the first face.
    const int front = data.frontFaceIndex >= 0 && data.frontFaceIndex < data.faces.size() ? data.frontFaceIndex : 0;
    BuildFaceNodes(sideScale, 0, front, -1, data.linkedEdges, visited, model, flatMesh);

    // The planar coordinates go first, as the scaled faces then replace part of them and keep the
    // rest.
    SetCartonPlanarTexCoords(model);
    SetScaledFaceTexCoords(model);
    ApplyCartonThickness(model, model.physicalFoldData.thickness);

    // The turns are set on the nodes before they are baked. The later steps compare vertices of
    // different meshes directly, which makes sense only once those share one space.
    RotateFolds(model, angleOffsets);
    model.physicalFoldData.m_foldHash = CurvedFoldHash(model, angleOffsets);
    model.BakeNodeTransforms(QMatrix4x4());
    PositiveZeros(model);
    StackCoincidentFaces(model);
    model.RebuildMeshTrees();
    // Runs before the connectors, so they play no part in the search for neighbouring strips.
    SmoothCurvedFaceNormals(model);
    AddFoldConnectors(model, angleOffsets);
    // The connectors change the meshes after the first rebuild of the trees, so it is done again.
    model.RebuildMeshTrees();
    model.physicalFoldData.bridges = storedBridges;

    if (kept.present) {
        // Matched by position, so a node keeps its identifier only while the rebuild makes the
        // nodes in the same order. Extra nodes on either side are left alone.
        for (int n = 0; n < kept.ids.size() && n < model.nodes.size(); ++n) {
            model.nodes[n].TakeId(kept.ids[n]);
            model.nodes[n].baseArtworkIndex = kept.artwork[n];
        }
        // After the loop above, since labels are also looked up by node identifier and store the
        // one they find.
        KeepLabelsOnRebuiltFaces(model, kept);
        // The root is the first node appended, so it has index 0. Its old placement goes back
        // after the bake and therefore stays out of the vertices.
        Node& r = model.nodes[0];
        r.transformation = kept.transformation;
        r.origTransformation = kept.origTransformation;
        r.m_translation = kept.translation;
        r.rotation = kept.rotation;
        r.scaling = kept.scaling;
    }
    if (centreFolding) {
        const AABoundingBox box = CartonBoundingBox(model, true);
        const QVector3D now = box.valid ? box.Centre() : QVector3D();
        Node& r = model.nodes[0];
        QMatrix4x4 m = kept.present ? kept.transformation : QMatrix4x4();
        const QVector3D before = kept.present && kept.box.valid ? kept.box.Centre() : QVector3D();
        // After a rebuild the carton's centre stays where it was: from 10 to 12 along x, the
        // carton is moved by -2 within the root's old transformation. On a first build the centre
        // goes to the origin.
        m.translate(kept.present ? before - now : -now);
        r.transformation = m;
        r.m_translation = -now;
    }
}

} // namespace

// Gives false only for a null model; a failed build ends in an exception.
bool BuildCurvedCarton(const QVector<DielineFace>& faces, uint frontFaceID, QVector<QSet<int>>& linkedEdges,
                       QVector<PCurveFaceData>& curvedFaces, bool centreFolding, bool scaleCurvedFaces,
                       float thickness, const QMap<int, float>& initialAngles, Model* model,
                       const QHash<uint, float>& angleOffsets)
{
    if (model == nullptr)
        return false;
    try {
        RunCurvedBuild(faces, frontFaceID, linkedEdges, curvedFaces, centreFolding, scaleCurvedFaces, thickness,
                       initialAngles, *model, angleOffsets);
    } catch (const Exception&) {
        // A build that fails halfway leaves a cleared model, not a partial carton, and the caller
        // still gets the exception.
        ClearCartonModel(*model);
        throw;
    }
    return true;
}

void SetCurvedFoldAngle(Model* model, const QVector<int>& edgeIDs, bool centreFolding, bool scaleCurvedFaces,
                        const QHash<uint, float>& angleOffsets, float angle)
{
    if (model == nullptr || model->metadata.modelType != ModelMetaData::CurvedCarton)
        return;
    // One angle for each edge, so the two lists have the same length, as the call below demands.
    QVector<float> angles(edgeIDs.size(), angle);
    SetCurvedFoldAngles(model, edgeIDs, angles, centreFolding, scaleCurvedFaces, angleOffsets);
}

void SetCurvedFoldAngle(Model* model, int edgeID, bool centreFolding, bool scaleCurvedFaces,
                        const QHash<uint, float>& angleOffsets, float angle)
{
    SetCurvedFoldAngle(model, QVector<int>{edgeID}, centreFolding, scaleCurvedFaces, angleOffsets, angle);
}

// Stores the angles and rebuilds the carton from its own fold data. A model of another type or
// lists of different length change nothing.
void SetCurvedFoldAngles(Model* model, const QVector<int>& edgeIDs, const QVector<float>& angles,
                         bool centreFolding, bool scaleCurvedFaces, const QHash<uint, float>& angleOffsets)
{
    if (model == nullptr || model->metadata.modelType != ModelMetaData::CurvedCarton ||
        edgeIDs.size() != angles.size())
        return;
    PhysicalFoldData& data = model->physicalFoldData;
    // An edge given twice ends with its later angle: edges {5, 5} with {30, 60} give 60. An edge
    // without a fold is ignored, and the rebuild happens all the same.
    for (int k = 0; k < edgeIDs.size(); ++k) {
        for (PFoldData& fold : data.folds) {
            if (fold.edgeID == edgeIDs[k]) {
                fold.angle = angles[k];
                break;
            }
        }
    }
    // Copied because the build takes both lists by reference and writes to the model they come
    // from.
    QVector<QSet<int>> linked = data.linkedEdges;
    QVector<PCurveFaceData> curved = model->curvedFaceData;
    // The empty face list skips BuildFoldData, so the angles just stored are used as they are; the
    // empty map of initial angles would be read only there.
    BuildCurvedCarton({}, data.frontFaceID, linked, curved, centreFolding, scaleCurvedFaces, data.thickness,
                      QMap<int, float>(), model, angleOffsets);
}

// Moves the flat meshes apart by the thickness, whose sign is ignored. The shift is added to the
// present z, so a second call on the same meshes would move most of them again.
void ApplyCartonThickness(Model& model, float thickness)
{
    if (model.nodes.isEmpty())
        return;
    const float h = std::fabs(thickness) * 0.5f;
    for (Node& node : model.nodes) {
        // Only the z range of the fold's box is replaced, by half a thickness on each side of
        // zero; x and y stay.
        if (NodeModifier* fold = node.FindModifier(NodeModifier::Fold))
            fold->aabb = AABoundingBox(QVector3D(fold->aabb.minima.x(), fold->aabb.minima.y(), -h),
                                       QVector3D(fold->aabb.maxima.x(), fold->aabb.maxima.y(), h));
    }
    for (Mesh& mesh : model.meshes) {
        // A mesh with none of these four bits keeps its vertices. Bit 0x4 is tested first and
        // raises the mesh, 0x8 lowers it, and the remaining two lead to the paired case.
        if (!(mesh.flags & 0x3c))
            continue;
        if (mesh.flags & 0x4) {
            for (QVector3D& v : mesh.vertices)
                v.setZ(v.z() + h);
        } else if (mesh.flags & 0x8) {
            for (QVector3D& v : mesh.vertices)
                v.setZ(v.z() - h);
        } else {
            // Top then bottom of each pair; an unpaired last vertex is a top one.
            for (int v = 0; v < mesh.vertices.size(); v += 2) {
                mesh.vertices[v].setZ(mesh.vertices[v].z() + h);
                // Measured from the top vertex after its move, so the pair ends up one full
                // thickness apart whatever z the bottom one had: with h 0.2 and a top at 0 they
                // become 0.2 and -0.2.
                if (v + 1 < mesh.vertices.size())
                    mesh.vertices[v + 1].setZ(mesh.vertices[v].z() - 2.0f * h);
            }
        }
    }
}

// Gives scaled faces texture coordinates from their unscaled place in the flat mesh, so the
// scaling doesn't shift the picture on them. It needs the planar coordinates to be set already.
void SetScaledFaceTexCoords(Model& model)
{
    const QVector<QVector3D>& flat = model.physicsCartonMesh.vertices;
    // The box covers the whole flat mesh and not one face, so all scaled faces share the same
    // texture space.
    AABoundingBox box;
    for (const QVector3D& p : flat)
        box.AddPoint(p);
    const QVector3D extent = box.maxima - box.minima;
    // An empty or flat box has no usable extent; a factor of 0 then gives coordinate 0 and avoids
    // infinite values.
    const float su = extent.x() != 0.0f && std::isfinite(extent.x()) ? 1.0f / extent.x() : 0.0f;
    const float sv = extent.y() != 0.0f && std::isfinite(extent.y()) ? 1.0f / extent.y() : 0.0f;
    for (const PFaceData& face : model.physicalFoldData.faces) {
        // An exact comparison: a face whose scales are both 1 keeps its planar coordinates.
        if (face.xScale == 1.0f && face.yScale == 1.0f)
            continue;
        if (face.frontMeshIndex < 0 || face.frontMeshIndex >= model.meshes.size() || face.backMeshIndex < 0 ||
            face.backMeshIndex >= model.meshes.size())
            continue;
        Mesh& front = model.meshes[face.frontMeshIndex];
        Mesh& back = model.meshes[face.backMeshIndex];
        const int n = face.faceIndexes.size();
        // Vertex k of either mesh is taken to be entry k of faceIndexes, which holds only when the
        // counts agree.
        if (front.vertices.size() != n || back.vertices.size() != n || front.textureCoords.isEmpty() ||
            back.textureCoords.isEmpty())
            continue;
        front.textureCoords[0].resize(n);
        back.textureCoords[0].resize(n);
        for (int k = 0; k < n; ++k) {
            const int index = face.faceIndexes[k];
            const QVector3D p = index >= 0 && index < flat.size() ? flat[index] : QVector3D();
            // In a box from (0, 0) to (200, 100), the point (50, 25) gives (0.25, 0.25).
            const QVector3D uv((p.x() - box.minima.x()) * su, (p.y() - box.minima.y()) * sv, 0.0f);
            front.textureCoords[0][k] = uv;
            // The back is seen from the other side, so u is mirrored, 0.25 becoming 0.75, while
            // its second and third coordinates stay from the planar step.
            back.textureCoords[0][k] = QVector3D(1.0f - uv.x(), back.textureCoords[0][k].y(),
                                                 back.textureCoords[0][k].z());
        }
    }
}

// Gives the normal that occurs most often, or a zero vector for a mesh without normals. Few odd
// normals, such as those already blended along a crease, therefore don't tilt the result as an
// average would.
QVector3D DominantNormal(const Mesh& mesh)
{
    if (mesh.normals.isEmpty())
        return QVector3D();
    QVector<QVector3D> values;
    QVector<int> counts;
    for (const QVector3D& n : mesh.normals) {
        // The comparison is exact, so normals that differ only by rounding are counted apart.
        const int at = values.indexOf(n);
        if (at < 0) {
            values.append(n);
            counts.append(1);
        } else {
            ++counts[at];
        }
    }
    int best = 0;
    for (int k = 1; k < counts.size(); ++k) {
        // Strictly greater, so the normal met first wins a tie: A, B, B, A gives A.
        if (counts[k] > counts[best])
            best = k;
    }
    return values[best];
}

} // namespace ka
