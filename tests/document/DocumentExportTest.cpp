/*
 * Runs the scene, STL and 3D printer exports of a Document into temporary folders and has other
 * programs read the results back: assimp, xmllint, unzip, admesh and python3 scripts held here as
 * strings. BoxDocument builds the input, small helpers run a tool and pull a number or text from
 * its output, and RecordingProgress collects the label texts and can cancel part way. The tests
 * also check that exports leave the document itself alone and that failures give the right result
 * code.
 */
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "model/Label.h"
#include "model/Material.h"

#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

namespace {

using ka::Document;
using ka::testing::RunProgram;
using ka::testing::SignalLog;

// A sink that keeps every label text and can cancel after a number of label texts.
class RecordingProgress : public ka::Progress
{
public:
    void setLabel(const QString& text) override { labels.append(text); }
    // Once cancelAfter texts have arrived this stays true, since labels only grows. The default of
    // -1 never cancels, and 0 would cancel before the first text.
    bool cancelled() const override { return cancelAfter >= 0 && labels.size() >= cancelAfter; }
    QStringList labels;
    int cancelAfter = -1;
};

// A document of count boxes (2 x 4 x 6 cells of 10 x 20 x 30), the second and later moved up by
// their index times 50, all with the same grey material.
QSharedPointer<Document> BoxDocument(int count)
{
    auto document = ka::testing::DocumentWith({});
    for (int i = 0; i < count; ++i) {
        // The first argument of -1 makes a new model per call, which is why models.last() is the
        // box just added.
        document->AddPrimitive(-1, 0, 1, 1, 1, 10, 20, 30, QString());
        // nodes[1] is the box's node below the root. Steps of 50 clear the box height of 20, so
        // the boxes do not touch: y runs from -10 to 10, then from 40 to 60.
        document->models.last().nodes[1].transformation.translate(0, 50.0f * float(i), 0);
    }
    return document;
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. After a failure the
// output is still returned, and the caller's own checks run on it.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QString output;
    EXPECT_EQ(RunProgram(program, arguments, &output), 0) << program.toStdString() << ": " << output.toStdString();
    return output;
}

// Returns the number in the pattern's first group. A missing match gives -1, so that a report
// without the line cannot pass for one that counts 0.
int CountMatch(const QString& text, const QString& pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Runs a python3 snippet with the file as its one argument and returns what it prints.
QString Python(const QString& script, const QStringList& arguments)
{
    return RunTool(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments).trimmed();
}

void RequireTools(const QStringList& tools)
{
    for (const QString& tool : tools)
        if (!ka::testing::HaveTool(tool))
            GTEST_SKIP() << tool.toStdString() << " is missing";
}

// The temporary folder of the process for the length of a test, so leftovers can be counted.
class TemporaryFolderScope
{
public:
    // Members are initialised in the order of their declaration, so the old value is saved and the
    // folder created while the old TMPDIR still applies; only then does the body redirect it.
    TemporaryFolderScope() : m_previous(qgetenv("TMPDIR")), folder(ka::testing::MakeTempFolder(QStringLiteral("tmp")))
    {
        qputenv("TMPDIR", folder.toLocal8Bit());
    }
    ~TemporaryFolderScope() { qputenv("TMPDIR", m_previous); }
    QStringList Entries() const { return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

private:
    QByteArray m_previous;

public:
    const QString folder;
};

// Two models are merged under one new root, while a single model gets none. Format 0 writes
// Collada, zipped if the suffix is .zae, and format 1 writes OBJ.
TEST(DocumentExport, ColladaMergesModels)
{
    RequireTools({QStringLiteral("assimp"), QStringLiteral("xmllint")});
    const QString folder = ka::testing::MakeTempFolder();
    auto two = BoxDocument(2);
    RecordingProgress progress;
    const QString path = folder + QStringLiteral("/two boxes.dae");
    ASSERT_EQ(two->ExportScene(path, 0, QIcon(), QSize(-1, -1), progress), Document::ExportDone);
    ka::testing::KeepArtifact(path);
    EXPECT_EQ(progress.labels.mid(0, 4),
              (QStringList{"Copy Models", "Convert labels to meshes", "Merge models", "Write file"}));
    // One section spans the whole export, however many steps it has.
    EXPECT_EQ(progress.Sections().size(), 1);
    // assimp names nodes by their Collada ids (blanks become "W"): the merged root holds both
    // boxes' roots; the two equal materials became one.
    const QString info = RunTool(QStringLiteral("assimp"), {QStringLiteral("info"), path});
    // Cut to the hierarchy, so that nothing earlier in the report can match. The dot does not
    // cross line ends, so the pattern asks for the five nodes on consecutive lines.
    const QString tree = info.mid(info.indexOf(QStringLiteral("Node hierarchy")));
    EXPECT_TRUE(tree.contains(QRegularExpression(
        QStringLiteral("MergeWmodelWRoot\\n.*Root\\n.*CubeWPrimitive.*\\n.*Root_1\\n.*CubeWPrimitive_1"))))
        << info.toStdString();
    EXPECT_EQ(CountMatch(info, QStringLiteral("Materials:\\s*(\\d+)")), 1) << info.toStdString();
    // assimp's reader folds geometries of one name together, so the file itself is counted too.
    const auto xpath = [&](const QString& expression) {
        // local-name() is needed because Collada elements live in a namespace, and a plain element
        // name in XPath would find none.
        return RunTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, path}).trimmed();
    };
    // Two boxes, two geometries: merging joins the trees and the materials, not the meshes.
    EXPECT_EQ(xpath(QStringLiteral("count(//*[local-name()='geometry'])")), QStringLiteral("2"));
    EXPECT_EQ(xpath(QStringLiteral("string(//*[local-name()='visual_scene']/*[local-name()='node'][1]/@name)")),
              QStringLiteral("Merge model Root"));
    EXPECT_EQ(xpath(QStringLiteral("count(//*[local-name()='library_materials']/*[local-name()='material'])")),
              QStringLiteral("1"));
    // The document itself is untouched.
    EXPECT_EQ(two->models.size(), 2);
    EXPECT_EQ(two->models[0].materials.size(), 1);

    auto one = BoxDocument(1);
    const QString single = folder + QStringLiteral("/one.dae");
    ASSERT_EQ(one->ExportScene(single, 0, QIcon(), QSize(-1, -1)), Document::ExportDone);
    const QString oneInfo = RunTool(QStringLiteral("assimp"), {QStringLiteral("info"), single});
    EXPECT_FALSE(oneInfo.contains(QStringLiteral("Merge model Root"))) << oneInfo.toStdString();
    EXPECT_EQ(CountMatch(oneInfo, QStringLiteral("Faces:\\s*(\\d+)")), 12) << oneInfo.toStdString();

    // OBJ through format 1 whatever the suffix says.
    const QString obj = folder + QStringLiteral("/two.zae");
    ASSERT_EQ(two->ExportScene(obj, 1, QIcon(), QSize(-1, -1)), Document::ExportDone);
    QFile objFile(obj);
    ASSERT_TRUE(objFile.open(QIODevice::ReadOnly));
    // Face lines of both boxes, 2 x 12. The search takes in the newline so that only lines
    // starting with f count.
    EXPECT_EQ(objFile.readAll().count("\nf "), 24);

    // No models: nothing done, no section opened.
    auto empty = ka::testing::DocumentWith({});
    RecordingProgress untouched;
    EXPECT_EQ(empty->ExportScene(folder + QStringLiteral("/none.dae"), 0, QIcon(), QSize(-1, -1), untouched),
              Document::ExportNoModels);
    EXPECT_EQ(empty->ExportStl(folder + QStringLiteral("/none.stl"), untouched), Document::ExportNoModels);
    EXPECT_TRUE(untouched.labels.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/none.dae")));

    // Cancelled after the copy: result 1, the section closed all the same.
    RecordingProgress cancelling;
    // The second text is "Convert labels to meshes", so cancelled() turns true as the copy ends,
    // well before the file is written.
    cancelling.cancelAfter = 2;
    EXPECT_EQ(two->ExportScene(folder + QStringLiteral("/cancelled.dae"), 0, QIcon(), QSize(-1, -1), cancelling),
              Document::ExportCancelledCode);
    EXPECT_EQ(cancelling.Sections().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/cancelled.dae")));
}

// A .zae is a zip with a manifest.xml whose dae_root names the Collada file inside. The test goes
// the way a reader would: unzip, read the manifest, open the file it names.
TEST(DocumentExport, ZippedCollada)
{
    RequireTools({QStringLiteral("unzip"), QStringLiteral("xmllint"), QStringLiteral("assimp")});
    const TemporaryFolderScope temporary;
    const QString folder = ka::testing::MakeTempFolder();
    auto document = BoxDocument(2);
    for (const QString& name : {QStringLiteral("pack.zae"), QStringLiteral("PACK2.ZAE")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder + QLatin1Char('/') + name;
        ASSERT_EQ(document->ExportScene(path, 0, QIcon(), QSize(-1, -1)), Document::ExportDone);
        ka::testing::KeepArtifact(path);
        // The inner file takes the archive's base name with a lower-case suffix: PACK2.ZAE holds
        // PACK2.dae.
        const QString base = QFileInfo(path).baseName();
        const QString listing = RunTool(QStringLiteral("unzip"), {QStringLiteral("-l"), path});
        EXPECT_TRUE(listing.contains(QStringLiteral("manifest.xml"))) << listing.toStdString();
        EXPECT_TRUE(listing.contains(base + QStringLiteral(".dae"))) << listing.toStdString();
        const QString extracted = ka::testing::MakeTempFolder(QStringLiteral("unzipped"));
        RunTool(QStringLiteral("unzip"), {QStringLiteral("-q"), path, QStringLiteral("-d"), extracted});
        const QString root = RunTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/dae_root)"),
                                                              extracted + QStringLiteral("/manifest.xml")});
        EXPECT_EQ(root.trimmed(), base + QStringLiteral(".dae"));
        const QString info =
            RunTool(QStringLiteral("assimp"), {QStringLiteral("info"), extracted + QLatin1Char('/') + root.trimmed()});
        EXPECT_TRUE(info.contains(QStringLiteral("MergeWmodelWRoot"))) << info.toStdString();
    }
    // A zip that cannot be made is a failure, and the working folder goes all the same.
    EXPECT_EQ(document->ExportScene(folder + QStringLiteral("/missing/pack.zae"), 0, QIcon(), QSize(-1, -1)),
              Document::ExportWriteFailed);
    // Covers the two good exports as well as the failed one.
    EXPECT_TRUE(temporary.Entries().isEmpty()) << temporary.Entries().join(QLatin1Char(' ')).toStdString();
}

// Facet count, bounds and the number of facets whose stored normal disagrees with their winding,
// of a binary or ASCII STL file, read with python3 struct.
const char* kStlScript = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
tris = []
if data[:5] == b'solid' and b'facet' in data[:400]:
    vs = [tuple(map(float, l.split()[1:4])) for l in data.decode().splitlines() if l.strip().startswith('vertex')]
    tris = [vs[i:i+3] for i in range(0, len(vs), 3)]
else:
    n = struct.unpack_from('<I', data, 80)[0]
    for i in range(n):
        f = struct.unpack_from('<12f', data, 84 + 50 * i)
        tris.append([f[3:6], f[6:9], f[9:12]])
pts = [p for t in tris for p in t]
lo = [min(p[k] for p in pts) for k in range(3)]
hi = [max(p[k] for p in pts) for k in range(3)]
vol = 0.0
for a, b, c in tris:
    vol += (a[0]*(b[1]*c[2]-b[2]*c[1]) - a[1]*(b[0]*c[2]-b[2]*c[0]) + a[2]*(b[0]*c[1]-b[1]*c[0])) / 6
print(len(tris), ' '.join('%g' % v for v in lo + hi), '%g' % vol)
)";

