/*
 * Checks what Document writes to a project file and what it accepts back: a full round trip, older
 * record layouts, the choice of reader by suffix, damaged input, and saves that are cancelled or
 * fail. Much of the loading and saving goes through OnPool, which runs the work on a pool thread,
 * waits, and returns a thrown exception as a pointer, so the tests read null as success. Each test
 * gets its own temporary folder from the DocumentFile fixture. Signals are logged next to the file
 * bytes, because a failed save must leave both the old file and the modified state as they were.
 * The two disabled full-disk tests are started in a child process by the last two tests.
 */
#include "document/Document.h"
#include "document/DocumentTestUtil.h"

#include "common/PlatformHelpers.h"
#include "formats/ZipArchive.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "model/core/ThreadObserver.h"
#include "model/SegmentHit.h"
#include "support/FullDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThreadPool>

#include <functional>

namespace {

using ka::Document;
using ka::TimeLineElement;
using ka::testing::SignalLog;

// Runs work on Qt's global pool, as the main window's load and save tasks do, and hands back the
// exception it threw (null on success).
QSharedPointer<ka::Exception> OnPool(const std::function<void()>& work)
{
    // The lambda captures this frame by reference, which holds because acquire() keeps the frame
    // alive until the work has ended. Call this from outside the pool: a caller sitting on the
    // last free pool thread would wait for work that cannot start.
    QSharedPointer<ka::Exception> failure;
    QSemaphore done;
    QThreadPool::globalInstance()->start([&] {
        try {
            work();
        } catch (const ka::Exception& e) {
            // The caught object ends with the handler, so a copy goes to the waiting thread.
            failure.reset(new ka::Exception(e));
        }
        // Reached on both paths and only after failure is set, so the thread that wakes up sees
        // the finished value.
        done.release();
    });
    done.acquire();
    return failure;
}

// A file that cannot be opened gives the same empty array as an empty file. Where a test depends
// on real content it checks the size itself, as DamagedProjectsAreRefused does.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so a loop can reuse one name for row after row. The result is true only if
// write() accepted the full length.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using ka::testing::FileModel;

// A record written as the "single" field in place of a document: old layouts and odd values.
class RawProject : public ka::Serialise
{
public:
    explicit RawProject(std::function<void(ka::DocumentWriter&)> write) : m_write(std::move(write)) {}
    // Nothing is read through this type: the files it writes are loaded as a Document.
    void Read(ka::DocumentReader&) override {}
    void Write(ka::DocumentWriter& writer) const override { m_write(writer); }

private:
    std::function<void(ka::DocumentWriter&)> m_write;
};

// googletest builds a new fixture object for each test, so m_folder is made anew and two tests can
// both use a name such as again.zun.
class DocumentFile : public ka::testing::EmptySettingsTest
{
protected:
    QString Path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    // A fresh document filled from path on the pool; the failure comes back.
    QSharedPointer<ka::Exception> LoadInto(Document& document, const QString& path, bool allowVariants = false)
    {
        return OnPool([&] { document.Load(path, allowVariants); });
    }

