/*
 * Sets the fold angles of a carton model and reads its folds back for naming, listing and
 * animation. The angle setters end in TurnFoldNode, which stores the angle in the node's fold
 * modifier, moves the hinge to the matching height, rebuilds the node's transformation and then
 * refreshes crease normals and centring; the later steps read what the earlier ones stored. The
 * setters throw unless the model is a FoldedCarton, and ignore unknown edges and bad indexes. The
 * query functions leave the model unchanged.
 */
#include "carton/engine/CartonFold.h"

#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonException.h"
#include "carton/records/PFoldData.h"
#include "geometry/primitives/AABoundingBox.h"
#include "geometry/primitives/Intersection.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/ModelMetaData.h"
#include "model/Node.h"
#include "model/NodeModifier.h"

#include <QCoreApplication>
#include <QMatrix3x3>
#include <QRectF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// Marks a modifier that names no edge; an edge identifier of -1 converts to the same value.
constexpr quint32 kNoFoldEdge = 0xFFFFFFFFu;

void ThrowUnlessFoldedCarton(const Model& model)
{
    if (model.metadata.modelType != ModelMetaData::FoldedCarton)
        KA_THROW_CARTON(QCoreApplication::translate("ka::Carton", "Not a carton model"),
                        CartonException::NotCartonModel, QVector<int>(), QVector<int>(), QRectF());
}

bool NamesFoldEdge(const NodeModifier& modifier)
{
    return modifier.type == NodeModifier::Fold && modifier.edgeid != kNoFoldEdge;
}

/// The turn about the axis through p: T(p) R(angle, axis) T(-p).
QMatrix4x4 HingeTurn(const QVector3D& p, float angle, const QVector3D& axis)
{
    // Each call multiplies on the right, so a point meets the last translation first: p goes to
    // the origin, the turn is made in degrees, and p goes back. Points on the axis stay where they
    // are.
    QMatrix4x4 m;
    m.translate(p);
    m.rotate(angle, axis);
    m.translate(-p);
    return m;
}

// With foldtype 0 the hinge runs at the lowest z for positive angles and at the highest otherwise.
// Other types start at the highest z for angles from 0 up and at the lowest below 0, then move to
// the opposite side between 89 and 149 degrees: at 119, d is 30, t is 0.5 and the hinge lies
// halfway.
float HingeHeight(const NodeModifier& fold, float angle)
{
    const float zmin = fold.aabb.minima.z();
    const float zmax = fold.aabb.maxima.z();
    if (fold.foldtype == 0)
        return angle > 0.0f ? zmin : zmax;
    const float nearZ = angle < 0.0f ? zmin : zmax;
    const float farZ = angle < 0.0f ? zmax : zmin;
    const float d = std::max(0.0f, std::fabs(angle) - 89.0f);
    const float t = d > 0.0f ? std::min(d / 60.0f, 1.0f) : 0.0f;
    return nearZ + (farZ - nearZ) * t;
}

bool CurvedFaceHoldsEdge(const PCurveFaceData& face, quint32 edgeID)
{
    for (const QVector<quint32>& ids : face.edgeIDs) {
        if (ids.contains(edgeID))
            return true;
    }
    return false;
}

// Gives null, in writable too, for a bad node index, a node without meshes or a mesh number past
// the list. The pointer leads into model.meshes, so that list must not be resized while it is in
// use.
const Mesh* NodeFirstMesh(Model& model, int nodeIndex, Mesh** writable)
{
    *writable = nullptr;
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return nullptr;
    const Node& node = model.nodes[nodeIndex];
    if (node.meshes.isEmpty() || node.meshes.first() >= quint32(model.meshes.size()))
        return nullptr;
    *writable = &model.meshes[int(node.meshes.first())];
    return *writable;
}

// Reports failure as -1, which this function and NodeFirstMesh accept as an index, so lookups can
// be chained without checks in between.
int ChildIndexAt(const Model& model, int nodeIndex, int position)
{
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return -1;
    const Node& node = model.nodes[nodeIndex];
    if (position >= node.children.size() || node.children[position] >= quint32(model.nodes.size()))
        return -1;
    return int(node.children[position]);
}

