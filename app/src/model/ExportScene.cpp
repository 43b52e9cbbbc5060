// Export of a model to Collada, Wavefront OBJ and STL files through the assimp library: the
// model becomes an export scene that the library's exporter writes.

#include "common/NumberedName.h"
#include "formats/io/ExportHelpers.h"
#include "formats/io/SaveFileCommit.h"
#include "model/AssimpStrings.h"
#include "model/ImportLog.h"
#include "model/Model.h"
#include "model/NodeModifier.h"
#include "model/NodeWalk.h"
#include "model/Progress.h"
#include "model/ImportFileSystem.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSettings>

#include <assimp/cexport.h>
#include <assimp/cfileio.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace ka {

namespace {

constexpr int kFoldModifier = 3;
constexpr unsigned int kExportScaleStep = 0x8000000; // aiProcess_GlobalScale, at its default of 1
const char* const kAuthoringTool = "Zuno Suite, https://www.trelmark.example";

void SetExportMatrix(aiMatrix4x4& out, const QMatrix4x4& m)
{
    out = aiMatrix4x4(m(0, 0), m(0, 1), m(0, 2), m(0, 3), m(1, 0), m(1, 1), m(1, 2), m(1, 3), m(2, 0), m(2, 1),
                      m(2, 2), m(2, 3), m(3, 0), m(3, 1), m(3, 2), m(3, 3));
}

QMatrix4x4 WithOverride(const Node& node, const Model::Overrides& overrides)
{
    const auto found = overrides.constFind(node.Id());
    return found == overrides.constEnd() ? node.transformation : node.transformation * found.value();
}

aiVector3D* ExportVectors(const QVector<QVector3D>& in)
{
    auto* out = new aiVector3D[size_t(in.size())];
    for (int i = 0; i < in.size(); ++i)
        out[i] = aiVector3D(in[i].x(), in[i].y(), in[i].z());
    return out;
}

// Ends every section it began, so a builder that stops early leaves the caller's progress whole.
class ExportSections
{
public:
    explicit ExportSections(Progress& progress) : m_progress(progress) {}
    ~ExportSections()
    {
        while (m_open-- > 0)
            m_progress.EndSection();
    }
    void Begin(int steps)
    {
        m_progress.BeginSection(steps, QString());
        ++m_open;
    }
    void End()
    {
        m_progress.EndSection();
        --m_open;
    }

private:
    Progress& m_progress;
    int m_open = 0;
};

// File access for the exporter: every file it writes goes to a temporary file beside its
// target, and all of them replace their targets only after the whole export succeeded.
struct ExportFiles
{
    std::vector<std::unique_ptr<QSaveFile>> written;

    bool CommitAll()
    {
        bool ok = true;
        for (auto& file : written)
            ok = CommitSaveFile(*file) && ok;
        written.clear();
        return ok;
    }
    void CancelAll()
    {
        for (auto& file : written)
            file->cancelWriting();
        written.clear();
    }
};

aiFile* ExportFileOpen(aiFileIO* io, const char* name, const char* mode)
{
    const QString path = QString::fromUtf8(name);
    QIODevice* device = nullptr;
    if (mode && std::strchr(mode, 'w')) {
        auto file = std::make_unique<QSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly))
            return nullptr;
        device = file.get();
        reinterpret_cast<ExportFiles*>(io->UserData)->written.push_back(std::move(file));
    } else {
        auto* file = new QFile(path);
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            return nullptr;
        }
        device = file;
    }
    return AssimpDeviceFile(device);
}

void ExportFileClose(aiFileIO*, aiFile* handle)
{
    if (!handle)
        return;
    // Files being written stay open until the export is committed or cancelled.
    if (!qobject_cast<QSaveFile*>(AssimpFileDevice(handle)))
        delete AssimpFileDevice(handle);
    delete handle;
}

// The id of the first export format whose extension is wanted; empty when none is.
QByteArray ExportFormatId(const char* extension)
{
    const size_t count = aiGetExportFormatCount();
    for (size_t i = 0; i < count; ++i) {
        const aiExportFormatDesc* desc = aiGetExportFormatDescription(i);
        if (!desc)
            continue;
        const bool match = QByteArray(desc->fileExtension).toLower() == extension;
        const QByteArray id = desc->id;
        aiReleaseExportFormatDescription(desc);
        if (match)
            return id;
    }
    return QByteArray();
}