    QString m_folder = ka::testing::MakeTempFolder(QStringLiteral("document-file"));
};

// Fills the fields of one document with distinct values, saves it, loads it into a second one and
// compares. Distinct numbers matter: with pitch 12.5 and yaw 200, two swapped fields would show.
TEST_F(DocumentFile, EveryValueComesBackAndSavesToTheSameBytes)
{
    auto original = QSharedPointer<Document>::create(true);
    Document& a = *original;
    a.metadata.author = QStringLiteral("Ada");
    a.models = {FileModel("Box"), FileModel("Can")};
    a.environmentName = QStringLiteral("studio");
    a.environment.SetYaw(40.0f);
    a.environment.SetPitch(-10.0f);
    a.background.SetColours(QColor(1, 2, 3), QColor(4, 5, 6));
    a.background.backgroundStyle = 2;
    a.useEnvironmentAsBackground = true;
    // Shelf data refers to models and nodes by identifier, so the models have to be in place
    // before this line reads their ids.
    a.shelfData = {ka::ShelfData(a.models[1].Id(), a.models[1].nodes[1].Id())};
    a.shelfData[0].shelfItems.append(ka::ShelfItemData(a.models[1].nodes[0].Id(), 3, 2, 1, QIcon(), QStringLiteral("Can")));
    a.cameraPitch = 12.5f;
    a.cameraYaw = 200.0f;
    a.cameraPosition = QVector3D(1, 2, 300);
    a.cameraPivot = QVector3D(0, 5, 0);
    // The later frame is added first, so the elements do not arrive in time order.
    a.timeLine.AddElement(TimeLineElement(2.0f, {a.models[0].nodes[1].Id()}, a.models[0].Id(), QVector3D(1, 2, 3)));
    a.timeLine.AddElement(TimeLineElement(1.0f, 5.0f, 15.0f, QVector3D(0, 0, 1), QVector3D()));
    a.floorReflections.active = true;
    a.ambientOcclusion.opacity = 0.25f;
    a.shadowLightsActive = true;
    a.shadowLights.name = QStringLiteral("Noon");
    a.cameraFov = 45.0f;
    a.displayQuality = 2048;
    a.handleCMYK0WhiteAsTransparent = true;
    a.hideRearFacingRTElements = true;
    a.lockLightingToRotation = true;

    const QString first = Path(QStringLiteral("all.zun"));
    // Attached after the fields are set, so the log holds only what the save itself emits: one
    // modified signal carrying false.
    SignalLog log(&a);
    ASSERT_TRUE(OnPool([&] { a.Save(first, true, 4); }).isNull());
    EXPECT_EQ(log.names(), QStringList{"modified"});
    EXPECT_FALSE(log.spy("modified").at(0).at(0).toBool());

    Document b(false);
    SignalLog loadLog(&b);
    const auto failure = LoadInto(b, first);
    ASSERT_TRUE(failure.isNull()) << failure->Message().toStdString();
    EXPECT_EQ(loadLog.namesWithoutTimeLine(), QStringList{"modified"});
    EXPECT_EQ(b.metadata.author, QStringLiteral("Ada"));
    ASSERT_EQ(b.models.size(), 2);
    EXPECT_EQ(b.models[1].metadata.name, QStringLiteral("Can"));
    EXPECT_EQ(b.models[1].nodes.size(), 2);
    EXPECT_EQ(b.environmentName, QStringLiteral("studio"));
    EXPECT_FLOAT_EQ(b.environment.yaw, 40.0f);
    EXPECT_FLOAT_EQ(b.environment.pitch, -10.0f);
    EXPECT_EQ(b.background.topcolour, QColor(1, 2, 3));
    EXPECT_EQ(b.background.backgroundStyle, 2);
    EXPECT_TRUE(b.useEnvironmentAsBackground);
    ASSERT_EQ(b.shelfData.size(), 1);
    // References come back as the identifiers of the objects read.
    EXPECT_EQ(b.shelfData[0].modelID, b.models[1].Id());
    // The node and model positions, not the numbers from a, are what must match: shelf node 1 and
    // item node 0 of the second model.
    EXPECT_EQ(b.shelfData[0].shelfNodeID, b.models[1].nodes[1].Id());
    ASSERT_EQ(b.shelfData[0].shelfItems.size(), 1);
    EXPECT_EQ(b.shelfData[0].shelfItems[0].nodeID, b.models[1].nodes[0].Id());
    EXPECT_FLOAT_EQ(b.cameraPitch, 12.5f);
    EXPECT_FLOAT_EQ(b.cameraYaw, 200.0f);
    EXPECT_EQ(b.cameraPosition, QVector3D(1, 2, 300));
    EXPECT_EQ(b.cameraPivot, QVector3D(0, 5, 0));
    // Compared with a's own count instead of 2, because AddElement also puts in base frames at
    // time 0.
    ASSERT_EQ(b.timeLine.Elements().size(), a.timeLine.Elements().size());
    // The frame is searched for by time and node, so the test does not depend on its position
    // among the base frames. Comparing with 2.0f exactly is fine because a float holds 2 without
    // rounding.
    bool nodeFrame = false;
    for (const TimeLineElement& e : b.timeLine.Elements())
        nodeFrame = nodeFrame || (e.time == 2.0f && e.nodeIDs == QVector<int>{b.models[0].nodes[1].Id()});
    EXPECT_TRUE(nodeFrame);
    EXPECT_TRUE(b.floorReflections.active);
    EXPECT_FLOAT_EQ(b.ambientOcclusion.opacity, 0.25f);
    EXPECT_TRUE(b.shadowLightsActive);
    EXPECT_EQ(b.shadowLights.name, QStringLiteral("Noon"));
    EXPECT_FLOAT_EQ(b.cameraFov, 45.0f);
    EXPECT_EQ(b.displayQuality, 2048);
    EXPECT_TRUE(b.handleCMYK0WhiteAsTransparent && b.hideRearFacingRTElements && b.lockLightingToRotation);
    EXPECT_EQ(b.FrameDirtyBits(), 3);
    // A load also fills loadedCamera, which has to agree with the live camera fields checked
    // above.
    EXPECT_FLOAT_EQ(b.loadedCamera.yaw, 200.0f);
    EXPECT_FLOAT_EQ(b.loadedCamera.pitch, 12.5f);
    EXPECT_EQ(b.loadedCamera.position, QVector3D(1, 2, 300));
    EXPECT_EQ(b.loadedCamera.pivot, QVector3D(0, 5, 0));
    EXPECT_FLOAT_EQ(b.loadedCamera.fov, 45.0f);

    const QString second = Path(QStringLiteral("again.zun"));
    ASSERT_TRUE(OnPool([&] { b.Save(second, true, 4); }).isNull());
    // Equal bytes also cover values that no expectation above names. This needs a writer whose
    // output depends only on the document's content, so anything that varies between saves, such
    // as a time stamp, would break it.
    EXPECT_EQ(FileBytes(second), FileBytes(first));
    ka::testing::KeepArtifact(first);

    // An independent reader (python3 zlib and struct) walks the file: every field closes.
    if (!ka::testing::HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    // The names handed to the script after the file path. There are 22: the 21 keys of the record,
    // "meta" among them, and "author", which sits inside "meta".
    const QStringList keys = {"author", "models", "environmentname", "environment", "background", "useenvasback",
                              "shelfData", "pitch", "yaw", "campos", "campivot", "timeline", "floorreflections",
                              "ambientocclusion", "activeshadowlights", "shadowlights", "camFOV", "displayQuality",
                              "handleCMYK0WhiteAsTransparent", "hideRearFacingRTElements", "lockLightingToRotation",
                              "meta"};
    QString output;
    const int rc = ka::testing::RunProgram(
        QStringLiteral("python3"), QStringList{ka::testing::SourceDir() + QStringLiteral("/tests/model/archive_walk.py"), first} + keys,
        &output);
    // The script's exit code reports the walk itself, and the count below catches an added or
    // dropped field: 1 root + 1 "single" + 21 keys + 1 author = 24. A new field in the document
    // changes both the key list and this number.
    EXPECT_EQ(rc, 0) << output.toStdString();
    // The archive's root field, "single", the 21 keys of the record and the author inside "meta".
    EXPECT_TRUE(output.contains(QStringLiteral("fields=24"))) << output.toStdString();
}

// Each row writes only the fields it is about, so every load here also runs with most keys absent.
// The row's check then looks at what the load made of them.
TEST_F(DocumentFile, OlderFilesAreBroughtUpToDate)
{
    struct Row
    {
        const char* what;
        std::function<void(ka::DocumentWriter&)> write;
        std::function<void(const Document&)> check;
    };
    QImage picture(4, 4, QImage::Format_RGB32);
    // A QImage made from a size alone has undefined pixels, so it is filled before use.
    picture.fill(Qt::red);
    const Row rows[] = {
        {"zoom only",
         [](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("zoom"), 25.0f); },
         [](const Document& d) {
             // The single zoom number becomes a distance along z: 25 gives position (0, 0, 25),
             // looking at the origin.
             EXPECT_EQ(d.cameraPosition, QVector3D(0, 0, 25));
             EXPECT_EQ(d.cameraPivot, QVector3D());
         }},
        {"zoom wins over a stored camera",
         [](ka::DocumentWriter& w) {
             // All three keys are present, and both stored vectors must give way: neither (7, 7,
             // 7) nor (1, 1, 1) may survive.
             w.WriteValue(QStringLiteral("zoom"), 25.0f);
             w.WriteValue(QStringLiteral("campos"), QVector3D(7, 7, 7));
             w.WriteValue(QStringLiteral("campivot"), QVector3D(1, 1, 1));
         },
         [](const Document& d) {
             EXPECT_EQ(d.cameraPosition, QVector3D(0, 0, 25));
             EXPECT_EQ(d.cameraPivot, QVector3D());
         }},
        {"pivot equal to the position",
         [](ka::DocumentWriter& w) {
             // A camera that sits on its own pivot has no viewing direction. The load keeps the
             // position (1, 2, 3) and moves the pivot to the origin.
             w.WriteValue(QStringLiteral("campos"), QVector3D(1, 2, 3));
             w.WriteValue(QStringLiteral("campivot"), QVector3D(1, 2, 3));
         },
         [](const Document& d) {
             EXPECT_EQ(d.cameraPosition, QVector3D(1, 2, 3));
             EXPECT_EQ(d.cameraPivot, QVector3D());
         }},
        {"pivot apart from the position",
         [](ka::DocumentWriter& w) {
             // The pivot differs in z alone, by 1, which is enough for it to be kept. A comparison
             // that skipped a component would wrongly reset it.
             w.WriteValue(QStringLiteral("campos"), QVector3D(1, 2, 3));
             w.WriteValue(QStringLiteral("campivot"), QVector3D(1, 2, 4));
         },
         [](const Document& d) {
             EXPECT_EQ(d.cameraPosition, QVector3D(1, 2, 3));
             EXPECT_EQ(d.cameraPivot, QVector3D(1, 2, 4));
             EXPECT_EQ(d.loadedCamera.pivot, QVector3D(1, 2, 4));
         }},
        {"style 3 with the environment behind",
         [](ka::DocumentWriter& w) {
             // A default Background carries the style that the row names call 3, and the load
             // replaces it. With useenvasback set and no picture the result is 1, with a picture
             // it is 2, and with neither it is 0.
             ka::Background background;
             w.WriteValue(QStringLiteral("background"), background);
             w.WriteValue(QStringLiteral("useenvasback"), true);
         },
         [](const Document& d) { EXPECT_EQ(d.background.backgroundStyle, 1); }},
        {"style 3 with a picture",
         [picture](ka::DocumentWriter& w) {
             ka::Background background;
             // Both the picture and the flag are stored in this row, which fixes their order: the
             // picture wins and the style becomes 2, not 1.
             background.SetImage(picture);
             w.WriteValue(QStringLiteral("background"), background);
             w.WriteValue(QStringLiteral("useenvasback"), true);
         },
         [](const Document& d) { EXPECT_EQ(d.background.backgroundStyle, 2); }},
        {"style 3 plain",
         [](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("background"), ka::Background()); },
         [](const Document& d) {
             EXPECT_EQ(d.background.backgroundStyle, 0);
             // No environment stored: the default one, valid.
             EXPECT_TRUE(d.environment.IsValid());
             EXPECT_EQ(d.environmentName, ka::Environment::DefaultMapName());
             // The record has no "meta", so the author falls back to the current user's name.
             EXPECT_EQ(d.metadata.author, ka::CurrentUserName());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = Path(QStringLiteral("old.zun"));
        // SaveSingleObject puts the record where Document::Load expects a document, so the load
        // takes its normal path. The one file name is overwritten for each row.
        ka::SaveSingleObject(path, RawProject(row.write));
        Document document(false);
        const auto failure = LoadInto(document, path);
        ASSERT_TRUE(failure.isNull()) << failure->Message().toStdString();
        row.check(document);
    }
}

// UpgradeKeyFrameNodeIds rewrites modelID for hinge and fold frames: an id that names a model, or
// one of its nodes, becomes the id of that model's first node. The rows use the second model, so
// code that simply took the first model in the list would fail.
TEST_F(DocumentFile, KeyFramesNameTheFirstNodeOfTheirModel)
{
    Document document(false);
    document.models = {FileModel("A"), FileModel("B")};
    const ka::Model& b = document.models[1];
    const int firstB = b.nodes[0].Id();
    // An id near the top of the int range, taken to match no model or node here. Such a frame must
    // keep its id.
    const int ghost = 0x7FFFFF00;
    struct Row
    {
        int type;
        int modelID;
        int expected;
    };
    const Row rows[] = {
        {TimeLineElement::HingeAngle, b.Id(), firstB},         // the model's own id
        {TimeLineElement::CartonFold, b.nodes[1].Id(), firstB}, // another of its nodes
        {TimeLineElement::HingeAngle, firstB, firstB},          // already current
        {TimeLineElement::CartonFold, ghost, ghost},            // matches nothing
        {TimeLineElement::NodeTransform, b.Id(), b.Id()},       // other kinds are left alone
    };
    for (const Row& row : rows) {
        // The row's index is stored in the time: row 0 gets 1.0, row 1 gets 2.0. The added 1 keeps
        // time 0 free for the base frames, which the check below skips.
        TimeLineElement e(float(&row - rows) + 1.0f, 10.0f, {firstB}, row.modelID);
        // The constructor takes no type, so it is set here, before the element goes into the time
        // line.
        e.type = row.type;
        document.timeLine.AddElement(e);
    }
    document.UpgradeKeyFrameNodeIds();
    for (const TimeLineElement& e : document.timeLine.Elements()) {
        if (e.time == 0.0f)
            continue; // the base frames AddElement made
        // Undoes the coding above, so the order of the elements does not matter: time 3.0 leads to
        // rows[2], the frame that already names the first node.
        const Row& row = rows[int(e.time) - 1];
        EXPECT_EQ(e.modelID, row.expected) << "row " << int(e.time) - 1;
    }
}

// The same project bytes are offered under several names, so a different outcome can only come
// from the name or from allowVariants. The foreign formats then show which suffixes lead to an
// import.
TEST_F(DocumentFile, LoadDecidesByTheSuffix)
{
    // A project under several names, a Collada file and a zipped Collada package made by the
    // program's own exporter and zip code.
    Document source(false);
    source.models = {FileModel("Box")};
    // The upper-case suffix is deliberate, as with box.DAE and part.STL: the suffix has to match
    // without regard to case.
    const QString project = Path(QStringLiteral("model.ZUN"));
    source.Save(project, true, 4);
    ka::testing::KeepArtifact(project);
    QFile::copy(project, Path(QStringLiteral("shelf.var")));
    // No suffix at all, then suffixes of one and two letters: names too short to hold a full
    // ".zun" must be refused with the ordinary message.
    QFile::copy(project, Path(QStringLiteral("x")));
    QFile::copy(project, Path(QStringLiteral("x.d")));
    QFile::copy(project, Path(QStringLiteral("x.st")));
    const QString dae = Path(QStringLiteral("box.DAE"));
    ASSERT_EQ(source.models[0].BuildExportScene(Path(QStringLiteral("box.dae")), 0, ka::Model::NoOverrides(),
                                                QMatrix4x4(), nullptr, 1.0f, 1000.0f, 30.0f),
              ka::Model::ExportWritten);
    ASSERT_TRUE(QFile::rename(Path(QStringLiteral("box.dae")), dae));
    const QString package = ka::testing::MakeTempFolder(QStringLiteral("zae-source"));
    ASSERT_TRUE(QFile::copy(dae, package + QStringLiteral("/scene.dae")));
    // A .zae package is a zip whose manifest.xml names the root Collada document in dae_root.
    // Without this entry the reader would not be told which file to open.
    ASSERT_TRUE(WriteBytes(package + QStringLiteral("/manifest.xml"),
                           "<?xml version=\"1.0\"?><dae_root>./scene.dae</dae_root>"));
    const QString zae = Path(QStringLiteral("scene.zae"));
    ASSERT_TRUE(ka::ZipFolder(package, zae));

    // The smallest useful ASCII STL: one facet with three corners.
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("part.STL")), "solid part\n facet normal 0 0 1\n  outer loop\n"
                                                          "   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
                                                          "  endloop\n endfacet\nendsolid part\n"));
    // Starts with "solid" like the good file but holds no facet, so the suffix selects the STL
    // reader and the error comes from its parsing.
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("broken.stl")), "solid part\nnothing useful here\n"));

    const QString format = QStringLiteral("Unable to handle this file format %1");
    struct Row
    {
        // One load and its outcome. With an error given, the load must fail with exactly that
        // message and emit nothing, and the last two members are not looked at. modifiedTo is the
        // value the modified signal carries: false for a project, true for an import.
        QString file;
        bool allowVariants;
        QString error;  // empty: loads
        int models;
        bool modifiedTo;
    };
    const Row rows[] = {
        {QStringLiteral("model.ZUN"), false, QString(), 1, false},
        {QStringLiteral("shelf.var"), true, QString(), 1, false},
        {QStringLiteral("shelf.var"), false, format.arg(Path(QStringLiteral("shelf.var"))), 0, false},
        {QStringLiteral("box.DAE"), false, QString(), 1, true},
        {QStringLiteral("scene.zae"), false, QString(), 1, true},
        {QStringLiteral("part.STL"), false, QString(), 1, true},
        {QStringLiteral("broken.stl"), false,
         QStringLiteral("STL File Read returned error: STL file is an invalid format."), 0, false},
        {QStringLiteral("x"), false, format.arg(Path(QStringLiteral("x"))), 0, false},
        {QStringLiteral("x.d"), false, format.arg(Path(QStringLiteral("x.d"))), 0, false},
        {QStringLiteral("x.st"), false, format.arg(Path(QStringLiteral("x.st"))), 0, false},
        {QStringLiteral("missing.zun"), false, QStringLiteral("Unable to read"), 0, false},
    };
    // A temporary folder of this test's own, so that no other process's folders count.
    const QString temp = ka::testing::MakeTempFolder(QStringLiteral("tmp"));
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The restore below tells the two apart.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // On Unix Qt takes its temporary folder from TMPDIR, so what the loads extract lands in this
    // empty folder, where leftovers can be seen. Path() is not affected, as m_folder was made
    // earlier.
    qputenv("TMPDIR", temp.toLocal8Bit());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        Document document(false);
        SignalLog log(&document);
        const auto failure = LoadInto(document, Path(row.file), row.allowVariants);
        if (!row.error.isEmpty()) {
            ASSERT_FALSE(failure.isNull());
            EXPECT_EQ(failure->Message(), row.error);
            EXPECT_TRUE(log.names().isEmpty());
            continue;
        }
        ASSERT_TRUE(failure.isNull()) << failure->Message().toStdString();
        EXPECT_EQ(document.models.size(), row.models);
        EXPECT_EQ(log.namesWithoutTimeLine(), QStringList{"modified"});
        EXPECT_EQ(log.spy("modified").at(0).at(0).toBool(), row.modifiedTo);
        if (row.modifiedTo) {
            // An imported model file brings no environment of ours, so the load has to supply the
            // default one.
            EXPECT_EQ(document.environmentName, ka::Environment::DefaultMapName());
            EXPECT_TRUE(document.environment.IsValid());
        }
    }
    // The extraction folder of the .zae is gone again.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    // These files do not exist: IsProjectFile judges the name alone. The .var suffix counts only
    // when variants are allowed.
    EXPECT_TRUE(Document::IsProjectFile(QStringLiteral("a.Zun"), false));
    EXPECT_FALSE(Document::IsProjectFile(QStringLiteral("a.var"), false));
    EXPECT_TRUE(Document::IsProjectFile(QStringLiteral("a.VAR"), true));
    EXPECT_EQ(Document::ImportFilters().first(), QStringLiteral("Project Files (*.zun)"));
    EXPECT_EQ(Document::ImportFilters().size(), 9);
}

