#include "geometry/PackScene.h"

#include "model/SegmentHit.h"
#include "model/core/Exception.h"
#include "geometry/VertexWelder.h"

#include <QCoreApplication>

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ka {

namespace {

RTCDevice PackDevice()
{
    // One device for the process: creating one is costly, and its scenes are independent.
    static const RTCDevice device = rtcNewDevice("verbose=0");
    if (!device)
        throw Exception(QCoreApplication::translate("PackScene", "The ray casting library could not be started."));
    return device;
}

QMatrix4x4 PackLocalMatrix(const Node& node, const Model::Overrides& overrides)
{
    const auto it = overrides.constFind(node.Id());
    return it == overrides.constEnd() ? node.transformation : node.transformation * it.value();
}

float PackInterpolation(const Model& model)
{
    return model.metadata.modelType == ModelMetaData::Flexible ? model.metadata.interpolation : 0.0f;
}

// Walks the model's node tree as its segment query does (deleted nodes carry no meshes, their
// children still count; a damaged tree cannot lead the walk in circles), calling
// visit(node, meshIndex, world) for every mesh a node carries.
template <class Visit>
void WalkPackMeshes(const Model& model, const Model::Overrides& overrides, int nodeIndex, const QMatrix4x4& parent,
                    int depth, Visit& visit)
{
    if (nodeIndex < 0 || nodeIndex >= model.nodes.size() || depth > model.nodes.size())
        return;
    const Node& node = model.nodes[nodeIndex];
    const QMatrix4x4 world = parent * PackLocalMatrix(node, overrides);
    if (!node.deleted) {
        for (quint32 meshIndex : node.meshes) {
            if (meshIndex < quint32(model.meshes.size()))
                visit(node, int(meshIndex), world);
        }
    }
    for (quint32 child : node.children)
        WalkPackMeshes(model, overrides, int(child), world, depth + 1, visit);
}

} // namespace

/// One mesh of one node, in world space, as one Embree geometry.
struct PackScene::Instance
{
    qint32 nodeId = 0;
    qint32 meshId = 0;
    QMatrix4x4 world;
    // Shared copies of what the scene was built from: while they are alive their buffers cannot be
    // reused, so an unchanged data pointer means unchanged data.
    QVector<QVector3D> vertices;
    QVector<QVector3D> animVertices;
    FaceArray faces;
    /// The face of each scene triangle; empty when they are the same.
    std::vector<int> faceOfTriangle;
};

struct PackScene::Scene
{
    RTCScene scene = nullptr;
    std::vector<Instance> instances;
    bool rayTests = true;
    int rootNode = -1;
    float interpolation = 0.0f;
    int triangleCount = 0;
    bool cornersFound = false;
    QVector<Corner> corners;
};

namespace {

// The nearest hit so far of one geometry, when a cast keeps one per geometry.
struct PackGeometryBest
{
    float t = std::numeric_limits<float>::infinity();
    unsigned triangle = RTC_INVALID_GEOMETRY_ID;
    float u = 0.0f, v = 0.0f;
    float ngX = 0.0f, ngY = 0.0f, ngZ = 0.0f;
};

// A cast's state as the filter sees it: which sides count and the best hit so far, for ties; with
// perGeometry set, the best hit of each geometry instead, every hit refused so the cast goes on.
struct PackCastContext
{
    RTCIntersectContext context;
    QVector3D direction;
    int sides = 3;
    float bestT = std::numeric_limits<float>::infinity();
    unsigned bestGeometry = RTC_INVALID_GEOMETRY_ID;
    unsigned bestTriangle = RTC_INVALID_GEOMETRY_ID;
    PackGeometryBest* perGeometry = nullptr;
};

// Which face of a triangle the segment meets, from Embree's geometry normal, which points along
// the program's front normal cross(b − a, c − a): 1 the front, 2 the back, 0 edge-on.
int PackSide(const QVector3D& direction, float ngX, float ngY, float ngZ)
{
    const float d = direction.x() * ngX + direction.y() * ngY + direction.z() * ngZ;
    return d < 0.0f ? 1 : d > 0.0f ? 2 : 0;
}

// The filter on hit k of a packet of N; inlined with N = 1 for single casts.
inline void PackFilterHit(const RTCFilterFunctionNArguments* args, PackCastContext* cast, unsigned N, unsigned k)
{
    if (args->valid[k] != -1)
        return;
    const unsigned geometry = RTCHitN_geomID(args->hit, N, k);
    const unsigned triangle = RTCHitN_primID(args->hit, N, k);
    const int side = PackSide(cast->direction, RTCHitN_Ng_x(args->hit, N, k),
                              RTCHitN_Ng_y(args->hit, N, k), RTCHitN_Ng_z(args->hit, N, k));
    if (side == 0 || !(cast->sides & side)) {
        args->valid[k] = 0;
        return;
    }
    // Equal distances go to the lower geometry and triangle, whatever order the tree offers them in.
    const float t = RTCRayN_tfar(args->ray, N, k);
    if (cast->perGeometry) {
        PackGeometryBest& best = cast->perGeometry[geometry];
        if (t < best.t || (t == best.t && triangle < best.triangle)) {
            best.t = t;
            best.triangle = triangle;
            best.u = RTCHitN_u(args->hit, N, k);
            best.v = RTCHitN_v(args->hit, N, k);
            best.ngX = RTCHitN_Ng_x(args->hit, N, k);
            best.ngY = RTCHitN_Ng_y(args->hit, N, k);
            best.ngZ = RTCHitN_Ng_z(args->hit, N, k);
        }
        args->valid[k] = 0;
        return;
    }
    if (t == cast->bestT
        && (geometry > cast->bestGeometry || (geometry == cast->bestGeometry && triangle > cast->bestTriangle))) {
        args->valid[k] = 0;
        return;
    }
    cast->bestT = t;
    cast->bestGeometry = geometry;
    cast->bestTriangle = triangle;
}

void PackFilter(const RTCFilterFunctionNArguments* args)
{
    auto* cast = reinterpret_cast<PackCastContext*>(args->context);
    if (args->N == 1) {
        PackFilterHit(args, cast, 1, 0);
        return;
    }
    for (unsigned k = 0; k < args->N; ++k)
        PackFilterHit(args, cast, args->N, k);
}

void PackOcclusionFilter(const RTCFilterFunctionNArguments* args)
{
    auto* cast = reinterpret_cast<PackCastContext*>(args->context);
    for (unsigned k = 0; k < args->N; ++k) {
        if (args->valid[k] != -1)
            continue;
        const int side = PackSide(cast->direction, RTCHitN_Ng_x(args->hit, args->N, k),
                                  RTCHitN_Ng_y(args->hit, args->N, k), RTCHitN_Ng_z(args->hit, args->N, k));
        if (side == 0 || !(cast->sides & side))
            args->valid[k] = 0;
    }
}

bool PackRay(const QVector3D& from, const QVector3D& to, RTCRay& ray)
{
    const QVector3D d = to - from;
    if (!(d.x() * d.x() + d.y() * d.y() + d.z() * d.z() > 0.0f))
        return false;
    ray.org_x = from.x();
    ray.org_y = from.y();
    ray.org_z = from.z();
    ray.dir_x = d.x();
    ray.dir_y = d.y();
    ray.dir_z = d.z();
    ray.tnear = 0.0f;
    ray.tfar = 1.0f;
    ray.time = 0.0f;
    ray.mask = 0xFFFFFFFFu;
    ray.id = 0;
    ray.flags = 0;
    return true;
}

} // namespace

PackScene::PackScene(const Model& model, const Model::Overrides& overrides) : m_scene(std::make_unique<Scene>())
{
    Scene& s = *m_scene;
    s.rayTests = model.RayTestsEnabled();
    s.rootNode = model.rootNode;
    s.interpolation = PackInterpolation(model);
    RTCDevice device = PackDevice();
    s.scene = rtcNewScene(device);
    rtcSetSceneFlags(s.scene, RTC_SCENE_FLAG_ROBUST);
    rtcSetSceneBuildQuality(s.scene, RTC_BUILD_QUALITY_HIGH);
    auto collect = [&s, &model](const Node& node, int meshIndex, const QMatrix4x4& world) {
        const Mesh& mesh = model.meshes[meshIndex];
        Instance instance;
        instance.nodeId = node.Id();
        instance.meshId = mesh.Id();
        instance.world = world;
        instance.vertices = mesh.vertices;
        if (s.interpolation != 0.0f && meshIndex < model.animMeshes.size())
            instance.animVertices = model.animMeshes[meshIndex].vertices;
        instance.faces = mesh.faces;
        s.instances.push_back(std::move(instance));
    };
    if (s.rayTests && s.rootNode >= 0 && s.rootNode < model.nodes.size())
        WalkPackMeshes(model, overrides, s.rootNode, QMatrix4x4(), 0, collect);

    for (unsigned g = 0; g < unsigned(s.instances.size()); ++g) {
        Instance& instance = s.instances[g];
        const int vertexCount = instance.vertices.size();
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* positions = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), size_t(std::max(vertexCount, 1))));
        // Read through const access only: a detach would give the copies buffers of their own.
        const QVector3D* vertices = instance.vertices.constData();
        const QVector3D* animated = instance.animVertices.constData();
        const int animatedCount = instance.animVertices.size();
        for (int v = 0; v < vertexCount; ++v) {
            QVector3D p = vertices[v];
            if (s.interpolation != 0.0f && v < animatedCount)
                p += (animated[v] - p) * s.interpolation;
            p = instance.world.map(p);
            positions[3 * v] = p.x();
            positions[3 * v + 1] = p.y();
            positions[3 * v + 2] = p.z();
        }
        // Faces of three or more corners take part through their first three, as in the model's own
        // query; faces naming a vertex the mesh does not have are left out.
        const FaceArray& faces = instance.faces;
        const int faceCount = faces.FaceCount();
        const auto usable = [&faces, vertexCount](int f) {
            if (faces.FaceVertexCount(f) < 3)
                return false;
            const uint* face = faces.Face(f);
            return face[0] < uint(vertexCount) && face[1] < uint(vertexCount) && face[2] < uint(vertexCount);
        };
        size_t triangles = 0;
        for (int f = 0; f < faceCount; ++f)
            triangles += usable(f) ? 1 : 0;
        auto* buffer = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0,
                                                                      RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
                                                                      std::max<size_t>(triangles, 1)));
        // Every face a triangle of its own: the map would be the identity and is left out.
        const bool mapped = triangles != size_t(faceCount);
        if (mapped)
            instance.faceOfTriangle.reserve(triangles);
        unsigned* next = buffer;
        for (int f = 0; f < faceCount; ++f) {
            if (!usable(f))
                continue;
            const uint* face = faces.Face(f);
            next[0] = face[0];
            next[1] = face[1];
            next[2] = face[2];
            next += 3;
            if (mapped)
                instance.faceOfTriangle.push_back(f);
        }
        if (triangles == 0)
            buffer[0] = buffer[1] = buffer[2] = 0;
        rtcSetGeometryIntersectFilterFunction(geometry, PackFilter);
        rtcSetGeometryOccludedFilterFunction(geometry, PackOcclusionFilter);
        if (triangles == 0)
            rtcDisableGeometry(geometry);
        rtcCommitGeometry(geometry);
        rtcAttachGeometryByID(s.scene, geometry, g);
        rtcReleaseGeometry(geometry);
        s.triangleCount += int(triangles);
    }
    rtcCommitScene(s.scene);
}

