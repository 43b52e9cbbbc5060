// Export of models to Collada, OBJ and STL through assimp, read back by our importer and checked
// by independent tools (assimp's own command line, admesh, xmllint).

#include "ModelBuildUtil.h"

#include "formats/io/ExportHelpers.h"
#include "model/Model.h"
#include "model/NodeModifier.h"
#include "model/Progress.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <memory>

namespace {

using ka::Material;
using ka::Model;
using ka::testing::AppendNode;
using ka::testing::BuildBoxMesh;

QMatrix4x4 ExportView()
{
    QMatrix4x4 view;
    view.lookAt(QVector3D(0, 0, 50), QVector3D(), QVector3D(0, 1, 0));
    return view;
}

// A flat 3 x 3 grid in the xy plane with planar texture coordinates: every triangle has the same
// tangent frame, so the import's vertex joining gives its nine vertices back.
ka::Mesh BuildExportGrid()
{
    ka::Mesh grid;
    grid.name = "first grid";
    grid.primitiveTypes = 4;
    QVector<QVector3D> uv;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            grid.vertices.append(QVector3D(float(x), float(y), 0));
            grid.normals.append(QVector3D(0, 0, 1));
            uv.append(QVector3D(float(x) / 2, float(y) / 2, 0));
        }
    for (uint y = 0; y < 2; ++y)
        for (uint x = 0; x < 2; ++x) {
            const uint i = y * 3 + x;
            grid.faces.AddTriangle(i, i + 1, i + 4);
            grid.faces.AddTriangle(i, i + 4, i + 3);
        }
    grid.textureCoords = {uv};
    grid.numUVComponents = {2, 0, 0, 0, 0, 0, 0, 0};
    return grid;
}

// Root with two children: a textured grid whose material name would point outside the export
// folder, and a box with a plain blue material whose name holds folders too.
Model ExportTestModel()
{
    Model model;
    ka::Mesh first = BuildExportGrid();
    first.materialIndex = 0;
    ka::Mesh second = BuildBoxMesh(1, QVector3D(5, 0, 0));
    second.name = "second box";
    second.materialIndex = 1;
    model.meshes = {first, second};

    Material textured;
    textured.SetName("../x");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    textured.SetSource(Material::Diffuse, Material::ColourSource(image, 0));
    Material blue;
    blue.SetName("Blue/../../y");
    blue.SetSource(Material::Diffuse, Material::ColourSource(QColor(0, 0, 255)));
    model.materials = {textured, blue};

    const int root = AppendNode(model, "Root", -1);
    AppendNode(model, "A", root, {0});
    const int b = AppendNode(model, "B", root, {1});
    model.nodes[b].transformation.translate(0, 3, 0);
    return model;
}

int TriangleCount(const Model& model)
{
    int faces = 0;
    for (const ka::Mesh& mesh : model.meshes)
        faces += mesh.faces.FaceCount(3);
    return faces;
}

int VertexCount(const Model& model)
{
    int vertices = 0;
    for (const ka::Mesh& mesh : model.meshes)
        vertices += mesh.vertices.size();
    return vertices;
}

QString RunTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(300000)) << program.toStdString();
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAll());
}

