// Writes the seed corpora of the fuzz targets: small files of each kind the targets feed, made by
// the program's own writers, one folder per target under the folder given on the command line.
// The same build always writes the same files, so two runs leave the same folders.
//
//     zuno_fuzz_seeds <folder>

#include "model/ArchiveTestRecord.h" // tests/model: the record of the archive tests
#include "artwork/PdfTestWriter.h"    // tests/artwork: small PDF files written by hand
#include "carton/engine/DielineFuzzCoding.h" // tests/carton: the byte form of loose die-lines
#include "model/LabelTestModel.h"    // tests/model: labels stored as a model stores them

#include "carton/records/CartonEdge.h"
#include "document/Document.h"
#include "formats/u3d/U3dExporter.h"
#include "formats/u3d/U3dScene.h"
#include "formats/u3d/U3dSceneWriter.h"
#include "scene/LightMapProject.h"
#include "model/ByteBuffer.h"
#include "model/DistortionGridRequest.h"
#include "model/EditorLabelPacket.h"
#include "model/EditorMessageCodes.h"
#include "model/EditorModelRecord.h"
#include "model/core/Exception.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "model/ModelFile.h"
#include "model/SingleObjectFile.h"
#include "scene/CameraPreset.h"
#include "scene/Environment.h"
#include "scene/ShadowMap.h"
#include "shrink/SealedShrinkwrap.h"
#include "shrink/SleevedShrinkwrap.h"
#include "templates/BagTemplateInfo.h"
#include "templates/Shape.h"
#include "templates/Substrate.h"
#include "docks/online/WarrowProtocol.h"
#include "formats/ZipArchive.h"
#include "lighting/image/FloatImage.h"
#include "lighting/image/ImageFiles.h"
#include "materials/FresnelLens.h"
#include "materials/FresnelPattern.h"
#include "model/UVDataWriter.h"
#include "raytrace/HiresSettings.h"
#include "scene/DynamicBackground.h"
#include "templates/turned/DrawPointWriter.h"
#include "templates/turned/PointInfo.h"
#include "templates/turned/SpinnerShapeInfo.h"
#include "templates/turned/SpinnerShapeWriter.h"

#include <lcms2.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "RenderNodeSeeds.h"

#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>
#include <functional>