// The script prints the triangle count, the lowest x y z, the highest x y z and the volume. The
// volume sums a . (b x c) / 6 over the triangles, the signed tetrahedra between each facet and the
// origin, so a box with all facets wound inwards would give -6000.
TEST(DocumentExport, StlTurnedAndChecked)
{
    RequireTools({QStringLiteral("admesh")});
    const QString folder = ka::testing::MakeTempFolder();
    auto one = BoxDocument(1);
    // A label on the box must not reach the STL.
    one->models[0].labels.append(ka::Label(QStringLiteral("Front"), 0, 5, 5));
    // The lift takes the box off centre, to y -5 to 15. A turn the wrong way would then give z -15
    // to 5 and be caught; a centred box would look the same both ways.
    one->models[0].nodes[1].transformation.translate(0, 5, 0);
    const QString path = folder + QStringLiteral("/box.stl");
    RecordingProgress progress;
    ASSERT_EQ(one->ExportStl(path, progress), Document::ExportDone);
    ka::testing::KeepArtifact(path);
    EXPECT_EQ(progress.labels.mid(0, 3), (QStringList{"Copy Models", "Merging models", "Writing STL file"}));
    const QString admesh = RunTool(QStringLiteral("admesh"), {path});
    // 12 facets are the box alone; a label's mesh would add to them.
    EXPECT_EQ(CountMatch(admesh, QStringLiteral("Number of facets\\s*:\\s*(\\d+)")), 12) << admesh.toStdString();
    // No backwards or repaired edges means that neighbouring facets agree in their winding and
    // share their corners.
    EXPECT_EQ(CountMatch(admesh, QStringLiteral("Backwards edges\\s*:\\s*(\\d+)")), 0) << admesh.toStdString();
    EXPECT_EQ(CountMatch(admesh, QStringLiteral("Edges fixed\\s*:\\s*(\\d+)")), 0) << admesh.toStdString();
    // +90 degrees about X: y goes to z and z to -y, so the 10 x 20 x 30 box lifted by 5 spans
    // y -15..15 and z -5..15; the volume stays positive (facets face outwards).
    EXPECT_EQ(Python(QString::fromLatin1(kStlScript), {path}), QStringLiteral("12 -5 -15 -5 5 15 15 6000"));
    EXPECT_EQ(one->models[0].labels.size(), 1);

    // Two models: every triangle of both.
    auto two = BoxDocument(2);
    const QString both = folder + QStringLiteral("/two.stl");
    ASSERT_EQ(two->ExportStl(both), Document::ExportDone);
    const QString twoAdmesh = RunTool(QStringLiteral("admesh"), {both});
    EXPECT_EQ(CountMatch(twoAdmesh, QStringLiteral("Number of facets\\s*:\\s*(\\d+)")), 24) << twoAdmesh.toStdString();
    EXPECT_EQ(Python(QString::fromLatin1(kStlScript), {both}).section(QLatin1Char(' '), 0, 0), QStringLiteral("24"));

    EXPECT_EQ(two->ExportStl(folder + QStringLiteral("/missing/two.stl")), Document::ExportWriteFailed);
}