// A number after a label of `assimp info`, e.g. "Faces:   24".
int InfoNumber(const QString& info, const QString& label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s*:?\\s*(\\d+)"));
    const QRegularExpressionMatch match = re.match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

TEST(ExportSceneTest, DaeObjStlReadBackAndPassIndependentTools)
{
    QTemporaryDir top;
    ASSERT_TRUE(QDir(top.path()).mkpath("out"));
    const QString out = top.filePath("out");
    const Model model = ExportTestModel();
    const int faces = TriangleCount(model);

    const QString dae = out + "/scene.dae";
    const QString obj = out + "/scene.obj";
    const QString stl = out + "/scene.stl";
    ASSERT_EQ(model.BuildExportScene(dae, 0, Model::NoOverrides(), ExportView(), nullptr, 2, 20000, 45), 0);
    ASSERT_EQ(model.BuildExportScene(obj, 1, Model::NoOverrides(), ExportView(), nullptr, 2, 20000, 45), 0);
    ASSERT_EQ(model.BuildStlExportScene(stl, Model::NoOverrides(), nullptr), 0);

    // Nothing outside the export folder; texture files under safe names of the export's stem.
    EXPECT_EQ(FilesUnder(top.path()).filter(QRegularExpression("^(?!out/)")), QStringList());
    const QStringList written = FilesUnder(out);
    const QStringList pngs = written.filter(QRegularExpression("\\.png$"));
    EXPECT_EQ(pngs, QStringList({"scene_..x_0_DiffuseMap.png"}));
    for (const QString& png : pngs) {
        EXPECT_EQ(ka::SafeFileName(png), png);
        EXPECT_EQ(QImage(out + "/" + png).pixel(1, 1), qRgb(10, 200, 30));
    }
    EXPECT_TRUE(written.contains("scene.mtl"));

    // Our importer: the same meshes, triangles and vertices; the Collada file keeps the tree
    // (below "RootNode", with the camera node beside the model's root).
    for (const QString& path : {dae, obj}) {
        SCOPED_TRACE(path.toStdString());
        const Model back(path, false);
        EXPECT_EQ(back.meshes.size(), model.meshes.size());
        EXPECT_EQ(TriangleCount(back), faces);
        EXPECT_EQ(VertexCount(back), VertexCount(model));
        EXPECT_TRUE(back.missingTextures.isEmpty());
    }
    const Model daeBack(dae, false);
    EXPECT_EQ(daeBack.nodes.size(), model.nodes.size() + 2);
    EXPECT_EQ(ka::testing::NodeNames(daeBack), QStringList({"RootNode", "Root", "A", "B", "Camera"}));
    EXPECT_EQ(daeBack.nodes[3].transformation, model.nodes[2].transformation);
    const Model stlBack(stl, false);
    EXPECT_EQ(TriangleCount(stlBack), faces);

    // The exported texture comes back on the material that uses it.
    const Model objBack(obj, false);
    bool textured = false;
    for (const Material& m : objBack.materials)
        textured = textured || m.Source(Material::Diffuse).textureenabled;
    EXPECT_TRUE(textured);

    // assimp's own tool reads the same counts.
    for (const QString& path : {dae, obj, stl}) {
        SCOPED_TRACE(path.toStdString());
        int code = -1;
        const QString info = RunTool("assimp", {"info", path}, &code);
        EXPECT_EQ(code, 0) << info.toStdString();
        EXPECT_EQ(InfoNumber(info, "Faces"), faces) << info.toStdString();
        if (!path.endsWith(".stl")) {
            EXPECT_EQ(InfoNumber(info, "Meshes"), model.meshes.size()) << info.toStdString();
        }
    }
    const QString daeInfo = RunTool("assimp", {"info", dae});
    EXPECT_EQ(InfoNumber(daeInfo, "Nodes"), model.nodes.size() + 2) << daeInfo.toStdString();
    EXPECT_EQ(InfoNumber(daeInfo, "Cameras"), 1);

    // admesh reads the STL: every facet, two parts.
    int code = -1;
    const QString admesh = RunTool("admesh", {stl}, &code);
    EXPECT_EQ(code, 0) << admesh.toStdString();
    EXPECT_EQ(InfoNumber(admesh, "Number of facets"), faces) << admesh.toStdString();
    EXPECT_EQ(InfoNumber(admesh, "Number of parts"), 2) << admesh.toStdString();

    // xmllint finds a well-formed Collada file.
    const QString lint = RunTool("xmllint", {"--noout", dae}, &code);
    EXPECT_EQ(code, 0) << lint.toStdString();
    EXPECT_TRUE(lint.trimmed().isEmpty()) << lint.toStdString();
}

TEST(ExportSceneTest, CameraOverridesAndNames)
{
    QTemporaryDir dir;
    Model model = ExportTestModel();
    model.nodes[1].name = QString(1100, QChar(0x00E9)); // 2200 bytes in UTF-8
    Model::Overrides overrides;
    QMatrix4x4 lift;
    lift.translate(0, 0, 7);
    overrides.insert(model.nodes[2].Id(), lift);
    const QString path = dir.filePath("cam.dae");
    ASSERT_EQ(model.BuildExportScene(path, 0, overrides, ExportView(), nullptr, 2, 20000, 45), 0);

    std::unique_ptr<const aiScene, void (*)(const aiScene*)> scene(aiImportFile(path.toUtf8().constData(), 0),
                                                                   aiReleaseImport);
    ASSERT_TRUE(scene);
    const aiNode* root = scene->mRootNode;
    ASSERT_EQ(root->mNumChildren, 2u);
    EXPECT_STREQ(root->mChildren[1]->mName.C_Str(), "Camera");
    ASSERT_EQ(scene->mNumCameras, 1u);
    EXPECT_NEAR(scene->mCameras[0]->mHorizontalFOV, 0.7853982f, 1e-4f);
    EXPECT_NEAR(scene->mCameras[0]->mClipPlaneNear, 2.0f, 1e-4f);
    EXPECT_NEAR(scene->mCameras[0]->mClipPlaneFar, 20000.0f, 1e-2f);
    // The camera node carries the inverse view: the eye at z = 50.
    EXPECT_NEAR(root->mChildren[1]->mTransformation.d4 + root->mChildren[1]->mTransformation.c4, 51.0f, 1e-3f);
    const aiNode* modelRoot = root->mChildren[0];
    ASSERT_EQ(modelRoot->mNumChildren, 2u);
    // Transformation times override: (0, 3, 0) then (0, 0, 7).
    const aiMatrix4x4& b = modelRoot->mChildren[1]->mTransformation;
    EXPECT_FLOAT_EQ(b.b4, 3.0f);
    EXPECT_FLOAT_EQ(b.c4, 7.0f);
    // The long name is cut to at most 1023 bytes on a character boundary (the Collada reader
    // names nodes by their ids, so the name is read from the file itself).
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("name=\"(\u00E9+)\"")).match(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(name.hasMatch());
    EXPECT_EQ(name.captured(1).toUtf8().size(), 1022);
}

// Meshes without a name take the name of the nearest named node carrying or holding them, else the
// model's, numbered apart from every other exported name; named meshes keep theirs, shared or not.
// OBJ groups and Collada geometries read back by python.
TEST(ExportSceneTest, MeshesWithoutANameTakeTheirNodesNameNumberedApart)
{
    QTemporaryDir dir;
    Model model;
    model.metadata.name = QStringLiteral("Pack");
    const QString longName(600, QChar(0x00E9)); // 1200 bytes in UTF-8, past the 1023 a name holds
    struct Row
    {
        QString mesh;
        QString node;
        QString holder; // the node's parent's name; the unnamed root when empty
    };
    const Row rows[] = {
        {QStringLiteral("Lid"), QStringLiteral("Lid node"), QString()},
        {QString(), QStringLiteral("Cap"), QString()},
        {QString(), QString(), QStringLiteral("Bottle")},
        {QStringLiteral("  "), QStringLiteral("lid"), QString()},
        {QString(), QString(), QString()},
        {QString(), QStringLiteral("Cap"), QString()},
        {QStringLiteral("Lid"), QStringLiteral("Second lid"), QString()},
        {QString(), longName, QString()},
        {QString(), longName, QString()},
    };
    const int root = AppendNode(model, QString(), -1);
    for (const Row& row : rows) {
        ka::Mesh mesh = BuildBoxMesh(1, QVector3D(float(model.meshes.size()) * 3, 0, 0));
        mesh.name = row.mesh;
        model.meshes.append(mesh);
        const int parent = row.holder.isEmpty() ? root : AppendNode(model, row.holder, root);
        AppendNode(model, row.node, parent, {quint32(model.meshes.size() - 1)});
    }
    model.materials = {Material()};
    const QString cut = longName.left(1003 / 2);
    QStringList expected{QStringLiteral("Lid"), QStringLiteral("Cap"), QStringLiteral("Bottle"), QStringLiteral("lid1"),
                         QStringLiteral("Pack"), QStringLiteral("Cap1"), QStringLiteral("Lid"), cut, cut + QLatin1Char('1')};
    expected.sort();

    const char* script = R"(import sys, xml.etree.ElementTree as ET
path = sys.argv[1]
if path.endswith('.obj'):
    for line in open(path, encoding='utf-8'):
        if line.startswith('g '):
            print(line[2:].rstrip('\n'))
else:
    for e in ET.parse(path).iter():
        if e.tag.endswith('}geometry'):
            print(e.get('name'))
)";
    for (const char* file : {"names.obj", "names.dae"}) {
        SCOPED_TRACE(file);
        const QString path = dir.filePath(QLatin1String(file));
        ASSERT_EQ(model.BuildExportScene(path, QString(file).endsWith("obj") ? 1 : 0, Model::NoOverrides(),
                                         ExportView(), nullptr, 2, 20000, 45),
                  0);
        QStringList names = RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), path})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        names.sort();
        EXPECT_EQ(names.join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString());
    }
}

