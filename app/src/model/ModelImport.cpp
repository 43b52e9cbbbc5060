// Import of 3D files through the assimp library into the model's own records.

#include "model/core/ArchiveFormat.h"
#include "model/AssimpImport.h"
#include "model/core/Exception.h"
#include "model/ImportLog.h"
#include "model/Model.h"
#include "model/ImportFileSystem.h"
#include "model/ImportedFileCheck.h"


#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>

namespace ka {

namespace {

// Post-processing of an ordinary import and of one that must keep the file's vertices.
constexpr unsigned int kImportSteps = aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices
                                      | aiProcess_Triangulate | aiProcess_GenSmoothNormals
                                      | aiProcess_SplitLargeMeshes | aiProcess_LimitBoneWeights
                                      | aiProcess_ImproveCacheLocality | aiProcess_RemoveRedundantMaterials
                                      | aiProcess_SortByPType | aiProcess_FindDegenerates
                                      | aiProcess_FindInvalidData | aiProcess_GenUVCoords;
constexpr unsigned int kMinimalImportSteps = aiProcess_CalcTangentSpace | aiProcess_Triangulate
                                             | aiProcess_GenSmoothNormals | aiProcess_RemoveRedundantMaterials;
static_assert(kImportSteps == 0x79ACB && kMinimalImportSteps == 0x1049, "import steps");

constexpr unsigned int kTriangleBit = 4;
constexpr unsigned int kMaxSets = 8;

struct ImportedSceneDeleter
{
    void operator()(const aiScene* scene) const { aiReleaseImport(scene); }
};

struct PropertyStoreDeleter
{
    void operator()(aiPropertyStore* store) const { aiReleasePropertyStore(store); }
};

QString ImportedName(const aiString& name)
{
    return QString::fromUtf8(name.C_Str(), int(std::min<size_t>(name.length, MAXLEN - 1)));
}

QVector<QVector3D> ImportedVectors(const aiVector3D* in, unsigned int count)
{
    QVector<QVector3D> out;
    if (!in)
        return out;
    out.reserve(int(count));
    for (unsigned int i = 0; i < count; ++i)
        out.append(QVector3D(in[i].x, in[i].y, in[i].z));
    return out;
}

// One colour component as a byte; -1 for a value QColor refuses (outside 0..1 or NaN).
int ImportedColourByte(float component)
{
    const float scaled = component * 255.0f;
    return scaled >= 0.0f && scaled < 256.0f ? int(scaled) : -1;
}

QColor ImportedColour(const aiColor4D& c)
{
    const int r = ImportedColourByte(c.r), g = ImportedColourByte(c.g), b = ImportedColourByte(c.b),
              a = ImportedColourByte(c.a);
    if (r < 0 || g < 0 || b < 0 || a < 0)
        return QColor();
    return QColor(r, g, b, a);
}

Mesh ImportedMesh(const aiMesh& in)
{
    Mesh mesh(0);
    mesh.name = ImportedName(in.mName);
    mesh.primitiveTypes = in.mPrimitiveTypes;
    mesh.materialIndex = in.mMaterialIndex;
    mesh.vertices = ImportedVectors(in.mVertices, in.mNumVertices);
    mesh.normals = ImportedVectors(in.mNormals, in.mNumVertices);
    mesh.tangents = ImportedVectors(in.mTangents, in.mNumVertices);
    mesh.bitangents = ImportedVectors(in.mBitangents, in.mNumVertices);
    for (unsigned int set = 0; set < kMaxSets && in.mColors[set]; ++set) {
        QVector<QColor> colours;
        colours.reserve(int(in.mNumVertices));
        for (unsigned int v = 0; v < in.mNumVertices; ++v)
            colours.append(ImportedColour(in.mColors[set][v]));
        mesh.colors.append(colours);
    }
    mesh.numUVComponents = QVector<quint32>(int(kMaxSets), 0u);
    for (unsigned int set = 0; set < kMaxSets && in.mTextureCoords[set]; ++set) {
        mesh.textureCoords.append(ImportedVectors(in.mTextureCoords[set], in.mNumVertices));
        mesh.numUVComponents[int(set)] = std::min(in.mNumUVComponents[set], 2u);
    }
    QVector<int> indices;
    for (unsigned int f = 0; f < in.mNumFaces; ++f) {
        const aiFace& face = in.mFaces[f];
        if (face.mNumIndices == 0 || !face.mIndices)
            continue;
        indices.resize(int(face.mNumIndices));
        bool inside = true;
        for (unsigned int k = 0; k < face.mNumIndices; ++k) {
            inside = inside && face.mIndices[k] < in.mNumVertices;
            indices[int(k)] = int(face.mIndices[k]);
        }
        // A damaged file's face naming a vertex the mesh does not have is left out.
        if (inside)
            mesh.faces.AddFace(indices);
    }
    return mesh;
}

QMatrix4x4 ImportedMatrix(const aiMatrix4x4& m)
{
    // Both keep element (row r, column c) at (r, c).
    return QMatrix4x4(m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4);
}

// Converts the library's node tree without recursion (files may nest deeply); children keep
// their order and each node follows its parent in the vector, as a pre-order walk gives.
void ImportNodeTree(const aiNode* root, const aiScene& scene, QVector<Node>& nodes)
{
    struct Pending
    {
        const aiNode* node;
        int parent;
    };
    QVector<Pending> stack{{root, -1}};
    while (!stack.isEmpty()) {
        const Pending next = stack.takeLast();
        Node node;
        node.name = ImportedName(next.node->mName);
        node.transformation = ImportedMatrix(next.node->mTransformation);
        node.origTransformation = node.transformation;
        node.parent = next.parent;
        for (unsigned int k = 0; k < next.node->mNumMeshes; ++k) {
            const unsigned int m = next.node->mMeshes[k];
            if (m < scene.mNumMeshes && (scene.mMeshes[m]->mPrimitiveTypes & kTriangleBit))
                node.meshes.append(m);
        }
        const int position = nodes.size();
        nodes.append(node);
        if (next.parent != -1)
            nodes[next.parent].children.append(quint32(position));
        for (unsigned int c = next.node->mNumChildren; c-- > 0;)
            if (next.node->mChildren[c])
                stack.append({next.node->mChildren[c], position});
    }
}

// Throws when the scene as read holds more faces or corners than post-processing is given.
void CheckImportedSize(const aiScene& scene, const QByteArray& path)
{
    const QString name = QString::fromUtf8(path);
    unsigned long long faces = 0, corners = 0, polygonWork = 0;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        if (!mesh || !mesh->mFaces)
            continue;
        faces += mesh->mNumFaces;
        if (faces > kMaxImportFaces)
            throw Exception(archive::Tr("%1 has more than %2 faces").arg(name).arg(kMaxImportFaces), 0);
        for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
            const unsigned int n = mesh->mFaces[f].mNumIndices;
            if (n > kMaxImportFaceCorners)
                throw Exception(archive::Tr("%1 has a face of more than %2 corners").arg(name).arg(kMaxImportFaceCorners), 0);
            corners += n;
            if (n > 4)
                polygonWork += qulonglong(n) * n;
        }
        if (corners > kMaxImportCorners)
            throw Exception(archive::Tr("%1 has more than %2 face corners").arg(name).arg(kMaxImportCorners), 0);
        if (polygonWork > kMaxImportPolygonWork)
            throw Exception(archive::Tr("%1 has more large polygons than can be cut into triangles").arg(name), 0);
    }
}

} // namespace

