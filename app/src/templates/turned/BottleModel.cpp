// The bottle's model: the profile cut into sections, each swept round the vertical axis into a
// mesh of its own, and the model with its requested labels added to the project.

#include "templates/turned/BottleTemplate.h"

#include "ui_bottleTemplateClass.h"

#include "common/AppGlobals.h"
#include "dialogs/MeshSplitOptions.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "model/Material.h"
#include "model/Model.h"
#include "templates/turned/BottleScene.h"
#include "view/MatPreview.h"

#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ka {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

/// The exact bits of a position, with -0 and +0 one key (they compare equal as numbers).
struct PositionKey
{
    quint32 bits[3];
    bool operator==(const PositionKey& o) const
    {
        return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
    }
};

PositionKey KeyOf(const QVector3D& p)
{
    PositionKey key;
    for (int i = 0; i < 3; ++i) {
        const float f = p[i] + 0.0f; // -0 becomes +0
        std::memcpy(&key.bits[i], &f, sizeof f);
    }
    return key;
}

quint32 HashOf(const PositionKey& key)
{
    quint32 h = 2166136261u;
    for (const quint32 b : key.bits) {
        h = (h ^ b) * 16777619u;
        h ^= h >> 15;
    }
    return h;
}

/// The vertices of one section mesh in the making: equal positions share one vertex, except the
/// seam column, which gets vertices of its own. The first vertex of each position is kept in one
/// block of slots probed in turn (a bottle may have a thousand sections of hundreds of vertices;
/// a node a vertex cost more than the sweep).
class SweepVertices
{
public:
    SweepVertices(Mesh& mesh, QVector<QVector3D>& uvs, int expected) : m_mesh(mesh), m_uvs(uvs)
    {
        m_mesh.vertices.reserve(expected);
        m_uvs.reserve(expected);
        m_firstOf.reserve(expected);
        size_t slots = 16;
        while (slots < 2 * size_t(expected))
            slots *= 2;
        m_slots.assign(slots, -1);
    }

    int Add(const QVector3D& position, float u, float v, bool forceNew)
    {
        const PositionKey key = KeyOf(position);
        const size_t slot = Find(key);
        int first = m_slots[slot];
        if (!forceNew && first >= 0)
            return first;
        const int index = m_mesh.vertices.size();
        m_mesh.vertices.append(position);
        m_uvs.append(QVector3D(u, v, 0.0f));
        if (first < 0) {
            m_slots[slot] = first = index;
            if (2 * ++m_used > m_slots.size())
                Grow();
        }
        m_firstOf.append(first);
        return index;
    }

    /// For every vertex, the first vertex at its position (most often itself).
    const QVector<int>& FirstOf() const { return m_firstOf; }

private:
    /// The slot holding the first vertex at key, or the empty slot where it goes.
    size_t Find(const PositionKey& key) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t slot = HashOf(key) & mask;
        while (m_slots[slot] >= 0 && !(KeyOf(m_mesh.vertices[m_slots[slot]]) == key))
            slot = (slot + 1) & mask;
        return slot;
    }

    void Grow()
    {
        std::vector<int> old(m_slots.size() * 2, -1);
        old.swap(m_slots);
        for (const int index : old)
            if (index >= 0)
                m_slots[Find(KeyOf(m_mesh.vertices[index]))] = index;
    }

    Mesh& m_mesh;
    QVector<QVector3D>& m_uvs;
    std::vector<int> m_slots;
    size_t m_used = 0;
    QVector<int> m_firstOf;
};