namespace {

QString g_root;

QString SeedPath(const char* target, const QString& name)
{
    const QString folder = g_root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

void WriteSeed(const char* target, const QString& name, const QByteArray& bytes)
{
    QFile file(SeedPath(target, name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw ka::Exception(QStringLiteral("Unable to write seed %1").arg(file.fileName()), 0);
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage Pattern(int width, int height, int shade)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(shade, 120, 255 - shade));
    painter.fillRect(width / 4, height / 4, width / 2, height / 2, QColor(230, 230, 230));
    return image;
}

ka::FloatImage FloatPattern(int width, int height)
{
    ka::FloatImage image(width, height, 3, ka::FloatImage::Tags::Colour);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.Pixel(x, y)[c] = 0.25f * c + 0.05f * x + 0.5f * y;
    return image;
}

// The single-object loader: every value kind at both archive versions, and a file cut short.
void ArchiveSeeds()
{
    ka::testing::AllKinds record;
    record.Fill();
    for (int version : {2, 4})
        ka::SaveSingleObject(SeedPath("archive", QStringLiteral("every-kind-v%1.zun").arg(version)), record, {}, version);
    const QByteArray whole = ReadBytes(SeedPath("archive", QStringLiteral("every-kind-v4.zun")));
    WriteSeed("archive", QStringLiteral("truncated.zun"), whole.left(whole.size() / 2));
}

// Materials with textures and labels stored as a model stores them.
void MaterialSeeds()
{
    ka::Material material;
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(Pattern(16, 16, 40), 0));
    material.SetSource(ka::Material::Bump, ka::Material::ColourSource(FloatPattern(4, 4), 0));
    ka::SaveSingleObject(SeedPath("material", QStringLiteral("textured.mat")), material);
    ka::testing::LabelModel model;
    ka::Label label;
    label.origin = ka::Label::Origin(quint32(model.nodes[2].Id()), quint32(model.meshes[1].Id()), 7, 0.2f, 0.3f, 0.5f);
    label.validNodes = {quint32(model.nodes[0].Id()), quint32(model.nodes[2].Id())};
    model.labels = {label};
    ka::SaveSingleObject(SeedPath("material", QStringLiteral("label-model.zun")), model);
}

// Messages of the artwork-editor link behind the byte that selects their reader:
// kind (0 label packet, 1 model list, 2 distortion grid) + 3 x (version - 1).
void EditorSeed(const QString& name, int kind, int version, const std::function<void(ka::ByteBuffer&)>& write)
{
    ka::ByteBuffer buffer(16, 16);
    write(buffer);
    WriteSeed("editor", name, char(kind + 3 * (version - 1)) + QByteArray(buffer.Data(), int(buffer.Size())));
}

void EditorSeeds()
{
    for (int version : {1, 3, 5}) {
        ka::EditorLabelPacket packet(version, 0);
        packet.records.resize(2);
        packet.records[0].name = "Front";
        packet.records[1].name = "Back";
        EditorSeed(QStringLiteral("packet-v%1.bin").arg(version), 0, version,
                   [&packet](ka::ByteBuffer& b) { packet.Write(b); });
    }
    ka::EditorModelRecord bottle;
    bottle.name = "Bottle";
    bottle.meshes = {{"Body", 0}, {"Cap", 1}};
    bottle.materialNames = {"Glass", "Plastic"};
    bottle.labelNames = {"Front", "Back"};
    bottle.layers = {{"Varnish", 0}, {"Foil", 1}};
    const std::vector<ka::EditorModelRecord> models = {bottle, ka::EditorModelRecord()};
    EditorSeed(QStringLiteral("models.bin"), 1, 1, [&models](ka::ByteBuffer& b) { ka::EditorModelRecord::WriteList(b, models); });
    ka::DistortionGridRequest grid(7, 4, 3, -10.0f, 10.0f, 5.0f, -5.0f, 1, 100, {'Z', 'U', 'N', 'O', 0, 0, 0, 0});
    grid.points = {{0.0f, 0.0f}, {1.0f, 2.0f}, {3.0f, 4.0f}};
    EditorSeed(QStringLiteral("grid.bin"), 2, 1, [&grid](ka::ByteBuffer& b) { grid.Write(b); });

    // A connection's stream as the framer target reads it: its version byte, the chunk scale, then
    // the version pair and a distortion-grid request as the editor sends them, one after the other.
    ka::ByteBuffer stream(64, 64);
    stream.PutInt32(ka::EditorCode::kVern);
    stream.PutInt32(1);
    stream.PutInt32(0);
    stream.PutInt32(ka::EditorCode::kDstd);
    grid.Write(stream);
    const QByteArray connection(stream.Data(), int(stream.Size()));
    WriteSeed("editor_framer", QStringLiteral("version-and-grid.bin"), QByteArray("\0\0", 2) + connection);
    WriteSeed("editor_framer", QStringLiteral("version-and-grid-chunked.bin"), QByteArray("\0\7", 2) + connection);
}

// Client streams of a render node, each after the chunk-size byte the target reads first (whole
// messages at once, then seven bytes at a time).
void RenderNodeSeeds()
{
    for (const auto& seed : ka::fuzzseeds::RenderNodeSeeds()) {
        const QByteArray stream(reinterpret_cast<const char*>(seed.second.data()), int(seed.second.size()));
        WriteSeed("render_node", QString::fromStdString(seed.first), QByteArray("\xff", 1) + stream);
        WriteSeed("render_node", QStringLiteral("chunked-") + QString::fromStdString(seed.first), QByteArray("\7", 1) + stream);
    }
}

// Small maps, each with a small source image: a map without one rebuilds a 2048 × 1024 source on
// every load, which would slow the environment target to tens of inputs a second.
void EnvironmentSeeds()
{
    ka::Environment environment(Pattern(48, 8, 0), Pattern(48, 8, 10), Pattern(24, 4, 20),
                                {Pattern(48, 8, 30), Pattern(24, 4, 40)});
    environment.SetYaw(30);
    environment.brightness = 0.25f;
    environment.SetSourceImage(FloatPattern(16, 8));
    for (int version : {2, 4})
        ka::SaveSingleObject(SeedPath("environment", QStringLiteral("map-v%1.env").arg(version)), environment, {}, version);
}

const char* const kObj = "o box\nmtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
                         "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nusemtl red\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/2/1\n"
                         "g side\nf 1 2 6\nf 1 6 5\n";
const char* const kStl = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                         "endloop\nendfacet\nfacet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\n"
                         "endloop\nendfacet\nendsolid t\n";

// 3D files behind the byte that picks their kind (0 OBJ, 1 STL; 0x80 the minimal steps).
void ModelImportSeeds()
{
    WriteSeed("model_import", QStringLiteral("box.obj"), QByteArray(1, '\0') + kObj);
    WriteSeed("model_import", QStringLiteral("box-minimal.obj"), QByteArray(1, char(0x80)) + kObj);
    WriteSeed("model_import", QStringLiteral("square.stl"), QByteArray(1, '\1') + kStl);
}

// A library model made from an imported file, with a material of its own.
void ModelFileSeeds(const QString& scratch)
{
    const QString obj = scratch + QStringLiteral("/box.obj");
    QFile file(obj);
    if (!file.open(QIODevice::WriteOnly) || file.write(kObj) < 0)
        throw ka::Exception(QStringLiteral("Unable to write %1").arg(obj), 0);
    file.close();
    ka::Model model(obj, false);
    model.metadata.name = QStringLiteral("Box");
    ka::SaveModel(SeedPath("model_file", QStringLiteral("box.mdl")), model);
}

// Projects (behind a 0 byte) and STL files (behind a 1) for the document load.
void DocumentSeeds(const QString& scratch)
{
    ka::Document document(false);
    document.models.append(ka::Model(scratch + QStringLiteral("/box.obj"), false));
    const QString project = scratch + QStringLiteral("/box.zun");
    document.Save(project, true, 4);
    WriteSeed("document_load", QStringLiteral("box.zun"), QByteArray(1, '\0') + ReadBytes(project));
    WriteSeed("document_load", QStringLiteral("square.stl"), QByteArray(1, '\1') + kStl);
}

void LibraryFileSeeds()
{
    ka::CameraPreset preset;
    preset.name = QStringLiteral("Front");
    preset.pitch = 12.0f;
    preset.yaw = -30.0f;
    preset.panX = 4.0f;
    ka::SaveSingleObject(SeedPath("camera_preset", QStringLiteral("front.icp")), preset);

    const ka::ShadowMap map(QStringLiteral("Two lights"), {ka::ShadowLight(QStringLiteral("Key"), 40, 120, 80, 30, 10),
                                                           ka::ShadowLight(QStringLiteral("Fill"), 10, 300, 40, 60, 0)});
    ka::SaveSingleObject(SeedPath("shadow_map", QStringLiteral("two.ism")), map);

    ka::LightMapProject project(QStringLiteral("Studio"), map.lights, 1, 0,
                                {ka::ColorSlot(Qt::black, 0.0f), ka::ColorSlot(Qt::white, 1.0f)}, Qt::gray,
                                Pattern(16, 8, 90), 1.0f, 0.0f, 1.0f, 0.5f, 1.0f, false);
    ka::SaveSingleObject(SeedPath("lighting_project", QStringLiteral("studio.ilp")), project);
}

// Die-lines: a main section with lines, arcs and placed, mirrored and nested sub-blocks.
void DieLineSeeds()
{
    WriteSeed("cf2", QStringLiteral("blocks.cf2"),
              "$BOF\r\nV2\r\nORDER\r\nMAIN,box\r\nUM\r\nLL,0,0\r\nUR,100,100\r\nSCALE,1,1\r\n"
              "L,2,1,0,0,0,100,0,0,0\r\nL,3,1,0,100,0,100,50,0,0\r\nA,2,1,0,100,50,50,50,50,100,1,0,0\r\n"
              "C,TAB,10,10,90,1,1\r\nC,TAB,60,10,0,-1,1\r\nEND\r\nSUB,TAB\r\nL,2,1,0,0,0,10,0,0,0\r\n"
              "C,HOLE,5,5,0,1,1\r\nEND\r\nSUB,HOLE\r\nA,1,1,0,1,0,1,0,0,0,1,0,0\r\nEND\r\n$EOF\r\n");
    WriteSeed("cf2", QStringLiteral("inch.cf2"),
              "MAIN,inch\r\nUI\r\nL,2,1,0,0,0,4,0,0,0\r\nL,3,1,0,4,0,4,2,0,0\r\nEND\r\n");
    WriteSeed("dxf", QStringLiteral("entities.dxf"),
              "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nCUT\n62\n1\n10\n0.0\n20\n0.0\n11\n100.0\n21\n0.0\n0\nARC\n8\n"
              "CREASE\n10\n50.0\n20\n50.0\n40\n25.0\n50\n0.0\n51\n180.0\n0\nCIRCLE\n8\n0\n10\n5.0\n20\n5.0\n40\n3.0\n"
              "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n42\n0.5\n10\n10\n20\n10\n0\nENDSEC\n0\nEOF\n");
    WriteSeed("dxf", QStringLiteral("blocks.dxf"),
              "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDBLK\n"
              "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB\n10\n5\n20\n5\n41\n-1\n50\n30\n0\nSPLINE\n8\n0\n71\n3\n"
              "72\n8\n40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n73\n4\n10\n0\n20\n0\n10\n1\n20\n2\n10\n3\n"
              "20\n2\n10\n4\n20\n0\n0\nENDSEC\n0\nEOF\n");
}

// Colour exchange files: the hand-made fixtures of the reader's tests, both dialects and the damaged ones.
void CxfSeeds()
{
    const QString source = qEnvironmentVariableIsSet("ZUNO_TEST_SOURCE_DIR")
                               ? qEnvironmentVariable("ZUNO_TEST_SOURCE_DIR")
                               : QStringLiteral(ZUNO_SOURCE_DIR);
    const QDir folder(source + QStringLiteral("/tests/formats/data/cxf"));
    for (const QString& file : folder.entryList({QStringLiteral("*.cxf")}, QDir::Files, QDir::Name))
        WriteSeed("cxf", file, ReadBytes(folder.filePath(file)));
}

// The drawings the geometry and carton tests make with ezdxf (Debian's python3-ezdxf), when that
// interpreter is there: the DXF drawings as they are, the seam outlines behind the byte 1 that
// picks a drawing, and the built-in point-list curves behind a 0.
void ScriptSeeds(const QString& scratch)
{
    // The test build hands the source folder over at run time (no compile command names a clone).
    const QString source = qEnvironmentVariableIsSet("ZUNO_TEST_SOURCE_DIR")
                               ? qEnvironmentVariable("ZUNO_TEST_SOURCE_DIR")
                               : QStringLiteral(ZUNO_SOURCE_DIR);
    auto run = [&scratch](const QString& script, const QString& name) {
        const QString folder = scratch + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {script, folder});
        if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            std::fprintf(stderr, "no seeds from %s (python3 with ezdxf is needed)\n", qPrintable(script));
            return QStringList();
        }
        QStringList files;
        for (const QString& file : QDir(folder).entryList({QStringLiteral("*.dxf")}, QDir::Files, QDir::Name))
            files << folder + QLatin1Char('/') + file;
        return files;
    };
    for (const QString& file : run(source + QStringLiteral("/tests/geometry/dxf_fixtures.py"), QStringLiteral("dxf")))
        WriteSeed("dxf", QFileInfo(file).fileName(), ReadBytes(file));
    for (const QString& file : run(source + QStringLiteral("/tests/carton/outline_fixtures.py"), QStringLiteral("outline")))
        WriteSeed("dieline_outline", QFileInfo(file).fileName(), QByteArray(1, '\1') + ReadBytes(file));
    const QString curves = source + QStringLiteral("/app/resources/curves");
    for (const QString& file : QDir(curves).entryList({QStringLiteral("*.crv")}, QDir::Files, QDir::Name))
        WriteSeed("dieline_outline", file, QByteArray(1, '\0') + ReadBytes(curves + QLatin1Char('/') + file));
}

