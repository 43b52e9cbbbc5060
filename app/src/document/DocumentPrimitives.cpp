// Simple shapes added by the primitives dialog: a new model of the shape alone, or one more mesh,
// node and material inside an existing model.

#include "document/Document.h"
#include "document/DocumentHelpers.h"
#include "document/PrimitiveBuilders.h"

#include "geometry/primitives/AABoundingBox.h"
#include "model/PhysicalFoldData.h"

#include <QCoreApplication>

namespace ka {

namespace {

enum PrimitiveKind : int {
    CubeKind = 0,
    SphereKind = 1,
    CylinderKind = 2,
    PlaneKind = 3,
    PyramidKind = 4,
    OutlineKind = 5,
};

QString PrimitiveName(int kind)
{
    switch (kind) {
    case CubeKind:
        return QCoreApplication::translate("QObject", "Cube Primitive");
    case SphereKind:
        return QCoreApplication::translate("QObject", "Sphere Primitive");
    case CylinderKind:
        return QCoreApplication::translate("QObject", "Cylinder Primitive");
    case PlaneKind:
        return QCoreApplication::translate("QObject", "Plane Primitive");
    case PyramidKind:
        return QCoreApplication::translate("QObject", "Pyramid Primitive");
    default:
        return QCoreApplication::translate("QObject", "Outline Primitive");
    }
}

Material PrimitiveMaterial()
{
    Material material(false, false);
    const QColor grey(200, 200, 200, 255);
    Material::ColourSource diffuse = material.Source(Material::Diffuse);
    diffuse.SetColour(grey);
    material.SetSource(Material::Diffuse, diffuse);
    Material::ColourSource specular = material.Source(Material::Specular);
    specular.SetColour(grey);
    material.SetSource(Material::Specular, specular);
    Material::ColourSource shininess = material.Source(Material::Shininess);
    shininess.SetValue(0.5f);
    material.SetSource(Material::Shininess, shininess);
    return material;
}

Node PrimitiveNode(const QString& name, int parent, const QVector<quint32>& meshes)
{
    Node node;
    node.name = name;
    node.parent = parent;
    node.meshes = meshes;
    node.transformation.setToIdentity();
    node.origTransformation.setToIdentity();
    return node;
}

NodeModifier FoldModifierAround(const Mesh& mesh)
{
    NodeModifier fold(NodeModifier::Fold);
    fold.aabb = AABoundingBox(mesh.vertices, 0, mesh.vertices.size());
    return fold;
}

// The back of a flat carton: the front turned over, with u mirrored so the artwork reads the
// right way round from behind.
Mesh OutlineBackMesh(const Mesh& front)
{
    Mesh back;
    back.AssignAsNew(front);
    back.flags = 8;
    back.materialIndex = 1;
    back.faces.Reverse();
    for (QVector3D& normal : back.normals)
        normal = -normal;
    if (!back.textureCoords.isEmpty())
        for (QVector3D& uv : back.textureCoords[0])
            uv.setX(1.0f - uv.x());
    back.name = front.name + QStringLiteral("-Back");
    return back;
}

} // namespace

void Document::AddPrimitive(int modelIndex, int kind, int widthDivisions, int heightDivisions, int depthDivisions,
                            float width, float height, float depth, const QString& outlinePath)
{
    if (kind < CubeKind || kind > OutlineKind)
        return;
    Mesh mesh(0);
    PhysicalFoldData foldData;
    const QString name = PrimitiveName(kind);
    mesh.name = name;
    QVector<float> guides;
    float outlineWidth = 0.0f;
    float outlineHeight = 0.0f;
    ModelMetaData::ModelType modelType = ModelMetaData::Standard;
    switch (kind) {
    case CubeKind:
        BuildCubePrimitive(widthDivisions, heightDivisions, depthDivisions, mesh, width, height, depth);
        break;
    case SphereKind:
        BuildSpherePrimitive(widthDivisions, heightDivisions, depthDivisions, mesh, width, height, depth);
        break;
    case CylinderKind:
        BuildCylinderPrimitive(widthDivisions, heightDivisions, depthDivisions, mesh, width, height, depth);
        break;
    case PlaneKind:
        BuildPlanePrimitive(widthDivisions, heightDivisions, depthDivisions, mesh, width, height, depth);
        break;
    case PyramidKind:
        BuildPyramidPrimitive(widthDivisions, heightDivisions, depthDivisions, mesh, width, height, depth);
        break;
    default:
        BuildOutlinePrimitive(outlinePath, mesh, foldData, guides, &outlineWidth, &outlineHeight);
        mesh.flags = 4;
        modelType = ModelMetaData::CurvedCarton;
        break;
    }
    if (mesh.vertices.isEmpty())
        return;

    const Material material = PrimitiveMaterial();
    if (modelIndex < 0) {
        Model model;
        Node root = PrimitiveNode(QStringLiteral("Root"), -1, {});
        root.children = {1};
        Node meshNode = PrimitiveNode(name, 0, {0});
        if (kind == OutlineKind)
            meshNode.modifiers.append(FoldModifierAround(mesh));
        model.metadata.filename = QStringLiteral("");
        model.metadata.name = name;
        model.metadata.modelType = modelType;
        model.meshes = {mesh};
        model.nodes = {root, meshNode};
        model.rootNode = 0;
        model.physicalFoldData = foldData;
        model.physicalFoldData.meshID = 0;
        model.materials.append(material);
        if (kind == OutlineKind) {
            model.meshes.append(OutlineBackMesh(mesh));
            Node backNode = PrimitiveNode(name + QStringLiteral("-Back"), 0, {1});
            backNode.modifiers.append(FoldModifierAround(model.meshes[1]));
            model.nodes.append(backNode);
            model.nodes[0].children = {1, 2};
            model.physicsCartonMesh = mesh;
            model.materials.append(material);
        }
        for (int i = 0; i < model.nodes.size(); ++i)
            if (!model.nodes[i].meshes.isEmpty())
                model.ComputeTangents(i, 0);
        model.RebuildMeshTrees();
        QVector<uint> validNodes;
        if (kind == OutlineKind) {
            constexpr qint32 kNoArtworkMeshFlag = 0x10;
            for (Node& node : model.nodes) {
                if (!node.meshes.isEmpty() && !(model.meshes[int(node.meshes[0])].flags & kNoArtworkMeshFlag))
                    node.baseArtworkIndex = model.labels.size();
                if (!node.deleted && node.meshes.contains(0))
                    validNodes.append(uint(node.Id()));
            }
        }
        models.append(model);
        const int index = models.size() - 1;
        if (kind == OutlineKind)
            AddLabel(index, QCoreApplication::translate("QObject", "Carton Artwork"), 9, validNodes, true, outlineWidth,
                     outlineHeight, 10.0f, 0.0f, 0, 0.0f, 0.0f, outlineWidth, outlineHeight, 0.0f, 0.0f, {}, {}, guides,
                     {});
        Q_EMIT modelAdd(index);
        Q_EMIT modified(true);
        // A flat carton is a carton like any other to the fold docks.
        if (IsDocumentCarton(models[index]))
            Q_EMIT cartonAdded(uint(models[index].Id()));
        return;
    }

    if (modelIndex >= models.size())
        return;
    Model& model = models[modelIndex];
    // A model without a root has no place to hang the node.
    if (model.rootNode < 0 || model.rootNode >= model.nodes.size())
        return;
    mesh.materialIndex = quint32(model.materials.size());
    const int nodeIndex = model.nodes.size();
    model.nodes.append(PrimitiveNode(name, model.rootNode, {quint32(model.meshes.size())}));
    model.nodes[model.rootNode].children.append(quint32(nodeIndex));
    model.meshes.append(mesh);
    model.materials.append(material);
    model.ComputeTangents(nodeIndex, 0);
    if (model.metadata.modelType == ModelMetaData::Flexible)
        model.animMeshes.append(mesh);
    model.RebuildMeshTrees();
    const QVector<uint> changed{uint(model.Id())};
    Q_EMIT resetVBOs(changed);
    Q_EMIT resetIBOs(changed);
    Q_EMIT updateView();
    Q_EMIT modified(true);
}

} // namespace ka