class CancelAfter : public ka::Progress
{
public:
    explicit CancelAfter(int polls) : m_polls(polls) {}
    bool cancelled() const override { return ++m_seen > m_polls; }
    mutable int m_seen = 0;

private:
    int m_polls;
};

TEST(ExportSceneTest, ResultsForCancelNothingAndUnknownFormats)
{
    QTemporaryDir dir;
    const Model model = ExportTestModel();
    // Format 2 has no exporter.
    EXPECT_EQ(model.BuildExportScene(dir.filePath("a.xyz"), 2, Model::NoOverrides(), ExportView(), nullptr, 2, 20000,
                                     45),
              Model::ExportFailed);
    // Cancelling at any poll writes no model file and leaves the progress balanced.
    for (int polls = 0; polls < 7; ++polls) {
        SCOPED_TRACE(polls);
        CancelAfter progress(polls);
        const QString path = dir.filePath("c" + QString::number(polls) + ".obj");
        EXPECT_EQ(model.BuildExportScene(path, 1, Model::NoOverrides(), ExportView(), &progress, 2, 20000, 45),
                  Model::ExportCancelled);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(progress.Sections().size(), 1);
    }
    CancelAfter late(1000);
    EXPECT_EQ(model.BuildStlExportScene(dir.filePath("ok.stl"), Model::NoOverrides(), &late), Model::ExportWritten);
    EXPECT_EQ(late.Sections().size(), 1);

    // No meshes: nothing written, and said so.
    Model empty;
    empty.materials.append(Material());
    AppendNode(empty, "Root", -1);
    EXPECT_EQ(empty.BuildExportScene(dir.filePath("e.dae"), 0, Model::NoOverrides(), ExportView(), nullptr, 2, 20000, 45),
              Model::ExportNothing);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("e.dae")));

    // Meshes but no materials still export.
    Model bare = ExportTestModel();
    bare.materials.clear();
    for (ka::Mesh& mesh : bare.meshes)
        mesh.materialIndex = 0;
    for (const char* name : {"bare.obj", "bare.dae"}) {
        const QString path = dir.filePath(name);
        EXPECT_EQ(bare.BuildExportScene(path, QString(name).endsWith("obj") ? 1 : 0, Model::NoOverrides(), ExportView(),
                                        nullptr, 2, 20000, 45),
                  Model::ExportWritten)
            << name;
        EXPECT_EQ(TriangleCount(Model(path, false)), TriangleCount(bare)) << name;
    }

    // A folder that does not exist fails and writes nothing.
    EXPECT_EQ(model.BuildStlExportScene(dir.filePath("no/such/x.stl"), Model::NoOverrides(), nullptr),
              Model::ExportFailed);
}