// PDF artwork: a plain page, and one with a spot ink and an optional-content layer.
void PdfSeeds()
{
    WriteSeed("pdf", QStringLiteral("plain.pdf"), ka::testing::OnePagePdf("0 0 1 rg 10 10 100 100 re f\n"));
    ka::testing::PdfTestWriter writer;
    const int layer = writer.Add("<< /Type /OCG /Name (Varnish) >>");
    const QByteArray ocg = QByteArray::number(layer) + " 0 R";
    ka::testing::PdfTestPage page;
    page.content = "/CS0 cs 1 scn 20 20 50 50 re f\n/OC /L0 BDC 0 g 60 60 30 30 re f EMC\n";
    page.resources = "<< /ColorSpace << /CS0 [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                     "/C0 [0 0 0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>] >> /Properties << /L0 " + ocg + " >> >>";
    WriteSeed("pdf", QStringLiteral("spot-layer.pdf"),
              ka::testing::PdfWithPages(writer, {page}, "/OCProperties << /OCGs [" + ocg + "] /D << /ON [" + ocg + "] >> >>"));
}

// The template records: the first byte of a seed picks the reader (0 bag data bytes, 1 bag data
// file, 2 substrate, 3 shape), the rest is the file the program writes.
void TemplateRecordSeeds(const QString& scratch)
{
    const QString path = scratch + QStringLiteral("/template-record");
    ka::BagTemplateWriter bag;
    bag.data.m_templateFile = QStringLiteral("Pillow.tpm");
    bag.data.m_topShape.SetPath3D({{0, 0, 0}, {10, 0, 0}, {10, 0, 5}});
    ka::SaveSingleObject(path, bag);
    const QByteArray bagBytes = ReadBytes(path);
    WriteSeed("template_records", QStringLiteral("bag-bytes"), QByteArray(1, '\0') + bagBytes);
    WriteSeed("template_records", QStringLiteral("bag-file.pbd"), QByteArray(1, '\1') + bagBytes);
    ka::Substrate substrate;
    substrate.thickness = 0.5f;
    ka::SaveSingleObject(path, substrate);
    WriteSeed("template_records", QStringLiteral("board.sub"), QByteArray(1, '\2') + ReadBytes(path));
    ka::Shape shape;
    shape.name = QStringLiteral("Round");
    shape.SetPath3D({{0, 0, 0}, {10, 0, 0}, {10, 0, 5}, {0, 0, 0}});
    ka::SaveSingleObject(path, shape);
    WriteSeed("template_records", QStringLiteral("round.shp"), QByteArray(1, '\3') + ReadBytes(path));
}