/// Each vertex's normal: the mean of the distinct orientations of the faces round its position,
/// each orientation counted once. Vertices at one position (the seam and its twin) share it;
/// firstOf gives each vertex the first vertex at its position.
void ComputeNormals(Mesh& mesh, const QVector<int>& firstOf)
{
    const int n = mesh.vertices.size();
    // The orientations of each position in the order found, as chains through one list.
    std::vector<QVector3D> orientation;
    std::vector<int> next, head(size_t(n), -1), tail(size_t(n), -1);
    const int faces = mesh.faces.FaceCount();
    orientation.reserve(size_t(n) * 2);
    next.reserve(size_t(n) * 2);
    for (int f = 0; f < faces; ++f) {
        const uint* c = mesh.faces.Face(f);
        const QVector3D& a = mesh.vertices[int(c[0])];
        const QVector3D fn =
            QVector3D::crossProduct(mesh.vertices[int(c[1])] - a, mesh.vertices[int(c[2])] - a).normalized();
        for (int k = 0; k < 3; ++k) {
            const int group = firstOf[int(c[k])];
            bool known = false;
            for (int e = head[size_t(group)]; e >= 0 && !known; e = next[size_t(e)])
                known = QVector3D::dotProduct(fn, orientation[size_t(e)]) > 0.999f;
            if (known)
                continue;
            const int added = int(orientation.size());
            orientation.push_back(fn);
            next.push_back(-1);
            if (tail[size_t(group)] >= 0)
                next[size_t(tail[size_t(group)])] = added;
            else
                head[size_t(group)] = added;
            tail[size_t(group)] = added;
        }
    }
    mesh.normals.resize(n);
    for (int i = 0; i < n; ++i) {
        QVector3D sum;
        for (int e = head[size_t(firstOf[i])]; e >= 0; e = next[size_t(e)])
            sum += orientation[size_t(e)];
        mesh.normals[i] = sum.normalized();
    }
}

QVector3D Orthogonalised(const QVector3D& t, const QVector3D& n)
{
    return (t - n * QVector3D::dotProduct(n, t)).normalized();
}

void ComputeTangents(Mesh& mesh)
{
    const QVector<QVector3D>& uv = mesh.textureCoords[0];
    const int n = mesh.vertices.size();
    mesh.tangents.resize(n);
    mesh.bitangents.resize(n);
    // A vertex keeps what the last face round it gives (each face overwrites its corners), so
    // only that face is worked out for it.
    std::vector<int> last(size_t(n), -1);
    const int faces = mesh.faces.FaceCount();
    for (int f = 0; f < faces; ++f) {
        const uint* c = mesh.faces.Face(f);
        for (int k = 0; k < 3; ++k)
            last[c[k]] = f;
    }
    for (int v = 0; v < n; ++v) {
        if (last[size_t(v)] < 0)
            continue;
        const uint* c = mesh.faces.Face(last[size_t(v)]);
        const int a = int(c[0]), b = int(c[1]), cc = int(c[2]);
        const QVector3D e1 = mesh.vertices[b] - mesh.vertices[a];
        const QVector3D e2 = mesh.vertices[cc] - mesh.vertices[a];
        const QVector3D d1 = uv[b] - uv[a];
        const QVector3D d2 = uv[cc] - uv[a];
        const float s = d1.y() * d2.x() - d1.x() * d2.y() < 0.0f ? -1.0f : 1.0f;
        const QVector3D t = s * (d1.y() * e2 - d2.y() * e1);
        const QVector3D bt = s * (d1.x() * e2 - d2.x() * e1);
        mesh.tangents[v] = Orthogonalised(t, mesh.normals[v]);
        mesh.bitangents[v] = Orthogonalised(bt, mesh.normals[v]);
    }
}

// A new bottle is green glass: the Glass template (the ray tracer's clear dielectric) at the
// refractive index of glass, 1.5 (the channel holds (n - 1) / 3).
Material BottleMaterial()
{
    Material material(false, false);
    material.SetTemplate(Material::Glass);
    auto set = [&material](int channel, auto apply) {
        Material::ColourSource source = material.Source(channel);
        apply(source);
        material.SetSource(channel, source);
    };
    set(Material::Diffuse, [](Material::ColourSource& s) { s.SetColour(QColor(0, 85, 0, 255)); });
    set(Material::Specular, [](Material::ColourSource& s) { s.SetColour(QColor(255, 255, 255, 255)); });
    set(Material::Shininess, [](Material::ColourSource& s) { s.SetValue(1.0f); });
    set(Material::Refraction, [](Material::ColourSource& s) { s.SetValue(0.5f / 3.0f); });
    set(Material::Opacity, [](Material::ColourSource& s) { s.SetValue(0.2f); });
    return material;
}