// The source is saved with its trees built, yet loaded models arrive without them. The first ray
// query then builds them, for the queried model only.
TEST_F(DocumentFile, LoadedModelsBuildTheirSearchTreesOnTheFirstQuery)
{
    Document source(false);
    source.models = {FileModel("First"), FileModel("Second")};
    for (ka::Model& model : source.models)
        model.RebuildMeshTrees(); // as models in use are saved
    const QString path = Path(QStringLiteral("trees.zun"));
    source.Save(path, true, 4);
    Document document(false);
    ASSERT_TRUE(LoadInto(document, path).isNull());
    ASSERT_EQ(document.models.size(), 2);
    for (const ka::Model& model : document.models)
        EXPECT_TRUE(model.meshTrees.isEmpty());

    ka::Model& first = document.models[0];
    // The ray runs parallel to z from 5 down to -5 at x = y = 0.2, and has to meet the box for the
    // test to mean anything.
    QList<ka::SegmentHit*> hits = first.RayIntersect({0.2f, 0.2f, 5}, {0.2f, 0.2f, -5}, ka::Model::NoOverrides(), 3);
    EXPECT_FALSE(hits.isEmpty());
    // The hits are returned as plain pointers that the caller owns.
    qDeleteAll(hits);
    // One tree per mesh after the query, while the second model, which was not asked, still has
    // none.
    EXPECT_EQ(first.meshTrees.size(), first.meshes.size());
    EXPECT_TRUE(document.models[1].meshTrees.isEmpty());
}