// Library shapes for the modeller: a flat ring, a raised one with the editor's paths, a triangle.
void ModellerShapeSeeds()
{
    ka::Shape ring;
    ring.name = QStringLiteral("Ring");
    ring.SetPath3D({{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, 0, -10}, {10, 0, 0}});
    ka::SaveSingleObject(SeedPath("modeller_shape", QStringLiteral("ring.shp")), ring, {}, 4);
    ka::Shape raised = ring;
    raised.name = QStringLiteral("Raised");
    raised.path3D[1].setY(4.0f);
    raised.editPath = raised.path3D;
    raised.resetPath = ring.path3D;
    ka::SaveSingleObject(SeedPath("modeller_shape", QStringLiteral("raised.shp")), raised, {}, 4);
    ka::Shape triangle;
    triangle.name = QStringLiteral("Triangle");
    triangle.SetPath3D({{0, 0, 0}, {30, 0, 0}, {0, 0, 40}, {0, 0, 0}});
    ka::SaveSingleObject(SeedPath("modeller_shape", QStringLiteral("triangle.shp")), triangle, {}, 4);
}

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

// Loose die-lines for the face generator: panels of a row, each a rectangle of cut lines with a
// fold between neighbours.
void GeneratorSeeds()
{
    for (int panels = 1; panels <= 3; ++panels) {
        std::vector<std::unique_ptr<ka::CartonEdge>> edges;
        const auto add = [&edges](const QLineF& line, int type) {
            auto edge = std::make_unique<ka::CartonEdge>(quint32(edges.size()));
            edge->edgeType = type;
            edge->edgeLines.append(line);
            edges.push_back(std::move(edge));
        };
        const double w = 40.0, h = 60.0;
        for (int i = 0; i < panels; ++i) {
            add(QLineF(i * w, 0, (i + 1) * w, 0), ka::CartonEdge::EdgeCut);
            add(QLineF(i * w, h, (i + 1) * w, h), ka::CartonEdge::EdgeCut);
            if (i > 0)
                add(QLineF(i * w, 0, i * w, h), ka::CartonEdge::EdgeFold);
        }
        add(QLineF(0, 0, 0, h), ka::CartonEdge::EdgeCut);
        add(QLineF(panels * w, 0, panels * w, h), ka::CartonEdge::EdgeCut);
        QVector<ka::CartonEdge*> list;
        for (const auto& edge : edges)
            list.append(edge.get());
        WriteSeed("generator", QStringLiteral("panels-%1").arg(panels), ka::testing::EncodeFuzzDieline(list));
    }
}