PackScene::~PackScene()
{
    if (m_scene->scene)
        rtcReleaseScene(m_scene->scene);
}

int PackScene::TriangleCount() const { return m_scene->triangleCount; }

bool PackScene::Matches(const Model& model, const Model::Overrides& overrides) const
{
    const Scene& s = *m_scene;
    if (model.RayTestsEnabled() != s.rayTests || model.rootNode != s.rootNode || PackInterpolation(model) != s.interpolation)
        return false;
    if (!s.rayTests || s.rootNode < 0 || s.rootNode >= model.nodes.size())
        return s.instances.empty();
    size_t next = 0;
    bool same = true;
    auto compare = [&](const Node& node, int meshIndex, const QMatrix4x4& world) {
        if (!same)
            return;
        if (next >= s.instances.size()) {
            same = false;
            return;
        }
        const Instance& instance = s.instances[next++];
        const Mesh& mesh = model.meshes[meshIndex];
        const bool animated = s.interpolation != 0.0f && meshIndex < model.animMeshes.size();
        same = instance.nodeId == node.Id() && instance.meshId == mesh.Id() && instance.world == world
               && instance.vertices.constData() == mesh.vertices.constData()
               && instance.vertices.size() == mesh.vertices.size()
               && instance.faces.FaceCount() == mesh.faces.FaceCount()
               && instance.faces.Face(0) == mesh.faces.Face(0)
               && (!animated
                   || (instance.animVertices.constData() == model.animMeshes[meshIndex].vertices.constData()
                       && instance.animVertices.size() == model.animMeshes[meshIndex].vertices.size()));
    };
    WalkPackMeshes(model, overrides, s.rootNode, QMatrix4x4(), 0, compare);
    return same && next == s.instances.size();
}

