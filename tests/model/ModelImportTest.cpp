// 3D file import through assimp: fixtures written here (OBJ with materials and textures,
// Collada with a node of three meshes, UV sets and vertex colours), resources and failures.

#include "model/core/Exception.h"
#include "model/ImportLog.h"
#include "model/LiveModelCount.h"
#include "model/Model.h"
#include "support/HostileInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using ka::Material;
using ka::Model;

void WriteImportFixture(const QString& path, const QByteArray& text)
{
    // The file is closed when this object goes out of scope, so the import that follows reads the
    // whole text from disk.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Two quads, one per material; Wood's texture lies in "Textures/", Red's is missing.
void WriteTwoMaterialObj(const QString& folder)
{
    WriteImportFixture(folder + "/two.obj", "mtllib two.mtl\n"
                                            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                            "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                            "g red\nusemtl Red\nf 1/1 2/2 3/3 4/4\n"
                                            "g wood\nusemtl Wood\nf 5/1 6/2 7/3 8/4\n");
    // The material names its texture without a folder. It is found only if the import also looks
    // in "Textures" below the model's folder.
    WriteImportFixture(folder + "/two.mtl", "newmtl Red\nKd 1 0 0\nNs 64\nmap_Kd missing.png\n"
                                            "newmtl Wood\nKd 0.5 0.25 1\nd 0.5\nmap_Kd wood.png\n");
    ASSERT_TRUE(QDir(folder).mkpath("Textures"));
    // Width and height differ, so a picture with its sides swapped would show in the size check.
    QImage wood(8, 4, QImage::Format_RGB32);
    wood.fill(qRgb(120, 80, 40));
    ASSERT_TRUE(wood.save(folder + "/Textures/wood.png"));
}

int MaterialIndexNamed(const Model& model, const QString& name)
{
    // Tests look materials up by name because they do not rely on the order in which the import
    // lists them. The result is -1 when no material has the name, so callers check it before using
    // it as an index.
    for (int i = 0; i < model.materials.size(); ++i)
        if (model.materials[i].Name() == name)
            return i;
    return -1;
}

TEST(ModelImportTest, ObjWithTwoMaterialsFoundAndMissingTextures)
{
    QTemporaryDir dir;
    WriteTwoMaterialObj(dir.path());
    const QString path = dir.filePath("two.obj");
    // The second argument chooses the minimal import; false asks for the ordinary one.
    Model model(path, false);

    EXPECT_EQ(model.metadata.filename, path);
    EXPECT_EQ(model.metadata.name, "two.obj");
    // The import leaves the search trees unbuilt and marks them stale.
    EXPECT_TRUE(model.flags & Model::TreesOutOfDate);
    EXPECT_EQ(model.unitScale, 0.0f);
    ASSERT_EQ(model.meshes.size(), 2);
    EXPECT_EQ(model.materials.size(), 2);
    const int red = MaterialIndexNamed(model, "Red");
    const int wood = MaterialIndexNamed(model, "Wood");
    ASSERT_GE(red, 0);
    ASSERT_GE(wood, 0);

    // Red: colour, shininess 64 as gloss 0.5, its texture reported missing with the stored path.
    const Material& r = model.materials[red];
    EXPECT_EQ(r.Source(Material::Diffuse).colour, QColor(255, 0, 0));
    // A texture that cannot be read must not stay enabled, or the material would refer to a
    // picture it does not have.
    EXPECT_FALSE(r.Source(Material::Diffuse).textureenabled);
    EXPECT_FLOAT_EQ(r.Source(Material::Shininess).value, 0.5f);
    ASSERT_EQ(model.missingTextures.size(), 1);
    // The entry holds the material's index and the channel, which together say where the picture
    // belongs once it is found.
    EXPECT_EQ(model.missingTextures[0].materialIndex, red);
    EXPECT_EQ(model.missingTextures[0].channel, int(Material::Diffuse));
    EXPECT_EQ(model.missingTextures[0].textureType, 0);
    // The path is the one written in the material file, not the place where the import looked for
    // it.
    EXPECT_EQ(model.missingTextures[0].path, "missing.png");

    // Wood: the texture from "Textures/", and opacity 0.5 makes it transparent and two-sided.
    const Material& w = model.materials[wood];
    const Material::ColourSource& diffuse = w.Source(Material::Diffuse);
    EXPECT_TRUE(diffuse.textureenabled);
    ASSERT_EQ(diffuse.texturevector.size(), 1);
    EXPECT_EQ(diffuse.texturevector[0].size(), QSize(8, 4));
    // PNG stores colours without loss, so the pixel can be compared exactly.
    EXPECT_EQ(diffuse.texturevector[0].pixel(3, 2), qRgb(120, 80, 40));
    EXPECT_EQ(diffuse.texturetype, 0);
    // Colour parts are cut off, not rounded: 0.5 of 255 is 127.5 and becomes 127, and 0.25 gives
    // 63.75 and becomes 63.
    EXPECT_EQ(diffuse.colour, QColor(127, 63, 255));
    EXPECT_FLOAT_EQ(w.Source(Material::Opacity).value, 0.5f);
    EXPECT_TRUE(w.Transparent());
    EXPECT_TRUE(w.TwoSided());

    // Every triangle mesh hangs on a node of its own; UV sets of two components.
    for (int m = 0; m < model.meshes.size(); ++m) {
        EXPECT_EQ(model.NodeIdsWithMesh(m).size(), 1) << m;
        // There are eight slots for UV sets. The file gives one set of two values per corner, so
        // the first slot holds 2 and the others 0.
        EXPECT_EQ(model.meshes[m].numUVComponents, (QVector<quint32>{2, 0, 0, 0, 0, 0, 0, 0}));
        // A quad is cut into two triangles.
        EXPECT_EQ(model.meshes[m].faces.FaceCount(3), 2);
    }
}

// A model's textures are read by the picture loader: each TIFF every road must refuse is refused
// within the hostile inputs' bounds and reported missing under the name the material gives, while a
// whole TIFF becomes the material's texture.
TEST(ModelImportTest, TiffTexturesTakeThePictureChecks)
{
    QTemporaryDir dir;
    QList<std::pair<QByteArray, QByteArray>> rows = ka::testing::HostileTiffs();
    // The one good picture shows that TIFF textures are read at all. Without it, the refusals
    // would also pass if no TIFF were ever accepted.
    rows.append({"whole-jpeg", ka::testing::JpegTiff(ka::testing::PhotoLikePicture(64, 48))});
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name.constData());
        // An empty array means that the input could not be made, and the message names the tool to
        // look for.
        ASSERT_FALSE(bytes.isEmpty()) << "tiffcp";
        const QString texture = QString::fromLatin1(name) + QStringLiteral(".tif");
        WriteImportFixture(dir.filePath(texture), bytes);
        // The model and material files are written anew in each round under the same names, while
        // the textures keep names of their own.
        WriteImportFixture(dir.filePath("textured.obj"), "mtllib textured.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
                                                        "vt 0 0\nvt 1 0\nvt 1 1\nusemtl Label\nf 1/1 2/2 3/3\n");
        WriteImportFixture(dir.filePath("textured.mtl"), "newmtl Label\nKd 1 1 1\nmap_Kd " + texture.toLatin1() + "\n");
        std::unique_ptr<Model> model;
        // The model is built inside the measured call so that the cost covers the whole import.
        // The pointer lives outside it because the checks below still need the model.
        const ka::testing::Cost cost =
            ka::testing::Measure([&] { model = std::make_unique<Model>(dir.filePath("textured.obj"), false); });
        ASSERT_EQ(model->materials.size(), 1);
        const Material::ColourSource& diffuse = model->materials[0].Source(Material::Diffuse);
        if (name == "whole-jpeg") {
            EXPECT_TRUE(diffuse.textureenabled);
            ASSERT_EQ(diffuse.texturevector.size(), 1);
            EXPECT_EQ(diffuse.texturevector[0].size(), QSize(64, 48));
            // The good picture is not held to the bounds for hostile inputs, nor may it be
            // reported missing.
            continue;
        }
        ka::testing::ExpectHostileInputBounds(cost, QStringLiteral("model texture ") + texture);
        // A refused texture does not fail the import: the model is there with its material, and
        // only the picture is reported missing.
        EXPECT_FALSE(diffuse.textureenabled);
        ASSERT_EQ(model->missingTextures.size(), 1);
        EXPECT_EQ(model->missingTextures[0].path, texture);
    }
}