aiMetadata* ExportTexts()
{
    const QString author = QSettings().value(QStringLiteral("Preferences/exportAuthor")).toString();
    auto* meta = aiMetadata::Alloc(author.isEmpty() ? 1 : 2);
    aiString tool;
    SetAssimpString(tool, QString::fromUtf8(kAuthoringTool));
    meta->Set(0, "SourceAsset_Generator", tool);
    if (!author.isEmpty()) {
        aiString name;
        SetAssimpString(name, author);
        meta->Set(1, "Author", name);
    }
    return meta;
}

} // namespace

QVector<int> Model::NodesUsingMesh(int startNodeIndex, int meshId) const
{
    QVector<int> ids;
    NodeWalk walk(nodes, startNodeIndex, QMatrix4x4());
    NodeWalk::Visit visit;
    while (walk.Next(visit)) {
        const Node& node = nodes[visit.node];
        for (quint32 m : node.meshes)
            if (int(m) < meshes.size() && meshes[int(m)].Id() == meshId) {
                ids.append(node.Id());
                break;
            }
        walk.PushChildren(node.children, visit.parent);
    }
    return ids;
}

void Model::FillExportNode(aiNode* out, const Node& node, const Overrides& overrides, aiNode* parent) const
{
    out->mNumMeshes = unsigned(node.meshes.size());
    out->mMeshes = node.meshes.isEmpty() ? nullptr : new unsigned int[size_t(node.meshes.size())];
    for (int i = 0; i < node.meshes.size(); ++i)
        out->mMeshes[i] = node.meshes[i];
    SetAssimpString(out->mName, node.name);
    out->mParent = parent;
    SetExportMatrix(out->mTransformation, WithOverride(node, overrides));

    QVector<int> children;
    for (quint32 c : node.children)
        if (int(c) < nodes.size())
            children.append(int(c));
    if (children.isEmpty())
        return;
    out->mNumChildren = unsigned(children.size());
    out->mChildren = new aiNode*[size_t(children.size())];
    for (int i = 0; i < children.size(); ++i) {
        const Node& child = nodes[children[i]];
        auto* childNode = new aiNode;
        out->mChildren[i] = childNode;
        FillExportNode(childNode, child, overrides, out);
    }
}

namespace {

// The inverse placement of the fold node above the first node carrying the mesh, which
// weight-0 vertices of a folded carton are stored in; identity when there is none.
QMatrix4x4 FoldCorrection(const Model& model, int meshIndex, const Model::Overrides& overrides)
{
    const QVector<int> users = model.NodesUsingMesh(model.rootNode, model.meshes[meshIndex].Id());
    if (users.isEmpty())
        return QMatrix4x4();
    int index = model.NodeIndexFromId(users.first());
    for (int guard = 0; index >= 0 && guard <= model.nodes.size(); ++guard) {
        const Node& node = model.nodes[index];
        if (node.FindModifier(kFoldModifier))
            return WithOverride(node, overrides).inverted();
        index = node.parent;
    }
    return QMatrix4x4();
}

} // namespace