// Carton data: a die-line of a cut, a linked fold and a curve-group edge, as a ".ctd" file (kind
// 0) and inside the carton template's own record as its undo steps store it (kind 1).
void CartonDataSeeds()
{
    std::vector<std::unique_ptr<ka::CartonEdge>> edges;
    QVector<ka::CartonEdge*> list;
    for (int i = 0; i < 3; ++i) {
        edges.push_back(std::make_unique<ka::CartonEdge>(quint32(i)));
        list.append(edges.back().get());
        list[i]->edgeLines.append(QLineF(i * 50.0, 0, (i + 1) * 50.0, 10.0 * i));
        list[i]->edgeType = i == 0 ? ka::CartonEdge::EdgeCut : ka::CartonEdge::EdgeFold;
    }
    list[1]->foldAngle = 90.0f;
    list[1]->linkFold = true;
    list[1]->linkEdges = {1, 2};
    list[1]->curveGroupMaster = true;
    list[1]->groupMasterID = list[1]->iD;
    list[2]->curveGroupEdge = true;
    list[2]->groupMasterID = list[1]->iD;
    list[2]->curveGroupPostion = 1;
    QByteArray bytes;
    ka::SaveSingleObjectToBytes(bytes, list);
    WriteSeed("carton_data", QStringLiteral("three-edges.ctd"), QByteArray(1, '\0') + bytes);

    // The keys of the dialog's record, in its order.
    struct Record : ka::Serialise
    {
        QVector<ka::CartonEdge*> edges;
        void Read(ka::DocumentReader&) override {}
        void Write(ka::DocumentWriter& writer) const override
        {
            writer.WriteValue(QStringLiteral("qgdata"), edges);
            writer.WriteValue(QStringLiteral("hasBeenSplit"), true);
            writer.WriteValue(QStringLiteral("validGeneration"), false);
            writer.WriteValue(QStringLiteral("editMode"), qint32(5));
            writer.WriteValue(QStringLiteral("curvesHaveBeenRefined"), false);
        }
    } record;
    record.edges = list;
    ka::SaveSingleObjectToBytes(bytes, record);
    WriteSeed("carton_data", QStringLiteral("undo-state"), QByteArray(1, '\1') + bytes);
}