QVector3D MapNormal(const QMatrix3x3& n, const QVector3D& v)
{
    return QVector3D(n(0, 0) * v.x() + n(0, 1) * v.y() + n(0, 2) * v.z(),
                     n(1, 0) * v.x() + n(1, 1) * v.y() + n(1, 2) * v.z(),
                     n(2, 0) * v.x() + n(2, 1) * v.y() + n(2, 2) * v.z());
}

// Vertices are compared as stored, before the fold node's transformation. When either mesh has
// fewer normals than vertices, both stay as they are.
void SetCreaseNormals(Mesh& a, Mesh& c, const QVector3D& na, const QVector3D& nc, float tolerance)
{
    if (a.normals.size() < a.vertices.size() || c.normals.size() < c.vertices.size())
        return;
    for (int i = 0; i < a.vertices.size(); ++i) {
        for (int j = 0; j < c.vertices.size(); ++j) {
            if (PointsCoincide(a.vertices[i], c.vertices[j], tolerance)) {
                a.normals[i] = na;
                c.normals[j] = nc;
            }
        }
    }
}

// Vertices weighted strictly between 0 and 1 keep their normals.
void SetStripNormals(Mesh& strip, const QVector3D& normal)
{
    const int count = std::min(strip.weights.size(), strip.normals.size());
    for (int k = 0; k < count; ++k) {
        if (strip.weights[k] == 0.0f || strip.weights[k] == 1.0f)
            strip.normals[k] = normal;
    }
}

/// The crease of one fold node, when its parts have the builders' layout.
void UpdateCreaseOfNode(Model& model, int nodeIndex, const NodeModifier& fold)
{
    // Expected layout: the parent's first two children hold a and b, the fold node's first two
    // hold c and d, and its third child carries the strips e and f. If one part is absent the
    // crease is left alone.
    const int parent = model.nodes[nodeIndex].parent;
    const int connect = ChildIndexAt(model, nodeIndex, 2);
    Mesh *a, *b, *c, *d, *e, *f;
    if (!NodeFirstMesh(model, ChildIndexAt(model, parent, 0), &a) ||
        !NodeFirstMesh(model, ChildIndexAt(model, parent, 1), &b) ||
        !NodeFirstMesh(model, ChildIndexAt(model, nodeIndex, 0), &c) ||
        !NodeFirstMesh(model, ChildIndexAt(model, nodeIndex, 1), &d) ||
        !NodeFirstMesh(model, ChildIndexAt(model, connect, 0), &e) ||
        !NodeFirstMesh(model, ChildIndexAt(model, connect, 1), &f) || a->vertices.size() < 3)
        return;
    const QVector3D& p = fold.pointonfold;
    const QVector3D& v = fold.foldvec;
    const float angle = fold.foldangle;
    const QMatrix3x3 n1 = HingeTurn(p, angle, v).normalMatrix();
    const QMatrix3x3 n2 = HingeTurn(p, -angle, v).normalMatrix();
    const QMatrix3x3 n3 = HingeTurn(p, -angle / 2.0f, v).normalMatrix();
    // b1 lies halfway between the flat normal and the turned one, in the parent's frame; c1 is
    // that direction turned back into the fold node's frame. With angle 90 and a normal square to
    // the axis, b1 stands at 45 degrees and c1 at -45, which the node's own turn brings to 45
    // again. The strips hang under the fold node, so s1 uses -angle / 2. The second set repeats
    // this for the opposite normal.
    const QVector3D nA = TriangleNormal(a->vertices[0], a->vertices[1], a->vertices[2]);
    const QVector3D b1 = (MapNormal(n1, nA) + nA).normalized();
    const QVector3D c1 = MapNormal(n2, b1);
    const QVector3D s1 = MapNormal(n3, nA);
    const QVector3D b2 = (MapNormal(n1, -nA) - nA).normalized();
    const QVector3D c2 = MapNormal(n2, b2);
    const QVector3D s2 = MapNormal(n3, -nA);
    // Negative once the box is thicker than 0.001; PointsCoincide squares it, so just its size
    // matters: a thickness of 0.5 gives -0.499.
    const float tolerance = fold.aabb.minima.z() - fold.aabb.maxima.z() + 0.001f;
    SetCreaseNormals(*a, *c, b1, c1, tolerance);
    SetStripNormals(*e, s1);
    SetCreaseNormals(*b, *d, b2, c2, tolerance);
    SetStripNormals(*f, s2);
}

} // namespace