// One node carrying three triangle meshes; the first has two UV sets (2 and 3 components) and
// vertex colours.
QByteArray ThreeMeshCollada()
{
    QByteArray geometries;
    for (int g = 0; g < 3; ++g) {
        // The number goes into the identifiers and also into the third vertex, (0, 1, g). The
        // three triangles therefore differ in shape as well as in name.
        const QByteArray id = "mesh" + QByteArray::number(g);
        const bool rich = g == 0;
        geometries += "<geometry id=\"" + id + "\" name=\"" + id + "\"><mesh>"
                      "<source id=\"" + id + "-p\"><float_array id=\"" + id + "-pa\" count=\"9\">0 0 0 1 0 0 0 1 "
                      + QByteArray::number(g) + "</float_array><technique_common><accessor source=\"#" + id
                      + "-pa\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" "
                        "type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>";
        // The second UV set has a constant third value, 0.5, and the colour is the same at all
        // three corners, so a test may look at any vertex whatever order the import gives them.
        if (rich)
            geometries += "<source id=\"uv0\"><float_array id=\"uv0a\" count=\"6\">0 0 1 0 0 1</float_array>"
                          "<technique_common><accessor source=\"#uv0a\" count=\"3\" stride=\"2\"><param name=\"S\" "
                          "type=\"float\"/><param name=\"T\" type=\"float\"/></accessor></technique_common></source>"
                          "<source id=\"uv1\"><float_array id=\"uv1a\" count=\"9\">0 0 0.5 1 0 0.5 0 1 0.5"
                          "</float_array><technique_common><accessor source=\"#uv1a\" count=\"3\" stride=\"3\">"
                          "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/><param name=\"P\" "
                          "type=\"float\"/></accessor></technique_common></source>"
                          "<source id=\"col\"><float_array id=\"cola\" count=\"12\">1 0.5 0 1 1 0.5 0 1 1 0.5 0 1"
                          "</float_array><technique_common><accessor source=\"#cola\" count=\"3\" stride=\"4\">"
                          "<param name=\"R\" type=\"float\"/><param name=\"G\" type=\"float\"/><param name=\"B\" "
                          "type=\"float\"/><param name=\"A\" type=\"float\"/></accessor></technique_common></source>";
        // All inputs share offset 0, so one index in the list of corners picks position, UV and
        // colour together, and "0 1 2" is enough for the triangle.
        geometries += "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id
                      + "-p\"/></vertices><triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#" + id
                      + "-v\" offset=\"0\"/>";
        if (rich)
            geometries += "<input semantic=\"TEXCOORD\" source=\"#uv0\" offset=\"0\" set=\"0\"/>"
                          "<input semantic=\"TEXCOORD\" source=\"#uv1\" offset=\"0\" set=\"1\"/>"
                          "<input semantic=\"COLOR\" source=\"#col\" offset=\"0\" set=\"0\"/>";
        geometries += "<p>0 1 2</p></triangles></mesh></geometry>";
    }
    // Collada writes matrices row by row, so the 5 in fourth place is a move along x.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
           "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>"
           "<library_geometries>"
           + geometries
           + "</library_geometries><library_visual_scenes><visual_scene id=\"scene\" name=\"scene\">"
             "<node id=\"holder\" name=\"holder\"><matrix>1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1</matrix>"
             "<instance_geometry url=\"#mesh0\"/><instance_geometry url=\"#mesh1\"/>"
             "<instance_geometry url=\"#mesh2\"/></node></visual_scene></library_visual_scenes>"
             "<scene><instance_visual_scene url=\"#scene\"/></scene></COLLADA>";
}