TEST_F(DocumentFile, DamagedProjectsAreRefused)
{
    Document source(false);
    source.models = {FileModel("Box")};
    const QString good = Path(QStringLiteral("good.zun"));
    source.Save(good, true, 4);
    const QByteArray bytes = FileBytes(good);
    // Makes sure that the first byte and the middle byte, altered below, are well apart and that
    // half the file is a real remainder.
    ASSERT_GT(bytes.size(), 64);
    QByteArray magic = bytes;
    // XOR with a mask other than zero changes the byte whatever it was. The cast is there because
    // ^ works on int.
    magic[0] = char(magic[0] ^ 0x5A);
    QByteArray flipped = bytes;
    flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x10);
    // A model list that claims two thousand million models in a file of a few hundred bytes.
    const QString huge = Path(QStringLiteral("huge.zun"));
    // Written through the ordinary writer, so the file around the list is well formed and only the
    // count is false. The reader has to refuse the number itself.
    ka::SaveSingleObject(huge, RawProject([](ka::DocumentWriter& w) {
                             qint64 start = 0;
                             w.BeginField(QStringLiteral("models"), start);
                             // 0x7FFFFFF0 is 2147483632, still positive as a qint32, so a check
                             // for negative counts alone would let it through.
                             w.Stream() << qint32(0x7FFFFFF0);
                             w.EndField(start);
                         }));
    const struct
    {
        const char* what;
        QByteArray bytes;
    } rows[] = {{"truncated", bytes.left(bytes.size() / 2)}, {"wrong magic", magic}, {"bit flipped", flipped},
                {"empty", {}}, {"huge count", FileBytes(huge)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = Path(QStringLiteral("bad.zun"));
        ASSERT_TRUE(WriteBytes(path, row.bytes));
        Document document(false);
        const auto failure = LoadInto(document, path);
        ASSERT_FALSE(failure.isNull());
        // Only the end of the message is fixed. The reason in front of it differs from one kind of
        // damage to the next.
        EXPECT_TRUE(failure->Message().endsWith(QStringLiteral(", when reading file ") + path))
            << failure->Message().toStdString();
        // Code 0 marks an ordinary failure, as opposed to the 2 that a cancelled save gives.
        EXPECT_EQ(failure->Code(), 0);
    }
    // The document that was open is not touched by failed loads into fresh ones.
    const QString again = Path(QStringLiteral("again.zun"));
    source.Save(again, true, 4);
    EXPECT_EQ(FileBytes(again), bytes);
}