namespace {

/// Turns the node about its fold's hinge and refreshes what depends on it.
void TurnFoldNode(Model& model, Node& foldNode, NodeModifier& fold, float angle, bool centre,
                  QHash<int, QMatrix4x4>& overrides)
{
    const quint32 edge = fold.edgeid;
    fold.foldangle = angle;
    // HingeHeight depends on the new angle and the transformation on the new height, so these
    // steps cannot be swapped.
    fold.pointonfold.setZ(HingeHeight(fold, angle));
    foldNode.transformation = HingeTurn(fold.pointonfold, angle, fold.foldvec);

    // A curved face holding this edge has the creases of all its folds renewed, not just the
    // turned one. An edge gathered twice changes nothing, as the normals are worked out from
    // vertices and come out the same.
    for (const PCurveFaceData& face : model.curvedFaceData) {
        if (!CurvedFaceHoldsEdge(face, edge))
            continue;
        QVector<quint32> creases;
        for (const Node& node : model.nodes) {
            for (const NodeModifier& modifier : node.modifiers) {
                if (NamesFoldEdge(modifier) && CurvedFaceHoldsEdge(face, modifier.edgeid))
                    creases.append(modifier.edgeid);
            }
        }
        for (quint32 crease : creases)
            UpdateCreaseNormals(int(crease), model);
    }

    if (centre && !model.nodes.isEmpty()) {
        // Measured after the turn, so the box includes the new angle. An invalid box gives a zero
        // translation.
        const AABoundingBox box = CartonBoundingBox(model, true);
        const QVector3D c = box.valid ? box.Centre() : QVector3D();
        model.SetNodeTranslation(0, overrides, -c.x(), -c.y(), -c.z());
    }
}

} // namespace

void SetCartonFoldAngle(Model& model, int edgeID, float angle, bool centre, QHash<int, QMatrix4x4>& overrides)
{
    ThrowUnlessFoldedCarton(model);
    const quint32 edge = quint32(edgeID);
    if (edge == kNoFoldEdge)
        return;
    // Stops at the first fold with this edge; SetCartonNodeFoldAngle can reach a later one.
    for (Node& node : model.nodes) {
        for (NodeModifier& modifier : node.modifiers) {
            if (NamesFoldEdge(modifier) && modifier.edgeid == edge) {
                TurnFoldNode(model, node, modifier, angle, centre, overrides);
                return;
            }
        }
    }
}

void SetCartonNodeFoldAngle(Model& model, int nodeIndex, int modifierIndex, float angle, bool centre,
                            QHash<int, QMatrix4x4>& overrides)
{
    ThrowUnlessFoldedCarton(model);
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return;
    Node& node = model.nodes[nodeIndex];
    if (modifierIndex < 0 || modifierIndex >= node.modifiers.size() || !NamesFoldEdge(node.modifiers[modifierIndex]))
        return;
    TurnFoldNode(model, node, node.modifiers[modifierIndex], angle, centre, overrides);
}

// Applies the pairs in list order, so a repeated edge ends at its last angle. Lists of unequal
// length fold nothing.
void SetCartonFoldAngles(Model& model, const QVector<int>& edgeIDs, const QVector<float>& angles, bool centre,
                         QHash<int, QMatrix4x4>& overrides)
{
    ThrowUnlessFoldedCarton(model);
    if (edgeIDs.isEmpty() || edgeIDs.size() != angles.size())
        return;
    for (int i = 0; i < edgeIDs.size(); ++i)
        SetCartonFoldAngle(model, edgeIDs[i], angles[i], centre, overrides);
}