// The largest distance from the axis that a section meeting the axis reaches before its far end,
// or 0 when it reaches it only there: a disc, a dome or a cone to its apex gives 0; a base with the
// body above it (the rim, then the wall) its rim's radius.
double RimBeforeTheFarEnd(const QVector<QPointF>& section)
{
    if (section.size() < 3)
        return 0.0;
    const bool axisFirst = std::fabs(section.first().x()) <= std::fabs(section.last().x());
    double largest = 0.0;
    for (const QPointF& p : section)
        largest = std::max(largest, std::fabs(p.x()));
    const double reached = largest * (1.0 - 1e-6);
    for (int k = 0; k < section.size(); ++k) {
        const QPointF& p = section[axisFirst ? k : section.size() - 1 - k];
        if (std::fabs(p.x()) >= reached)
            return k == section.size() - 1 ? 0.0 : largest;
    }
    return 0.0;
}

// The preview's copy of the outline, when turning all of it would pass kPreviewTriangles: at most
// kPreviewTriangles / (2 × divisions) segments between neighbouring points (two triangles a
// division each), whatever the outline's shape. Its ends, its split points and its points on the axis (where the caps
// close) are kept while they are no more than half of the points allowed, and every stride-th
// point besides; past that (every point a split, or on the axis) they are thinned alike, and the
// sections whose splits are dropped are turned as one.
void ThinPreviewProfile(QVector<QPointF>& profile, QVector<int>& splits, int divisions)
{
    const int size = profile.size();
    const qint64 perSegment = 2 * qint64(std::max(divisions, 1));
    if (size < 3 || (size - 1) * perSegment <= BottleTemplate::kPreviewTriangles)
        return;
    const int most = int(std::max<qint64>(2, BottleTemplate::kPreviewTriangles / perSegment + 1));
    QVector<bool> kept(size, false);
    for (const int split : qAsConst(splits))
        if (split >= 0 && split < size)
            kept[split] = true;
    for (int i = 0; i < size; ++i)
        if (profile[i].x() == 0.0)
            kept[i] = true;
    kept.first() = kept.last() = true;
    int marked = int(std::count(kept.begin(), kept.end(), true));
    if (marked > most / 2) {
        kept.fill(false);
        kept.first() = kept.last() = true;
        marked = 2;
    }
    const int rest = most - marked;
    if (rest > 0) {
        const int stride = (size + rest - 1) / rest;
        for (int i = 0; i < size; i += stride)
            kept[i] = true;
    }
    QVector<QPointF> thinned;
    QVector<int> thinnedSplits;
    for (int i = 0; i < size; ++i) {
        if (!kept[i])
            continue;
        if (splits.contains(i))
            thinnedSplits.append(thinned.size());
        thinned.append(profile[i]);
    }
    profile = thinned;
    splits = thinnedSplits;
}

} // namespace

Model BottleTemplate::SectionsModel(const QVector<Mesh>& meshes)
{
    Model model;
    model.metadata.name = tr("Spinner Model");
    Node root;
    root.name = QStringLiteral("Root");
    root.parent = -1;
    if (!meshes.isEmpty()) {
        model.materials.append(BottleMaterial());
        model.meshes = meshes;
        for (int i = 0; i < meshes.size(); ++i)
            root.children.append(quint32(i + 1));
    }
    model.nodes.append(root);
    for (int i = 0; i < meshes.size(); ++i) {
        Node node;
        node.name = tr("Spinner Mesh #%1").arg(i);
        node.parent = 0;
        node.meshes = {quint32(i)};
        model.nodes.append(node);
    }
    model.rootNode = 0;
    model.RebuildMeshTrees();
    return model;
}

QVector<QPointF> BottleTemplate::CentreProfile(const QVector<QPointF>& points)
{
    float minY = 1e7f, maxY = -1e7f;
    for (const QPointF& p : points) {
        minY = std::min(minY, float(p.y()));
        maxY = std::max(maxY, float(p.y()));
    }
    const float middle = minY + (maxY - minY) * 0.5f;
    QVector<QPointF> out = points;
    for (QPointF& p : out)
        p.setY(p.y() - middle);
    return out;
}

QVector<QVector<QPointF>> BottleTemplate::SplitProfile(const QVector<QPointF>& points, const QVector<int>& splits)
{
    QVector<QVector<QPointF>> sections;
    QVector<QPointF> current;
    for (int i = 0; i < points.size(); ++i) {
        current.append(points[i]);
        if (splits.contains(i)) {
            sections.append(current);
            current = {points[i]};
        }
    }
    if (!current.isEmpty())
        sections.append(current);
    return sections;
}