TEST(ModelImportTest, ColladaNodeOfThreeMeshesIsSplitWithUvSetsAndColours)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("three.dae");
    WriteImportFixture(path, ThreeMeshCollada());
    Model model(path, false);

    ASSERT_EQ(model.meshes.size(), 3);
    // The file has one node with three meshes. The import gives each mesh a node of its own, so
    // with the root there are four.
    ASSERT_EQ(model.nodes.size(), 4);
    EXPECT_EQ(model.rootNode, 0);
    const ka::Node& root = model.nodes[0];
    EXPECT_EQ(root.parent, -1);
    EXPECT_TRUE(root.transformation.isIdentity());
    EXPECT_EQ(model.unitScale, 0.0f);
    EXPECT_EQ(root.children, (QVector<quint32>{1, 2, 3}));
    // The three nodes repeat the matrix of the one they came from. If they shared it in any other
    // way, the meshes would no longer lie where the file puts them.
    QMatrix4x4 placed;
    placed.translate(5, 0, 0);
    for (int n = 1; n <= 3; ++n) {
        const ka::Node& node = model.nodes[n];
        // The name is repeated too, so nodes made by the split can be told apart by identifier but
        // not by name.
        EXPECT_EQ(node.name, "holder");
        EXPECT_EQ(node.parent, 0);
        EXPECT_EQ(node.transformation, placed);
        EXPECT_EQ(node.origTransformation, placed);
        EXPECT_TRUE(node.children.isEmpty());
        ASSERT_EQ(node.meshes.size(), 1);
        // Nodes follow the order of the meshes: node 1 carries mesh 0, node 2 mesh 1 and node 3
        // mesh 2.
        EXPECT_EQ(node.meshes[0], quint32(n - 1));
    }
    EXPECT_NE(model.nodes[2].Id(), model.nodes[1].Id());
    EXPECT_NE(model.nodes[3].Id(), model.nodes[2].Id());

    const ka::Mesh& rich = model.meshes[0];
    // Two components are noted for the second set as well, though its source has three values per
    // vertex. The third value is not lost, as the check of z further down shows.
    EXPECT_EQ(rich.numUVComponents, (QVector<quint32>{2, 2, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(rich.textureCoords.size(), 2);
    ASSERT_EQ(rich.colors.size(), 1);
    ASSERT_EQ(rich.colors[0].size(), rich.vertices.size());
    // 0.5 of 255 is cut off to 127, as with the material colours.
    EXPECT_EQ(rich.colors[0][0], QColor(255, 127, 0, 255));
    EXPECT_EQ(rich.textureCoords[1][0].z(), 0.5f);
    // The fixture has no normals or tangents, so the import worked them out, one per vertex.
    EXPECT_EQ(rich.normals.size(), rich.vertices.size());
    EXPECT_EQ(rich.tangents.size(), rich.vertices.size());
    // A mesh without UV sets still has the eight slots, filled with 0.
    EXPECT_EQ(model.meshes[1].numUVComponents, QVector<quint32>(8, 0u));
    EXPECT_TRUE(model.meshes[1].colors.isEmpty());
    // The collada reader gives every mesh a material; one default remains.
    EXPECT_EQ(model.materials.size(), 1);
}

TEST(ModelImportTest, ColladaUnitsArriveInTheRootMatrix)
{
    // The import library applies a Collada file's unit to the root itself and reports no unit,
    // so the model's unit scale stays 0 and the root carries the library's scale.
    QTemporaryDir dir;
    const QString path = dir.filePath("cm.dae");
    // The rest of the scene stays the same, so a scale found in the root can come from the unit
    // alone.
    WriteImportFixture(path, ThreeMeshCollada().replace("<unit name=\"meter\" meter=\"1\"/>",
                                                        "<unit name=\"centimeter\" meter=\"0.01\"/>"));
    Model model(path, false);
    EXPECT_EQ(model.unitScale, 0.0f);
    // The first scene, in metres, leaves the root an identity, so with centimetres its first
    // diagonal entry is 0.01.
    EXPECT_FLOAT_EQ(model.nodes[0].transformation(0, 0), 0.01f);
    EXPECT_EQ(model.nodes[0].origTransformation, model.nodes[0].transformation);
}

TEST(ModelImportTest, ImportsRunOnSeveralThreadsAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("three.dae");
    WriteImportFixture(path, ThreeMeshCollada());
    // Four threads add to this counter. They only count good imports and leave the comparison to
    // the main thread after the join.
    std::atomic<int> imported{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                // The threads share one file, which they just read, and build models of their own.
                // An exception leaving a thread would end the whole test program, so a failed
                // import cannot go unnoticed.
                const Model model(path, false);
                if (model.meshes.size() == 3 && model.nodes.size() == 4)
                    ++imported;
            }
        });
    // Joining comes first, so that the counter is final and the temporary folder outlives the last
    // read.
    for (std::thread& worker : workers)
        worker.join();
    // Four threads of five rounds each.
    EXPECT_EQ(imported, 20);
}