void SetFirstCartonFoldAngle(Model& model, const QSet<int>& edgeIDs, float angle, bool centre,
                             QHash<int, QMatrix4x4>& overrides)
{
    ThrowUnlessFoldedCarton(model);
    // The first in node order, not in the set's hash order: the same carton and edges always
    // fold the same part, whatever the process's hash seed.
    for (const Node& node : model.nodes) {
        const NodeModifier* fold = node.FindModifier(NodeModifier::Fold);
        if (fold && edgeIDs.contains(int(fold->edgeid))) {
            SetCartonFoldAngle(model, int(fold->edgeid), angle, centre, overrides);
            return;
        }
    }
}

void UpdateCreaseNormals(int edgeID, Model& model)
{
    const quint32 edge = quint32(edgeID);
    for (int n = 0; n < model.nodes.size(); ++n) {
        // A copy: the walk rewrites meshes, never the modifiers, but keeps no reference into the
        // node list across it.
        const QVector<NodeModifier> modifiers = model.nodes[n].modifiers;
        for (const NodeModifier& modifier : modifiers) {
            if (NamesFoldEdge(modifier) && modifier.edgeid == edge && modifier.foldangle != 0.0f)
                UpdateCreaseOfNode(model, n, modifier);
        }
    }
}

// True if each coordinate agrees to about one part in 100000, or the distance is below tolerance.
// 100 and 100.0005 pass the first test, 50 against 100. It fails for 0 against a tiny value, as
// the smaller magnitude is 0, and the distance then decides.
bool PointsCoincide(const QVector3D& a, const QVector3D& b, float tolerance)
{
    bool fuzzyEqual = true;
    for (int k = 0; k < 3 && fuzzyEqual; ++k)
        fuzzyEqual = std::fabs(a[k] - b[k]) * 100000.0f <= std::min(std::fabs(a[k]), std::fabs(b[k]));
    return fuzzyEqual || (a - b).lengthSquared() < tolerance * tolerance;
}

// Gives parts named Face plus digits a position, such as Face 12 - Top Left; other names, and
// nodes without a valid fold box, keep their name.
QString CartonPartDisplayName(const Model& model, int nodeIndex)
{
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return QString();
    const Node& node = model.nodes[nodeIndex];
    static const QRegularExpression generic(QStringLiteral("^Face(\\d+)$"));
    const QRegularExpressionMatch match = generic.match(node.name);
    const NodeModifier* fold = node.FindModifier(NodeModifier::Fold);
    if (!match.hasMatch() || !fold || !fold->aabb.valid)
        return node.name;
    // The flat die-line is the union of the parts' flat boxes; a panel's centre falls in one of
    // its thirds across and down.
    QRectF dieline;
    for (const Node& other : model.nodes) {
        const NodeModifier* otherFold = other.FindModifier(NodeModifier::Fold);
        if (!otherFold || !otherFold->aabb.valid)
            continue;
        const QRectF box(QPointF(otherFold->aabb.minima.x(), otherFold->aabb.minima.y()),
                         QPointF(otherFold->aabb.maxima.x(), otherFold->aabb.maxima.y()));
        dieline = dieline.isNull() ? box.normalized() : dieline.united(box.normalized());
    }
    const QVector3D centre = fold->aabb.Centre();
    // Gives 0, 1 or 2; a value on the far border computes to 3 and is clamped. With low 0 and size
    // 300, 250 gives 2. A zero size counts as the middle.
    const auto third = [](double value, double low, double size) {
        return size > 0.0 ? std::clamp(int(3.0 * (value - low) / size), 0, 2) : 1;
    };
    const int column = third(centre.x(), dieline.left(), dieline.width());
    const int row = third(centre.y(), dieline.top(), dieline.height());
    const auto tr = [](const char* text) { return QCoreApplication::translate("ka::Carton", text); };
    // The die-line's y runs up, so the last third is the top.
    const QString vertical[] = {tr("Bottom"), QString(), tr("Top")};
    const QString horizontal[] = {tr("Left"), QString(), tr("Right")};
    // The middle row and column are empty texts, so trimming can leave Left alone, and nothing at
    // all becomes Centre.
    QString where = (vertical[row] + QLatin1Char(' ') + horizontal[column]).trimmed();
    if (where.isEmpty())
        where = tr("Centre");
    return tr("Face %1 - %2").arg(match.captured(1), where);
}

