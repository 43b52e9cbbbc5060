// The renderer's scene translation: the document's models and labels mirrored into the ray
// tracer's scene, and the view-dependent clean-up ("beautify") run after the camera settles.

#include "raytrace/LumoRenderer.h"

#include "raytrace/LabelMaterial.h"
#include "raytrace/MaterialTranslation.h"
#include "raytrace/loader/Wrappers.h"

#include "carton/engine/CartonFold.h"
#include "formats/exporter/ExporterUtils.h"
#include "model/Model.h"
#include "model/NodeWalk.h"
#include "model/Progress.h"
#include "model/core/Plane.h"

#include <QCoreApplication>
#include <QMatrix3x3>

#include <algorithm>
#include <functional>

namespace ka {

namespace {

using Source = Material::ColourSource;

// A mesh with any one of these bits set is dropped by MeshRendered before its material or label is
// looked at.
constexpr int kNotRendered = 0x01 | 0x02 | 0x20;
constexpr int kCartonFront = 0x04;
constexpr int kCartonBack = 0x08;
// Keeps a mesh out of the label table even when its node carries a label, so UpdateGeometry files
// it under (model, material) instead.
constexpr int kCartonEdge = 0x10;
constexpr quint32 kCullCandidate = kFilmMeshFlag;
constexpr int kHiddenModel = 1;
constexpr int kReshapeDisplaced = 1;
constexpr int kCullBackFaces = 2;
// Start value for the running minimum in BuildMeshGeometry. A scene without vertices keeps it, so
// a lowest point of 999999 means that nothing was measured.
constexpr float kNoLowestPoint = 999999.0f;

// One visible mesh under one node. The same mesh yields an instance for each node that lists it,
// each with matrices of its own.
struct Instance
{
    // The model's identifier, not its position in the array; UpdateGeometry searches the array for
    // it again.
    int modelId;
    int node;
    int mesh;
    QMatrix4x4 world;
    QMatrix4x4 hinge;
};

bool EnabledTexture(const Source& s)
{
    // The flag alone is not enough: a texture that is switched on but has neither ordinary nor HDR
    // data counts as absent.
    return s.textureenabled && (!s.texturevector.isEmpty() || !s.texturevectorhdr.isEmpty());
}

// Set, untextured and colourless: the channel is its value alone.
bool PlainValue(const Source& s)
{
    return s.valid && !EnabledTexture(s) && !s.colour.isValid();
}

const FaceArray& RenderedFaces(const Mesh& mesh)
{
    // The HD faces replace the ordinary ones as soon as there is one of them; the two are not
    // mixed. FaceCount(-1) covers faces of all sizes, FaceCount(3) the triangles alone.
    return mesh.facesHD.FaceCount(-1) > 0 ? mesh.facesHD : mesh.faces;
}

const Material& MaterialOf(const Model& model, const Mesh& mesh)
{
    // Static because the function returns a reference, which must outlive the call. A material
    // index past the end of the list ends up here rather than out of bounds.
    static const Material fallback;
    return mesh.materialIndex < quint32(model.materials.size()) ? model.materials[int(mesh.materialIndex)] : fallback;
}

// Height of one label over the one before it on the same face.
constexpr float kLabelStackStep = 0.05f;

// Labels on one face lie at one height over it, where the nearest hit between two coincident
// surfaces is a matter of chance. The view draws them in the document's order, each over the ones
// before; here each label lies a step further out than the one before it on that face. A node's
// list holds each label's meshes as front and back pairs, the labels in the document's order.
void StackLabelMeshes(ExporterUtils::LabelMeshTable& table)
{
    for (auto it = table.begin(); it != table.end(); ++it) {
        QVector<Mesh>& meshes = *it;
        int rank = 0;
        // Steps over whole pairs; a last mesh without a partner is left where it is.
        for (int i = 0; i + 1 < meshes.size(); i += 2) {
            // Each label has materials of its own: a new front material is the next label.
            if (i > 0 && meshes[i].materialIndex != meshes[i - 2].materialIndex)
                ++rank;
            // The first label on a face keeps its height. The third has rank 2 and is lifted by 2
            // * 0.05 = 0.1 along its normals.
            if (rank == 0)
                continue;
            Mesh& front = meshes[i];
            Mesh& back = meshes[i + 1];
            const float lift = kLabelStackStep * float(rank);
            // The back mesh takes over the front's lifted positions instead of being lifted along
            // its own normals, which could move it the other way. This relies on both meshes of a
            // pair listing their vertices in the same order.
            for (int v = 0; v < front.vertices.size() && v < front.normals.size(); ++v) {
                front.vertices[v] += lift * front.normals[v];
                if (v < back.vertices.size())
                    back.vertices[v] = front.vertices[v];
            }
        }
    }
}

bool CarriesLabel(const Model& model, const Node& node)
{
    // Callers index model.labels with baseArtworkIndex straight after this test, so both bounds
    // have to be checked here.
    return node.baseArtworkIndex >= 0 && node.baseArtworkIndex < model.labels.size();
}

bool Bumped(const Material& material)
{
    // A bump texture with a height scale of 0 counts only when its texturetype is 1; otherwise it
    // has no effect and cannot keep a transparent mesh in the scene.
    const Source& normal = material.Source(Material::Bump);
    return normal.valid && EnabledTexture(normal) && (normal.heightmapScale != 0.0f || normal.texturetype == 1);
}

// Whether the label side shows something: an opaque surface, or artwork to render.
int LabelSideVisible(const Label& label, const Material& material, bool back)
{
    // The answer has three values: 1 visible, 0 not visible, -1 undecided. An opacity that is not
    // set counts as opaque; one that is textured, coloured or zero leaves the decision to the
    // artwork.
    const Source& opacity = material.Source(Material::Opacity);
    if (!opacity.valid || (PlainValue(opacity) && opacity.value > 0.0f))
        return 1;
    const Layer* artwork = label.ArtworkLayer();
    if (!artwork)
        return 0;
    const LayerArtwork* raster = artwork->FindArtwork(2, back);
    if (raster && raster->artBounds.width() > 0.0 && raster->artBounds.height() > 0.0)
        return 1;
    return -1; // undecided
}

bool MeshRendered(const Model& model, const Node& node, const Mesh& mesh)
{
    if (mesh.flags & kNotRendered)
        return false;
    const Material& material = MaterialOf(model, mesh);
    const Source& opacity = material.Source(Material::Opacity);
    const bool labelled = CarriesLabel(model, node);
    // Only a plain opacity of exactly 0 hides a mesh. A label may still show artwork on it and a
    // bump texture may still show relief, so either one keeps it.
    if (PlainValue(opacity) && opacity.value == 0.0f && !labelled && !Bumped(material))
        return false;
    if (!labelled)
        return true;
    const Label& label = model.labels[node.baseArtworkIndex];
    QVector<bool> sides;
    if (mesh.flags & kCartonFront)
        sides = {false};
    else if (mesh.flags & kCartonBack)
        sides = {true};
    else
        sides = {false, true};
    for (bool back : sides) {
        const int visible =
            LabelSideVisible(label, back ? label.labelBackMaterial : label.labelFrontMaterial, back);
        if (visible >= 0)
            return visible == 1;
    }
    return true;
}

void CollectInstances(const Model& model, const QHash<int, QMatrix4x4>& overrides, QVector<Instance>& out)
{
    // A root outside the node list, as in an empty model, adds no instances.
    if (model.rootNode < 0 || model.rootNode >= model.nodes.size())
        return;
    // The hinge each node inherits: the accumulated matrix of its nearest enclosing carton fold
    // node's parent.
    QHash<int, QMatrix4x4> hinges;
    NodeWalk walk(model.nodes, model.rootNode, QMatrix4x4());
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const Node& node = model.nodes[visit.node];
        // A node without an entry, such as the root, gets a default-constructed matrix, which is
        // the identity.
        const QMatrix4x4 hinge = hinges.value(visit.node);
        QMatrix4x4 world = visit.parent * node.transformation;
        const auto over = overrides.constFind(node.Id());
        // Multiplied on the right, so the override acts in the node's own space, before its
        // transformation. Since world is also what the children are pushed with, they move along
        // with it.
        if (over != overrides.constEnd())
            world = world * over.value();
        for (quint32 meshIndex : node.meshes) {
            if (meshIndex >= quint32(model.meshes.size()))
                continue;
            const Mesh& mesh = model.meshes[int(meshIndex)];
            // Faces with other than three corners are not translated, so a mesh without a single
            // triangle would only give an empty geometry.
            if (MeshRendered(model, node, mesh) && RenderedFaces(mesh).FaceCount(3) > 0)
                out.append({model.Id(), visit.node, int(meshIndex), world, hinge});
        }
        // The switch takes effect for the children, while the fold node's own meshes keep the
        // hinge it inherited. The children's hinge is the matrix above the fold, so it leaves out
        // the fold node's transformation and override.
        const QMatrix4x4 childHinge = IsCartonFoldNode(model, node) ? visit.parent : hinge;
        // The first parent to reach a child sets its hinge; a later one does not replace it.
        for (quint32 child : node.children)
            if (!hinges.contains(int(child)))
                hinges.insert(int(child), childHinge);
        walk.PushChildren(node.children, world);
    }
}

// A copy of mesh whose rendered faces are its triangles alone, so that a culler's entries match
// the translated index buffer triangle for triangle.
Mesh TrianglesOnly(const Mesh& mesh)
{
    const FaceArray& faces = RenderedFaces(mesh);
    // With triangles alone the numbering already matches, so the mesh is returned unchanged.
    if (faces.FaceCount(3) == faces.FaceCount(-1))
        return mesh;
    FaceArray triangles;
    // For faces triangle, quad, triangle the index buffer holds two entries, for faces 0 and 2.
    // Left in, the quad would be the culler's entry 1 and shift every entry after it.
    for (int f = 0; f < faces.FaceCount(-1); ++f) {
        const uint* c = faces.Face(f);
        if (c && faces.FaceVertexCount(f) == 3)
            triangles.AddTriangle(c[0], c[1], c[2]);
    }
    // Tests the source mesh, so the triangles replace the same face array that RenderedFaces will
    // pick from the copy.
    Mesh copy = mesh;
    (mesh.facesHD.FaceCount(-1) > 0 ? copy.facesHD : copy.faces) = triangles;
    return copy;
}

QVector3D MapNormal(const QMatrix3x3& m, const QVector3D& n)
{
    // Written out row by row. The result is not normalised; callers that need unit length do that
    // themselves.
    return QVector3D(m(0, 0) * n.x() + m(0, 1) * n.y() + m(0, 2) * n.z(),
                     m(1, 0) * n.x() + m(1, 1) * n.y() + m(1, 2) * n.z(),
                     m(2, 0) * n.x() + m(2, 1) * n.y() + m(2, 2) * n.z());
}

// The positions and normals of a mesh instance: a blended animation model's at its
// interpolation, else the mesh's own.
void InstanceVertices(const Model& model, int meshIndex, QVector<QVector3D>& positions,
                      QVector<QVector3D>& normals)
{
    const Mesh& mesh = model.meshes[meshIndex];
    positions = mesh.vertices;
    normals = mesh.normals;
    const float t = model.metadata.interpolation;
    // Written as !(t > 0) so that a NaN interpolation also falls back to the mesh's own vertices.
    if (model.metadata.modelType != ModelMetaData::Flexible || !(t > 0.0f) || meshIndex >= model.animMeshes.size())
        return;
    const Mesh& target = model.animMeshes[meshIndex];
    // Vertices are blended by index, so a target with another vertex count cannot be used at all.
    // Normals are checked separately: if only they differ in number, the positions blend and the
    // normals stay the mesh's own.
    if (target.vertices.size() != mesh.vertices.size())
        return;
    const bool blendNormals = target.normals.size() == mesh.normals.size();
    // Copies the target outright, which avoids rounding in the blend and keeps its normals exactly
    // as stored.
    if (t == 1.0f) {
        positions = target.vertices;
        if (blendNormals)
            normals = target.normals;
        return;
    }
    // Linear in t: a coordinate going from 2 to 6 is 2 + 4 * 0.25 = 3 at t = 0.25.
    for (int i = 0; i < positions.size(); ++i)
        positions[i] += (target.vertices[i] - positions[i]) * t;
    // The blend of two differing unit normals is shorter than 1, hence the normalising.
    if (blendNormals)
        for (int i = 0; i < normals.size(); ++i)
            normals[i] = (normals[i] + (target.normals[i] - normals[i]) * t).normalized();
}

// Maps a buffer for access as T. The stride counts elements of T, not bytes; when none is
// reported, the fallback means tightly packed entries. The pointer may be null, so callers test it
// before writing.
template <typename T>
T* Map(lu::Geometry geometry, int buffer, int* stride, int fallback)
{
    auto* p = static_cast<T*>(lu::GeometryMapBuffer(geometry, buffer, stride));
    if (*stride <= 0)
        *stride = fallback;
    return p;
}

QVector3D ObjectDirection(const QMatrix4x4& world, const QVector3D& direction)
{
    // mapVector ignores the translation, as a direction needs. A world matrix that cannot be
    // inverted gives Qt's identity here, which leaves the direction in world axes.
    return world.inverted().mapVector(direction).normalized();
}

} // namespace