// Per file: whether it starts as VRML 2.0 should, and the triangle count of its coordIndex lists.
const char* kVrmlScript = R"(
import re, sys
for name in sys.argv[1:]:
    text = open(name, encoding='utf-8').read()
    lists = re.findall(r'coordIndex \[ \n(.*?) \] #coordIndex', text, re.S)
    tris = 0
    for l in lists:
        for line in l.strip().splitlines():
            v = line.split()
            assert len(v) == 4 and v[3] == '-1', line
            tris += 1
    points = re.findall(r'point \[ \n(.*?)\] #point', text, re.S)
    print(text.startswith('#VRML V2.0 utf8\n\n'), tris, len(lists), text.count('ImageTexture {'))
)";

// For each file the script prints whether the header is right, then the number of triangles, of
// coordIndex lists and of textures used. The box has 12 triangles and the pyramid 6, four sides
// and a base of two, so sections give 12 and 6 in a file each, and a whole export 18 in two lists.
TEST(DocumentExport, VrmlSectionsAndModels)
{
    const QString folder = ka::testing::MakeTempFolder();
    auto document = BoxDocument(1);
    // The first argument of 0 adds to model 0, so there is one model with two meshes, and the
    // sections must come from the meshes.
    document->AddPrimitive(0, 4, 1, 1, 1, 10, 10, 10, QString()); // a pyramid as a second mesh
    QVector<ka::Model> created;
    // Everything but the document, the path, the two switches and the progress is the same for
    // each call. Label style 2 leaves labels out, and created is where the create switch hands its
    // models back.
    const auto print = [&](const QString& path, bool sections, bool create, Document& doc, ka::Progress& progress) {
        return doc.Export3DPrint(path, QIcon(), -1, -1, -1, 0.5f, -1, 2, false, false, false, false, false, create,
                                 true, sections, 64, progress, &created);
    };

    RecordingProgress progress;
    ASSERT_EQ(print(folder + QStringLiteral("/cup.wrl"), true, false, *document, progress), Document::ExportDone);
    // File names count sections from 0, the progress texts from 1.
    const QString first = folder + QStringLiteral("/cup_section0.wrl");
    const QString second = folder + QStringLiteral("/cup_section1.wrl");
    ka::testing::KeepArtifact(first);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/cup.wrl")));
    EXPECT_EQ(Python(QString::fromLatin1(kVrmlScript), {first, second}), QStringLiteral("True 12 1 1\nTrue 6 1 1"));
    // Searched by its full text because the number of steps before it is not fixed here; the
    // second text must follow directly.
    const int sectionText = progress.labels.indexOf(QStringLiteral("Saving section 1 of 2"));
    ASSERT_GE(sectionText, 0) << progress.labels.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(progress.labels.value(sectionText + 1), QStringLiteral("Saving section 2 of 2"));
    EXPECT_TRUE(progress.labels.contains(QStringLiteral("Modifying File for 3D Printer Export")));
    EXPECT_EQ(progress.Sections().size(), 1);
    // The baked material picture sits beside its file.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/cup_section0-mat(0).png")));

    // The base name ends at the first dot; the suffix is matched in any case.
    ASSERT_EQ(print(folder + QStringLiteral("/pack.final.wrl"), true, false, *document, ka::DefaultProgress()),
              Document::ExportDone);
    // pack.final.wrl becomes pack_section0.wrl: what stands between the first dot and the suffix
    // is lost.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/pack_section0.wrl")));
    ASSERT_EQ(print(folder + QStringLiteral("/Whole Pack.WRL"), false, false, *document, ka::DefaultProgress()),
              Document::ExportDone);
    EXPECT_EQ(Python(QString::fromLatin1(kVrmlScript), {folder + QStringLiteral("/Whole Pack.WRL")}),
              QStringLiteral("True 18 2 2"));
    // The box and the pyramid bake the same picture: one file that both name.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Whole-Pack-mat(0).png")));
    // Blanks become hyphens in picture names, though the .wrl keeps its blank. A second picture
    // would be mat(1), so its absence shows the sharing.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Whole-Pack-mat(1).png")));

    // OBJ, whole and in sections.
    ASSERT_EQ(print(folder + QStringLiteral("/pack.obj"), false, false, *document, ka::DefaultProgress()),
              Document::ExportDone);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/pack.obj")));
    ASSERT_EQ(print(folder + QStringLiteral("/part.OBJ"), true, false, *document, ka::DefaultProgress()),
              Document::ExportDone);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/part_section1.OBJ")));

    // An unknown suffix or a folder that cannot be written is a failure.
    EXPECT_EQ(print(folder + QStringLiteral("/pack.xyz"), false, false, *document, ka::DefaultProgress()),
              Document::ExportWriteFailed);
    EXPECT_EQ(print(folder + QStringLiteral("/missing/cup.wrl"), true, false, *document, ka::DefaultProgress()),
              Document::ExportWriteFailed);

    // Create model: one model per mesh, handed back for the caller's undo step; the document
    // itself is left alone.
    SignalLog log(document.data());
    // An empty path will do here, as the create switch makes models and needs no file name.
    ASSERT_EQ(print(QString(), true, true, *document, ka::DefaultProgress()), Document::ExportDone);
    EXPECT_EQ(document->models.size(), 1);
    ASSERT_EQ(created.size(), 2);
    EXPECT_EQ(created[0].meshes.size(), 1);
    EXPECT_EQ(created[1].meshes.size(), 1);
    EXPECT_EQ(created[1].meshes[0].vertices.size(), 10);
    EXPECT_TRUE(log.names().isEmpty()) << log.names().join(QLatin1Char(' ')).toStdString();

    // Shrink film is left out; nothing left to print is not a success.
    auto film = BoxDocument(1);
    film->models[0].metadata.modelType = ka::ModelMetaData::ModelType(5);
    // A document that has a model but none to print gives ExportWriteFailed, not the
    // ExportNoModels of an empty one.
    EXPECT_EQ(print(folder + QStringLiteral("/film.wrl"), false, false, *film, ka::DefaultProgress()),
              Document::ExportWriteFailed);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/film.wrl")));
}