TEST(ModelImportTest, MinimalImportKeepsTheFileVertices)
{
    QTemporaryDir dir;
    WriteTwoMaterialObj(dir.path());
    // The ordinary import joins the shared corners; the minimal one keeps one vertex per corner
    // as the file lists them.
    Model minimal(dir.filePath("two.obj"), true);
    int vertices = 0;
    for (const ka::Mesh& mesh : minimal.meshes)
        vertices += mesh.vertices.size();
    // Two quads of four corners give 8. A separate vertex for each triangle corner would give 6
    // per quad, 12 in all.
    EXPECT_EQ(vertices, 8);
}

TEST(ModelImportTest, ResourcePathsLinesAndFailures)
{
    // The path starts with ":/", so the model comes from the program's Qt resources and not from a
    // file on disk.
    Model cube(":/test/cube.obj", false);
    EXPECT_EQ(cube.metadata.name, "cube.obj");
    ASSERT_EQ(cube.meshes.size(), 1);
    // Six sides of two triangles each.
    EXPECT_EQ(cube.meshes[0].faces.FaceCount(3), 12);
    EXPECT_EQ(cube.meshes[0].vertices.size(), 8); // smooth normals let the corners join again

    QTemporaryDir dir;
    // A mesh of lines is kept but no node carries it.
    WriteImportFixture(dir.filePath("lines.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2\nf 1 2 3\n");
    // The file holds one line and one triangle on the same vertices. The import puts them into
    // separate meshes, and the one of lines must not reach a node.
    Model lines(dir.filePath("lines.obj"), false);
    int lineMeshes = 0;
    for (int m = 0; m < lines.meshes.size(); ++m) {
        if (lines.meshes[m].primitiveTypes == 2) {
            ++lineMeshes;
            EXPECT_TRUE(lines.NodeIdsWithMesh(m).isEmpty());
        }
    }
    // Without this count the loop would also pass if the line had been dropped on import.
    EXPECT_EQ(lineMeshes, 1);

    // A missing file, the path of a folder and a missing resource should fail in the same way,
    // with the path in the message.
    for (const QString& bad : {dir.filePath("none.obj"), dir.filePath("folder/"), QString(":/test/none.dae")}) {
        try {
            Model failed(bad, false);
            ADD_FAILURE() << "imported " << bad.toStdString();
        } catch (const ka::Exception& e) {
            EXPECT_TRUE(e.Message().startsWith("Unable to import 3D file " + bad)) << e.Message().toStdString();
            EXPECT_EQ(e.Code(), 0);
        }
    }
    // A binary STL is 80 bytes of header, 4 bytes of face count and 50 bytes per face. Here the
    // count is 0, so the file should end after 84 bytes, and the two bytes behind it do not fit.
    WriteImportFixture(dir.filePath("corrupt.stl"), QByteArray(84, '\0') + QByteArray("\xff\xff", 2));
    EXPECT_THROW(Model(dir.filePath("corrupt.stl"), false), ka::Exception);
}

TEST(ModelImportTest, FacesTooCostlyToCutIntoTrianglesAreRefusedBeforeTheSteps)
{
    QString failure;
    // The models are made by a script when the test runs. If that fails the returned folder is
    // empty, and the text in failure says why.
    const QString fixtures = ka::testing::MakeScriptFixtures(
        ka::testing::SourceDir() + QStringLiteral("/tests/model/hostile_models.py"), QStringLiteral("models"), &failure);
    ASSERT_FALSE(fixtures.isEmpty()) << failure.toStdString();
    const struct
    {
        const char* file;
        const char* message; // after the path; empty: the file imports
    } cases[] = {
        {"corners.obj", " has a face of more than 10000 corners"},
        {"polygons.obj", " has more large polygons than can be cut into triangles"},
        {"ok.obj", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case gets a temporary folder of its own, so whatever an import leaves behind can be
        // seen at the end of the round.
        const ka::testing::PrivateTemporaryFolder temporary;
        const QString path = fixtures + QLatin1Char('/') + QLatin1String(c.file);
        QString message;
        int triangles = 0;
        // The exception is caught inside the measured call, so a refusal is held to the same
        // limits as an import that goes through. The message stays empty when nothing is thrown.
        const ka::testing::Cost cost = ka::testing::Measure([&] {
            try {
                const Model model(path, false);
                for (const ka::Mesh& mesh : model.meshes)
                    triangles += mesh.faces.FaceCount(3);
            } catch (const ka::Exception& e) {
                message = e.Message();
            }
        });
        // An empty text starts with its closing zero, so this is false for the file that has to
        // import.
        if (*c.message) {
            EXPECT_EQ(message.toStdString(), (path + QLatin1String(c.message)).toStdString());
        } else {
            EXPECT_EQ(message, QString());
            // The cube's quadrilaterals and the lid, cut (a sliver of the lid may go as degenerate).
            EXPECT_GE(triangles, 12 + 490);
            EXPECT_LE(triangles, 12 + 498);
        }
        ka::testing::ExpectHostileInputBounds(cost, QString::fromUtf8(c.file));
        // Neither a refused nor a finished import may leave files in the temporary folder.
        EXPECT_EQ(temporary.Entries(), QString());
    }
}

// Files given straight to the import: kinds the program does not import there (a PLY header of
// 10^9 vertices, a zipped Collada package) and damaged STL files (text after "solid" that is not
// STL, facets of more corners, numbers that are not finite, a binary face count that does not
// match the file) are refused before the import library reads them; whole STL files still import.
TEST(ModelImportTest, KindsNotImportedAndDamagedStlAreRefusedBeforeTheLibrary)
{
    QTemporaryDir dir;
    // The first word makes the file look like a text STL, while what follows is a fixed pattern of
    // bytes: 11, 84, 157 and so on. It is the same in every run, so a failure can be repeated.
    QByteArray garbage = "solid ";
    for (int i = 0; garbage.size() < 192; ++i)
        garbage += char((i * 73 + 11) & 0xff);
    QByteArray nanBinary(84, '\0');
    // The face count follows the 80 bytes of header, lowest byte first, so this makes it 1.
    nanBinary[80] = 1;
    // A face is twelve floats, the normal and three vertices, followed by two more bytes: 4 * 12 +
    // 2 = 50.
    QByteArray face(50, '\0');
    // The first 12 bytes are the normal, so x of the first vertex starts at 12. Floats are stored
    // lowest byte first, so bytes 14 and 15 are the top ones, and 0x7fc00000 is not a number.
    face[4 * 3 + 3] = char(0x7f);
    face[4 * 3 + 2] = char(0xc0); // a NaN x of the first vertex
    // At 84 + 50 = 134 bytes the size matches the count, so the number is the one thing wrong with
    // this file. Cut to 120 bytes, the same data falls short of its count.
    nanBinary += face;
    // One correct facet serves several cases: twice over it makes the whole file, and a copy with
    // one number replaced makes a text file that is wrong in that number alone.
    const QByteArray facet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n";
    const struct
    {
        const char* file;
        QByteArray bytes;
        const char* message; // after "Unable to import 3D file <path>"; empty: the file imports
    } cases[] = {
        {"vertices.ply",
         "ply\nformat ascii 1.0\nelement vertex 1000000000\nproperty float x\nproperty float y\nproperty float z\n"
         "end_header\n0 0 0\n",
         ": files of this kind are not imported"},
        {"package.zae", QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'), ": files of this kind are not imported"},
        {"garbage.stl", garbage, ": it is not a whole STL file"},
        {"corners.stl",
         "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 1 1 0\nendloop\n"
         "endfacet\nendsolid a\n",
         ": it is not a whole STL file"},
        {"nan.stl", "solid a\n" + QByteArray(facet).replace("vertex 1 0 0", "vertex nan 0 0") + "endsolid a\n",
         ": it is not a whole STL file"},
        {"nan-binary.stl", nanBinary, ": it is not a whole STL file"},
        {"short-binary.stl", nanBinary.left(120), ": it is not a whole STL file"},
        {"whole.stl", "solid a\n" + facet + facet + "endsolid a\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QLatin1String(c.file));
        WriteImportFixture(path, c.bytes);
        QString message;
        int triangles = 0;
        // The size is measured for refused files too. A refusal that first made room for the
        // 1000000000 vertices announced by the PLY header would show up here.
        const ka::testing::Cost cost = ka::testing::Measure([&] {
            try {
                const Model model(path, false);
                for (const ka::Mesh& mesh : model.meshes)
                    triangles += mesh.faces.FaceCount(3);
            } catch (const ka::Exception& e) {
                message = e.Message();
            }
        });
        // The whole file has two facets, so two triangles must arrive. If the import failed
        // instead, its message is printed with the count.
        if (*c.message)
            EXPECT_EQ(message.toStdString(), ("Unable to import 3D file " + path + QLatin1String(c.message)).toStdString());
        else
            EXPECT_EQ(triangles, 2) << message.toStdString();
        ka::testing::ExpectHostileInputBounds(cost, QString::fromUtf8(c.file));
    }
}

TEST(ModelImportTest, LiveModelsKeepTheLogStreamAttached)
{
    // Models may already be alive elsewhere in the process, so the checks are made relative to
    // this number.
    const int before = ka::LiveModelCount::Value();
    {
        Model imported(":/test/cube.obj", false);
        EXPECT_TRUE(ka::ImportLogStreamAttached());
        // A copy counts as a model of its own, although nothing was imported for it.
        Model copy(imported);
        EXPECT_EQ(ka::LiveModelCount::Value(), before + 2);
        // The temporary raises the count and lowers it again when it goes. Assigning to a model
        // that exists must not change the count, or it would drift away from the number of live
        // models.
        copy = Model();
        EXPECT_EQ(ka::LiveModelCount::Value(), before + 2);
    }
    EXPECT_EQ(ka::LiveModelCount::Value(), before);
    // The stream stays attached as long as some model is alive, so it is gone here unless there
    // were models before the test.
    EXPECT_EQ(ka::ImportLogStreamAttached(), before > 0);
}

} // namespace