lu::Geometry LumoRenderer::BuildMeshGeometry(const QMatrix4x4& world, const QMatrix4x4& hinge, const Mesh& mesh,
                                             const QVector<QVector3D>& positions, const QVector<QVector3D>& normals)
{
    const FaceArray& faces = RenderedFaces(mesh);
    const int vertexCount = positions.size();
    // The index buffer is sized by the triangle count, so the index loop below must write
    // triangles only or it would run past the end.
    lu::Geometry geometry = lu::GeometryCreate(m_scene, vertexCount, faces.FaceCount(3));
    lu::GeometrySetName(geometry, mesh.name.toUtf8().constData());
    // Weights are used only when there is one for each vertex; otherwise the whole mesh follows
    // world.
    const bool weighted = mesh.weights.size() == vertexCount;
    // A weight of exactly 0 pins the vertex to the hinge, and any other weight moves it fully with
    // world; nothing is blended. It returns a reference on purpose: the normals loop compares its
    // address with hinge to pick the matching normal matrix.
    auto matrixOf = [&](int i) -> const QMatrix4x4& { return weighted && mesh.weights[i] == 0.0f ? hinge : world; };
    int stride = 0;
    if (auto* p = Map<float>(geometry, LU_BUFFER_POSITIONS, &stride, 3)) {
        for (int i = 0; i < vertexCount; ++i) {
            const QVector3D v = matrixOf(i).map(positions[i]);
            p[i * stride] = v.x();
            p[i * stride + 1] = v.y();
            p[i * stride + 2] = v.z();
            // Measured in world space and accumulated over all geometries since UpdateGeometry
            // reset it, label meshes included.
            m_lowestPoint = std::min(m_lowestPoint, v.y());
        }
        lu::GeometryUnmapBuffer(geometry, LU_BUFFER_POSITIONS);
    }
    // Normals are optional: a count that does not match the positions leaves the buffer unwritten.
    if (normals.size() == vertexCount && vertexCount > 0) {
        const QMatrix3x3 worldNormal = world.normalMatrix();
        const QMatrix3x3 hingeNormal = hinge.normalMatrix();
        if (auto* n = Map<float>(geometry, LU_BUFFER_NORMALS, &stride, 3)) {
            for (int i = 0; i < vertexCount; ++i) {
                const QVector3D v = MapNormal(&matrixOf(i) == &hinge ? hingeNormal : worldNormal, normals[i]);
                n[i * stride] = v.x();
                n[i * stride + 1] = v.y();
                n[i * stride + 2] = v.z();
            }
            lu::GeometryUnmapBuffer(geometry, LU_BUFFER_NORMALS);
        }
    }
    // Only the first set of texture coordinates is translated, and only when it covers every
    // vertex.
    if (!mesh.textureCoords.isEmpty() && mesh.textureCoords.first().size() == vertexCount && vertexCount > 0) {
        if (auto* t = Map<float>(geometry, LU_BUFFER_TEXCOORDS, &stride, 2)) {
            // The ray tracer's textures hold an image's top row at v = 0 (TextureConversion hands
            // the rows over top first); OpenGL's hold its bottom row there. v runs the other way
            // so that both show an image the same way up.
            const QVector<QVector3D>& uv = mesh.textureCoords.first();
            for (int i = 0; i < vertexCount; ++i) {
                t[i * stride] = uv[i].x();
                t[i * stride + 1] = 1.0f - uv[i].y();
            }
            lu::GeometryUnmapBuffer(geometry, LU_BUFFER_TEXCOORDS);
        }
    }
    if (auto* idx = Map<int>(geometry, LU_BUFFER_INDICES, &stride, 3)) {
        // k counts triangles written and f faces visited. They part at the first face that is not
        // a triangle, which keeps the buffer free of gaps and in the order TrianglesOnly produces.
        int k = 0;
        for (int f = 0; f < faces.FaceCount(-1); ++f) {
            const uint* c = faces.Face(f);
            if (!c || faces.FaceVertexCount(f) != 3)
                continue;
            // As wound: the ray tracer takes the side a triangle winds counter-clockwise on as its
            // front, as OpenGL does.
            idx[k * stride] = int(c[0]);
            idx[k * stride + 1] = int(c[1]);
            idx[k * stride + 2] = int(c[2]);
            ++k;
        }
        lu::GeometryUnmapBuffer(geometry, LU_BUFFER_INDICES);
    }
    return geometry;
}