TEST(ExportSceneTest, SkippedMeshesKeepTheirIndicesAndFoldsUnbend)
{
    QTemporaryDir dir;
    Model model = ExportTestModel();
    // A third mesh no node uses, and a flagged one on a node: both export as empty meshes.
    model.meshes.append(BuildBoxMesh(1, QVector3D(20, 0, 0)));
    ka::Mesh flagged = BuildBoxMesh(1, QVector3D(30, 0, 0));
    flagged.flags |= 0x20;
    model.meshes.append(flagged);
    AppendNode(model, "Flagged", model.rootNode, {3});
    EXPECT_EQ(model.NodesUsingMesh(model.rootNode, model.meshes[2].Id()), QVector<int>());
    EXPECT_EQ(model.NodesUsingMesh(model.rootNode, model.meshes[0].Id()), QVector<int>({model.nodes[1].Id()}));
    const QString path = dir.filePath("skip.obj");
    ASSERT_EQ(model.BuildExportScene(path, 1, Model::NoOverrides(), ExportView(), nullptr, 2, 20000, 45), 0);
    EXPECT_EQ(TriangleCount(Model(path, false)), TriangleCount(ExportTestModel()));

    // A weighted mesh under a fold node: weight-0 vertices are stored in the fold's own space.
    Model fold;
    ka::Mesh flap = BuildBoxMesh(2);
    flap.weights = QVector<float>(flap.vertices.size(), 0.0f);
    flap.weights[7] = 0.5f;
    fold.meshes = {flap};
    fold.materials = {Material()};
    const int root = AppendNode(fold, "Root", -1);
    const int hinge = AppendNode(fold, "Hinge", root);
    fold.nodes[hinge].modifiers.append(ka::NodeModifier(3));
    fold.nodes[hinge].transformation.translate(100, 0, 0);
    AppendNode(fold, "Flap", hinge, {0});
    const QString foldPath = dir.filePath("fold.obj");
    ASSERT_EQ(fold.BuildExportScene(foldPath, 1, Model::NoOverrides(), ExportView(), nullptr, 2, 20000, 45), 0);
    std::unique_ptr<const aiScene, void (*)(const aiScene*)> scene(
        aiImportFile(foldPath.toUtf8().constData(), 0), aiReleaseImport);
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    int moved = 0, kept = 0;
    for (unsigned v = 0; v < scene->mMeshes[0]->mNumVertices; ++v) {
        const float x = scene->mMeshes[0]->mVertices[v].x;
        // World x is the hinge's 100 plus the stored position: unbent vertices land at -1 or 1.
        if (std::abs(std::abs(x) - 1.0f) < 1e-4f)
            ++moved;
        else if (std::abs(x - 101.0f) < 1e-4f)
            ++kept;
    }
    EXPECT_GT(moved, 0);
    EXPECT_GT(kept, 0);
}

} // namespace