void BottleTemplate::SweepRings(const QVector<QPointF>& section, int divisions, QVector<QVector<QVector3D>>& rings)
{
    const double step = kTwoPi / double(divisions);
    for (const QPointF& p : section) {
        QVector<QVector3D> ring;
        if (p.x() != 0.0) {
            const float r = float(std::fabs(p.x()));
            const float y = float(p.y());
            ring.reserve(divisions + 1);
            for (int k = 0; k < divisions; ++k) {
                const float theta = float(k * step);
                ring.append(QVector3D(r * float(std::cos(double(theta))), y, r * float(std::sin(double(theta)))));
            }
            ring.append(ring.first());
        }
        rings.append(ring);
    }
}

QVector<float> BottleTemplate::ProfileFractions(const QVector<QPointF>& section)
{
    QVector<float> v(section.size(), 0.0f);
    float total = 0.0f;
    for (int i = 1; i < section.size(); ++i) {
        total += float(QLineF(section[i - 1], section[i]).length());
        v[i] = total;
    }
    for (float& f : v)
        f = total > 0.0f ? f / total : 0.0f;
    if (!v.isEmpty() && total > 0.0f)
        v.last() = 1.0f;
    return v;
}

QVector<float> BottleTemplate::DivisionFractions(int divisions)
{
    QVector<float> u;
    if (divisions < 0)
        return u;
    for (int k = 0; k <= divisions; ++k)
        u.append(divisions > 0 ? float(divisions - k) / float(divisions) : 0.0f);
    return u;
}

bool BottleTemplate::BuildSectionMesh(Mesh& mesh, const QVector<QPointF>& section, int n, QWidget* warnParent)
{
    QVector<QVector<QVector3D>> rings;
    SweepRings(section, n, rings);
    if (rings.size() < 2) {
        Prompt::Warning(warnParent, tr("Model Generation Error"), tr("Insufficient sweeps to generate a model"));
        return false;
    }
    mesh.primitiveTypes = 4;
    mesh.textureCoords.clear();
    QVector<QVector3D> uvs;
    const QVector<float> v = ProfileFractions(section);
    const QVector<float> u = DivisionFractions(n);
    // Every ring's columns and an apex a ring at most; two triangles a division between rings.
    SweepVertices vertices(mesh, uvs, rings.size() * (n + 2));
    mesh.faces.Reserve(2 * n * (rings.size() - 1), 6 * n * (rings.size() - 1));
    auto apex = [&section](int i) { return QVector3D(0.0f, float(section[i].y()), 0.0f); };

    for (int i = 1; i < rings.size(); ++i) {
        const QVector<QVector3D>& A = rings[i - 1];
        const QVector<QVector3D>& B = rings[i];
        if (A.isEmpty() && B.isEmpty())
            continue;
        for (int j = 0; j < n; ++j) {
            const bool seam = j == n - 1;
            if (B.isEmpty()) {
                const int a0 = vertices.Add(A[j], u[j], v[i - 1], false);
                const int tip = vertices.Add(apex(i), 0.5f, v[i], false);
                const int a1 = vertices.Add(A[j + 1], u[j + 1], v[i - 1], seam);
                mesh.faces.AddTriangle(uint(a0), uint(tip), uint(a1));
            } else if (A.isEmpty()) {
                const int b0 = vertices.Add(B[j], u[j], v[i], false);
                const int b1 = vertices.Add(B[j + 1], u[j + 1], v[i], seam);
                const int tip = vertices.Add(apex(i - 1), 0.5f, v[i - 1], false);
                mesh.faces.AddTriangle(uint(b0), uint(b1), uint(tip));
            } else {
                const int b0 = vertices.Add(B[j], u[j], v[i], false);
                const int a1 = vertices.Add(A[j + 1], u[j + 1], v[i - 1], seam);
                const int a0 = vertices.Add(A[j], u[j], v[i - 1], false);
                mesh.faces.AddTriangle(uint(b0), uint(a1), uint(a0));
                const int b1 = vertices.Add(B[j + 1], u[j + 1], v[i], seam);
                mesh.faces.AddTriangle(uint(b0), uint(b1), uint(a1));
            }
        }
    }
    if (mesh.vertices.isEmpty())
        return true;
    ComputeNormals(mesh, vertices.FirstOf());
    mesh.textureCoords.append(uvs);
    mesh.numUVComponents.append(2);
    mesh.numUVComponents.append(0);
    ComputeTangents(mesh);
    return true;
}