// Reads a .wrl and the PNG it names with nothing but zlib and struct, and prints the RGBA of
// the texel the file's own texture coordinates give each world point (x y) on the plane z = the
// given value, found in the first triangle there that faces +z.
const char* kVrmlTexelScript = R"py(
import re, struct, sys, zlib, os
wrl, z = sys.argv[1], float(sys.argv[2])
text = open(wrl, encoding='utf-8').read()
url = re.search(r'url "(.*?)"', text).group(1)
data = open(os.path.join(os.path.dirname(wrl), url), 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat = 8, b''
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b'IHDR':
        w, h, depth, colour = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    pos += 12 + length
assert depth == 8 and colour in (2, 6)
bpp = 4 if colour == 6 else 3
raw, rows, prev = zlib.decompress(idat), [], bytearray(w * bpp)
for y in range(h):
    line = raw[y * (w * bpp + 1):(y + 1) * (w * bpp + 1)]
    f, cur = line[0], bytearray(line[1:])
    for i in range(len(cur)):
        a = cur[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if f == 1: cur[i] = (cur[i] + a) & 255
        elif f == 2: cur[i] = (cur[i] + b) & 255
        elif f == 3: cur[i] = (cur[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(cur); prev = cur
def block(name):
    return [l.strip().rstrip(',') for l in re.search(name + r' \[ \n(.*?)\] #', text, re.S).group(1).strip().splitlines()]
points = [tuple(map(float, l.split())) for l in block('coord  DEF CoordsName Coordinate { \n\t*point')]
uvs = [tuple(map(float, l.split())) for l in block('texCoord TextureCoordinate { \n\t*point')]
faces = [tuple(map(int, l.split()[:3])) for l in block('coordIndex')]
def texel(x, y):
    for a, b, c in faces:
        A, B, C = points[a], points[b], points[c]
        if max(abs(A[2] - z), abs(B[2] - z), abs(C[2] - z)) > 1e-4: continue
        d = (B[0] - A[0]) * (C[1] - A[1]) - (C[0] - A[0]) * (B[1] - A[1])
        if d <= 0: continue
        wb = ((x - A[0]) * (C[1] - A[1]) - (C[0] - A[0]) * (y - A[1])) / d
        wc = ((B[0] - A[0]) * (y - A[1]) - (x - A[0]) * (B[1] - A[1])) / d
        wa = 1 - wb - wc
        if min(wa, wb, wc) < 0: continue
        u = wa * uvs[a][0] + wb * uvs[b][0] + wc * uvs[c][0]
        v = wa * uvs[a][1] + wb * uvs[b][1] + wc * uvs[c][1]
        px = rows[min(h - 1, h - 1 - int(v * h))][min(w - 1, int(u * w)) * bpp:][:bpp]
        return ' '.join(map(str, px))
    return 'none'
for i in range(3, len(sys.argv), 2):
    print(texel(float(sys.argv[i]), float(sys.argv[i + 1])))
)py";

// Every road through the export scenes names a mesh that has no name after what holds it: the
// scene's OBJ and Collada (plain and zipped) and the 3D printer's OBJ, whole and in sections.
TEST(DocumentExport, AMeshWithoutANameIsNamedOnEveryRoad)
{
    const QString folder = ka::testing::MakeTempFolder();
    auto document = BoxDocument(2);
    document->models[0].meshes[0].name = QStringLiteral("Lid");
    // With its mesh and node names gone, the second model can lend just its own name, Box; the
    // first keeps Lid, which must pass through unchanged.
    document->models[1].meshes[0].name.clear();
    for (ka::Node& node : document->models[1].nodes)
        node.name.clear();
    document->models[1].metadata.name = QStringLiteral("Box");
    // Reads the g lines of an OBJ and the name of each geometry element in Collada. In a .zae the
    // inner file is scene.dae, after the archive's base name. One sorted line is printed per file.
    const char* script = R"(import sys, zipfile, xml.etree.ElementTree as ET
for path in sys.argv[1:]:
    if path.lower().endswith('.obj'):
        names = [l[2:].rstrip('\n') for l in open(path, encoding='utf-8') if l.startswith('g ')]
    else:
        data = zipfile.ZipFile(path).read('scene.dae') if path.endswith('.zae') else open(path, 'rb').read()
        names = [e.get('name') for e in ET.fromstring(data).iter() if e.tag.endswith('}geometry')]
    print(' '.join(sorted(names)))
)";
    struct Road
    {
        const char* file;
        std::function<int(const QString&)> write;
        // The file names that the write leaves on disk, which differ from file when sections are
        // on.
        QStringList written;
    };
    // format is captured by value because the inner lambda is called after scene has returned and
    // its parameter is gone. The same holds for sections in printer below.
    const auto scene = [&](int format) {
        return [&, format](const QString& path) { return document->ExportScene(path, format, QIcon(), QSize(-1, -1)); };
    };
    const auto printer = [&](bool sections) {
        return [&, sections](const QString& path) {
            return document->Export3DPrint(path, QIcon(), -1, -1, -1, 0.5f, -1, 2, false, false, false, false, false,
                                           false, true, sections, 64, ka::DefaultProgress(), nullptr);
        };
    };
    const Road roads[] = {
        {"scene.obj", scene(1), {QStringLiteral("scene.obj")}},
        {"scene.dae", scene(0), {QStringLiteral("scene.dae")}},
        {"scene.zae", scene(0), {QStringLiteral("scene.zae")}},
        {"print.obj", printer(false), {QStringLiteral("print.obj")}},
        {"part.obj", printer(true), {QStringLiteral("part_section0.obj"), QStringLiteral("part_section1.obj")}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.file);
        ASSERT_EQ(road.write(folder + QLatin1Char('/') + QLatin1String(road.file)), Document::ExportDone);
        QStringList paths;
        for (const QString& name : road.written)
            paths.append(folder + QLatin1Char('/') + name);
        const QStringList names = Python(QLatin1String(script), paths).split(QLatin1Char('\n'));
        ASSERT_EQ(names.size(), paths.size());
        // Joined over all files and sorted, so that one file with two names and two files with one
        // each compare alike.
        QStringList all = names.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        all.sort();
        EXPECT_EQ(all.join(QLatin1Char(' ')).toStdString(), "Box Lid");
    }
}

// A blue label on the front of a grey box is baked into the box's picture. Texels are looked up
// through the written texture coordinates, so picture and coordinates are checked together.
TEST(DocumentExport, VrmlWithLabelsMergedIntoTheTexture)
{
    const QString folder = ka::testing::MakeTempFolder();
    auto document = BoxDocument(1);
    ka::Model& model = document->models[0];
    const int node = 1;
    ASSERT_EQ(model.nodes[node].meshes.size(), 1);
    const ka::Mesh& box = model.meshes[int(model.nodes[node].meshes[0])];
    // The box's +z side, and on it the face nearest to the side's centre.
    float front = -1e9f;
    // First the highest z, then the mean of the corners lying at it, which is the middle of the
    // front side.
    for (const QVector3D& v : box.vertices)
        front = std::max(front, v.z());
    QVector3D centre;
    int count = 0;
    for (const QVector3D& v : box.vertices)
        if (std::abs(v.z() - front) < 1e-4f)
            centre += v, ++count;
    centre /= float(count);
    int face = -1;
    float nearest = 1e9f;
    // Keeps the faces with all three corners on the front plane and picks the one whose centroid
    // is nearest to the middle. Of faces equally near the first wins, as the comparison is strict.
    for (int f = 0; f < box.faces.FaceCount(); ++f) {
        const uint* c = box.faces.Face(f);
        const QVector3D a = box.vertices[int(c[0])], b = box.vertices[int(c[1])], d = box.vertices[int(c[2])];
        if (std::abs(a.z() - front) + std::abs(b.z() - front) + std::abs(d.z() - front) > 1e-4f)
            continue;
        const float distance = ((a + b + d) / 3.0f - centre).length();
        if (distance < nearest)
            nearest = distance, face = f;
    }
    ASSERT_GE(face, 0);
    const uint* corners = box.faces.Face(face);
    // The mean of the corners is the point with weights 1/3, 1/3, 1/3, the same that go into
    // label.origin below, so this is where the label's middle ends up.
    const QVector3D origin =
        (box.vertices[int(corners[0])] + box.vertices[int(corners[1])] + box.vertices[int(corners[2])]) / 3.0f;

    // A 4 x 6 label whose picture is plain blue.
    ka::Label label(QStringLiteral("Front"), 0, 4, 6);
    label.origin = ka::Label::Origin(uint(model.nodes[node].Id()), uint(box.Id()), face, 1.0f / 3, 1.0f / 3, 1.0f / 3);
    // The label's height runs along y, so it reaches 2 to each side in x and 3 in y.
    label.up = QVector3D(0, 1, 0);
    label.SetValidNodes({uint(model.nodes[node].Id())});
    QImage picture(16, 24, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 0, 255, 255));
    // diffuse is a copy; without SetSource the texture would not reach the label's material.
    ka::Material::ColourSource diffuse = label.labelFrontMaterial.Source(ka::Material::Diffuse);
    diffuse.SetTexture(picture, 0);
    diffuse.textureenabled = true;
    label.labelFrontMaterial.SetSource(ka::Material::Diffuse, diffuse);
    ASSERT_NE(document->InsertLabel(0, label), 0u);

    // Label style 1 merges labels into the baked picture, 2 leaves them out. The create switch is
    // off, so the last argument can be null.
    const auto print = [&](const QString& name, int labelStyle) {
        return document->Export3DPrint(folder + QLatin1Char('/') + name, QIcon(), -1, -1, -1, 0.5f, -1, labelStyle,
                                       false, false, false, false, false, false, true, false, 256,
                                       ka::DefaultProgress(), nullptr);
    };
    // Whole files keep the full name, dots included, so Box.v1 and Box.v2 get pictures of their
    // own; cut at the first dot, both would be Box and share one name.
    ASSERT_EQ(print(QStringLiteral("Box.v1.wrl"), 1), Document::ExportDone);
    const QString v1 = folder + QStringLiteral("/Box.v1.wrl");
    ka::testing::KeepArtifact(v1);
    QFile written(v1);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    // Closed so that the same QFile can be opened again further down.
    written.close();
    QFile golden(ka::testing::SourceDir() + QStringLiteral("/tests/document/data/labelled_box.wrl"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Byte for byte, so any change in the writer's layout, number format or order shows here.
    EXPECT_EQ(text.toStdString(), golden.readAll().toStdString());

    // Labels removed in the second file: its own picture, and the first file's keeps the label.
    ASSERT_EQ(print(QStringLiteral("Box.v2.wrl"), 2), Document::ExportDone);
    const QString v2 = folder + QStringLiteral("/Box.v2.wrl");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Box.v1-mat(0).png")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Box.v2-mat(0).png")));
    // Arguments for the script: the plane's z, then three x y points. The first is the label's
    // middle. The second lies 3.5 to the side, beyond the half width of 2, and the third 4.5 up,
    // beyond the half height of 3, so both must show the box.
    const QStringList at{QString::number(double(front)), QString::number(double(origin.x())),
                         QString::number(double(origin.y())), QString::number(double(origin.x() + 3.5f)),
                         QString::number(double(origin.y())), QString::number(double(origin.x())),
                         QString::number(double(origin.y() + 4.5f))};
    const QColor grey = model.materials[0].Source(ka::Material::Diffuse).colour;
    // The box's own colour, opaque. arg() replaces every %1, so one value fills all the lines it
    // stands for below.
    const QString base = QStringLiteral("%1 %2 %3 255").arg(grey.red()).arg(grey.green()).arg(grey.blue());
    // The script turns each point into weights within the front triangle that holds it, blends the
    // three texture coordinates with them and reads the PNG there. v runs upwards and the
    // picture's rows downwards, hence its h - 1 - int(v * h). Style 1 gives blue, grey, grey.
    EXPECT_EQ(Python(QString::fromLatin1(kVrmlTexelScript), QStringList{v1} + at),
              QStringLiteral("0 0 255 255\n%1\n%1").arg(base));
    EXPECT_EQ(Python(QString::fromLatin1(kVrmlTexelScript), QStringList{v2} + at),
              QStringLiteral("%1\n%1\n%1").arg(base));

    // A full disk: the write fails and the older file keeps every byte.
    {
        // Half the size of the file already written, so the text cannot fit. The inner block ends
        // the limit before the checks go on.
        ka::testing::FileSizeLimit full(text.size() / 2);
        EXPECT_EQ(print(QStringLiteral("Box.v1.wrl"), 1), Document::ExportWriteFailed);
    }
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Holds only if the writer leaves the old file in place until the new one is complete.
    EXPECT_EQ(written.readAll(), text);
    EXPECT_EQ(Python(QString::fromLatin1(kVrmlTexelScript), QStringList{v1} + at),
              QStringLiteral("0 0 255 255\n%1\n%1").arg(base));
    // Two .wrl files and two pictures; a fifth would be a leftover of the failed write.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4) << QDir(folder).entryList(QDir::Files).join(' ').toStdString();
}

} // namespace