namespace {

// A facet whose corners span at most this many square millimetres counts as without area.
constexpr double kNoArea = 1e-9;

// The unnormalised normal of a triangle's winding, in double from the corners as written.
std::array<double, 3> WindingCross(const aiVector3D& a, const aiVector3D& b, const aiVector3D& c)
{
    const double u[3] = {double(b.x) - double(a.x), double(b.y) - double(a.y), double(b.z) - double(a.z)};
    const double w[3] = {double(c.x) - double(a.x), double(c.y) - double(a.y), double(c.z) - double(a.z)};
    return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}

// An edge by its corners' positions, the smaller corner first.
using PositionEdge = std::array<float, 6>;

PositionEdge EdgeOf(const aiVector3D& p, const aiVector3D& q)
{
    const std::array<float, 3> a{p.x, p.y, p.z};
    const std::array<float, 3> b{q.x, q.y, q.z};
    const auto& first = a < b ? a : b;
    const auto& second = a < b ? b : a;
    return {first[0], first[1], first[2], second[0], second[1], second[2]};
}

// Turns an export mesh into facets of their own for a file that stores one normal a facet (STL,
// whose writer averages the corners' normals): three corners a triangle (polygons as fans), each
// with the normal of the triangle's winding, so that no smoothed or folded-over vertex normal
// stands for a facet's outside. A triangle without area keeps its corners' mean normal, and is
// left out only where every edge of it stays used by two facets or more once it is gone: thin
// triangles close the T-junctions of the mesh.
void UseFacetNormals(aiMesh* mesh)
{
    if (!mesh->mVertices || mesh->mNumFaces == 0)
        return;
    std::vector<std::array<unsigned, 3>> triangles;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        for (unsigned k = 1; k + 1 < face.mNumIndices; ++k)
            triangles.push_back({face.mIndices[0], face.mIndices[k], face.mIndices[k + 1]});
    }
    const aiVector3D* v = mesh->mVertices;
    std::vector<std::array<double, 3>> crosses;
    std::map<PositionEdge, int> uses;
    crosses.reserve(triangles.size());
    for (const auto& t : triangles) {
        crosses.push_back(WindingCross(v[t[0]], v[t[1]], v[t[2]]));
        for (int k = 0; k < 3; ++k)
            ++uses[EdgeOf(v[t[size_t(k)]], v[t[size_t((k + 1) % 3)]])];
    }
    const auto length = [](const std::array<double, 3>& c) { return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]); };
    std::vector<bool> keep(triangles.size(), true);
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (0.5 * length(crosses[i]) > kNoArea)
            continue;
        const auto& t = triangles[i];
        bool opens = false;
        for (int k = 0; k < 3 && !opens; ++k)
            opens = uses[EdgeOf(v[t[size_t(k)]], v[t[size_t((k + 1) % 3)]])] < 3;
        if (opens)
            continue;
        keep[i] = false;
        for (int k = 0; k < 3; ++k)
            --uses[EdgeOf(v[t[size_t(k)]], v[t[size_t((k + 1) % 3)]])];
    }

    const size_t count = size_t(std::count(keep.begin(), keep.end(), true));
    auto* vertices = new aiVector3D[3 * count];
    auto* normals = new aiVector3D[3 * count];
    auto* faces = count > 0 ? new aiFace[count] : nullptr;
    size_t out = 0;
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (!keep[i])
            continue;
        const auto& t = triangles[i];
        const double l = length(crosses[i]);
        aiVector3D normal;
        if (0.5 * l > kNoArea) {
            normal = aiVector3D(float(crosses[i][0] / l), float(crosses[i][1] / l), float(crosses[i][2] / l));
        } else if (mesh->mNormals) {
            normal = (mesh->mNormals[t[0]] + mesh->mNormals[t[1]] + mesh->mNormals[t[2]]).NormalizeSafe();
        }
        aiFace& face = faces[out];
        face.mNumIndices = 3;
        face.mIndices = new unsigned int[3];
        for (unsigned k = 0; k < 3; ++k) {
            vertices[3 * out + k] = v[t[k]];
            normals[3 * out + k] = normal;
            face.mIndices[k] = unsigned(3 * out + k);
        }
        ++out;
    }
    // The facets replace every per-corner array (an STL file keeps none of the others).
    delete[] mesh->mVertices;
    delete[] mesh->mNormals;
    delete[] mesh->mTangents;
    delete[] mesh->mBitangents;
    mesh->mTangents = nullptr;
    mesh->mBitangents = nullptr;
    for (unsigned c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c) {
        delete[] mesh->mTextureCoords[c];
        mesh->mTextureCoords[c] = nullptr;
        mesh->mNumUVComponents[c] = 0;
    }
    for (unsigned c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; ++c) {
        delete[] mesh->mColors[c];
        mesh->mColors[c] = nullptr;
    }
    delete[] mesh->mFaces;
    mesh->mVertices = vertices;
    mesh->mNormals = normals;
    mesh->mNumVertices = unsigned(3 * count);
    mesh->mFaces = faces;
    mesh->mNumFaces = unsigned(count);
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
}