void LumoRenderer::ClearBeautifyRecords()
{
    // Each record holds a reference of its own, taken with GeometryAddRef, besides the one in the
    // geometry tables. Both must be given back before the geometry can go.
    for (const DisplacedMesh& record : qAsConst(m_displaced))
        lu::GeometryRelease(record.geometry);
    for (const CulledMesh& record : qAsConst(m_culled))
        lu::GeometryRelease(record.geometry);
    m_displaced.clear();
    m_culled.clear();
    // Reshapers and cullers are keyed by mesh identifier and built from the mesh's data at that
    // time, so keeping them would apply old vertices to a newly translated mesh.
    m_reshapers.clear();
    m_cullers.clear();
}

void LumoRenderer::UpdateGeometry(Model* models, int count, const QHash<int, QMatrix4x4>& overrides, int beautifyMode)
{
    // The scene is torn down and refilled on this thread, so the renderer thread must have
    // finished before anything is released.
    if (isRunning())
        Stop(true);
    Q_EMIT currentTaskChanged(QCoreApplication::translate("LumoRenderer", "Updating Geometry..."));
    if (!m_scene.IsEmpty()) {
        ReleaseGeometries();
        ClearBeautifyRecords();
        lu::SceneRelease(m_scene);
        m_scene = {};
        // Posting operations may run on any thread even while the renderer is stopped, so this
        // member is reset under the mutex.
        QMutexLocker lock(&m_mutex);
        m_lastEnvironmentMatrix.setToIdentity();
    }
    // Set before translation, because the loop below and TranslateLabels read it to decide which
    // geometries get a record.
    m_beautifyMode = beautifyMode;
    // Called for its effect: m_scene was emptied above, and BuildMeshGeometry uses the member
    // directly.
    Scene();
    m_lowestPoint = kNoLowestPoint;
    // Without models the old scene is still released and an empty one put in its place.
    if (!models)
        count = 0;

    QVector<Instance> instances;
    for (int m = 0; m < count; ++m)
        if (!(models[m].flags & kHiddenModel))
            CollectInstances(models[m], overrides, instances);

    const MaterialTarget target{m_device, m_maxTextureWidth, m_maxTextureHeight};
    // Gives a further geometry of a key the material and medium of the first, so they are built
    // once per key. The references obtained from the getters are released again once the geometry
    // has been set up.
    auto shareOrSet = [](const QList<lu::Geometry>& entry, lu::Geometry geometry) {
        lu::Material material = lu::GeometryGetMaterial(entry.first());
        lu::Medium medium = lu::GeometryGetMedium(entry.first());
        lu::GeometrySetMaterial(geometry, material);
        if (!medium.IsEmpty())
            lu::GeometrySetMedium(geometry, medium);
        lu::MaterialRelease(material);
        lu::MediumRelease(medium);
    };
    for (const Instance& instance : qAsConst(instances)) {
        int k = 0;
        // Ends before count, since each instance was collected from this same array. The position
        // k is needed because the geometry table is keyed by it, not by the model's identifier.
        while (k < count && models[k].Id() != instance.modelId)
            ++k;
        Model& model = models[k];
        const Node& node = model.nodes[instance.node];
        const Mesh& mesh = model.meshes[instance.mesh];
        const Material& own = MaterialOf(model, mesh);
        const bool film = IsThinFilm(mesh.flags, own);
        const Material filmMaterial = film ? ThinFilmMaterial(own) : Material();
        // Refers to a local, so filmMaterial has to live as long as the loop body uses material.
        const Material& material = film ? filmMaterial : own;

        QVector<QVector3D> positions, normals;
        InstanceVertices(model, instance.mesh, positions, normals);
        lu::Geometry geometry = BuildMeshGeometry(instance.world, instance.hinge, mesh, positions, normals);

        if (m_beautifyMode != 0) {
            const Source& opacity = material.Source(Material::Opacity);
            const int kind = material.templateNumber;
            // Culling is tested first and excludes reshaping, so a geometry is in one list at
            // most. In mode 3 a flagged mesh with a plain opacity of 0.5 is culled, even if it is
            // also displaced glass.
            if ((m_beautifyMode & kCullBackFaces) && (mesh.flags & kCullCandidate) && PlainValue(opacity) &&
                opacity.value != 1.0f) {
                // One culler serves all instances of a mesh; what differs between them, the
                // geometry and the world matrix, is kept in the record.
                if (!m_cullers.contains(mesh.Id()))
                    m_cullers.insert(mesh.Id(), GeometryBackfaceCull(TrianglesOnly(mesh)));
                // The original reference goes to the geometry table below, so the record needs one
                // of its own.
                m_culled.append({mesh.Id(), lu::GeometryAddRef(geometry), instance.world});
            } else if ((m_beautifyMode & kReshapeDisplaced) && MeshUndisplacer::HasDisplacement(mesh) &&
                       (kind == Material::Glass ||
                        (kind == Material::Plastic && opacity.value != 1.0f))) {
                if (!m_reshapers.contains(mesh.Id()))
                    m_reshapers.insert(mesh.Id(), MeshUndisplacer(mesh, model.MeshTree(mesh.Id())));
                m_displaced.append({mesh.Id(), lu::GeometryAddRef(geometry), instance.world, instance.hinge});
            }
        }

        if (!(mesh.flags & kCartonEdge) && CarriesLabel(model, node)) {
            // The side is part of the key, so the front and back meshes of one label get separate
            // materials. A mesh with neither flag stands for both sides.
            const int side = (mesh.flags & kCartonFront) ? 1 : (mesh.flags & kCartonBack) ? 2 : 3;
            const Label& label = model.labels[node.baseArtworkIndex];
            const GeometryKey key(int(label.id), side);
            const auto it = m_labelGeometries.constFind(key);
            // Looked up before the geometry is appended: the first of a key finds no entry and
            // builds the material, the later ones share it.
            if (it != m_labelGeometries.constEnd() && !it->isEmpty()) {
                shareOrSet(*it, geometry);
            } else {
                // The surface's own material is passed for front and back alike, with the node's
                // modifiers.
                lu::Material built = CreateLabelMaterial(target, label, node.modifiers, material, material, side);
                lu::GeometrySetMaterial(geometry, built);
                lu::MaterialRelease(built);
            }
            m_labelGeometries[key].append(geometry);
        } else {
            const GeometryKey key(k, int(mesh.materialIndex));
            const auto it = m_modelGeometries.constFind(key);
            if (it != m_modelGeometries.constEnd() && !it->isEmpty()) {
                shareOrSet(*it, geometry);
            } else {
                lu::Material built;
                lu::Medium medium;
                CreateMaterial(target, material, 0, &built, &medium);
                lu::GeometrySetMaterial(geometry, built);
                // Not every material comes with a medium, and an empty one is not set on the
                // geometry.
                if (!medium.IsEmpty())
                    lu::GeometrySetMedium(geometry, medium);
                lu::MaterialRelease(built);
                lu::MediumRelease(medium);
            }
            m_modelGeometries[key].append(geometry);
        }
    }

    TranslateLabels(models, count, overrides);
    // Runs last because TranslateLabels adds records too; earlier, the label geometries would miss
    // the first pass.
    if (m_beautifyMode != 0)
        on_beautifyTimeout();
}