namespace {

// The unit vector along (x, y, z) exactly as QVector3D::normalized gives it, without the call:
// every cast makes one.
QVector3D PackUnit(float x, float y, float z)
{
    const double length = double(x) * double(x) + double(y) * double(y) + double(z) * double(z);
    if (qFuzzyIsNull(length - 1.0f))
        return QVector3D(x, y, z);
    if (qFuzzyIsNull(length))
        return QVector3D();
    const double root = std::sqrt(length);
    return QVector3D(float(double(x) / root), float(double(y) / root), float(double(z) / root));
}

// The record of a hit on triangle of instance at t along the segment, with Embree's u, v and
// geometry normal.
void PackHitRecord(const PackScene::Instance& instance, const QVector3D& from, const QVector3D& direction,
                   unsigned triangle, float t, float u, float v, float ngX, float ngY, float ngZ, SegmentHit& hit)
{
    const int side = PackSide(direction, ngX, ngY, ngZ);
    const QVector3D normal = PackUnit(ngX, ngY, ngZ);
    hit.nodeId = instance.nodeId;
    hit.meshId = instance.meshId;
    hit.faceIndex = instance.faceOfTriangle.empty() ? int(triangle) : instance.faceOfTriangle[triangle];
    hit.t = t;
    hit.point = from + t * direction;
    hit.side = side;
    hit.normal = side == 2 ? -normal : normal;
    // The weights in the corner order of the side's test, as the model's query gives them.
    const float w0 = 1.0f - u - v;
    hit.weights[0] = side == 2 ? v : w0;
    hit.weights[1] = u;
    hit.weights[2] = side == 2 ? w0 : v;
}

// Embree's nearest-hit query of the segment (with perGeometry, every geometry's nearest hit kept
// there); false for a segment of no length.
bool PackIntersect(RTCScene scene, const QVector3D& from, const QVector3D& to, int sides,
                   PackGeometryBest* perGeometry, RTCRayHit& rayHit)
{
    if (!PackRay(from, to, rayHit.ray))
        return false;
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.primID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    PackCastContext cast;
    rtcInitIntersectContext(&cast.context);
    cast.direction = to - from;
    cast.sides = sides;
    cast.perGeometry = perGeometry;
    rtcIntersect1(scene, &cast.context, &rayHit);
    return true;
}

} // namespace