// The program's lengths are millimetres: a 60 mm cube's Collada file says so in its unit (one
// unit is 0.001 m, read by xmllint), and assimp's own tool, which applies the unit, finds a cube
// 0.06 m across; OBJ, which has no unit, keeps the millimetre numbers.
TEST(ExportSceneTest, ColladaDeclaresMillimetres)
{
    QTemporaryDir dir;
    Model model;
    model.meshes = {BuildBoxMesh(60, QVector3D(30, 30, 30))};
    Material plain;
    plain.SetName("plain");
    model.materials = {plain};
    AppendNode(model, "Cube", -1, {0});
    const QString dae = dir.filePath("cube.dae");
    const QString obj = dir.filePath("cube.obj");
    ASSERT_EQ(model.BuildExportScene(dae, 0, Model::NoOverrides(), ExportView(), nullptr, 2, 20000, 45), 0);
    ASSERT_EQ(model.BuildExportScene(obj, 1, Model::NoOverrides(), ExportView(), nullptr, 2, 20000, 45), 0);

    int code = -1;
    const QString unit =
        RunTool("xmllint", {"--xpath", "string(//*[local-name()='asset']/*[local-name()='unit']/@meter)", dae}, &code);
    EXPECT_EQ(code, 0) << unit.toStdString();
    EXPECT_NEAR(unit.trimmed().toDouble(), 0.001, 1e-9) << unit.toStdString();

    const auto extent = [](const QString& info) {
        const QRegularExpression re(QStringLiteral("Maximum point\\s*\\(([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)\\)"));
        const QRegularExpressionMatch m = re.match(info);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    const QString daeInfo = RunTool("assimp", {"info", dae}, &code);
    EXPECT_EQ(code, 0) << daeInfo.toStdString();
    EXPECT_NEAR(extent(daeInfo), 0.06, 1e-6) << daeInfo.toStdString();
    const QString objInfo = RunTool("assimp", {"info", obj}, &code);
    EXPECT_NEAR(extent(objInfo), 60.0, 1e-4) << objInfo.toStdString();
}