const aiScene* ImportAssimpScene(const QByteArray& path, bool minimal)
{
    // The files the imported file names (material libraries and the like) are read only from its
    // own folder.
    AssimpFolderIO io(QString::fromUtf8(path));
    std::unique_ptr<aiPropertyStore, PropertyStoreDeleter> store(aiCreatePropertyStore());
    if (!minimal) {
        aiSetImportPropertyInteger(store.get(), "PP_FD_REMOVE", 1);
        aiSetImportPropertyInteger(store.get(), "PP_TRI_REMOVE_ZEROAREA", 0);
    }
    // Read without steps and counted, so a file too large for the steps costs no more; then read
    // again with them. Applying the steps to the first scene is no way: where a step fails, the
    // library frees the scene and then releases it again (a crash).
    {
        const std::unique_ptr<const aiScene, ImportedSceneDeleter> counted(
            aiImportFileExWithProperties(path.constData(), 0, io.Io(), store.get()));
        if (!counted)
            return nullptr;
        CheckImportedSize(*counted, path);
    }
    return aiImportFileExWithProperties(path.constData(), minimal ? kMinimalImportSteps : kImportSteps, io.Io(),
                                        store.get());
}

Model::Model(const QString& path, bool minimal) : Model()
{
    InstallImportLogStream();
    metadata.filename = path;
    metadata.name = path.split(QLatin1Char('/')).last();

    // Only the kinds the program offers reach the library, and STL files only whole: its readers of
    // other kinds allocate what a header claims, and its STL reader runs past damaged text.
    if (!ImportedFileCheck::KindImported(path))
        throw Exception(archive::Tr("Unable to import 3D file %1: files of this kind are not imported").arg(path), 0);
    if (QFileInfo(path).suffix().compare(QLatin1String("stl"), Qt::CaseInsensitive) == 0
        && !ImportedFileCheck::StlWhole(path))
        throw Exception(archive::Tr("Unable to import 3D file %1: it is not a whole STL file").arg(path), 0);
    std::unique_ptr<const aiScene, ImportedSceneDeleter> scene(ImportAssimpScene(path.toUtf8(), minimal));
    if (!scene)
        throw Exception(archive::Tr("Unable to import 3D file %1").arg(path), 0);
    ConvertImportedScene(scene.get());
}

void Model::ConvertImportedScene(const aiScene* scene)
{
    rootNode = 0;
    for (unsigned int m = 0; m < scene->mNumMeshes; ++m)
        meshes.append(ImportedMesh(*scene->mMeshes[m]));
    if (scene->mRootNode)
        ImportNodeTree(scene->mRootNode, *scene, nodes);
    else
        rootNode = -1;
    NormaliseMeshNodes();
    for (unsigned int m = 0; m < scene->mNumMaterials; ++m)
        ImportMaterial(scene->mMaterials[m]);
    // Missing textures of materials that no mesh uses would otherwise be offered for the
    // material that takes their place.
    QSet<qint32> used;
    for (const Mesh& mesh : meshes)
        used.insert(qint32(std::min<quint32>(mesh.materialIndex, quint32(std::max(1, materials.size())) - 1)));
    missingTextures.erase(std::remove_if(missingTextures.begin(), missingTextures.end(),
                                         [&used](const MissingTexture& t) { return !used.contains(t.materialIndex); }),
                          missingTextures.end());
    RemoveUnusedMaterials();
    // The library in use reports no unit of its own (its Collada reader applies the file's unit
    // to the root itself), so the unit scale stays 0 and the root matrix as the library gives it.
    flags |= TreesOutOfDate;
}

} // namespace ka