// Sealed shrink bags: a designed bag with seals and a hole, the same bag once inflated (the
// simulated form with the film's state), in both archive versions.
void SealedShrinkSeeds()
{
    using Line = ka::SealedShrinkwrap::Line;
    const QVector<Line> lines = {Line{QLineF(-14, 14, 14, 14), 0}, Line{QLineF(14, 14, 14, -14), -1},
                                 Line{QLineF(14, -14, -14, -14), 1}, Line{QLineF(-14, -14, -14, 14), -1}};
    const QVector<QLineF> seals = {QLineF(-20, 20, 20, 20), QLineF(20, -20, -20, -20)};
    const QVector<QVector<QVector2D>> holes = {{QVector2D(-1, 16), QVector2D(1, 16), QVector2D(1, 18), QVector2D(-1, 18)}};
    ka::SealedShrinkwrap bag;
    bag.Setup(lines, {QVector2D(0, 1), QVector2D(0, -1)}, 2, 0, QVector3D(0, 0, 5), seals, holes);
    for (int version : {2, 4})
        ka::SaveSingleObject(SeedPath("sealed_shrink", QStringLiteral("designed-v%1.zun").arg(version)), bag, {}, version);
    bag.Inflate(0.1f);
    for (int version : {2, 4})
        ka::SaveSingleObject(SeedPath("sealed_shrink", QStringLiteral("simulated-v%1.zun").arg(version)), bag, {}, version);

    // The same target reads shrink sleeves: a small designed one round an outline, and a round one
    // after a tick of shrinking (the stored net).
    ka::SleevedShrinkwrap sleeve;
    sleeve.TakeRecord(ka::SleevedShrinkwrap::BuildOutlineSleeve(
        6, 20, 0, 22, 3, 0, 2, 0.5f, {QVector2D(-3, -2), QVector2D(3, -2), QVector2D(3, 2), QVector2D(-3, 2)},
        QVector3D(), 0, 0, false, 0.5f, 1, 1));
    ka::SaveSingleObject(SeedPath("sealed_shrink", QStringLiteral("sleeve-designed.zun")), sleeve);
    sleeve.TakeRecord(ka::SleevedShrinkwrap::BuildCircularSleeve(4, 15, 0, 15, 0, 0, 2, 0.5f, QVector3D(), 1, 0,
                                                                 true, 0.5f, 1, 1));
    sleeve.ApplyShrinkScales();
    sleeve.Step(1, {}, {}, {}, nullptr, nullptr, nullptr, nullptr);
    ka::SaveSingleObject(SeedPath("sealed_shrink", QStringLiteral("sleeve-started.zun")), sleeve);
}

// U3D files written by our writer from a scene built by hand (so the same bytes every time): a
// light, a textured two-triangle mesh under a group node with its shader, material, a JPEG and a
// PNG texture; the lights alone; and the first file cut in half.
void U3dSeeds()
{
    ka::U3dScene scene;
    ka::U3dLightResource light;
    light.name = QStringLiteral("LightResource0");
    scene.lightResources.append(light);
    ka::U3dNode lightNode;
    lightNode.kind = ka::U3dNode::Light;
    lightNode.name = QStringLiteral("LightNode0");
    lightNode.parent = 0;
    lightNode.resource = 1;
    lightNode.matrix.rotate(90, 1, 0, 0);
    scene.nodes.append(lightNode);
    const QByteArray lightsOnly = ka::U3dSceneWriter(scene).Encode(ka::DefaultProgress());

    const int colour = ka::U3dExporter::AddTexture(scene, Pattern(16, 8, 40));
    QImage withAlpha(4, 4, QImage::Format_ARGB32);
    withAlpha.fill(qRgba(200, 100, 50, 128));
    const int alpha = ka::U3dExporter::AddTexture(scene, withAlpha);
    ka::U3dMaterialResource material;
    material.name = QStringLiteral("Material_1");
    material.diffuse = QVector4D(1, 1, 1, 1);
    scene.materials.append(material);
    ka::U3dShader shader;
    shader.name = QStringLiteral("Shader_1");
    shader.material = 1;
    shader.channels = 3;
    shader.textured = true;
    shader.layers[0].texture = colour;
    shader.layers[0].repeat = 3;
    shader.layers[1].texture = alpha;
    shader.layers[1].mode = 4;
    scene.shaders.append(shader);
    ka::U3dMeshResource mesh;
    mesh.name = QStringLiteral("SquareMesh1");
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.textureCoords = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
    mesh.faces = {{0, 1, 2}, {0, 2, 3}};
    mesh.textureFaces = mesh.faces;
    scene.modelResources.append(mesh);
    ka::U3dNode group;
    group.kind = ka::U3dNode::Group;
    group.name = QStringLiteral("Square_1");
    group.parent = 0;
    group.matrix.translate(1, 2, 3);
    scene.nodes.append(group);
    ka::U3dNode model;
    model.kind = ka::U3dNode::Model;
    model.name = QStringLiteral("Square_1_0");
    model.parent = scene.nodes.size() - 1;
    model.resource = 1;
    model.shaders = {1};
    scene.nodes.append(model);
    const QByteArray square = ka::U3dSceneWriter(scene).Encode(ka::DefaultProgress());
    WriteSeed("u3d", QStringLiteral("square.u3d"), square);
    WriteSeed("u3d", QStringLiteral("lights.u3d"), lightsOnly);
    WriteSeed("u3d", QStringLiteral("truncated.u3d"), square.left(square.size() / 2));
}