bool PackScene::Nearest(const QVector3D& from, const QVector3D& to, int sides, SegmentHit& hit) const
{
    const Scene& s = *m_scene;
    RTCRayHit rayHit;
    if (s.instances.empty() || !PackIntersect(s.scene, from, to, sides, nullptr, rayHit)
        || rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;
    PackHitRecord(s.instances[rayHit.hit.geomID], from, to - from, rayHit.hit.primID, rayHit.ray.tfar, rayHit.hit.u,
                  rayHit.hit.v, rayHit.hit.Ng_x, rayHit.hit.Ng_y, rayHit.hit.Ng_z, hit);
    return true;
}

void PackScene::Hits(const QVector3D& from, const QVector3D& to, int sides, HitList& hits) const
{
    hits.clear();
    const Scene& s = *m_scene;
    // One geometry: its nearest hit is the scene's, and the cast may stop short at each hit found.
    if (s.instances.size() <= 1) {
        SegmentHit hit;
        if (Nearest(from, to, sides, hit))
            hits.append(hit);
        return;
    }
    // A few geometries keep their best hits on the stack.
    constexpr size_t kOnStack = 16;
    PackGeometryBest onStack[kOnStack];
    std::vector<PackGeometryBest> onHeap;
    if (s.instances.size() > kOnStack)
        onHeap.resize(s.instances.size());
    PackGeometryBest* best = onHeap.empty() ? onStack : onHeap.data();
    RTCRayHit rayHit;
    if (!PackIntersect(s.scene, from, to, sides, best, rayHit))
        return;
    for (size_t g = 0; g < s.instances.size(); ++g) {
        const PackGeometryBest& b = best[g];
        if (b.triangle == RTC_INVALID_GEOMETRY_ID)
            continue;
        SegmentHit hit;
        PackHitRecord(s.instances[g], from, to - from, b.triangle, b.t, b.u, b.v, b.ngX, b.ngY, b.ngZ, hit);
        hits.append(hit);
    }
}

bool PackScene::Any(const QVector3D& from, const QVector3D& to, int sides) const
{
    const Scene& s = *m_scene;
    if (s.instances.empty())
        return false;
    RTCRay ray;
    if (!PackRay(from, to, ray))
        return false;
    PackCastContext cast;
    rtcInitIntersectContext(&cast.context);
    cast.direction = to - from;
    cast.sides = sides;
    rtcOccluded1(s.scene, &cast.context, &ray);
    // An occluded ray has its tfar set to minus infinity.
    return ray.tfar < 0.0f;
}

bool PackScene::Encloses(const QVector3D& point, float reach) const
{
    static const QVector3D kRays[3] = {QVector3D(0.36f, 0.48f, 0.8f), QVector3D(-0.6f, 0.64f, -0.48f),
                                       QVector3D(0.8f, -0.36f, -0.48f)};
    int backFaces = 0;
    for (const QVector3D& ray : kRays) {
        SegmentHit hit;
        backFaces += Nearest(point, point + reach * ray, 3, hit) && hit.side == 2 ? 1 : 0;
    }
    return backFaces >= 2;
}

const QVector<PackScene::Corner>& PackScene::SharpCorners(const Model& model) const
{
    Scene& s = *m_scene;
    if (s.cornersFound)
        return s.corners;
    // Faces meeting at more than 30 degrees make a corner the film's faces can cut off.
    constexpr float kSharpCosine = 0.866f;
    // Points where faces of different directions meet, each with those directions.
    VertexWelder points(QVector3D(), 0.000001f, QVector2D(0.001f, 0.001f));
    QVector<QVector<QVector3D>> directions;
    for (const Mesh& mesh : model.meshes) {
        for (int face = 0; face < mesh.faces.FaceCount(); ++face) {
            const uint* indices = mesh.faces.Face(face);
            if (mesh.faces.FaceVertexCount(face) != 3
                || int(std::max({indices[0], indices[1], indices[2]})) >= mesh.vertices.size())
                continue;
            const QVector3D v[3] = {mesh.vertices[int(indices[0])], mesh.vertices[int(indices[1])],
                                    mesh.vertices[int(indices[2])]};
            const QVector3D n = QVector3D::crossProduct(v[2] - v[1], v[0] - v[1]).normalized();
            if (n.isNull())
                continue;
            for (const QVector3D& p : v) {
                const int at = points.AddPoint(p);
                if (at == directions.size())
                    directions.append(QVector<QVector3D>());
                QVector<QVector3D>& list = directions[at];
                if (std::none_of(list.cbegin(), list.cend(),
                                 [&n](const QVector3D& m) { return QVector3D::dotProduct(m, n) > 0.99f; }))
                    list.append(n);
            }
        }
    }
    for (int i = 0; i < points.Points().size(); ++i) {
        // A point inside a flat face cannot stand through a film face resting on it, and where
        // the pack only curves gently the film's growth after the push-out covers what little
        // stands through.
        const QVector<QVector3D>& list = directions[i];
        bool sharp = false;
        for (int a = 0; a < list.size() && !sharp; ++a) {
            for (int b = a + 1; b < list.size() && !sharp; ++b)
                sharp = QVector3D::dotProduct(list[a], list[b]) < kSharpCosine;
        }
        if (!sharp)
            continue;
        QVector3D out;
        for (const QVector3D& n : list)
            out += n;
        out.normalize();
        s.corners.append(Corner{points.Points()[i], out});
    }
    s.cornersFound = true;
    return s.corners;
}

const PackScene& PackScenes::For(const Model& model, const Model::Overrides& overrides)
{
    for (int i = 0; i < m_scenes.size(); ++i) {
        if (m_scenes[i]->Matches(model, overrides)) {
            if (i > 0)
                m_scenes.move(i, 0);
            return *m_scenes.first();
        }
    }
    // The oldest goes before the new one is built, so that the two are never held at once.
    while (m_scenes.size() >= m_kept)
        m_scenes.removeLast();
    m_scenes.prepend(std::make_shared<const PackScene>(model, overrides));
    return *m_scenes.first();
}

} // namespace ka