QVector<CartonFoldEntry> CartonFoldEntries(const Model& model)
{
    const int type = model.metadata.modelType;
    if (type != ModelMetaData::FoldedCarton && type != ModelMetaData::CurvedCarton)
        KA_THROW_CARTON(QCoreApplication::translate("ka::Carton", "Not a carton model"),
                        CartonException::NotCartonModel, QVector<int>(), QVector<int>(), QRectF());
    QVector<CartonFoldEntry> entries;
    for (int n = 0; n < model.nodes.size(); ++n) {
        const Node& node = model.nodes[n];
        for (const NodeModifier& modifier : node.modifiers) {
            if (!NamesFoldEdge(modifier))
                continue;
            CartonFoldEntry entry;
            entry.name = CartonPartDisplayName(model, n);
            entry.edgeID = int(modifier.edgeid);
            entry.nodeID = node.Id();
            entry.angle = modifier.foldangle;
            entries.append(entry);
            break;
        }
    }
    if (type == ModelMetaData::CurvedCarton) {
        // In a curved carton the angle of the matching physical fold record replaces the
        // modifier's; without such a record the modifier's stays.
        for (CartonFoldEntry& entry : entries) {
            for (const PFoldData& record : model.physicalFoldData.folds) {
                if (record.edgeID == entry.edgeID) {
                    entry.angle = record.angle;
                    break;
                }
            }
        }
    }
    return entries;
}

// The extra transformation for a fold shown offset degrees away from its stored angle. An unknown
// node or one without a fold gives the identity.
QMatrix4x4 FoldNodeAnimationMatrix(const Model& model, int nodeID, float offset)
{
    QMatrix4x4 m;
    const int nodeIndex = model.NodeIndexFromId(nodeID);
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size())
        return m;
    const NodeModifier* fold = model.nodes[nodeIndex].FindModifier(NodeModifier::Fold);
    if (!fold)
        return m;
    const float s = fold->foldangle;
    const QVector3D& p = fold->pointonfold;
    const QVector3D& v = fold->foldvec;
    const float total = std::clamp(s + offset, -180.0f, 180.0f);
    float r = offset;
    // When the turn crosses flat, the stored angle is undone about the stored hinge first and the
    // remainder is made about the other side: from 30 by -50, total is -20, m takes back 30 and r
    // becomes -20.
    if (total != 0.0f && s != 0.0f && ((total >= 0.0f) != (s >= 0.0f))) {
        m = m * HingeTurn(p, -s, v);
        r = offset + s;
    }
    QVector3D q = p;
    q.setZ(total > 0.0f ? fold->aabb.minima.z() : fold->aabb.maxima.z());
    return m * HingeTurn(q, r, v);
}

// Accepts a node without a mesh of its own that carries a fold modifier and whose first child's
// first mesh has a 0x1c flag bit.
bool IsCartonFoldNode(const Model& model, const Node& node)
{
    if (!node.meshes.isEmpty() || node.children.isEmpty())
        return false;
    if (node.children.first() >= quint32(model.nodes.size()))
        return false;
    const Node& first = model.nodes[int(node.children.first())];
    if (first.meshes.isEmpty() || first.meshes.first() >= quint32(model.meshes.size()))
        return false;
    if (!(model.meshes[int(first.meshes.first())].flags & 0x1c))
        return false;
    return node.FindModifier(NodeModifier::Fold) != nullptr;
}

AABoundingBox FoldModifierBounds(const Node& node)
{
    const NodeModifier* fold = node.FindModifier(NodeModifier::Fold);
    return fold ? fold->aabb : AABoundingBox();
}

float FoldModifierAngle(const Node& node)
{
    const NodeModifier* fold = node.FindModifier(NodeModifier::Fold);
    return fold ? fold->foldangle : 0.0f;
}

bool MeshHasZeroFirstWeight(const Mesh& mesh)
{
    return !mesh.weights.isEmpty() && mesh.weights.first() == 0.0f;
}