void BottleTemplate::CentredOutline(const QVector<QLineF>& lines, QVector<float>& out)
{
    out.clear();
    float minX = 1e6f, minY = 1e6f, maxX = -1e6f, maxY = -1e6f;
    for (const QLineF& l : lines)
        for (const QPointF& p : {l.p1(), l.p2()}) {
            minX = std::min(minX, float(p.x()));
            minY = std::min(minY, float(p.y()));
            maxX = std::max(maxX, float(p.x()));
            maxY = std::max(maxY, float(p.y()));
        }
    const float cx = minX + (maxX - minX) * 0.5f, cy = minY + (maxY - minY) * 0.5f;
    for (const QLineF& l : lines) {
        out.append(float(l.p1().x()) - cx);
        out.append(-(float(l.p1().y()) - cy));
        out.append(float(l.p2().x()) - cx);
        out.append(-(float(l.p2().y()) - cy));
    }
}

bool BottleTemplate::GenerateModel(bool preview)
{
    m_labelRequests.clear();
    QVector<QPointF> profile;
    QVector<int> splits = m_scene->BuildProfile(profile, true);
    profile = CentreProfile(profile);
    if (profile.size() < 2) {
        Prompt::Warning(this, tr("Model Generation Error"),
                        tr("Insufficient point available to generate a model, minimum is 2 points"));
        return false;
    }
    const int n = Divisions();
    if (preview)
        ThinPreviewProfile(profile, splits, n);
    const QVector<QVector<QPointF>> sections = SplitProfile(profile, splits);

    QVector<bool> addLabel, compensate;
    if (!preview && sections.size() >= 2) {
        addLabel.fill(false, sections.size());
        compensate.fill(false, sections.size());
        MeshSplitOptions options(sections, &addLabel, &compensate, this);
        // Cancel stands for "not now": nothing is added.
        if (Prompt::Exec(options) != QDialog::Accepted)
            return false;
    }
    const bool labelsChosen = addLabel.size() == sections.size();
    const bool compensateChosen = compensate.size() == sections.size();

    QVector<Mesh> meshes;
    QVector<LabelRequest> requests;
    for (int i = 0; i < sections.size(); ++i) {
        Mesh mesh(0);
        if (!BuildSectionMesh(mesh, sections[i], n, this)) {
            Prompt::Warning(this, tr("Model Generation Error"), tr("Unable to Generate Mesh #%1").arg(i));
            return false;
        }
        meshes.append(mesh);
        if (!labelsChosen || !addLabel[i])
            continue;
        const QVector<QPointF>& s = sections[i];
        const QPointF first = s.first(), last = s.last();
        LabelRequest r;
        r.sectionIndex = i;
        r.name = QStringLiteral("Spinner Label Mesh #%1").arg(i + 1);
        r.endDiameter = float(std::fabs(2.0 * last.x()));
        r.startDiameter = float(std::fabs(2.0 * first.x()));
        r.circumference = float(std::fabs(2.0 * kPi * first.x()));
        double along = 0.0;
        for (int k = 1; k < s.size(); ++k)
            along += QLineF(s[k - 1], s[k]).length();
        r.slantLength = float(along);
        r.height = float(std::fabs(last.y() - first.y()));
        r.compensate = compensateChosen && compensate[i];
        r.points = s;
        const double rim = r.endDiameter == 0.0f || r.startDiameter == 0.0f ? RimBeforeTheFarEnd(s) : 0.0;
        if (rim > 0.0) {
            // A section that closes on the axis and runs on along a wall (the base with the body
            // above it) is labelled round its wall: developed as an oval about the axis, the wall
            // became a thin sector of it, and a page laid there wound round the wall aslant.
            r.endDiameter = r.startDiameter = float(2.0 * rim);
            r.circumference = float(2.0 * kPi * rim);
            r.compensate = false;
        } else if (r.endDiameter == 0.0f || r.startDiameter == 0.0f) {
            r.isDisc = true;
            r.narrowsAtEnd = r.endDiameter == 0.0f;
            const float size = std::fabs(2.0f * r.slantLength);
            r.endDiameter = r.startDiameter = r.circumference = r.slantLength = size;
            r.compensate = true;
        } else if (r.compensate && r.endDiameter <= r.startDiameter) {
            r.narrowsAtEnd = true;
        }
        if (r.endDiameter == 0.0f || r.startDiameter == 0.0f || r.circumference == 0.0f || r.slantLength == 0.0f) {
            Prompt::Warning(this, tr("Label Add Error"),
                            tr("The split section %1 you selected to add a label for could not be added as it "
                               "results in an invalid label size.")
                                .arg(i));
            continue;
        }
        requests.append(r);
    }

    // Sections on the axis alone give no mesh and no node; the map keeps the others' labels on
    // their own sections.
    QVector<int> sectionNodes(sections.size(), -1);
    QVector<Mesh> kept;
    for (int i = 0; i < meshes.size(); ++i) {
        if (meshes[i].vertices.isEmpty())
            continue;
        sectionNodes[i] = kept.size() + 1;
        kept.append(meshes[i]);
    }

    const Model model = SectionsModel(kept);
    *m_model = model;
    m_sectionNodes = sectionNodes;
    m_labelRequests = requests;

    if (preview && m_preview) {
        m_preview->SetModel(m_model);
        m_preview->refitPending = true;
        m_preview->fitBox = AABoundingBox();
        m_preview->Refresh(true);
    }
    return true;
}