void LumoRenderer::TranslateLabels(Model* models, int count, const QHash<int, QMatrix4x4>& overrides)
{
    Q_EMIT currentTaskChanged(QCoreApplication::translate("LumoRenderer", "Generating Labels..."));
    ExporterUtils::LabelMeshTable table;
    QVector<Material> materials;
    // Leads from a label mesh's material index to the identifier of the label it belongs to.
    QHash<int, int> materialLabels;
    Progress silent;
    for (int m = 0; m < count; ++m)
        if (!(models[m].flags & kHiddenModel))
            ExporterUtils::BuildLabelMeshes(0.05f, 0.05f, models[m], {}, table, materials, &materialLabels, false,
                                            silent);
    int counter = 0;
    for (auto it = table.begin(); it != table.end(); ++it)
        for (Mesh& mesh : *it)
            mesh.name = QStringLiteral("Label%1").arg(counter++);
    // Must come before the meshes are turned into geometries and cullers below, as both take the
    // vertices as they find them.
    StackLabelMeshes(table);

    QHash<int, QMatrix4x4> worlds;
    for (int m = 0; m < count; ++m) {
        // Merges the transforms of all models into one table keyed by node identifier; with equal
        // identifiers the later model's matrix stays.
        const QHash<int, QMatrix4x4> w = models[m].WorldTransforms(overrides);
        for (auto it = w.constBegin(); it != w.constEnd(); ++it)
            worlds.insert(it.key(), it.value());
    }

    const MaterialTarget target{m_device, m_maxTextureWidth, m_maxTextureHeight};
    for (auto entry = table.constBegin(); entry != table.constEnd(); ++entry) {
        const int nodeKey = entry.key();
        // Takes the front mesh of each pair only. Its one geometry stands for both sides: it is
        // filed under side 3 and its material is built from the label's front and back materials.
        for (int i = 0; i < entry->size(); i += 2) {
            const Mesh& labelMesh = entry->at(i);
            const auto owner = materialLabels.constFind(int(labelMesh.materialIndex));
            if (owner == materialLabels.constEnd())
                continue;
            const Model* labelModel = nullptr;
            const Label* label = nullptr;
            for (int m = 0; m < count && !label; ++m) {
                if (models[m].flags & kHiddenModel)
                    continue;
                for (const Label& candidate : qAsConst(models[m].labels)) {
                    if (int(candidate.id) == owner.value()) {
                        labelModel = &models[m];
                        label = &candidate;
                        break;
                    }
                }
            }
            if (!label)
                continue;
            const int baseNode = labelModel->NodeIndexFromId(nodeKey);
            if (baseNode < 0 || labelModel->nodes[baseNode].meshes.isEmpty())
                continue;
            // The label follows the node's first mesh: each node of the model that lists this mesh
            // and is not deleted gets a copy. If two nodes share it, a label placed on one appears
            // on both.
            const quint32 baseMesh = labelModel->nodes[baseNode].meshes.first();
            m_cullers.insert(labelMesh.Id(), GeometryBackfaceCull(TrianglesOnly(labelMesh)));
            const GeometryKey key(int(label->id), 3);
            for (const Node& node : labelModel->nodes) {
                if (node.deleted || !node.meshes.contains(baseMesh))
                    continue;
                lu::Geometry geometry = BuildMeshGeometry(worlds.value(node.Id()), QMatrix4x4(), labelMesh,
                                                          labelMesh.vertices, labelMesh.normals);
                // Label geometries are recorded whatever their opacity, unlike model meshes, which
                // must be flagged and not fully opaque.
                if (m_beautifyMode & kCullBackFaces)
                    m_culled.append({labelMesh.Id(), lu::GeometryAddRef(geometry), worlds.value(node.Id())});
                lu::Material built =
                    CreateLabelMaterial(target, *label, {}, label->labelFrontMaterial, label->labelBackMaterial, 3);
                lu::GeometrySetMaterial(geometry, built);
                lu::MaterialRelease(built);
                m_labelGeometries[key].append(geometry);
            }
        }
    }
}