TEST_F(DocumentFile, ACancelledSaveKeepsTheOldFile)
{
    Document document(false);
    document.models = {FileModel("Old")};
    const QString path = Path(QStringLiteral("cancel.zun"));
    document.Save(path, true, 4);
    const QByteArray before = FileBytes(path);
    // Enough geometry that the save is still running when the cancel arrives.
    ka::Mesh& mesh = document.models[0].meshes[0];
    mesh.vertices = QVector<QVector3D>(600000, QVector3D(1, 2, 3));
    // Normals are kept as long as the vertices, so the mesh stays consistent.
    mesh.normals = mesh.vertices;

    SignalLog log(&document);
    // OnPool would block this thread until the save ends, but here it must send the cancel
    // meanwhile, so a flag that can be polled takes the semaphore's place.
    QAtomicInt done(0);
    QSharedPointer<ka::Exception> failure;
    const quint64 operation = ka::ThreadObserverRegistry::NewOperation();
    QThreadPool::globalInstance()->start([&] {
        // Ties the work on this pool thread to the operation number, which is how AbortOperation,
        // called from another thread, finds this save. It has to be in place before Save starts.
        const ka::ObserverOperationScope scope(operation);
        try {
            document.Save(path, true, 4);
        } catch (const ka::Exception& e) {
            failure.reset(new ka::Exception(e));
        }
        // Set last, with release order. It pairs with loadAcquire in the loop below, so once the
        // loop ends the main thread sees the final value of failure. The loop repeats the abort
        // because the first calls may come before the save has begun.
        done.storeRelease(1);
    });
    // What the progress window's cancel does, from the main thread, until the save ends.
    while (!done.loadAcquire())
        ka::ThreadObserverRegistry::Instance().AbortOperation(operation);
    ASSERT_FALSE(failure.isNull());
    // Code 2 tells a cancel from a real failure, so a caller can treat the two differently.
    EXPECT_EQ(failure->Code(), 2);
    EXPECT_TRUE(log.names().isEmpty());
    EXPECT_EQ(FileBytes(path), before);
    // The filter matches "cancel" anywhere in a name, so a half-written companion file named after
    // the target would appear in the list.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files).filter(QStringLiteral("cancel")), QStringList{"cancel.zun"});
}