// The data files of the template dialogs and editors, each after the byte that chooses its reader.
void TemplateDataSeeds(const QString& scratch)
{
    const auto seed = [&scratch](int kind, const QString& name, const ka::Serialise& record) {
        const QString path = scratch + QLatin1Char('/') + name;
        ka::SaveSingleObject(path, record, {}, 4);
        WriteSeed("template_data", name, QByteArray(1, char(kind)) + ReadBytes(path));
    };
    ka::DrawPointWriter bottle;
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, std::pair{30.0f, 0.0f}, std::pair{32.0f, 60.0f}, std::pair{0.0f, 62.0f}}) {
        ka::PointInfo point;
        point.xpos = x;
        point.ypos = y;
        bottle.data.append(point);
    }
    seed(0, QStringLiteral("outline.btd"), bottle);
    ka::SpinnerShapeWriter modeller;
    for (float z : {0.0f, 40.0f}) {
        ka::SpinnerShapeInfo shape;
        for (int i = 0; i < 12; ++i) {
            const double a = 2 * M_PI * i / 12;
            shape.path3D.append(QVector3D(float(20 * std::cos(a)), float(20 * std::sin(a)), z));
        }
        modeller.data.append(shape);
    }
    seed(1, QStringLiteral("stack.std"), modeller);
    seed(2, QStringLiteral("square.uvw"), ka::UVDataWriter({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    seed(3, QStringLiteral("still.hrs"), ka::HiresSettings());
    ka::FresnelLens lens;
    lens.lineData = {{QLineF(0, 0, 10, 0), QLineF(10, 0, 10, 10), QLineF(10, 10, 0, 0)}};
    seed(4, QStringLiteral("triangle.lns"), lens);
    ka::FresnelPattern pattern;
    pattern.pageWidth = 210.0f;
    pattern.pageHeight = 297.0f;
    seed(5, QStringLiteral("a4.ptn"), pattern);
    seed(6, QStringLiteral("plain.bkg"), ka::DynamicBackground());
}

// A zipped Collada package as the program's export writes it: a manifest naming the document.
void ZaeSeeds(const QString& scratch)
{
    const QString folder = scratch + QStringLiteral("/zae-package");
    QDir().mkpath(folder + QStringLiteral("/textures"));
    const auto put = [&folder](const QString& name, const QByteArray& bytes) {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw ka::Exception(QStringLiteral("Unable to write %1").arg(file.fileName()), 0);
    };
    put(QStringLiteral("manifest.xml"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dae_root>./box.dae</dae_root>\n");
    put(QStringLiteral("box.dae"), "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\"></COLLADA>\n");
    put(QStringLiteral("textures/label.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QString archive = scratch + QStringLiteral("/box.zae");
    if (!ka::ZipFolder(folder, archive))
        throw ka::Exception(QStringLiteral("Unable to zip %1").arg(folder), 0);
    WriteSeed("zae", QStringLiteral("box.zae"), ReadBytes(archive));
}

// Pictures as the program writes them, and an sRGB profile, each after the bytes that choose the
// way in and the suffix.
void ImageSeeds(const QString& scratch)
{
    const QImage picture = Pattern(16, 12, 60);
    const struct
    {
        const char* suffix;
        int kind;
        int choice;
    } eight[] = {{"png", ka::ImageFileKind::Png, 0}, {"jpg", ka::ImageFileKind::Jpeg, 1},
                 {"tif", ka::ImageFileKind::Tiff, 2}, {"tga", ka::ImageFileKind::Targa, 3}};
    for (const auto& e : eight) {
        const QString path = scratch + QStringLiteral("/picture.") + QLatin1String(e.suffix);
        if (ka::SaveImageFile(path, picture, {}, e.kind) != ka::ImageFileResult::Done)
            throw ka::Exception(QStringLiteral("Unable to write %1").arg(path), 0);
        WriteSeed("image_files", QStringLiteral("picture.") + QLatin1String(e.suffix),
                  QByteArray(1, '\0') + char(e.choice) + ReadBytes(path));
    }
    const ka::FloatImage source = FloatPattern(16, 8);
    for (const auto& [suffix, kind, choice] : {std::tuple{"exr", ka::FloatImageFileKind::Exr, 6},
                                               std::tuple{"hdr", ka::FloatImageFileKind::Hdr, 7}}) {
        const QString path = scratch + QStringLiteral("/source.") + QLatin1String(suffix);
        if (ka::SaveFloatImageFile(path, source, kind) != ka::ImageFileResult::Done)
            throw ka::Exception(QStringLiteral("Unable to write %1").arg(path), 0);
        const QByteArray bytes = ReadBytes(path);
        WriteSeed("image_files", QStringLiteral("float.") + QLatin1String(suffix), QByteArray(1, '\1') + char(choice) + bytes);
        WriteSeed("image_files", QStringLiteral("memory.") + QLatin1String(suffix),
                  QByteArray(1, '\2') + char(kind == ka::FloatImageFileKind::Hdr ? 1 : 0) + bytes);
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number length = 0;
    cmsSaveProfileToMem(srgb, nullptr, &length);
    QByteArray profile(int(length), '\0');
    cmsSaveProfileToMem(srgb, profile.data(), &length);
    cmsCloseProfile(srgb);
    WriteSeed("image_files", QStringLiteral("srgb.icc"), QByteArray(1, '\3') + char(0) + profile);
}

// Replies of the online services as their stand-ins in tests/docks/online give them, after the
// byte that chooses the parser.
void OnlineReplySeeds()
{
    const struct
    {
        int kind;
        const char* name;
        const char* reply;
    } replies[] = {
        {1, "sign-in", "USER_FOUND&1&0"},
        {0, "accounts", "ACCOUNT_FOUND?Shop@17@administrator?Other@@user?Bad@1&x"},
        {2, "variants", "VARIANTS_FOUND&Models@3&Materials@&Bad&Lighting@9"},
        {3, "items", "JOB_FOUND&JOB_START@lid@812@2048@Brand%SKU@JOB_END&JOB_START@cap@813@10@@JOB_END\n"},
        {6, "users", "USER_DATA_FOUND&ann?secret?5?Ann A?ann@x?1?administrator&bob?pw?6?Bob?b@x?0?administrator&"},
        {7, "account-details", "ACCOUNT_DATA_FOUND&Shop?17?1?100?20?3?1?4?2?10?x&Few?1?1"},
        {8, "account-added", "ACCOUNT_ADD&SUCCESS&42"},
        {11, "user-added", "USER_ADD&SUCCESS&58\n"},
        {9, "uploaded", "Success Uploading&x&812\n"},
        {10, "deleted", "Succes Removing Job&x&812"},
        {14, "verified", "VERIFY_OK&1&5"},
        {14, "share-link", "https://share.example/job/9"},
        {15, "api-key", R"({"user": {"api_key": "k-123", "name": "ann"}})"},
        {15, "model-created", R"({"model3d": {"name": "Box", "id": 7}})"},
    };
    for (const auto& r : replies)
        WriteSeed("online_replies", QLatin1String(r.name), QByteArray(1, char(r.kind)) + QByteArray(r.reply));
}

// What a render node answers the distributed ray tracer: its welcome, the receipt of an upload
// and the result of one pass of a 4 × 2 frame (as one band and as two, after a late result).
void NodeLinkSeeds()
{
    using namespace ka::lumo;
    const auto welcome = [](bool served) {
        WireWriter out;
        out.U32(wire::kVersion);
        out.Text("node-1");
        out.U8(served ? 1 : 0);
        out.Text(served ? "" : "10.0.0.9");
        out.U32(4096);
        out.U64(4096ull * 4096ull);
        return out.Frame(wire::Type::Welcome);
    };
    const auto receipt = [] {
        WireWriter out;
        out.U32(0);
        return out.Frame(wire::Type::Uploaded);
    };
    const auto band = [](std::uint32_t generation, int row0, int rows) {
        WireWriter out;
        out.U32(generation);
        out.U32(0);
        out.U32(1);
        out.U32(std::uint32_t(row0));
        out.U32(std::uint32_t(rows));
        for (int i = 0; i < rows * 4 * 3; ++i)
            out.F32(0.125f * float(i % 8));
        return out.Frame(wire::Type::PassResult);
    };
    const auto stream = [](const std::vector<std::vector<unsigned char>>& messages) {
        QByteArray bytes;
        for (const auto& m : messages)
            bytes += QByteArray(reinterpret_cast<const char*>(m.data()), int(m.size()));
        return bytes;
    };
    WriteSeed("node_link", QStringLiteral("one-band"), stream({welcome(true), receipt(), band(7, 0, 2)}));
    WriteSeed("node_link", QStringLiteral("late-then-two-bands"),
              stream({welcome(true), receipt(), band(6, 0, 2), band(7, 0, 1), band(7, 1, 1)}));
    WriteSeed("node_link", QStringLiteral("busy"), stream({welcome(false)}));
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuno_fuzz_seeds <folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Quiet);
    QApplication app(argc, argv);
    g_root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir scratch;
    try {
        ArchiveSeeds();
        MaterialSeeds();
        EditorSeeds();
        EnvironmentSeeds();
        RenderNodeSeeds();
        ModelImportSeeds();
        ModelFileSeeds(scratch.path());
        DocumentSeeds(scratch.path());
        LibraryFileSeeds();
        DieLineSeeds();
        ScriptSeeds(scratch.path());
        CxfSeeds();
        PdfSeeds();
        GeneratorSeeds();
        SealedShrinkSeeds();
        CartonDataSeeds();
        TemplateRecordSeeds(scratch.path());
        ModellerShapeSeeds();
        U3dSeeds();
        TemplateDataSeeds(scratch.path());
        ZaeSeeds(scratch.path());
        ImageSeeds(scratch.path());
        OnlineReplySeeds();
        NodeLinkSeeds();
    } catch (const ka::Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