void LumoRenderer::Beautify(int mode)
{
    // Each rewrite maps the record's buffers around the call and unmaps them, normals first.
    const auto rewriteDisplaced = [this](const std::function<void(const MeshUndisplacer&, const DisplacedMesh&,
                                                                  float*, int, float*, int)>& write) {
        for (const DisplacedMesh& record : qAsConst(m_displaced)) {
            const auto reshaper = m_reshapers.constFind(record.meshId);
            if (reshaper == m_reshapers.constEnd())
                continue;
            int positionStride = 0, normalStride = 0;
            auto* positions = Map<float>(record.geometry, LU_BUFFER_POSITIONS, &positionStride, 3);
            auto* normals = Map<float>(record.geometry, LU_BUFFER_NORMALS, &normalStride, 3);
            // Positions and normals are written together or not at all, so the two buffers cannot
            // get out of step.
            if (positions && normals)
                write(*reshaper, record, positions, positionStride, normals, normalStride);
            lu::GeometryUnmapBuffer(record.geometry, LU_BUFFER_NORMALS);
            lu::GeometryUnmapBuffer(record.geometry, LU_BUFFER_POSITIONS);
        }
    };
    const auto rewriteCulled = [this](const std::function<void(const GeometryBackfaceCull&, const CulledMesh&, uint*,
                                                               int)>& write) {
        for (const CulledMesh& record : qAsConst(m_culled)) {
            const auto culler = m_cullers.constFind(record.meshId);
            if (culler == m_cullers.constEnd())
                continue;
            int stride = 0;
            // The culler rewrites each triangle's third index.
            if (auto* indices = Map<uint>(record.geometry, LU_BUFFER_INDICES, &stride, 3)) {
                // Starting at the third index, steps of stride go from triangle to triangle: with
                // a stride of 3 the culler touches entries 2, 5, 8 and so on.
                write(*culler, record, indices + 2, stride);
                lu::GeometryUnmapBuffer(record.geometry, LU_BUFFER_INDICES);
            }
        }
    };
    // Restoring does not depend on the view, so it is done before the camera is consulted. It
    // covers both kinds of record, whichever modes ran before.
    if (mode == 0) {
        rewriteDisplaced([](const MeshUndisplacer& reshaper, const DisplacedMesh& record, float* p, int ps, float* n,
                            int ns) { reshaper.WriteDisplaced(p, ps, n, ns, record.world, record.hinge); });
        rewriteCulled([](const GeometryBackfaceCull& culler, const CulledMesh&, uint* indices, int stride) {
            culler.Reset(indices, stride);
        });
        return;
    }
    // Toward the camera: the camera's backward axis in world space.
    const QVector3D view = MapNormal(m_appliedCameraMatrix.normalMatrix(), QVector3D(0.0f, 0.0f, 1.0f)).normalized();
    // The bits are independent and mode 3 does both. A mode without a bit leaves that kind of
    // record as it is; only mode 0 puts it back.
    if (mode & kReshapeDisplaced)
        rewriteDisplaced([&view](const MeshUndisplacer& reshaper, const DisplacedMesh& record, float* p, int ps,
                                 float* n, int ns) {
            // The split plane passes through the mesh's centre and faces the camera. It is built
            // in object space from each record's own world matrix, so instances of one mesh turned
            // differently are split differently.
            const Plane plane(ObjectDirection(record.world, view), reshaper.Centre());
            reshaper.WriteSplit(plane, p, ps, n, ns, record.world, record.hinge);
        });
    if (mode & kCullBackFaces)
        rewriteCulled([&view](const GeometryBackfaceCull& culler, const CulledMesh& record, uint* indices,
                              int stride) { culler.Cull(ObjectDirection(record.world, view), indices, stride); });
}

} // namespace ka