TEST_F(DocumentFile, SavesKeepTheOldFileOnFailureAndArtworkOnRequest)
{
    Document document(false);
    document.models = {FileModel("Box")};
    document.models[0].labels.append(ka::Label());
    document.models[0].labels[0].validNodes = {quint32(document.models[0].nodes[0].Id())};
    // Four bytes of artwork, so the size read back tells the cases apart: 4 when kept, 0 when left
    // out.
    document.models[0].labels[0].frontAIFile = {1, 2, 3, 4};
    const QString path = Path(QStringLiteral("art.zun"));
    // Both passes save the same document to the same path, so the second also shows that a file
    // with artwork is replaced by one without.
    for (bool withArtwork : {true, false}) {
        SCOPED_TRACE(withArtwork ? "with artwork" : "without artwork");
        ASSERT_TRUE(OnPool([&] { document.Save(path, withArtwork, 4); }).isNull());
        Document reread(false);
        ASSERT_TRUE(LoadInto(reread, path).isNull());
        ASSERT_EQ(reread.models.size(), 1);
        ASSERT_EQ(reread.models[0].labels.size(), 1);
        EXPECT_EQ(reread.models[0].labels[0].frontAIFile.size(), withArtwork ? 4 : 0);
    }

    // This is the version without artwork, left by the loop's second pass.
    const QByteArray before = FileBytes(path);
    // Only the file becomes read-only and the folder can still be written to, so the save has to
    // refuse on account of the file itself.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    SignalLog log(&document);
    // Changes the content, so a save that did go through would give bytes different from before.
    document.cameraFov = 50.0f;
    const auto failure = OnPool([&] { document.Save(path, true, 4); });
    ASSERT_FALSE(failure.isNull());
    EXPECT_EQ(failure->Code(), 0);
    EXPECT_TRUE(log.names().isEmpty()); // still modified
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files).filter(QStringLiteral("art")), QStringList{"art.zun"});
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Run only inside AFullDiskIsSaidToBeFull's child, where the folder is a small disk of its own.
TEST_F(DocumentFile, DISABLED_OnAFullDisk_SaveSaysSoAndKeepsTheOldFile)
{
    const QString folder = ka::testing::FullDiskFolder();
    // Stops the test at once when it is run without a full-disk folder, before anything is
    // written.
    ASSERT_FALSE(folder.isEmpty());
    Document document(false);
    document.models = {FileModel("Box")};
    const QString path = folder + QStringLiteral("/box.zun");
    ASSERT_TRUE(OnPool([&] { document.Save(path, true, 4); }).isNull());
    const QByteArray before = FileBytes(path);
    // The disk is filled only after the first save, which needs the room and supplies the old
    // version to be kept.
    ASSERT_TRUE(ka::testing::FillDisk(folder));
    document.cameraFov = 50.0f;
    const auto failure = OnPool([&] { document.Save(path, true, 4); });
    ASSERT_FALSE(failure.isNull());
    EXPECT_TRUE(failure->Message().startsWith(QLatin1String("The disk is full"))) << failure->Message().toStdString();
    EXPECT_TRUE(failure->Message().contains(path)) << failure->Message().toStdString();
    EXPECT_EQ(FileBytes(path), before);
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would be
    // noticed. "filler" is what FillDisk left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"box.zun", "filler"}));
}