// Stays empty unless start or one of its ancestors has a fold. A child counts when its first mesh
// has a 0xc flag bit and does not begin with weight 0; a mesh without weights passes that test.
QVector<uint> FoldGroupNodes(const Model& model, const Node& start)
{
    QVector<uint> group;
    bool folded = false;
    const Node* node = &start;
    // The walk up is bounded by the node count: a damaged tree may loop.
    for (int steps = 0; node && steps <= model.nodes.size() && !folded; ++steps) {
        folded = node->FindModifier(NodeModifier::Fold) != nullptr;
        node = node->parent >= 0 && node->parent < model.nodes.size() ? &model.nodes[node->parent] : nullptr;
    }
    if (!folded)
        return group;
    for (quint32 child : start.children) {
        if (child >= quint32(model.nodes.size()))
            continue;
        const Node& c = model.nodes[int(child)];
        if (c.meshes.isEmpty() || c.meshes.first() >= quint32(model.meshes.size()))
            continue;
        const Mesh& mesh = model.meshes[int(c.meshes.first())];
        if ((mesh.flags & 0xc) && !MeshHasZeroFirstWeight(mesh))
            group.append(uint(c.Id()));
    }
    return group;
}

void OnCartonModelRead(Model&) {}

// A child whose first mesh has a 0x3c bit is listed alone. Another child is taken as a group if
// its own first child has a 0x30 bit, and is then listed ahead of its children, whatever their
// flags.
QVector<uint> FoldFaceNodeIds(const Model& model, const Node& foldNode)
{
    const auto firstMeshFlags = [&model](const Node& node) {
        if (node.meshes.isEmpty() || int(node.meshes.first()) >= model.meshes.size())
            return 0;
        return int(model.meshes[int(node.meshes.first())].flags);
    };
    const auto nodeAt = [&model](quint32 index) -> const Node* {
        return int(index) < model.nodes.size() ? &model.nodes[int(index)] : nullptr;
    };
    QVector<uint> ids;
    for (quint32 c : foldNode.children) {
        const Node* child = nodeAt(c);
        if (!child)
            continue;
        if (firstMeshFlags(*child) & 0x3c) {
            ids.append(uint(child->Id()));
            continue;
        }
        const Node* first = child->children.isEmpty() ? nullptr : nodeAt(child->children.first());
        if (first && (firstMeshFlags(*first) & 0x30)) {
            ids.append(uint(child->Id()));
            for (quint32 g : child->children) {
                if (const Node* grandChild = nodeAt(g))
                    ids.append(uint(grandChild->Id()));
            }
        }
    }
    return ids;
}

// Gives one signed turn in degrees per segment, so n points give n - 1 angles and fewer than two
// give none. The first is measured from (0, -1): points (0, 0), (1, 0), (1, 1) give 90 and 90.
QVector<float> CurveProfileAngles(const QVector<QPointF>& profile)
{
    QVector<float> angles;
    QPointF previous(0.0, -1.0);
    for (int i = 0; i + 1 < profile.size(); ++i) {
        const QPointF d = profile[i + 1] - profile[i];
        // A repeated point adds 0 to keep one angle per segment; previous stays, so the next turn
        // is measured from the last real direction.
        if (d.isNull()) {
            angles.append(0.0f);
            continue;
        }
        // The turn that maps the previous direction onto this one, as QTransform::rotate turns.
        const double cross = previous.x() * d.y() - previous.y() * d.x();
        const double dot = previous.x() * d.x() + previous.y() * d.y();
        double a = std::atan2(cross, dot) * 180.0 / M_PI;
        if (a < 0.0)
            a += 360.0;
        // Values near a whole degree are snapped to it, full turns become 0 and angles above 180
        // turn negative: 359.95 ends at 0 and 270 at -90.
        const double whole = std::round(a);
        if (std::abs(a - whole) < 0.1)
            a = whole;
        if (a < 0.1 || a > 359.9)
            a = 0.0;
        else if (a > 180.0)
            a -= 360.0;
        angles.append(float(a));
        previous = d;
    }
    return angles;
}

} // namespace ka