bool BottleTemplate::AddToProject()
{
    QUndoStack* stack = AppGlobals::UndoStack();
    if (!stack || !m_document)
        return false;
    Model model = *m_model;
    for (Node& node : model.nodes)
        node.baseArtworkIndex = -1;

    struct PendingLabel
    {
        LabelRequest request;
        quint32 nodeId;
        float width;
        float height;
        QVector<float> outline;
    };
    QVector<PendingLabel> labels;
    // The flat development rewrites the section's texture coordinates; it runs on a scratch
    // document, so that the model the history adds (and adds again at redo) carries them.
    QSharedPointer<Document> scratch;
    for (const LabelRequest& r : qAsConst(m_labelRequests)) {
        const int node = r.sectionIndex < m_sectionNodes.size() ? m_sectionNodes[r.sectionIndex] : -1;
        if (node < 1 || node >= model.nodes.size())
            continue;
        PendingLabel label{r, quint32(model.nodes[node].Id()), r.circumference, r.slantLength, {}};
        if (r.compensate) {
            if (!scratch)
                scratch = QSharedPointer<Document>::create(false);
            scratch->models = {model};
            QVector<QLineF> lines;
            // The band is developed from the frustum whose side is as long as the profile along
            // the section: a rounded shoulder is laid out as long as its surface, not its chord.
            const float drop = (r.endDiameter - r.startDiameter) / 2.0f;
            const float height =
                r.isDisc ? r.height : std::sqrt(std::max(r.slantLength * r.slantLength - drop * drop, r.height * r.height));
            scratch->ConicalLabelOutline(r.endDiameter, r.startDiameter, height, 0, node - 1, label.width,
                                         label.height, r.isDisc, r.narrowsAtEnd, lines, r.points);
            model.meshes[node - 1].textureCoords = scratch->models[0].meshes[node - 1].textureCoords;
            CentredOutline(lines, label.outline);
        }
        labels.append(label);
    }

    stack->beginMacro(tr("Add Template"));
    stack->push(new AddModel(m_document, model, AddModel::Placement::BesideScene));
    const int modelIndex = m_document->models.size() - 1;
    for (const PendingLabel& l : qAsConst(labels))
        stack->push(new AddLabel(m_document, modelIndex, l.request.name, 1, {l.nodeId}, true, l.width, l.height, 0.0f,
                                 0.0f, 0, 0.0f, 0.0f, l.request.circumference, l.request.slantLength, 0.0f, 0.0f, {}, {},
                                 l.outline, {}));
    stack->endMacro();
    return true;
}

} // namespace ka