// Run only inside ALargeSaveOnAFullDiskSaysSo's child: a project of about 36 MB of data that does not
// compress, saved in parallel blocks onto a 16 MB disk that held its small first version.
TEST_F(DocumentFile, DISABLED_OnAFullDisk_ALargeSaveSaysSoAndKeepsTheOldFile)
{
    const QString folder = ka::testing::FullDiskFolder();
    ASSERT_FALSE(folder.isEmpty());
    Document document(false);
    document.models = {FileModel("Box")};
    const QString path = folder + QStringLiteral("/box.zun");
    ASSERT_TRUE(OnPool([&] { document.Save(path, true, 4); }).isNull());
    const QByteArray before = FileBytes(path);
    ka::Mesh& mesh = document.models[0].meshes[0];
    // A fixed seed gives the same numbers on every run. The unsigned arithmetic wraps at 32 bits
    // by definition, which the generator relies on.
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping 8 bits leaves 24, as many as a float holds exactly, and dividing by 2^24 gives
        // values from 0 up to but not including 1.
        return float(seed >> 8) / float(1 << 24);
    };
    // 1500000 rounds of two vectors of 12 bytes each make 36000000 bytes.
    for (int i = 0; i < 1500000; ++i) {
        mesh.vertices.append(QVector3D(next(), next(), next()));
        mesh.normals.append(QVector3D(next(), next(), next()));
    }
    // No filler is used here: the disk runs out in the middle of the save, after part of the data
    // has been written.
    const auto failure = OnPool([&] { document.Save(path, true, 4); });
    ASSERT_FALSE(failure.isNull());
    EXPECT_TRUE(failure->Message().startsWith(QLatin1String("The disk is full"))) << failure->Message().toStdString();
    EXPECT_TRUE(failure->Message().contains(path)) << failure->Message().toStdString();
    EXPECT_EQ(FileBytes(path), before);
    // Whatever the failed save had written must be gone again, leaving the first version alone on
    // the disk.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"box.zun"});
}

TEST_F(DocumentFile, ALargeSaveOnAFullDiskSaysSo)
{
    // The name has to match the disabled test above exactly, fixture included, so rename both
    // together. The size is 16 * 1024 units of a kilobyte, the 16 MB disk that the test was sized
    // for.
    const ka::testing::FullDiskRun run = ka::testing::RunWithFullDisk(
        QStringLiteral("DocumentFile.DISABLED_OnAFullDisk_ALargeSaveSaysSoAndKeepsTheOldFile"), 16 * 1024);
    // A system that does not allow the mount skips the test. Once the child has started, its exit
    // code decides.
    if (!run.started)
        GTEST_SKIP() << "no mount namespace can be made here: " << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

TEST_F(DocumentFile, AFullDiskIsSaidToBeFull)
{
    // No size is given, as this child fills whatever disk it gets. The name is again tied to the
    // disabled test it runs.
    const ka::testing::FullDiskRun run =
        ka::testing::RunWithFullDisk(QStringLiteral("DocumentFile.DISABLED_OnAFullDisk_SaveSaysSoAndKeepsTheOldFile"));
    if (!run.started)
        GTEST_SKIP() << "no mount namespace can be made here: " << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

} // namespace