// The text cut to at most that many bytes of UTF-8, never inside a character.
QString CutUtf8(const QString& text, int bytes)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes)
        return text;
    int cut = bytes;
    while (cut > 0 && (uchar(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(utf8.left(cut));
}

// An exported text holds 1023 bytes (SetAssimpString); a fallback name leaves room for its number.
constexpr int kExportTextBytes = 1023;
constexpr int kNumberBytes = 20;

// The names the export meshes go by. A named mesh keeps its name. A mesh without one (empty or
// blank: a box of the model library, a product on a shelf) takes the name of the nearest named
// node that carries it or holds it, else the model's, numbered where any other export mesh goes by
// it: the OBJ writer gives a group only to a named mesh, so an unnamed one would become part of the
// group written before it (a shelf's price label).
QVector<QString> ExportMeshNames(const Model& model)
{
    QVector<QString> names(model.meshes.size());
    QSet<QString> taken;
    for (int m = 0; m < model.meshes.size(); ++m) {
        if (!model.meshes[m].name.trimmed().isEmpty()) {
            names[m] = model.meshes[m].name;
            taken.insert(CutUtf8(names[m], kExportTextBytes).toLower());
        }
    }
    for (int m = 0; m < model.meshes.size(); ++m) {
        if (!names[m].isEmpty())
            continue;
        QString base;
        const QVector<int> users = model.NodesUsingMesh(model.rootNode, model.meshes[m].Id());
        int index = users.isEmpty() ? -1 : model.NodeIndexFromId(users.first());
        for (int guard = 0; index >= 0 && index < model.nodes.size() && guard <= model.nodes.size() && base.isEmpty();
             ++guard) {
            base = model.nodes[index].name.trimmed();
            index = model.nodes[index].parent;
        }
        if (base.isEmpty())
            base = model.metadata.name.trimmed();
        if (base.isEmpty())
            base = QStringLiteral("Mesh");
        names[m] = NumberedName(CutUtf8(base, kExportTextBytes - kNumberBytes), taken);
        taken.insert(names[m].toLower());
    }
    return names;
}

aiMesh* ExportMeshOf(const Model& model, int meshIndex, const QString& name, const Model::Overrides& overrides,
                     bool facetNormals)
{
    const Mesh& mesh = model.meshes[meshIndex];
    auto* out = new aiMesh;
    SetAssimpString(out->mName, name);
    if (model.NodesUsingMesh(model.rootNode, mesh.Id()).isEmpty() || (mesh.flags & 0x20))
        return out;

    QVector<QVector3D> vertices = model.CurrentVertices(meshIndex);
    QVector<QVector3D> normals = model.CurrentNormals(meshIndex);
    const bool hasTangents = !mesh.tangents.isEmpty() && !mesh.bitangents.isEmpty();
    QVector<QVector3D> tangents = hasTangents ? model.CurrentTangents(meshIndex) : QVector<QVector3D>();
    QVector<QVector3D> bitangents = hasTangents ? model.CurrentBitangents(meshIndex) : QVector<QVector3D>();
    const int count = vertices.size();
    normals.resize(count);
    if (hasTangents) {
        tangents.resize(count);
        bitangents.resize(count);
    }

    if (!mesh.weights.isEmpty()) {
        const QMatrix4x4 g = FoldCorrection(model, meshIndex, overrides);
        if (!g.isIdentity()) {
            const QMatrix3x3 n = g.normalMatrix();
            auto turn = [&n](const QVector3D& v) {
                return QVector3D(n(0, 0) * v.x() + n(0, 1) * v.y() + n(0, 2) * v.z(),
                                 n(1, 0) * v.x() + n(1, 1) * v.y() + n(1, 2) * v.z(),
                                 n(2, 0) * v.x() + n(2, 1) * v.y() + n(2, 2) * v.z());
            };
            for (int v = 0; v < count && v < mesh.weights.size(); ++v) {
                if (mesh.weights[v] != 0.0f)
                    continue;
                vertices[v] = g.map(vertices[v]);
                normals[v] = turn(normals[v]);
                if (hasTangents) {
                    tangents[v] = turn(tangents[v]);
                    bitangents[v] = turn(bitangents[v]);
                }
            }
        }
    }

    out->mNumVertices = unsigned(count);
    out->mVertices = ExportVectors(vertices);
    out->mNormals = ExportVectors(normals);
    if (hasTangents) {
        out->mTangents = ExportVectors(tangents);
        out->mBitangents = ExportVectors(bitangents);
    }
    for (int c = 0; c < mesh.textureCoords.size() && c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c) {
        QVector<QVector3D> coords = mesh.textureCoords[c];
        coords.resize(count);
        out->mTextureCoords[c] = ExportVectors(coords);
        out->mNumUVComponents[c] = c < mesh.numUVComponents.size() && mesh.numUVComponents[c] > 0
                                       ? std::min(mesh.numUVComponents[c], 3u)
                                       : 2u;
    }
    out->mMaterialIndex = mesh.materialIndex;
    out->mPrimitiveTypes = mesh.primitiveTypes;

    // Triangles with two corners in one place (a board of no thickness folds its edges flat into
    // them) are left out: other programs count them as faults of the mesh, and they draw nothing.
    // Thin triangles whose corners lie apart stay: they close T-junctions of the mesh.
    const FaceArray& faces = mesh.facesHD.IsEmpty() ? mesh.faces : mesh.facesHD;
    const int faceCount = faces.FaceCount();
    const auto index = [count](uint i) { return i < uint(count) ? i : 0u; };
    const auto flat = [&](int f) {
        if (faces.FaceVertexCount(f) != 3)
            return false;
        const uint* c = faces.Face(f);
        const QVector3D& a = vertices[int(index(c[0]))];
        const QVector3D& b = vertices[int(index(c[1]))];
        const QVector3D& d = vertices[int(index(c[2]))];
        constexpr float kSamePlace = 1e-10f; // squared millimetres: 10 nm apart
        return (a - b).lengthSquared() <= kSamePlace || (b - d).lengthSquared() <= kSamePlace ||
               (d - a).lengthSquared() <= kSamePlace;
    };
    QVector<int> kept;
    kept.reserve(faceCount);
    for (int f = 0; f < faceCount; ++f)
        if (!flat(f))
            kept.append(f);
    out->mNumFaces = unsigned(kept.size());
    out->mFaces = kept.isEmpty() ? nullptr : new aiFace[size_t(kept.size())];
    for (int k = 0; k < kept.size(); ++k) {
        const int n = faces.FaceVertexCount(kept[k]);
        const uint* indices = faces.Face(kept[k]);
        aiFace& face = out->mFaces[k];
        face.mNumIndices = unsigned(n);
        face.mIndices = new unsigned int[size_t(n)];
        for (int i = 0; i < n; ++i)
            face.mIndices[i] = index(indices[i]);
    }
    if (facetNormals)
        UseFacetNormals(out);
    return out;
}

} // namespace

int Model::BuildExportScene(const QString& path, int format, const Overrides& overrides, const QMatrix4x4& view,
                            Progress* progress, float nearPlane, float farPlane, float fieldOfView) const
{
    return BuildAnyExportScene(path, false, format, overrides, view, progress, nearPlane, farPlane, fieldOfView);
}

int Model::BuildStlExportScene(const QString& path, const Overrides& overrides, Progress* progress) const
{
    return BuildAnyExportScene(path, true, 0, overrides, QMatrix4x4(), progress, 0.0f, 0.0f, 0.0f);
}

int Model::BuildAnyExportScene(const QString& path, bool stl, int format, const Overrides& overrides,
                               const QMatrix4x4& view, Progress* progress, float nearPlane, float farPlane,
                               float fieldOfView) const
{
    InstallImportLogStream();
    Progress& report = progress ? *progress : DefaultProgress();
    ExportSections sections(report);
    sections.Begin(stl ? 2 : 4);

    std::unique_ptr<aiScene> scene(new aiScene);
    auto* root = new aiNode("RootNode");
    scene->mRootNode = root;
    const bool hasRoot = rootNode >= 0 && rootNode < nodes.size();
    if (stl) {
        if (hasRoot)
            FillExportNode(root, nodes[rootNode], overrides, nullptr);
    } else {
        root->mMetaData = ExportTexts();
        // The program's lengths are millimetres. Collada declares its unit: the library's writer
        // takes it from the root's scale, so a root scaled by a thousandth makes the file say
        // "one unit is 0.001 m" beside the millimetre numbers (a 60 mm carton is 60 mm everywhere,
        // not 60 m). OBJ has no unit and keeps the numbers as they are.
        if (format == 0)
            root->mTransformation = aiMatrix4x4::Scaling(aiVector3D(0.001f), root->mTransformation);
        // One slot more for the camera node added below.
        root->mChildren = new aiNode*[hasRoot ? 2 : 1];
        if (hasRoot) {
            auto* top = new aiNode;
            root->mChildren[root->mNumChildren++] = top;
            FillExportNode(top, nodes[rootNode], overrides, root);
        }
    }
    if (report.cancelled())
        return ExportCancelled;
    report.Step();

    // Texture files are named after the export file, inside its folder whatever the names hold.
    const QFileInfo target(path);
    const QString stem = target.fileName().left(std::max(0, target.fileName().size() - 4));
    if (!meshes.isEmpty()) {
        sections.Begin(2);
        scene->mMeshes = new aiMesh*[size_t(meshes.size())];
        const QVector<QString> names = ExportMeshNames(*this);
        sections.Begin(meshes.size());
        for (int m = 0; m < meshes.size(); ++m) {
            scene->mMeshes[m] = ExportMeshOf(*this, m, names[m], overrides, stl);
            scene->mNumMeshes = unsigned(m + 1);
            if (report.cancelled())
                return ExportCancelled;
            report.Step();
        }
        sections.End();
        report.Step();
        if (!materials.isEmpty()) {
            sections.Begin(materials.size());
            scene->mMaterials = new aiMaterial*[size_t(materials.size())];
            for (int i = 0; i < materials.size(); ++i) {
                const QString name = stem + QLatin1Char('_') + materials[i].Name() + QLatin1Char('_')
                                     + (stl ? QString() : QString::number(i) + QLatin1Char('_'));
                const QString prefix = target.absolutePath() + QLatin1Char('/') + SafeFileName(name);
                auto* material = new aiMaterial;
                ExportMaterial(material, materials[i], i, prefix, !stl);
                scene->mMaterials[i] = material;
                scene->mNumMaterials = unsigned(i + 1);
                if (report.cancelled())
                    return ExportCancelled;
                report.Step();
            }
            sections.End();
        }
        sections.End();
        // The exporters index the material array with every mesh's material: a model without
        // materials gets one plain material so they never read past it.
        if (scene->mNumMaterials == 0) {
            scene->mMaterials = new aiMaterial*[1];
            auto* material = new aiMaterial;
            AddStringProperty(material, QStringLiteral("DefaultMaterial"), "?mat.name", 0, 0);
            scene->mMaterials[0] = material;
            scene->mNumMaterials = 1;
        }
        for (unsigned int m = 0; m < scene->mNumMeshes; ++m)
            scene->mMeshes[m]->mMaterialIndex = std::min(scene->mMeshes[m]->mMaterialIndex, scene->mNumMaterials - 1);
    }

    if (!stl) {
        report.Step();
        auto* cameraNode = new aiNode("Camera");
        cameraNode->mParent = root;
        SetExportMatrix(cameraNode->mTransformation, view.inverted());
        root->mChildren[root->mNumChildren++] = cameraNode;
        scene->mNumCameras = 1;
        scene->mCameras = new aiCamera*[1];
        auto* camera = new aiCamera;
        camera->mName = aiString("Camera");
        camera->mClipPlaneNear = nearPlane;
        camera->mClipPlaneFar = farPlane;
        camera->mHorizontalFOV = float(double(fieldOfView) * 0.017453292519943295);
        camera->mPosition = aiVector3D(0, 0, 0);
        camera->mUp = aiVector3D(0, 1, 0);
        camera->mLookAt = aiVector3D(0, 0, 1);
        camera->mAspect = 0.0f;
        scene->mCameras[0] = camera;
    }
    report.Step();
    if (report.cancelled())
        return ExportCancelled;

    if (meshes.isEmpty())
        return ExportNothing;
    const char* extension = stl ? "stl" : format == 0 ? "dae" : format == 1 ? "obj" : "";
    const QByteArray formatId = *extension ? ExportFormatId(extension) : QByteArray();
    if (formatId.isEmpty())
        return ExportFailed;
    ExportFiles files;
    aiFileIO io = {ExportFileOpen, ExportFileClose, reinterpret_cast<aiUserData>(&files)};
    const aiReturn exported = aiExportSceneEx(scene.get(), formatId.constData(), path.toUtf8().constData(), &io,
                                              stl ? 0u : kExportScaleStep);
    sections.End();
    if (report.cancelled()) {
        files.CancelAll();
        return ExportCancelled;
    }
    if (exported != aiReturn_SUCCESS) {
        files.CancelAll();
        return ExportFailed;
    }
    return files.CommitAll() ? ExportWritten : ExportFailed;
}

} // namespace ka
