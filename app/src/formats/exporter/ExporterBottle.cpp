#include "formats/exporter/ExporterUtils.h"

#include "geometry/PackScene.h"
#include "geometry/primitives/AABoundingBox.h"
#include "geometry/primitives/Intersection.h"
#include "model/FaceArray.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/SegmentHit.h"
#include "model/core/Plane.h"

#include <algorithm>
#include <cmath>

namespace ka {


Model ExporterUtils::ExtractMeshModel(const Model& model, int meshIndex)
{
    Model probe;
    probe.rootNode = 0;
    probe.materials.append(Material(false, false));
    if (meshIndex < 0 || meshIndex >= model.meshes.size())
        return probe;
    QVector<int> chain;
    for (int n = 0; n < model.nodes.size() && chain.isEmpty(); ++n) {
        if (!model.nodes[n].meshes.contains(quint32(meshIndex)))
            continue;
        // The guard stops a parent chain that loops.
        for (int at = n; at >= 0 && at < model.nodes.size() && chain.size() <= model.nodes.size();
             at = model.nodes[at].parent)
            chain.prepend(at);
    }
    for (int k = 0; k < chain.size(); ++k) {
        Node node = model.nodes[chain[k]];
        node.parent = k - 1;
        node.children.clear();
        node.meshes.clear();
        node.baseArtworkIndex = -1;
        if (k > 0)
            probe.nodes[k - 1].children = {quint32(k)};
        if (k == chain.size() - 1)
            node.meshes = {0};
        probe.nodes.append(node);
    }
    Mesh mesh = model.meshes[meshIndex];
    mesh.materialIndex = 0;
    probe.meshes.append(mesh);
    // No mesh trees: the pass casts through a pack scene, and the model's own queries build them
    // when first asked.
    return probe;
}

bool ExporterUtils::HasTopOpening(const Model& model, int meshIndex, const QVector<int>& triangles)
{
    if (meshIndex < 0 || meshIndex >= model.meshes.size())
        return true;
    const AABoundingBox box = model.BoundingBox();
    QVector3D from, to(0, 100, 0);
    if (box.valid) {
        from = box.Centre();
        to = QVector3D(from.x(), box.maxima.y() + 100.0f, from.z());
    }
    const QVector<QVector3D>& V = model.meshes[meshIndex].vertices;
    for (int t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (std::min({a, b, c}) < 0 || std::max({a, b, c}) >= V.size())
            continue;
        float u, v, w, s;
        // One-sided: the reversed corners face down exactly when the triangle faces up.
        if (IntersectSegmentTriangle(from, to, V[c], V[b], V[a], u, v, w, s))
            return false;
    }
    return true;
}

Model ExporterUtils::PrepareBottleForPrinting(const Model& source, int bottleModel, int bottleMesh, int liquidModel,
                                              int liquidMesh, bool bottleIsInterior, bool liquidIsFill,
                                              bool removeInterior, bool adjustFill, bool labelsRemoved,
                                              bool labelsMerged, bool cutOpening, bool splitBottle, int textureSize,
                                              Progress& progress)
{
    Q_UNUSED(bottleModel);
    Q_UNUSED(liquidModel);
    Q_UNUSED(labelsRemoved);
    Q_UNUSED(textureSize);
    Q_UNUSED(progress);
    Model result;
    result.CopyFrom(source);
    if (!removeInterior && !adjustFill && !cutOpening && !labelsMerged)
        return result;
    if (bottleMesh < 0 || bottleMesh >= result.meshes.size())
        return result;
    const bool haveLiquid = liquidMesh >= 0 && liquidMesh < result.meshes.size();
    AABoundingBox liquidBox;
    if (haveLiquid) {
        const Mesh& liquid = result.meshes[liquidMesh];
        if (liquidIsFill || liquid.name == QLatin1String("Fill") || liquid.isFillMesh)
            liquidBox = AABoundingBox(liquid.vertices, 0, liquid.vertices.size());
    }
    QVector<int> exterior, interior;
    const bool recorded = bottleIsInterior && source.hasInteriorMesh && source.interiorMeshIndex == bottleMesh &&
                          result.interiorMeshOffset != 0xFFFFFFFFu;
    if (!recorded) {
        const Mesh& mesh = result.meshes[bottleMesh];
        const AABoundingBox box(mesh.vertices, 0, mesh.vertices.size());
        const QVector3D centre = box.valid ? box.Centre() : QVector3D();
        const float reach = box.valid ? float(0.5 * double(box.Size().length()) + 100.0) : 100.0f;
        const PackScene probe(ExtractMeshModel(result, bottleMesh), Model::NoOverrides());
        const QVector<int> triangles = MeshTriangles(mesh);
        for (int t = 0; t + 2 < triangles.size(); t += 3) {
            const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            const QVector3D g = (mesh.vertices[a] + mesh.vertices[b] + mesh.vertices[c]) / 3.0f;
            const QVector3D d = (g - centre).normalized();
            if (!probe.Any(g + 0.01f * d, g + reach * d, 3))
                exterior << a << b << c;
            else
                interior << c << b << a;
        }
        if (cutOpening && !removeInterior && !HasTopOpening(result, bottleMesh, exterior))
            CutTopOpening(result, bottleMesh, exterior, interior, 0);
        return result;
    }

    Mesh& m = result.meshes[bottleMesh];
    const int off = int(result.interiorMeshOffset);
    // The triangles and the inner wall's extent come from the same face array, so that the block
    // covers every inner-wall vertex the triangles use.
    const QVector<int> triangles = MeshTriangles(m);
    int end = off;
    for (int i : triangles)
        end = std::max(end, i + 1);
    QVector<QVector3D> blockP, blockT, blockN, blockTg, blockBt;
    for (int i = off; i < end; ++i) {
        blockP.append(m.vertices[i]);
        blockT.append(!m.textureCoords.isEmpty() && i < m.textureCoords[0].size() ? m.textureCoords[0][i] : QVector3D());
        blockN.append(i < m.normals.size() ? m.normals[i] : QVector3D());
        blockTg.append(i < m.tangents.size() ? m.tangents[i] : QVector3D(1, 0, 0));
        blockBt.append(i < m.bitangents.size() ? m.bitangents[i] : QVector3D(0, 1, 0));
    }
    for (int t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        const int inside = int(a >= off) + int(b >= off) + int(c >= off);
        if (inside == 0)
            exterior << a << b << c;
        else if (inside == 3)
            interior << c - off << b - off << a - off;
        // A triangle joining both walls belongs to neither: as inner wall it would name vertices
        // outside the block.
    }
    if (cutOpening && !removeInterior && !HasTopOpening(result, bottleMesh, exterior))
        CutTopOpening(result, bottleMesh, exterior, interior, off);
    Mesh& bottle = result.meshes[bottleMesh];
    if (removeInterior) {
        QVector<uint> list(exterior.begin(), exterior.end());
        ActiveFaces(bottle).SetTriangles(list.constData(), list.size() / 3);
    } else if (labelsMerged && !bottle.textureCoords.isEmpty()) {
        for (int k : qAsConst(interior))
            if (k + off < bottle.textureCoords[0].size())
                bottle.textureCoords[0][k + off] = QVector3D();
    }
    if (haveLiquid && adjustFill && liquidBox.valid) {
        QVector<uint> list(interior.begin(), interior.end());
        FillFromInterior(liquidBox, blockP, blockN, blockT, list, false);
        Mesh& liquid = result.meshes[liquidMesh];
        liquid.vertices = blockP;
        if (liquid.textureCoords.isEmpty())
            liquid.textureCoords.append(QVector<QVector3D>());
        liquid.textureCoords[0] = blockT;
        liquid.normals.clear();
        for (const QVector3D& n : qAsConst(blockN))
            liquid.normals.append(-n);
        // The rebuild has its own vertices: the wall's tangent frame no longer lines up with them.
        liquid.tangents = QVector<QVector3D>(blockP.size(), QVector3D(1, 0, 0));
        liquid.bitangents = QVector<QVector3D>(blockP.size(), QVector3D(0, 1, 0));
        for (int t = 0; t + 2 < list.size(); t += 3)
            std::swap(list[t], list[t + 2]);
        liquid.faces.SetTriangles(list.constData(), list.size() / 3);
        liquid.facesHD = FaceArray();
        // Only channel 0 was rebuilt; the others would no longer have one entry per vertex.
        liquid.textureCoords.resize(1);
        if (liquid.numUVComponents.size() > 1)
            liquid.numUVComponents.resize(1);
        if (liquid.uvqflags.size() > 1)
            liquid.uvqflags.resize(1);
        liquid.colors.clear();
        liquid.weights.clear();
    }
    if (splitBottle)
        SplitMeshByPlane(result, bottleMesh, Plane(QVector3D(0, 0, 1), 0.0f));
    result.RebuildMeshTrees();
    return result;
}

} // namespace ka
