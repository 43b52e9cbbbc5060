/*
 * Drives the UV editor through its real widgets and checks what arrives in three places: the
 * view's points in image pixels, the editor's working mesh and the document. The fixture holds a
 * document and at most one finished editor; a test adds a model, opens the editor on it, selects
 * through the view and then clicks buttons or replays gestures. Prompts and file dialogs are
 * answered by ScriptedPrompts, so an answer must be queued before the click that asks for it. Two
 * derived fixtures add helpers for whole-mesh tools and for grid alignment. Comparing saved
 * projects byte by byte shows whether anything was written.
 */
#include "editors/uv/UVEditor.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "editors/uv/UVEditorCommands.h"
#include "editors/uv/UVMeshOps.h"
#include "model/SingleObjectFile.h"
#include "model/UVDataWriter.h"
#include "model/core/DocumentWriter.h"
#include "editors/uv/UVPreview.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "templates/TemplateCmdStack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace uv_editor_test {

using ka::Mesh;
using ka::Model;
using ka::PromptButton;
using ka::UVEditor;
using ka::UVPointRecord;
using ka::UVPreview;
using ka::testing::ScriptedPrompts;

/// A grid of n x n points over the unit square of texture space, two triangles per cell.
Mesh Grid(int n, const QString& name = QStringLiteral("Panel"))
{
    // n must be at least 2, since n - 1 divides below. Vertices run row by row: in a 5 x 5 grid
    // vertex 6 is column 1, row 1, with UV (0.25, 0.25). Many tests rely on this numbering.
    Mesh mesh;
    mesh.name = name;
    mesh.primitiveTypes = 4;
    QVector<QVector3D> uvs;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = float(x) / float(n - 1);
            const float v = float(y) / float(n - 1);
            mesh.vertices.append(QVector3D(u * 100.0f, v * 50.0f, 0.0f));
            mesh.normals.append(QVector3D(0, 0, 1));
            uvs.append(QVector3D(u, v, 0));
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const uint a = uint(y * n + x);
            // Both triangles of a cell use the diagonal from a to a + n + 1, in opposite
            // directions. For n = 5 the first cell gives (0, 1, 6) and (0, 6, 5).
            mesh.faces.AddTriangle(a, a + 1, a + uint(n) + 1);
            mesh.faces.AddTriangle(a, a + uint(n) + 1, a + uint(n));
        }
    mesh.textureCoords = {uvs};
    mesh.numUVComponents = {2};
    return mesh;
}

Model ModelOf(const Mesh& mesh, const QString& name = QStringLiteral("Pack"))
{
    // The smallest model the editor can work on here: one material, one mesh and a root node that
    // places mesh 0. The name matters where a test has to find a model again after indices have
    // shifted.
    Model model;
    model.metadata.name = name;
    model.materials = {ka::Material(false, false)};
    model.meshes = {mesh};
    ka::Node root;
    root.name = QStringLiteral("Root");
    root.parent = -1;
    root.meshes = {0};
    model.nodes = {root};
    model.rootNode = 0;
    return model;
}

/// A label with one artwork layer: a raster of one colour placed on the rectangle (millimetres).
ka::Label LabelWithArt(float w, float h, const QRectF& bounds, QRgb colour)
{
    ka::Label label(QStringLiteral("Front"), 0, w, h);
    ka::LayerArtwork art;
    art.numcolors = 4;
    // Two by two pixels of one colour, so the placed artwork is a plain rectangle whatever scaling
    // is applied to it.
    art.rasterWidth = 2;
    art.rasterHeight = 2;
    art.artBounds = bounds;
    art.renderType = 2;
    QByteArray raw;
    // Four bytes per pixel in the order alpha, red, green, blue, 16 bytes in all.
    for (int i = 0; i < 4; ++i)
        for (int channel : {qAlpha(colour), qRed(colour), qGreen(colour), qBlue(colour)})
            raw.append(char(channel));
    // Stored rasters are zlib streams cut at a sync-flush marker, without a final block.
    z_stream z{};
    // The struct is zeroed before this call, which makes zlib use its own allocator.
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    QByteArray stream(256, '\0');
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(stream.data());
    // 256 bytes are ample for 16 bytes of input, so one call of deflate is enough, and total_out
    // then tells where to cut the buffer.
    z.avail_out = uInt(stream.size());
    deflate(&z, Z_SYNC_FLUSH);
    stream.resize(int(z.total_out));
    deflateEnd(&z);
    art.artwork = QVector<char>(stream.begin(), stream.end());
    ka::Layer layer;
    layer.frontLayerArt = {art};
    label.layers = {layer};
    return label;
}

// Shared by the editor tests. The document outlives the editors opened on it, and a test may
// replace either of them while it runs.
class UVEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running. TearDown still runs then, with no
        // editor, which the reset accepts.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "the editor's view needs an X display (run under xvfb-run on the xcb platform)";
        // Settings and queued prompts outlive a single test. Without clearing them a select mode
        // or a leftover answer from one test would steer the next.
        ka::AppGlobals::Settings()->clear();
        ScriptedPrompts::Instance().Reset();
        document = QSharedPointer<ka::Document>::create(true);
        folder = ka::testing::MakeTempFolder(QStringLiteral("uveditor"));
    }

    // Destroys the editor while the document and the other members still exist.
    void TearDown() override { editor.reset(); }

    int AddModel(const Model& model)
    {
        // Stays -1 if the document reports no index, so a failed add does not look like model 0.
        int index = -1;
        document->AddModel(model, &index);
        return index;
    }

    /// A labelled model of a 5 x 5 grid; the label 200 x 100 gives a 2048 x 1024 background.
    int AddLabelledModel(const QString& name = QStringLiteral("Pack"))
    {
        Model model = ModelOf(Grid(5), name);
        // The artwork covers the middle half of the label both ways, 50 to 150 mm across and 25 to
        // 75 mm down, so that its edges can be looked for in the background image.
        model.labels = {LabelWithArt(200, 100, QRectF(50, 25, 100, 50), qRgb(220, 20, 20))};
        // Tangents are computed on the model inside the document, as the local one was only passed
        // to it. Without them the first write would add tangents, and a saved project could no
        // longer equal the one saved at the start.
        const int index = AddModel(model);
        // As a loaded model has them: the document's mesh writes bring the tangents up to date.
        document->models[index].ComputeTangents(0, 0);
        return index;
    }

    // Replaces the fixture's editor and returns the new one; references to the earlier editor are
    // dead afterwards. The new editor is built before the old one is destroyed. An editor that
    // failed to open is returned as well, but not shown, so tests of failure ask IsValid
    // themselves.
    UVEditor& Open(int model, int label = 0, int material = -1, bool show = true)
    {
        editor = std::make_unique<UVEditor>(document, model, 0, label, material, QStringLiteral("UV Editor"), nullptr);
        if (show && editor->IsValid()) {
            editor->show();
            // Mouse and key tests need a window that is really on the screen, so the helper waits
            // for that before it touches the view.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
            // Grabbing the frame makes the view draw now, so the test does not start on a view
            // that has not painted yet.
            editor->Preview()->grabFramebuffer();
        }
        return *editor;
    }

    QByteArray Saved()
    {
        // Run on every model before each save, so that a missing tree in one snapshot and a
        // present one in the next cannot make the files differ.
        for (Model& model : document->models)
            model.EnsureMeshTrees();
        const QString path = folder + QStringLiteral("/project.zun");
        document->Save(path, true, 4);
        QFile file(path);
        // A file that cannot be opened comes back as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Three views of one vertex. DocUV and EditorUV are texture coordinates with v upwards;
    // ViewPoint is in pixels of the background image with y downwards. On a 2048 x 1024 image UV
    // (0.25, 0.25) shows at (512, 768).
    QVector3D DocUV(int model, int vertex) const { return document->models[model].meshes[0].textureCoords[0][vertex]; }
    QVector3D EditorUV(int vertex) const { return editor->WorkingMesh().textureCoords[0][vertex]; }
    QVector3D ViewPoint(int vertex) const { return editor->Preview()->UVPositions()[vertex]; }

    /// Selects through the view, which reports the change to the editor.
    void Select(const QVector<int>& points) { editor->Preview()->SetSelection(points, {}); }

    /// One finished gesture of the current tool, as the view reports it.
    void Gesture(const QPointF& offset, float angle = 0.0f, int handle = 0)
    {
        // The order is that of a real drag: store the state to go back to, report a live step,
        // then report the end. The end carries a zero offset, so the whole movement comes from the
        // live step, and it is the last argument that makes it one finished command.
        editor->sceneStoreUndoData();
        editor->scenePositionChanged(offset, angle, handle, true, false);
        editor->scenePositionChanged(QPointF(), 0.0f, handle, true, true);
    }

    // Shared with the editor, which is opened on this pointer. Some tests put a fresh document
    // here for each case, so that the new model gets index 0.
    QSharedPointer<ka::Document> document;
    std::unique_ptr<UVEditor> editor;
    QString folder;
};

// --- form and opening ---------------------------------------------------------------------------

TEST_F(UVEditorTest, FormStartsAsDesignedAndTakesItsShortcuts)
{
    UVEditor& e = Open(AddLabelledModel());
    ASSERT_TRUE(e.IsValid());
    EXPECT_TRUE(e.selectButton->isChecked());
    EXPECT_TRUE(e.transformButton->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(e.alignGridButton), static_cast<QWidget*>(e.setHorizSelButton),
                       static_cast<QWidget*>(e.setVertSelButton), static_cast<QWidget*>(e.resetGridSelectionButton)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(e.showPointsCheckBox->isChecked());
    EXPECT_TRUE(e.autoUpdateCheckBox->isChecked());
    EXPECT_EQ(e.transSlider->value(), 100);
    EXPECT_FALSE(e.warpSpinBox->isEnabled());
    EXPECT_EQ(e.rotationSpinBox->minimum(), -1.0);
    EXPECT_EQ(e.rotationSpinBox->maximum(), 361.0);
    // Called twice on purpose: texts that were appended instead of set would double the lists, and
    // the counts below would be 6 and 2.
    e.retranslateUi(&e);
    e.retranslateUi(&e);
    EXPECT_EQ(e.lockComboBox->count(), 3);
    EXPECT_EQ(e.lockComboBox->itemText(1), QStringLiteral("Vertical (W)"));
    EXPECT_EQ(e.setComboBox->count(), 1);

    e.activateWindow();
    // Shortcuts are delivered to the active window, so the keys below would be lost without this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    // The move tool is already chosen when the form opens, so its key comes last; by then another
    // tool is checked and the change can be seen.
    const struct
    {
        Qt::Key key;
        QPushButton* button;
        int mode;
    } keys[] = {{Qt::Key_S, e.rotateButton, UVPreview::Rotate},
                {Qt::Key_D, e.scaleButton, UVPreview::Scale},
                {Qt::Key_F, e.conicalWarpButton, UVPreview::ConicalWarp},
                {Qt::Key_A, e.transformButton, UVPreview::Move}};
    // A shortcut clicks its button as an animated click, which lands a moment later.
    for (const auto& k : keys) {
        QTest::keyClick(&e, k.key);
        // The wait ends as soon as the button is checked; ten seconds is just the limit for a slow
        // machine.
        EXPECT_TRUE(QTest::qWaitFor([&] { return k.button->isChecked(); }, 10000))
            << k.button->objectName().toStdString();
        EXPECT_EQ(e.Preview()->transformMode, k.mode);
    }
    EXPECT_FALSE(e.mirrorButton->isChecked());
    QTest::keyClick(&e, Qt::Key_M);
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.mirrorButton->isChecked(); }, 10000));
    // The rotate tool has no locks; the warp's value box only while the warp is chosen.
    QTest::keyClick(&e, Qt::Key_S);
    // Waiting for the state of the lock box also covers the delay of the animated click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !e.lockComboBox->isEnabled(); }, 10000));
    QTest::keyClick(&e, Qt::Key_F);
    EXPECT_TRUE(QTest::qWaitFor([&] { return e.lockComboBox->isEnabled(); }, 10000));
    EXPECT_TRUE(e.warpSpinBox->isEnabled());
}

TEST_F(UVEditorTest, OpeningChecksMeshLabelAndMaterial)
{
    const int labelled = AddLabelledModel();
    // Two ways of having no UVs: here the mesh has no channel at all, while the next mesh has
    // channel 0 with no entries in it.
    Mesh bare = Grid(3);
    bare.textureCoords.clear();
    Mesh emptyChannel = Grid(3);
    emptyChannel.textureCoords[0].clear();
    Model thin = ModelOf(Grid(3));
    thin.labels = {ka::Label(QStringLiteral("Thin"), 0, 0.0f, 50.0f)};
    Model flat = ModelOf(Grid(3));
    flat.labels = {ka::Label(QStringLiteral("Flat"), 0, 50.0f, std::nanf(""))};
    Model textured = ModelOf(Grid(3));
    // A texture 300 wide and 600 high keeps its shape in the background: the longer side becomes
    // 2048 and the other one 1024, as for the label of 200 x 100.
    textured.materials[0].SetSource(0, ka::Material::ColourSource(QImage(300, 600, QImage::Format_RGB32), 0));
    Model untextured = ModelOf(Grid(3));
    const int bareModel = AddModel(ModelOf(bare));
    const int emptyModel = AddModel(ModelOf(emptyChannel));
    const int thinModel = AddModel(thin);
    const int flatModel = AddModel(flat);
    const int texturedModel = AddModel(textured);
    const int untexturedModel = AddModel(untextured);
    // Mesh, label and material are indices, with -1 for none. The second row names both a label
    // and a material and expects the label's size.
    const struct
    {
        const char* name;
        int model;
        int mesh;
        int label;
        int material;
        bool opens;
        QSize background;
    } cases[] = {
        {"label 200 x 100", labelled, 0, 0, -1, true, {2048, 1024}},
        {"label wins over material", labelled, 0, 0, 0, true, {2048, 1024}},
        {"texture 300 x 600", texturedModel, 0, -1, 0, true, {1024, 2048}},
        {"no channel 0", bareModel, 0, -1, 0, false, {}},
        {"empty channel 0", emptyModel, 0, -1, 0, false, {}},
        {"mesh out of range", labelled, 3, 0, -1, false, {}},
        {"model out of range", 99, 0, 0, -1, false, {}},
        {"label 0 wide", thinModel, 0, 0, -1, false, {}},
        {"label of NaN height", flatModel, 0, 0, -1, false, {}},
        {"material without texture", untexturedModel, 0, -1, 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts::Instance().Reset();
        // Queued for rows that should open too; there it must stay unused, which the empty message
        // list shows.
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        // Taken before the editor exists and compared after it is gone, so neither opening nor
        // closing may change the project.
        const QByteArray before = Saved();
        editor = std::make_unique<UVEditor>(document, c.model, c.mesh, c.label, c.material,
                                            QStringLiteral("UV Editor"), nullptr);
        EXPECT_EQ(editor->IsValid(), c.opens);
        const auto& shown = ScriptedPrompts::Instance().Messages();
        if (c.opens) {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(editor->BackgroundImage().size(), c.background);
            EXPECT_EQ(editor->ImageWidth(), double(c.background.width()));
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].title, QStringLiteral("UV Editor Error"));
            EXPECT_EQ(shown[0].text,
                      QStringLiteral("The selected mesh does not appear to contain UVs, the editor will close."));
            // An editor that failed to open has no view, so code that uses Preview() has to check
            // IsValid first.
            EXPECT_EQ(editor->Preview(), nullptr);
        }
        editor.reset();
        EXPECT_EQ(Saved(), before);
    }

    // The label's artwork, 100 x 50 mm at (50, 25), lands on the middle half of the image.
    Open(labelled, 0, -1, false);
    // The image has 2048 / 200 = 10.24 pixels per millimetre, so the artwork spans x 512 to 1536
    // and y 256 to 768. (520, 264) lies just inside its corner; (500, 240) and (1545, 512) lie
    // just outside.
    const QImage image = editor->BackgroundImage();
    EXPECT_EQ(image.pixelColor(1024, 512), QColor(220, 20, 20));
    EXPECT_EQ(image.pixelColor(520, 264), QColor(220, 20, 20));
    EXPECT_EQ(image.pixelColor(500, 240), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1545, 512), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(10, 1000), QColor(Qt::white));
}

TEST_F(UVEditorTest, FaceModeRemembered)
{
    // Set before the editor is made, because the editor reads the mode when it opens.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("UVEditor/SelectMode"), 1);
    UVEditor& e = Open(AddLabelledModel());
    EXPECT_TRUE(e.selectTriButton->isChecked());
    EXPECT_EQ(e.Preview()->selectMode, 1);
    // Rows and columns for the grid are picked as points, so these buttons are off in face mode.
    EXPECT_FALSE(e.setHorizSelButton->isEnabled());
    EXPECT_FALSE(e.setVertSelButton->isEnabled());
    e.selectButton->setChecked(true);
    EXPECT_EQ(e.Preview()->selectMode, 0);
    // Changing the mode writes the setting at once, not when the editor closes.
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("UVEditor/SelectMode")).toInt(), 0);
}

// --- applying -----------------------------------------------------------------------------------

TEST_F(UVEditorTest, UpdateCancelAndCloseReachTheDocumentAsAsked)
{
    const int model = AddLabelledModel();
    // The reference for the whole test: a cancel at the end has to bring back exactly these bytes.
    const QByteArray opened = Saved();
    UVEditor& e = Open(model);
    // Automatic writing is switched off first, so that a finished drag can be told apart from a
    // press of Update.
    e.autoUpdateCheckBox->setChecked(false);
    const QVector3D start = DocUV(model, 6);
    QSignalSpy resets(document.data(), &ka::Document::resetVBOs);

    // A real drag of the point under the mouse: 10 widget pixels are this many UV pixels.
    UVPreview* view = e.Preview();
    Select({6});
    const QVector3D p = ViewPoint(6);
    const QRectF r = view->viewRect;
    // From image pixels to widget pixels: add the pan, take the position inside the visible
    // rectangle as a fraction and multiply it by the widget's size. It is rounded because mouse
    // events have whole pixels.
    auto widgetAt = [&](const QPointF& s) {
        const QPointF q = s + view->panOffset;
        return QPoint(int(std::lround((q.x() - r.x()) / r.width() * view->width())),
                      int(std::lround((q.y() - r.y()) / r.height() * view->height())));
    };
    const QPoint from = widgetAt(QPointF(p.x(), p.y()));
    // How many image pixels one widget pixel covers. The expected offsets use it, so the test does
    // not depend on the window's size.
    const double perPixel = r.width() / view->width();
    // Moves go to the view at once, not through the shared display's pointer.
    auto move = [view](const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    // Two moves without a button bring the mouse onto the point before the press, as a hand would
    // do.
    move(from + QPoint(1, 1), Qt::NoButton);
    move(from, Qt::NoButton);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    // The drag comes in two live steps, yet the stack holds one command afterwards, as a gesture
    // is undone as a whole.
    move(from + QPoint(5, 0), Qt::LeftButton);
    move(from + QPoint(10, 0), Qt::LeftButton);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from + QPoint(10, 0));
    // Ten widget pixels are 10 * perPixel image pixels, and dividing by the image width of 2048
    // gives the change in u.
    EXPECT_NEAR(EditorUV(6).x(), start.x() + 10.0 * perPixel / 2048.0, 1e-5);
    EXPECT_NEAR(EditorUV(6).y(), start.y(), 1e-6);
    EXPECT_EQ(DocUV(model, 6), start);
    EXPECT_EQ(Saved(), opened);
    EXPECT_EQ(e.CommandStack()->Stack()->count(), 1);

    // An exact step through the tool path, then Update writes the whole channel once.
    Gesture(QPointF(10, 0));
    const QVector3D edited = EditorUV(6);
    EXPECT_NEAR(edited.x(), start.x() + (10.0 * perPixel + 10.0) / 2048.0, 1e-5);
    // Emptied here so that the count below belongs to the click on Update alone.
    resets.clear();
    e.updateButton->click();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(DocUV(model, 6), edited);
    const QByteArray updated = Saved();
    EXPECT_NE(updated, opened);

    // With automatic updates the end of a gesture writes, its live steps do not.
    e.autoUpdateCheckBox->setChecked(true);
    e.sceneStoreUndoData();
    // Twenty pixels down in the view lower v by 20 / 1024, because the image's y runs against v.
    e.scenePositionChanged(QPointF(0, 20), 0, 0, true, false);
    EXPECT_EQ(DocUV(model, 6), edited);
    e.scenePositionChanged(QPointF(), 0, 0, true, true);
    EXPECT_NEAR(DocUV(model, 6).y(), edited.y() - 20.0 / 1024.0, 1e-5);
    // Undo and redo follow into the document.
    e.undoButton->click();
    // Undo has to reach the same bytes that Update wrote, not just nearby coordinates.
    EXPECT_EQ(Saved(), updated);
    e.redoButton->click();
    EXPECT_NEAR(DocUV(model, 6).y(), edited.y() - 20.0 / 1024.0, 1e-5);

    // Cancel: No keeps everything, Yes gives back the mesh as opened, even after Update.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    // The first answer is No, so this click must leave the window open and the document as it is;
    // the second click, answered Yes, closes it.
    e.cancelButton->click();
    EXPECT_TRUE(e.isVisible());
    EXPECT_NEAR(DocUV(model, 6).y(), edited.y() - 20.0 / 1024.0, 1e-5);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    e.cancelButton->click();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("UV Editor Warning"));
    EXPECT_EQ(Saved(), opened);

    // Closing by the title bar keeps what was written last.
    UVEditor& again = Open(model);
    Select({6});
    Gesture(QPointF(30, 0));
    const QByteArray written = Saved();
    EXPECT_NE(written, opened);
    again.close();
    EXPECT_EQ(Saved(), written);
}

TEST_F(UVEditorTest, WritesFollowTheModelNotItsPlace)
{
    // The edited model stands second at first, so removing this one shifts its index from 1 to 0.
    const int first = AddModel(ModelOf(Grid(4), QStringLiteral("Other")));
    const int edited = AddLabelledModel(QStringLiteral("Edited"));
    const QVector3D otherStart = DocUV(first, 6);
    UVEditor& e = Open(edited);
    // With automatic writing off, the change is still pending when the index shifts, and the click
    // on Update has to find the right model.
    e.autoUpdateCheckBox->setChecked(false);
    Select({6});
    Gesture(QPointF(40, 0));
    const QVector3D moved = EditorUV(6);

    // An earlier model goes: the edited one moves to index 0, and the write follows it there.
    document->RemoveModel(uint(first));
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_TRUE(e.isVisible());
    e.updateButton->click();
    EXPECT_EQ(document->models[0].metadata.name, QStringLiteral("Edited"));
    EXPECT_EQ(DocUV(0, 6), moved);

    // A model added back in the old place is never written.
    const int readded = AddModel(ModelOf(Grid(4), QStringLiteral("Other")));
    // The returned index is not used; the test looks the models up by name, so it holds wherever
    // the document puts the new one.
    Q_UNUSED(readded);
    e.autoUpdateCheckBox->setChecked(true);
    Gesture(QPointF(0, 10));
    const int otherIndex = document->models[0].metadata.name == QStringLiteral("Other") ? 0 : 1;
    // The gesture has just written automatically. A write by the remembered index could have
    // landed in this model, so its coordinate is compared with the one from the start.
    EXPECT_EQ(DocUV(otherIndex, 6), otherStart);

    // The edited model goes: the editor closes and writes nothing.
    const int editedIndex = 1 - otherIndex;
    document->RemoveModel(uint(editedIndex));
    EXPECT_FALSE(e.isVisible());
    const QByteArray left = Saved();
    // The closed editor object still exists, and its slots can still be called. Neither an update
    // nor a revert may touch the document once its model is gone.
    e.updateButton->click();
    e.RevertAndClose();
    EXPECT_EQ(Saved(), left);
}

// --- undo ---------------------------------------------------------------------------------------

TEST_F(UVEditorTest, OwnUndoStackKeepsThirtyStepsAndRedoesStoredResults)
{
    const int model = AddLabelledModel();
    UVEditor& e = Open(model);
    Select({6});
    const QVector3D start = ViewPoint(6);
    // One gesture more than the stack holds. Thirty-one moves of one pixel leave 30 commands, so
    // the oldest one drops out and its pixel can no longer be taken back.
    for (int i = 0; i < 31; ++i)
        Gesture(QPointF(1, 0));
    EXPECT_NEAR(ViewPoint(6).x(), start.x() + 31, 1e-3);
    EXPECT_EQ(e.CommandStack()->Stack()->count(), 30);
    // Ten clicks more than there are steps; the surplus ones must do nothing.
    for (int i = 0; i < 40; ++i)
        e.undoButton->click();
    EXPECT_NEAR(ViewPoint(6).x(), start.x() + 1, 1e-3) << "the first step is no longer undoable";

    // Redo applies what the command holds: the records as they were made, whatever the tools say now.
    const auto* command = dynamic_cast<const ka::TransformPartialUVsCmd*>(e.CommandStack()->Stack()->command(0));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("Change UVs"));
    EXPECT_EQ(command->id(), 1);
    EXPECT_TRUE(command->final);
    // Locks the move to the vertical. If redo ran the tool again the x of this gesture would be
    // lost; the command's stored records are not affected by the lock.
    e.lockComboBox->setCurrentIndex(1);
    e.redoButton->click();
    EXPECT_FLOAT_EQ(ViewPoint(6).x(), command->after[0].position.x());
    // Records hold image pixels, the document holds texture coordinates, hence the division by the
    // image width.
    EXPECT_NEAR(DocUV(model, 6).x(), command->after[0].position.x() / 2048.0, 1e-6);

    // The platform's undo and redo keys, Ctrl+Shift+Z included.
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    const float redone = ViewPoint(6).x();
    QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NEAR(ViewPoint(6).x(), redone - 1, 1e-3);
    QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NEAR(ViewPoint(6).x(), redone, 1e-3);
}

TEST_F(UVEditorTest, WholeMeshCommandSharesUnchangedArraysAndChecksRecords)
{
    // 448 * 448 points make a second copy of the unchanged arrays costly, and they give the first
    // index past the end that is used further down.
    const int model = AddModel(ModelOf(Grid(448))); // 200 704 vertices
    Model& m = document->models[model];
    // Added to the document's own model, before the editor opens on label 0.
    m.labels = {ka::Label(QStringLiteral("Big"), 0, 100.0f, 100.0f)};
    UVEditor& e = Open(model);
    const Mesh before = e.WorkingMesh();
    Mesh after = before;
    // Writing through the non-const access detaches this one channel from the copy in before; the
    // other arrays stay shared.
    after.textureCoords[0][0] = QVector3D(0.5f, 0.5f, 0);
    auto* command = new ka::TransformMeshUVsCmd(QStringLiteral("Apply Grid"), &e, before, after);
    QSignalSpy changed(&e, &UVEditor::uvEditorChangedMesh);
    // Pushing runs the command once, so the edit is in the mesh and the document when this line
    // returns. The pointer can still be read afterwards because the stack keeps the command for
    // undo.
    e.CommandStack()->Push(command);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(command->id(), 2);
    EXPECT_EQ(DocUV(model, 0), QVector3D(0.5f, 0.5f, 0));
    // Only the written channel is held twice: positions, normals and faces stay one copy.
    EXPECT_EQ(command->meshBefore.vertices.constData(), command->meshAfter.vertices.constData());
    EXPECT_EQ(command->meshBefore.normals.constData(), command->meshAfter.normals.constData());
    EXPECT_EQ(command->meshAfter.vertices.constData(), e.WorkingMesh().vertices.constData());
    EXPECT_EQ(command->meshBefore.faces.Stream().constData(), command->meshAfter.faces.Stream().constData());
    EXPECT_NE(command->meshBefore.textureCoords[0].constData(), command->meshAfter.textureCoords[0].constData());
    e.undoButton->click();
    EXPECT_EQ(DocUV(model, 0), QVector3D(0, 0, 0));

    // Records naming points the mesh does not have are dropped, in the editor and the document.
    const QByteArray saved = Saved();
    // One index below the range, one just past the last vertex and one far beyond it. The last
    // argument asks for a finished change, so a record that slipped through would show in the
    // saved bytes.
    e.ApplyPositions({{-1, QVector3D(5, 5, 0)}, {200704, QVector3D(5, 5, 0)}, {1 << 30, QVector3D(5, 5, 0)}}, {}, {},
                     {}, true);
    EXPECT_EQ(Saved(), saved);
}

// --- transform tools ----------------------------------------------------------------------------

TEST_F(UVEditorTest, TransformToolsMoveTheSelectionAsSpecified)
{
    const int model = AddLabelledModel();
    UVEditor& e = Open(model);
    // Points 6, 7, 8, 11, 12, 13 of the 5 x 5 grid: a 1024 x 256 block on a 2048 x 1024 image.
    const QVector<int> block{6, 7, 8, 11, 12, 13};
    Select(block);
    // Reads the view anew on each call, so the result has to be stored when a state from before a
    // step is needed.
    auto positions = [&] {
        QVector<QVector3D> p;
        for (int i : block)
            p.append(ViewPoint(i));
        return p;
    };
    const QVector<QVector3D> start = positions();

    // Locks: W moves only y, E only x.
    const struct
    {
        int lock;
        QPointF expected;
    } locks[] = {{1, {0, 7}}, {2, {5, 0}}, {0, {5, 7}}};
    // The free lock comes last, which leaves the box as the following steps need it. Each row is
    // undone, so the rows start from the same place.
    for (const auto& l : locks) {
        e.lockComboBox->setCurrentIndex(l.lock);
        const QVector<QVector3D> was = positions();
        Gesture(QPointF(5, 7));
        EXPECT_NEAR(ViewPoint(6).x() - was[0].x(), l.expected.x(), 1e-3) << l.lock;
        EXPECT_NEAR(ViewPoint(6).y() - was[0].y(), l.expected.y(), 1e-3) << l.lock;
        e.undoButton->click();
    }
    e.lockComboBox->setCurrentIndex(0);
    // Exact equality after three moves and three undos: positions come from the stored records,
    // not from subtracting the offset.
    EXPECT_EQ(positions(), start);

    // Scale with Shift: a 20-wide selection dragged by (10, 0) doubles both ways.
    Select({6, 7});
    const QVector3D original7 = ViewPoint(7);
    // Puts point 7 twenty pixels right of point 6 and ten below it, which gives round numbers for
    // the scale. This direct call is not a step on the stack, so the undo further down returns to
    // this placement and the original position has to be put back by hand.
    e.ApplyPositions({{7, QVector3D(ViewPoint(6).x() + 20, ViewPoint(6).y() + 10, 0)}}, {6, 7}, {}, {}, false);
    const QVector3D a = ViewPoint(6), b = ViewPoint(7);
    e.scaleButton->click();
    QTest::keyPress(&e, Qt::Key_Shift, Qt::ShiftModifier);
    // The half width is 10 and the drag adds 10, so the factor is 20 / 10 = 2. With Shift the same
    // factor applies to the height, although the drag has no vertical part.
    Gesture(QPointF(10, 0));
    QTest::keyRelease(&e, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_NEAR(ViewPoint(7).x() - ViewPoint(6).x(), 2 * (b.x() - a.x()), 1e-3);
    EXPECT_NEAR(ViewPoint(7).y() - ViewPoint(6).y(), 2 * (b.y() - a.y()), 1e-3);
    e.undoButton->click();
    EXPECT_EQ(ViewPoint(7), b);
    e.ApplyPositions({{7, original7}}, {6, 7}, {}, {}, false);
    e.transformButton->click();

    // Soft weights, as the view gives them for a radius: 0 at the selected point moves it fully,
    // a neighbour inside the radius moves by 1 - weight, which is 0 and 1/2 at the edges of the range.
    e.Preview()->SetSoftSelectionRadius(512.0f);
    Select({12});
    // Both lists are copied before the gesture. The weights run parallel to the points, which the
    // size check secures before they are read by one index.
    const QVector<int> soft = e.Preview()->renderer.SelectedPoints();
    const QVector<float> weights = e.Preview()->renderer.SelectionWeights();
    ASSERT_EQ(soft.size(), weights.size());
    ASSERT_GT(soft.size(), 1);
    QVector<QVector3D> was;
    for (int i : soft)
        was.append(ViewPoint(i));
    Gesture(QPointF(10, 0));
    bool partial = false;
    for (int k = 0; k < soft.size(); ++k) {
        // The move falls off in a straight line here: a weight of 0.5 leaves 5 of the 10 pixels.
        EXPECT_NEAR(ViewPoint(soft[k]).x() - was[k].x(), 10.0 * (1.0 - weights[k]), 1e-3) << soft[k];
        EXPECT_FLOAT_EQ(ViewPoint(soft[k]).y(), was[k].y());
        partial = partial || (weights[k] > 0.0f && weights[k] < 1.0f);
    }
    // Makes sure that the loop has met at least one point that is neither fully moved nor still;
    // without one the weights would not have been tested.
    EXPECT_TRUE(partial);
    e.undoButton->click();
    // Back to a hard selection, so that the turns below move the chosen points alone.
    e.Preview()->SetSoftSelectionRadius(0.0f);

    // Turns: left then right gives the points back and the Rotation box its value.
    Select(block);
    const QVector3D c = e.Preview()->SelectionCentre();
    // From the centre (1024, 640) point 8 at (1536, 768) has the arm (512, 128). A quarter turn to
    // the left takes it to (128, -512), which puts the point at (1152, 128).
    const QVector3D arm = ViewPoint(8) - c;
    e.rotateLeft90Button->click();
    // Counter-clockwise on screen (y down): what pointed right points up.
    EXPECT_NEAR(ViewPoint(8).x(), c.x() + arm.y(), 1e-2);
    EXPECT_NEAR(ViewPoint(8).y(), c.y() - arm.x(), 1e-2);
    // The box shows the angle summed over the turns, so the opposite turn brings it back to 0.
    EXPECT_NEAR(e.rotationSpinBox->value(), 90.0, 1e-6);
    e.rotateRight90Button->click();
    for (int i = 0; i < block.size(); ++i) {
        EXPECT_NEAR(positions()[i].x(), start[i].x(), 1e-2);
        EXPECT_NEAR(positions()[i].y(), start[i].y(), 1e-2);
    }
    EXPECT_NEAR(e.rotationSpinBox->value(), 0.0, 1e-6);

    // Typed angles wrap: 361 shows 1, −1 shows 359.
    e.rotationSpinBox->setValue(361);
    EXPECT_NEAR(e.rotationSpinBox->value(), 1.0, 1e-6);
    e.rotationSpinBox->setValue(-1);
    EXPECT_NEAR(e.rotationSpinBox->value(), 359.0, 1e-6);
    // Four undos for four steps: the two quarter turns and the two typed angles.
    e.undoButton->click();
    e.undoButton->click();
    e.undoButton->click();
    e.undoButton->click();
    // A stored result comes back with each undo, so the block is again where the first turn found
    // it.
    for (int i = 0; i < block.size(); ++i)
        EXPECT_NEAR(positions()[i].y(), start[i].y(), 1e-2);

    // Align Vertically puts every point on the centre's y.
    e.alignVerticalButton->click();
    for (const QVector3D& p : positions())
        EXPECT_NEAR(p.y(), e.Preview()->SelectionCentre().y(), 1e-3);
    e.undoButton->click();
    // The names follow the direction of the line: the vertical button gives the points one y, this
    // one gives them one x.
    e.alignHorizontalButton->click();
    for (const QVector3D& p : positions())
        EXPECT_NEAR(p.x(), e.Preview()->SelectionCentre().x(), 1e-3);
    e.undoButton->click();
    EXPECT_EQ(positions(), start);
}

TEST_F(UVEditorTest, MoveThenUndoGivesBackChannelZeroBitForBit)
{
    const int model = AddLabelledModel();
    // Coordinates that the trip through label pixels does not give back: v near 0 loses its low
    // bits in 1 - v.
    QVector<QVector3D>& uvs = document->models[model].meshes[0].textureCoords[0];
    // Set in the document before the editor opens, so the working mesh starts with the same bits.
    for (int i = 0; i < uvs.size(); ++i)
        uvs[i] = QVector3D(0.0123457f + 0.0371f * float(i), 0.000123457f + 0.000731f * float(i), 0.0f);
    const QVector<QVector3D> original = uvs;
    int lossy = 0;
    for (const QVector3D& uv : original) {
        // The same trip as an edit makes, from v to a pixel row in single precision and back.
        // Counting the values that do not return shows that the test has something to find; with
        // none, the comparison below would pass even for an undo that recomputes coordinates.
        const float y = float((1.0 - double(uv.y())) * 1024.0);
        lossy += float(1.0 - double(y) / 1024.0) != uv.y() ? 1 : 0;
    }
    ASSERT_GT(lossy, 0);
    UVEditor& e = Open(model);
    e.autoUpdateCheckBox->setChecked(true);
    QVector<int> all(original.size());
    std::iota(all.begin(), all.end(), 0);
    // The full channel and a few scattered points are tried in turn, so both a complete and a
    // partial write have to be undone exactly.
    for (const QVector<int>& selection : {all, QVector<int>({3, 7, 19})}) {
        Select(selection);
        Gesture(QPointF(5.25, -7.5));
        // Makes sure that the gesture did change the channel, as otherwise an undo that does
        // nothing would pass.
        ASSERT_NE(e.WorkingMesh().textureCoords[0], original);
        e.undoButton->click();
        const QVector<QVector3D>& back = e.WorkingMesh().textureCoords[0];
        ASSERT_EQ(back.size(), original.size());
        // Bytes are compared because equality of floats is weaker: it takes -0 and 0 as the same.
        EXPECT_EQ(std::memcmp(back.constData(), original.constData(), size_t(original.size()) * sizeof(QVector3D)), 0);
        const QVector<QVector3D>& inDocument = document->models[model].meshes[0].textureCoords[0];
        EXPECT_EQ(std::memcmp(inDocument.constData(), original.constData(), size_t(original.size()) * sizeof(QVector3D)),
                  0);
    }
}

TEST_F(UVEditorTest, ArrowKeysStepThePositionInTheMoveToolOnly)
{
    UVEditor& e = Open(AddLabelledModel());
    // Points 0, 4, 20, 24: the corners, centred at u 0.5, v 0.5.
    Select({0, 4, 20, 24});
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    // Steps are in texture coordinates: 0.001 for the plain key, 0.01 with Shift and 0.1 with Alt.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPointF step;
    } keys[] = {{Qt::Key_Right, Qt::NoModifier, {0.001, 0}},   {Qt::Key_Left, Qt::ShiftModifier, {-0.01, 0}},
                {Qt::Key_Up, Qt::AltModifier, {0, 0.1}},        {Qt::Key_Down, Qt::NoModifier, {0, -0.001}}};
    for (const auto& k : keys) {
        const QVector3D was = e.Preview()->SelectionCentre();
        QTest::keyClick(&e, k.key, k.modifiers);
        // Released explicitly so that no modifier is still held when the next row presses its key.
        QTest::keyRelease(&e, Qt::Key_Shift);
        QTest::keyRelease(&e, Qt::Key_Alt);
        const QVector3D now = e.Preview()->SelectionCentre();
        // Pixels are turned back into texture units, 0.001 being 2.048 pixels across. The y
        // difference is negated because the view's y runs downwards.
        EXPECT_NEAR((now.x() - was.x()) / 2048.0, k.step.x(), 1e-4) << int(k.key);
        EXPECT_NEAR(-(now.y() - was.y()) / 1024.0, k.step.y(), 1e-4) << int(k.key);
    }
    // With these tools an arrow key must leave the selection where it is, hence the exact
    // comparison of the centre.
    for (QPushButton* tool : {e.rotateButton, e.scaleButton, e.conicalWarpButton, e.transformBordersButton}) {
        tool->click();
        const QVector3D was = e.Preview()->SelectionCentre();
        QTest::keyClick(&e, Qt::Key_Right);
        EXPECT_EQ(e.Preview()->SelectionCentre(), was) << tool->objectName().toStdString();
    }

    // Space pans while held and gives back the mode and its button.
    e.selectTriButton->click();
    QTest::keyPress(&e, Qt::Key_Space);
    EXPECT_EQ(e.Preview()->interactionMode, UVPreview::Pan);
    EXPECT_TRUE(e.Preview()->panOverride);
    QTest::keyRelease(&e, Qt::Key_Space);
    EXPECT_EQ(e.Preview()->interactionMode, UVPreview::SelectEdit);
    EXPECT_EQ(e.Preview()->selectMode, 1);
    EXPECT_TRUE(e.selectTriButton->isChecked());
    EXPECT_FALSE(e.Preview()->panOverride);
    // The same with the zoom tool: releasing Space has to return to whatever mode was active, not
    // to selecting.
    e.zoomButton->click();
    QTest::keyPress(&e, Qt::Key_Space);
    QTest::keyRelease(&e, Qt::Key_Space);
    EXPECT_TRUE(e.zoomButton->isChecked());
    EXPECT_EQ(e.Preview()->interactionMode, UVPreview::ZoomIn);
}

TEST_F(UVEditorTest, BendStepsAreOneCommandEachFromTheUnbentBase)
{
    UVEditor& e = Open(AddLabelledModel());
    // Three columns by three rows, 1024 x 512 pixels, in rows from the bottom of the view to its
    // top.
    const QVector<int> block{6, 7, 8, 11, 12, 13, 16, 17, 18};
    Select(block);
    QVector<QVector3D> start;
    for (int i : block)
        start.append(ViewPoint(i));
    e.conicalWarpButton->click();
    QUndoStack* stack = e.CommandStack()->Stack();

    // Three points or a value of 0 bend nothing.
    Select({6, 7, 8});
    e.warpSpinBox->setValue(50);
    EXPECT_EQ(stack->count(), 0);
    Select(block);
    e.warpSpinBox->setValue(0);
    EXPECT_EQ(stack->count(), 0);

    // The steps are separate commands, but the bend is taken from the unbent shape each time.
    // Bending the result of 60 by another 100 would miss the positions checked below.
    for (int value : {30, 60, 100}) {
        e.warpSpinBox->setValue(value);
        EXPECT_EQ(stack->count(), value == 30 ? 1 : value == 60 ? 2 : 3);
        EXPECT_EQ(stack->command(stack->count() - 1)->text(), QStringLiteral("Bend UVs"));
    }
    // At 100 the box's corners sit on a half annulus: bottom corners fixed, the top ones out on the
    // outer arc's ends, level with the bottom.
    // Row 6 to 8 is the bottom of the box in the view (v 0.25), row 16 to 18 its top.
    const QVector3D bl = start[0], br = start[2], tl = start[6];
    const double w = br.x() - bl.x(), h = bl.y() - tl.y();
    EXPECT_NEAR(ViewPoint(6).x(), bl.x(), 1e-2);
    EXPECT_NEAR(ViewPoint(6).y(), bl.y(), 1e-2);
    EXPECT_NEAR(ViewPoint(8).x(), br.x(), 1e-2);
    EXPECT_NEAR(ViewPoint(16).x(), bl.x() - h, 1e-2);
    EXPECT_NEAR(ViewPoint(16).y(), bl.y(), 1e-2);
    EXPECT_NEAR(ViewPoint(18).x(), br.x() + h, 1e-2);
    EXPECT_NEAR(ViewPoint(18).y(), bl.y(), 1e-2);
    // The bottom middle rises to the top of the inner half circle, the top middle to the outer one.
    EXPECT_NEAR(ViewPoint(7).y(), bl.y() - w / 2, 1e-2);
    EXPECT_NEAR(ViewPoint(17).y(), bl.y() - w / 2 - h, 1e-2);
    // Each step undoes to the unbent state.
    e.undoButton->click();
    e.undoButton->click();
    e.undoButton->click();
    for (int i = 0; i < block.size(); ++i)
        EXPECT_EQ(ViewPoint(block[i]), start[i]);
}

TEST_F(UVEditorTest, StatusTellsTheSelection)
{
    UVEditor& e = Open(AddLabelledModel());
    // Point 6 has UV (0.25, 0.25), shown as pixels: 0.25 * 2048 = 512 and 0.75 * 1024 = 768.
    // Points 6 and 8 are two columns of 512 pixels apart, hence 1024.
    const struct
    {
        QVector<int> points;
        QString text;
    } cases[] = {
        {{}, QStringLiteral("UVs selected: 0")},
        {{6}, QStringLiteral("UV: Index: 6 Position: 512.00, 768.00")},
        {{6, 8}, QStringLiteral("UVs Distance: 1024.00")},
        {{6, 7, 8}, QStringLiteral("UVs selected: 3")},
    };
    QSignalSpy told(&e, &UVEditor::uvSelectionChanged);
    for (const auto& c : cases) {
        Select(c.points);
        EXPECT_EQ(e.statusLabel->text(), c.text);
    }
    // One signal per selection, the first and empty one included.
    EXPECT_EQ(told.count(), 4);
    EXPECT_EQ(told.last().at(0).value<QVector<int>>(), QVector<int>({6, 7, 8}));
}

// --- weld, break, mirror, connected selection -----------------------------------------------------

/// Gives the mesh a colour channel, weights and a second UV channel that name their vertex.
void TagVertices(Mesh& mesh)
{
    // The index goes into a colour byte and its complement into another, so the mesh may have at
    // most 256 vertices.
    const int n = mesh.vertices.size();
    mesh.colors = {QVector<QColor>()};
    mesh.weights.clear();
    // Keeps channel 0 as the mesh has it; the appended channel is the one that names the vertices.
    mesh.textureCoords.resize(1);
    mesh.textureCoords.append(QVector<QVector3D>());
    for (int i = 0; i < n; ++i) {
        mesh.colors[0].append(QColor(i, 255 - i, 7));
        mesh.weights.append(float(i));
        mesh.textureCoords[1].append(QVector3D(float(i), 0, 0));
    }
    mesh.numUVComponents = {2, 2};
}

/// A vertex at 0 with four triangles around it, on the ring 1 to 4.
Mesh Fan()
{
    // The triangles are (0, 1, 2), (0, 2, 3), (0, 3, 4) and (0, 4, 1): t % 4 + 1 takes the last
    // one back to ring vertex 1. Vertex 0 is thus the first corner of all four.
    Mesh mesh;
    mesh.primitiveTypes = 4;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}};
    mesh.normals.fill(QVector3D(0, 0, 1), 5);
    mesh.textureCoords = {{{0.5f, 0.5f, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}}};
    mesh.numUVComponents = {2};
    for (uint t = 1; t <= 4; ++t)
        mesh.faces.AddTriangle(0, t, t % 4 + 1);
    TagVertices(mesh);
    return mesh;
}

QVector<uint> Corners(const Mesh& mesh)
{
    // Corners in face order as one flat list, so comparing two lists also checks that faces kept
    // their order and their winding.
    QVector<uint> corners;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f)
        for (int i = 0; i < mesh.faces.FaceVertexCount(f); ++i)
            corners.append(mesh.faces.Face(f)[i]);
    return corners;
}

// For tools that change the whole mesh. Its helpers read model 0, so a test that runs several
// cases has to start each one with a fresh document.
class UVMeshToolsTest : public UVEditorTest
{
protected:
    UVEditor& OpenOn(const Mesh& mesh)
    {
        Model model = ModelOf(mesh);
        // A square label without artwork; both axes have the same scale then, and the editor opens
        // on label 0.
        model.labels = {ka::Label(QStringLiteral("Square"), 0, 100.0f, 100.0f)};
        return Open(AddModel(model));
    }
    /// The document's mesh; its tangents are those of the editor's mesh (the document recomputes them).
    Mesh DocMesh() const
    {
        Mesh mesh = document->models[0].meshes[0];
        mesh.tangents = editor->WorkingMesh().tangents;
        mesh.bitangents = editor->WorkingMesh().bitangents;
        return mesh;
    }
    QString LastTitle() const
    {
        const auto& shown = ScriptedPrompts::Instance().Messages();
        // Empty when no message was shown, so asking for the title needs no check beforehand.
        return shown.isEmpty() ? QString() : shown.last().title;
    }
};

TEST_F(UVMeshToolsTest, WeldJoinsCoincidentSeamPointsAndEveryListFollowsItsVertex)
{
    Mesh mesh = Grid(4);
    // A seam: 3, 7 and 9 at one place with UVs a hair apart.
    mesh.vertices[7] = mesh.vertices[9] = mesh.vertices[3];
    // Shifts of 0.0003 are within the distance at which the weld still joins points, yet large
    // enough to show whose UV survives.
    mesh.textureCoords[0][7] = mesh.textureCoords[0][3] + QVector3D(0.0003f, 0, 0);
    mesh.textureCoords[0][9] = mesh.textureCoords[0][3] + QVector3D(0, 0.0003f, 0);
    TagVertices(mesh);
    UVEditor& e = OpenOn(mesh);
    const Mesh opened = e.WorkingMesh();
    // Selected out of order: the lowest index, 3, has to stay, not the point that was picked
    // first.
    Select({7, 3, 9});
    e.weldButton->click();

    const Mesh& welded = e.WorkingMesh();
    ASSERT_EQ(welded.vertices.size(), 14);
    // Two vertices go, so later ones move down by one or two: 8 becomes 7, 10 becomes 8 and 15
    // becomes 13.
    auto newIndex = [](int old) { return old == 7 || old == 9 ? 3 : old - (old > 7) - (old > 9); };
    for (int old = 0; old < 16; ++old) {
        if (old == 7 || old == 9)
            continue;
        const int i = newIndex(old);
        SCOPED_TRACE(old);
        EXPECT_EQ(welded.vertices[i], opened.vertices[old]);
        EXPECT_EQ(welded.textureCoords[0][i], opened.textureCoords[0][old]); // the survivor keeps its own UV
        EXPECT_EQ(welded.textureCoords[1][i], QVector3D(float(old), 0, 0));
        EXPECT_EQ(welded.colors[0][i], QColor(old, 255 - old, 7));
        EXPECT_EQ(welded.weights[i], float(old));
        EXPECT_EQ(welded.normals[i], opened.normals[old]);
    }
    for (const auto& list : {welded.normals, welded.textureCoords[0], welded.textureCoords[1]})
        EXPECT_EQ(list.size(), 14);
    EXPECT_EQ(welded.colors[0].size(), 14);
    EXPECT_EQ(welded.weights.size(), 14);
    const QVector<uint> before = Corners(opened);
    const QVector<uint> after = Corners(welded);
    // Faces are kept even when they collapse: triangle (2, 3, 7) becomes (2, 3, 3), and the number
    // of corners stays the same.
    ASSERT_EQ(after.size(), before.size());
    for (int c = 0; c < before.size(); ++c)
        EXPECT_EQ(int(after[c]), newIndex(int(before[c]))) << c;
    EXPECT_EQ(DocMesh(), welded); // whole-mesh changes reach the document at once
    // The old indices name other vertices after the weld, so the selection is dropped.
    EXPECT_TRUE(e.Preview()->renderer.SelectedPoints().isEmpty());
    EXPECT_EQ(e.CommandStack()->Stack()->undoText(), QStringLiteral("Weld UVs"));

    e.undoButton->click();
    EXPECT_EQ(e.WorkingMesh(), opened);
    EXPECT_EQ(DocMesh(), opened);
    e.redoButton->click();
    EXPECT_EQ(DocMesh(), welded);
}

TEST_F(UVMeshToolsTest, WeldNeedsTwoPointsAtOnePlaceWithinTheDistance)
{
    // A row moves vertex 1 next to vertex 0, or not, and names the message it expects; an empty
    // title stands for a weld that succeeds without one.
    struct Case
    {
        const char* name;
        QVector3D uvOffset;
        bool samePlace;
        QVector<int> selection;
        QString title; // empty: welded
    };
    // The first two rows put the limit between 0.0005 and 0.002. The third shows that equal UVs
    // are not enough if the points lie apart in space, the fourth that a single point is refused
    // with a title of its own.
    const QVector<Case> cases = {
        {"0.0005 apart", {0.0005f, 0, 0}, true, {1, 0}, QString()},
        {"0.002 apart", {0.002f, 0, 0}, true, {0, 1}, QStringLiteral("UV Weld Failed")},
        {"same UV, other place", {0, 0, 0}, false, {0, 1}, QStringLiteral("UV Weld Failed")},
        {"one point", {0, 0, 0}, true, {1}, QStringLiteral("UV Weld Error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // DocMesh reads model 0, so the model of this row has to be the first one in its document.
        document = QSharedPointer<ka::Document>::create(true);
        ScriptedPrompts::Instance().Reset();
        Mesh mesh = Grid(3);
        if (c.samePlace)
            mesh.vertices[1] = mesh.vertices[0];
        mesh.textureCoords[0][1] = mesh.textureCoords[0][0] + c.uvOffset;
        UVEditor& e = OpenOn(mesh);
        const Mesh opened = e.WorkingMesh();
        Select(c.selection);
        // The row that welds does not ask for this answer; the reset at the start of the next row
        // discards it.
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        e.weldButton->click();
        if (c.title.isEmpty()) {
            EXPECT_EQ(e.WorkingMesh().vertices.size(), 8);
            EXPECT_EQ(e.WorkingMesh().textureCoords[0][0], opened.textureCoords[0][0]);
            EXPECT_EQ(e.CommandStack()->Stack()->count(), 1);
            EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
        } else {
            EXPECT_EQ(LastTitle(), c.title);
            EXPECT_EQ(e.WorkingMesh(), opened);
            EXPECT_EQ(DocMesh(), opened);
            EXPECT_EQ(e.CommandStack()->Stack()->count(), 0);
        }
        // The editor goes before the next row replaces the fixture's document.
        editor.reset();
    }
}

TEST_F(UVMeshToolsTest, BreakGivesEveryLaterCornerItsOwnVertexAndKeepsTheFaceSelection)
{
    UVEditor& e = OpenOn(Fan());
    const Mesh opened = e.WorkingMesh();
    Select({0});
    e.breakButton->click();
    const Mesh broken = e.WorkingMesh();
    ASSERT_EQ(broken.vertices.size(), 8);
    // The first triangle keeps vertex 0, and the three later ones get the copies 5, 6 and 7 at the
    // end of the list. The other corners are untouched.
    EXPECT_EQ(Corners(broken), QVector<uint>({0, 1, 2, 5, 2, 3, 6, 3, 4, 7, 4, 1}));
    for (int v = 5; v < 8; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(broken.vertices[v], opened.vertices[0]);
        EXPECT_EQ(broken.textureCoords[0][v], opened.textureCoords[0][0]);
        EXPECT_EQ(broken.textureCoords[1][v], QVector3D(0, 0, 0));
        EXPECT_EQ(broken.colors[0][v], QColor(0, 255, 7));
        EXPECT_EQ(broken.weights[v], 0.0f);
        EXPECT_EQ(broken.normals[v], opened.normals[0]);
    }
    EXPECT_EQ(DocMesh(), broken);
    EXPECT_EQ(e.CommandStack()->Stack()->undoText(), QStringLiteral("Break UVs"));
    e.undoButton->click();
    EXPECT_EQ(DocMesh(), opened);
    EXPECT_EQ(e.WorkingMesh(), opened);

    // In face mode the same two triangles stay selected on the broken mesh, each once.
    e.selectTriButton->click();
    // The second list holds the corners of the selected faces in threes, here the fan's second and
    // third triangle.
    e.Preview()->SetSelection({0, 2, 3, 4}, {0, 2, 3, 0, 3, 4});
    e.breakButton->click();
    const Mesh& faceBroken = e.WorkingMesh();
    const QVector<int> faces = e.Preview()->renderer.SelectedFaces();
    ASSERT_EQ(faces.size(), 6);
    // Positions are compared first, since breaking has renumbered the corners.
    const QVector<QVector3D> wanted = {opened.vertices[0], opened.vertices[2], opened.vertices[3],
                                       opened.vertices[0], opened.vertices[3], opened.vertices[4]};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(faceBroken.vertices[faces[k]], wanted[k]) << k;
    const QVector<uint> corners = Corners(faceBroken);
    // Corners 3 to 8 of the flat list are the second and third triangle, so the selection has to
    // name the new vertices of exactly those faces.
    EXPECT_EQ(faces, QVector<int>({int(corners[3]), int(corners[4]), int(corners[5]), int(corners[6]),
                                   int(corners[7]), int(corners[8])}));
}

TEST_F(UVMeshToolsTest, MirrorReflectsAboutTheSelectionCentreWithTheLock)
{
    struct Case
    {
        int lock;
        QVector<QVector3D> expected; // UVs of 0, 1 and 6
    };
    // Points 0, 1 and 6 have the UVs (0, 0), (0.25, 0) and (0.25, 0.25), with their centre at
    // (0.125, 0.125). Free mirroring takes u to 0.25 - u and v to 0.25 - v; lock 1 changes v alone
    // and lock 2 u alone.
    const QVector<Case> cases = {
        {0, {{0.25f, 0.25f, 0}, {0, 0.25f, 0}, {0, 0, 0}}},
        {1, {{0, 0.25f, 0}, {0.25f, 0.25f, 0}, {0.25f, 0, 0}}},
        {2, {{0.25f, 0, 0}, {0, 0, 0}, {0, 0.25f, 0}}},
    };
    UVEditor& e = OpenOn(Grid(5));
    const Mesh opened = e.WorkingMesh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        e.lockComboBox->setCurrentIndex(c.lock);
        Select({0, 1, 6});
        e.mirrorButton->click();
        const QVector<int> points = {0, 1, 6};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(EditorUV(points[k]).x(), c.expected[k].x(), 1e-6);
            EXPECT_NEAR(EditorUV(points[k]).y(), c.expected[k].y(), 1e-6);
        }
        // An unselected neighbour must keep its exact value.
        EXPECT_EQ(EditorUV(2), opened.textureCoords[0][2]);
        EXPECT_EQ(e.CommandStack()->Stack()->undoText(), QStringLiteral("Mirror UVs"));
        e.undoButton->click();
        EXPECT_EQ(e.WorkingMesh().textureCoords[0], opened.textureCoords[0]);
    }
}

TEST_F(UVMeshToolsTest, SelectConnectedGrowsFromTheFirstPointOverItsShellOnly)
{
    Mesh mesh = Grid(3);
    Mesh second = Grid(3);
    QMatrix4x4 shift;
    shift.translate(500, 0, 0);
    // Merging appends the second grid as vertices 9 to 17. Both grids have the same UVs, so a
    // search that went by place in texture space would run over into the other one.
    mesh.Merge(second, shift, shift);
    ASSERT_EQ(mesh.vertices.size(), 18);
    UVEditor& e = OpenOn(mesh);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        (mode ? e.selectTriButton : e.selectButton)->click();
        ScriptedPrompts::Instance().Reset();
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        // Point 10 comes first and decides the shell; point 2 belongs to the other grid and has to
        // drop out.
        e.Preview()->SetSelection({10, 2}, {});
        e.selectObjectButton->click();
        QVector<int> points = e.Preview()->renderer.SelectedPoints();
        std::sort(points.begin(), points.end());
        EXPECT_EQ(points, QVector<int>({9, 10, 11, 12, 13, 14, 15, 16, 17}));
        EXPECT_EQ(LastTitle(), QStringLiteral("Finished Select Object"));
        EXPECT_TRUE(e.undoButton->isEnabled() || !e.CommandStack()->Stack()->canUndo());
        const QVector<int> faces = e.Preview()->renderer.SelectedFaces();
        if (mode == 1) {
            // Each of the shell's eight triangles once.
            ASSERT_EQ(faces.size(), 24);
            QSet<QVector<int>> distinct;
            for (int t = 0; t < 24; t += 3) {
                QVector<int> tri = faces.mid(t, 3);
                std::sort(tri.begin(), tri.end());
                EXPECT_GE(tri[0], 9);
                distinct.insert(tri);
            }
            EXPECT_EQ(distinct.size(), 8);
        } else {
            EXPECT_TRUE(faces.isEmpty());
        }
    }
    // Growing a selection is not an edit, so there is nothing to undo.
    EXPECT_EQ(e.CommandStack()->Stack()->count(), 0);
}

// --- re-mapping ----------------------------------------------------------------------------------

/// Vertices with normals and placeholder UVs (some outside the square), faces as a fan per four.
Mesh PointsMesh(const QVector<QVector3D>& points, const QVector<QVector3D>& normals)
{
    // Points left over after the last full group of four get no face: of seven points the first
    // four make two triangles and the other three stay loose.
    Mesh mesh;
    mesh.primitiveTypes = 4;
    mesh.vertices = points;
    mesh.normals = normals;
    for (int i = 0; i < points.size(); ++i)
        mesh.textureCoords.resize(1), mesh.textureCoords[0].append(QVector3D(5.0f - i, -3.0f, 0));
    mesh.numUVComponents = {2};
    for (int q = 0; q + 3 < points.size(); q += 4) {
        mesh.faces.AddTriangle(uint(q), uint(q + 1), uint(q + 2));
        mesh.faces.AddTriangle(uint(q), uint(q + 2), uint(q + 3));
    }
    return mesh;
}

/// The cube −1..1 with four vertices per side and the side's normal; without the top when asked.
Mesh Cube(bool withTop = true)
{
    // Sides come in the order +X, -X, +Y, -Y, +Z, -Z with four vertices each, so the top has 8 to
    // 11 and the bottom 12 to 15. Without the top the sides after it move down by four.
    QVector<QVector3D> points;
    QVector<QVector3D> normals;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            if (axis == 1 && sign > 0 && !withTop)
                continue;
            QVector3D n;
            n[axis] = sign;
            // The other two axes in cyclic order: for the X sides a is y and b is z, so vertex 0
            // is (1, -1, -1) and vertex 2 is (1, 1, 1).
            const int a = (axis + 1) % 3;
            const int b = (axis + 2) % 3;
            for (const QPointF& c : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
                QVector3D p = n;
                p[a] = float(c.x());
                p[b] = float(c.y());
                points.append(p);
                normals.append(n);
            }
        }
    return PointsMesh(points, normals);
}

TEST_F(UVMeshToolsTest, RemappingLaysOutTheMeshAsPlaced)
{
    const QVector<QVector3D> quad = {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}, {0, 20, 0}};
    // Points 3 and 4 lie next to each other on either side of the place where the cylinder is cut
    // open: the first gets u 0, the second a u close to 1.
    const QVector<QVector3D> ring = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0.01f, 0, -1}, {0, 1, 0}, {0, -1, 0}};
    struct Case
    {
        const char* name;
        Mesh mesh;
        // A pointer to the member and not to a button, as the editor whose button is clicked is
        // made anew for each row.
        QPushButton* UVEditor::*button;
        QString title;
        QVector<QPair<int, QVector3D>> expected; // vertex, UV (u < 0: u not checked)
    };
    // Planar mapping puts what faces +Z into the right half and what faces -Z into the left one,
    // which ends at 0.495 so that the halves do not touch. The cylinder takes u from the angle and
    // v from the height.
    const QVector<Case> cases = {
        {"planar, facing +Z", PointsMesh(quad, QVector<QVector3D>(4, {0, 0, 1})), &UVEditor::planarButton,
         QStringLiteral("Apply Planar Mapping"),
         {{0, {0.5f, 0, 0}}, {1, {1, 0, 0}}, {2, {1, 1, 0}}, {3, {0.5f, 1, 0}}}},
        {"planar, facing -Z", PointsMesh(quad, QVector<QVector3D>(4, {0, 0, -1})), &UVEditor::planarButton,
         QStringLiteral("Apply Planar Mapping"),
         {{0, {0, 0, 0}}, {1, {0.495f, 0, 0}}, {2, {0.495f, 1, 0}}, {3, {0, 1, 0}}}},
        {"cylindrical", PointsMesh(ring, QVector<QVector3D>(7, {0, 0, 1})), &UVEditor::cylindricalButton,
         QStringLiteral("Apply Cylindrical Mapping"),
         {{0, {0.75f, 0.5f, 0}}, {1, {0.25f, 0.5f, 0}}, {2, {0.5f, 0.5f, 0}}, {3, {0, 0.5f, 0}}, {5, {0.5f, 1, 0}},
          {6, {0.5f, 0, 0}}}},
        // Top (+Y, vertices 8 to 11) in the strip 2/3..1 a quarter wide, bottom 0..1/3, sides between.
        {"box", Cube(), &UVEditor::boxButton, QStringLiteral("Apply Box Mapping"),
         {{0, {0.875f, 1.0f / 3, 0}}, {2, {0.625f, 2.0f / 3, 0}}, {8, {0.375f, 2.0f / 3, 0}}, {10, {0.625f, 1, 0}},
          {12, {0.375f, 0, 0}}, {14, {0.625f, 1.0f / 3, 0}}}},
        // Without a top the bottom takes half, and the sides reach the top edge.
        {"box, open top", Cube(false), &UVEditor::boxButton, QStringLiteral("Apply Box Mapping"),
         {{2, {0.625f, 1, 0}}, {0, {0.875f, 0.5f, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document = QSharedPointer<ka::Document>::create(true);
        ScriptedPrompts::Instance().Reset();
        UVEditor& e = OpenOn(c.mesh);
        const Mesh opened = e.WorkingMesh();
        // Declined first: the question has to appear, and neither the stack nor the mesh may
        // change.
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
        (e.*c.button)->click();
        EXPECT_EQ(LastTitle(), c.title);
        EXPECT_EQ(e.CommandStack()->Stack()->count(), 0);
        EXPECT_EQ(e.WorkingMesh(), opened);
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
        (e.*c.button)->click();
        ASSERT_EQ(e.CommandStack()->Stack()->count(), 1);
        for (const auto& [vertex, uv] : c.expected) {
            SCOPED_TRACE(vertex);
            EXPECT_NEAR(EditorUV(vertex).x(), uv.x(), 1e-6);
            EXPECT_NEAR(EditorUV(vertex).y(), uv.y(), 1e-6);
            EXPECT_EQ(DocUV(0, vertex), EditorUV(vertex));
        }
        if (c.button == &UVEditor::cylindricalButton) {
            // Checked as a bound because the exact angle of this point does not give a round
            // number.
            EXPECT_GT(EditorUV(4).x(), 0.99f);
        }
        e.undoButton->click();
        // Compared exactly; the placeholder coordinates start far outside the unit square and have
        // to come back from there.
        EXPECT_EQ(e.WorkingMesh().textureCoords[0], opened.textureCoords[0]); // the clamped ones too
        EXPECT_EQ(document->models[0].meshes[0].textureCoords[0], opened.textureCoords[0]);
        editor.reset();
    }
}

TEST_F(UVMeshToolsTest, RemappingIgnoresTheNodesPlaceAndSize)
{
    // Six results: planar, cylindrical and box for the plain node, then the same three for the
    // moved one. Result k therefore belongs with k + 3.
    QVector<QVector<QVector3D>> results;
    for (bool moved : {false, true}) {
        document = QSharedPointer<ka::Document>::create(true);
        Model model = ModelOf(Cube());
        model.labels = {ka::Label(QStringLiteral("Square"), 0, 100.0f, 100.0f)};
        if (moved) {
            // Far from the origin and three times as large. If the node's matrix entered the
            // mapping, the coordinates would shift, grow or leave the unit square.
            model.nodes[0].transformation.translate(100, 50, 0);
            model.nodes[0].transformation.scale(3);
        }
        UVEditor& e = Open(AddModel(model));
        for (QPushButton* button : {e.planarButton, e.cylindricalButton, e.boxButton}) {
            ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
            button->click();
            results.append(e.WorkingMesh().textureCoords[0]);
        }
        editor.reset();
    }
    ASSERT_EQ(results.size(), 6);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < results[k].size(); ++i) {
            SCOPED_TRACE(testing::Message() << "mapping " << k << " vertex " << i);
            EXPECT_NEAR(results[k][i].x(), results[k + 3][i].x(), 1e-6);
            EXPECT_NEAR(results[k][i].y(), results[k + 3][i].y(), 1e-6);
            EXPECT_GE(results[k + 3][i].x(), 0.0f);
            EXPECT_LE(results[k + 3][i].x(), 1.0f);
        }
}

// --- grid alignment ------------------------------------------------------------------------------

/// A 4 x 4 grid whose UVs are pushed off their rows and columns by up to 0.01; vertex 0 stays at (0, 0).
Mesh JitteredGrid()
{
    Mesh mesh = Grid(4);
    // The remainders give whole steps from -3 to 3 and from -2 to 2, so the offsets stay within
    // 0.009 in u and 0.01 in v, small against a spacing of 1/3. Vertex 1 moves by -0.003 and
    // -0.005. The numbers are fixed, so each run sees the same mesh.
    for (int i = 1; i < 16; ++i)
        mesh.textureCoords[0][i] += QVector3D(float((i * 37) % 7 - 3) * 0.003f, float((i * 11) % 5 - 2) * 0.005f, 0);
    return mesh;
}

// Grid alignment works from two stored selections, a row and a column, and needs a point that is
// in both.
class UVGridTest : public UVMeshToolsTest
{
protected:
    /// Row y = 1 as the horizontal selection, column x = 1 as the vertical one: they cross at 5.
    void MarkCross(UVEditor& e, const QVector<int>& row = {4, 5, 6, 7}, const QVector<int>& column = {1, 5, 9, 13})
    {
        // Each button stores the selection of that moment, so the row must be stored before the
        // column is selected.
        Select(row);
        e.setHorizSelButton->click();
        Select(column);
        e.setVertSelButton->click();
    }
};

TEST_F(UVGridTest, GridSnapsEveryFoundPointToItsRowAndColumn)
{
    UVEditor& e = OpenOn(JitteredGrid());
    const Mesh opened = e.WorkingMesh();
    const QVector<QVector3D>& uv = opened.textureCoords[0];
    MarkCross(e);
    EXPECT_TRUE(e.alignGridButton->isEnabled());
    e.alignGridButton->click();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // A point takes u from the marked row and v from the marked column: point 14, column 2
            // and row 3, gets u from point 6 and v from point 13.
            EXPECT_EQ(EditorUV(y * 4 + x), QVector3D(uv[4 + x].x(), uv[y * 4 + 1].y(), 0));
            EXPECT_EQ(DocUV(0, y * 4 + x), EditorUV(y * 4 + x));
        }
    QVector<int> selected = e.Preview()->renderer.SelectedPoints();
    std::sort(selected.begin(), selected.end());
    // The points the search has found end up selected, here the whole grid.
    EXPECT_EQ(selected.size(), 16);
    EXPECT_EQ(e.CommandStack()->Stack()->undoText(), QStringLiteral("Apply Grid"));
    e.undoButton->click();
    EXPECT_EQ(e.WorkingMesh().textureCoords[0], uv);
    EXPECT_EQ(document->models[0].meshes[0].textureCoords[0], uv);

    e.resetGridSelectionButton->click();
    // Clearing the stored row and column also switches off the buttons that need them.
    EXPECT_FALSE(e.alignGridButton->isEnabled());
    EXPECT_FALSE(e.resetGridSelectionButton->isEnabled());
}

TEST_F(UVGridTest, CancelDuringTheSearchPushesNothing)
{
    UVEditor& e = OpenOn(JitteredGrid());
    const QVector<QVector3D> uv = e.WorkingMesh().textureCoords[0];
    MarkCross(e);
    // Counted beforehand, so the test compares with whatever the stack held.
    const int steps = e.CommandStack()->Stack()->count();
    // The progress pump delivers timers; the click lands once the bar has shown its Cancel.
    QString shownText;
    int clicks = 0;
    QTimer clicker;
    // An interval of 0 makes the timer fire whenever events are processed, so it gets its chance
    // inside the search.
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // Ticks before the bar is visible are passed over, as a click on a hidden button would not
        // test the cancel.
        if (!e.cancelProgressButton->isVisible())
            return;
        shownText = e.cancelProgressButton->text();
        ++clicks;
        // For looking at the dock while it works (ZUNO_SCREENSHOT_DIR).
        if (qEnvironmentVariableIsSet("ZUNO_SCREENSHOT_DIR"))
            e.grab().save(qEnvironmentVariable("ZUNO_SCREENSHOT_DIR") + QStringLiteral("/uv-grid-cancel.png"));
        QTest::mouseClick(e.cancelProgressButton, Qt::LeftButton);
        // Input for the rest of the dock waits until the search ends.
        e.undoButton->click();
        // Stops after the first hit, so that the count of clicks stays at one.
        clicker.stop();
    });
    clicker.start();
    e.alignGridButton->click();
    // Stopped here as well: if the button was never seen, the timer must not go on and cancel the
    // second run below.
    clicker.stop();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shownText, QStringLiteral("  Cancel Grid Align  "));
    EXPECT_FALSE(e.cancelProgressButton->isVisible());
    EXPECT_FALSE(e.updateProgressBar->isVisible());
    // A cancelled search leaves no command, no changed coordinate and no message.
    EXPECT_EQ(e.CommandStack()->Stack()->count(), steps);
    EXPECT_EQ(e.WorkingMesh().textureCoords[0], uv);
    EXPECT_EQ(document->models[0].meshes[0].textureCoords[0], uv);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    // The grid lists stay for another try, which runs to the end.
    EXPECT_TRUE(e.alignGridButton->isEnabled());
    e.alignGridButton->click();
    EXPECT_EQ(e.CommandStack()->Stack()->undoText(), QStringLiteral("Apply Grid"));
    // The second run does change the layout, which shows that the cancelled state has been
    // cleared.
    EXPECT_NE(e.WorkingMesh().textureCoords[0], uv);
}

TEST_F(UVGridTest, SelectionsThatDoNotCrossChangeNothing)
{
    UVEditor& e = OpenOn(JitteredGrid());
    const Mesh opened = e.WorkingMesh();
    // Point 5, where the row and the column would meet, is left out of both lists, so they have no
    // point in common.
    MarkCross(e, {4, 6, 7}, {1, 9, 13});
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    e.alignGridButton->click();
    EXPECT_EQ(LastTitle(), QStringLiteral("Grid Layout Error"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().text,
              QStringLiteral("Cannot create a grid layout because the horizontal and vertical selections for the grid "
                             "do not intersect."));
    EXPECT_EQ(e.WorkingMesh(), opened);
    EXPECT_EQ(e.CommandStack()->Stack()->count(), 0);
}

TEST_F(UVGridTest, CellsBeyondAMissingCornerStayWhereTheyAre)
{
    // Without the two triangles of the cell between x 1..2 and y 1..2, the point (2, 2) is never
    // found; the cells that would start from it must not search from the origin, where vertex 0 sits.
    Mesh mesh = JitteredGrid();
    // Taken before the faces are replaced, as the new list is built from these corners.
    const QVector<uint> corners = Corners(mesh);
    mesh.faces = ka::FaceArray();
    // Cell (1, 1) is cell 1 * 3 + 1 = 4, and with two triangles per cell it owns the triangles 8
    // and 9.
    for (int t = 0; t < corners.size() / 3; ++t)
        if (t != 8 && t != 9) // cell (1, 1), two triangles
            mesh.faces.AddTriangle(corners[t * 3], corners[t * 3 + 1], corners[t * 3 + 2]);
    UVEditor& e = OpenOn(mesh);
    const QVector<QVector3D> uv = e.WorkingMesh().textureCoords[0];
    MarkCross(e);
    e.alignGridButton->click();
    ASSERT_EQ(e.CommandStack()->Stack()->count(), 1);
    // Column 2, row 2 and everything to its right and above it: these points are reached through
    // the missing cell and have to keep their UVs exactly.
    for (int vertex : {10, 11, 14, 15})
        EXPECT_EQ(EditorUV(vertex), uv[vertex]) << vertex;
    // The cells on the other sides are still aligned: point 0 takes u from point 4 and v from
    // point 1.
    EXPECT_EQ(EditorUV(0), QVector3D(uv[4].x(), uv[1].y(), 0));
    EXPECT_EQ(EditorUV(12), QVector3D(uv[4].x(), uv[13].y(), 0));
}

// --- selection sets and display options ----------------------------------------------------------

void AnswerSetName(const QString& name)
{
    // Queued before the click that opens the dialog, since the click does not return until the
    // dialog is closed. The name is captured by value because the handler runs after this function
    // has returned.
    ScriptedPrompts::Instance().AnswerDialog([name](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"));
        EXPECT_EQ(edit->text(), QStringLiteral("New Selection Set"));
        edit->setText(name);
        dialog.accept();
        return dialog.result();
    });
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

TEST_F(UVMeshToolsTest, SelectionSetsAreNamedOnceAndRecallPointsAndFaces)
{
    UVEditor& e = OpenOn(Grid(3));
    // The answer to the refusal: with nothing selected a message comes in place of the name
    // dialog.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    e.addSetButton->click();
    EXPECT_EQ(LastTitle(), QStringLiteral("Selection Set Error"));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().text,
              QStringLiteral("Cannot save selection set as no uvs have been selected"));

    Select({0, 1});
    AnswerSetName(QStringLiteral("A"));
    e.addSetButton->click();
    e.selectTriButton->click();
    // Four points and the two triangles of one cell, so this set has faces to recall while set A
    // has points alone.
    e.Preview()->SetSelection({0, 1, 4, 3}, {0, 1, 4, 0, 4, 3});
    AnswerSetName(QStringLiteral("B"));
    e.addSetButton->click();
    EXPECT_EQ(Items(e.setComboBox), QStringList({"None", "A", "B"}));
    EXPECT_EQ(e.setComboBox->currentText(), QStringLiteral("B"));
    // A name in use is asked for and then refused, so both the dialog and the message need an
    // answer.
    AnswerSetName(QStringLiteral("A"));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    e.addSetButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().text,
              QStringLiteral("Cannot save selection set as name already used"));
    // Names differ by case, so "a" can stand beside "A".
    AnswerSetName(QStringLiteral("a"));
    e.addSetButton->click();
    EXPECT_EQ(Items(e.setComboBox), QStringList({"None", "A", "B", "a"}));

    // Recalling B in face mode gives back its points and triangles, and keeps B current.
    e.Preview()->ClearSelection();
    // Choosing an entry in the box and pressing the button are two steps; index 2 is B, behind
    // None and A.
    e.setComboBox->setCurrentIndex(2);
    e.selectSetButton->click();
    EXPECT_EQ(e.Preview()->renderer.SelectedPoints(), QVector<int>({0, 1, 4, 3}));
    EXPECT_EQ(e.Preview()->renderer.SelectedFaces(), QVector<int>({0, 1, 4, 0, 4, 3}));
    EXPECT_EQ(e.setComboBox->currentText(), QStringLiteral("B"));
    e.delSetButton->click();
    EXPECT_EQ(Items(e.setComboBox), QStringList({"None", "A", "a"}));
    // Deleting the current set falls back to "None", which itself cannot be deleted.
    EXPECT_EQ(e.setComboBox->currentIndex(), 0);
    e.delSetButton->click(); // "None": nothing
    EXPECT_EQ(e.setComboBox->count(), 3);
    EXPECT_EQ(e.CommandStack()->Stack()->count(), 0);
}

TEST_F(UVMeshToolsTest, DisplayOptionsReachTheViewAndTheMainWindow)
{
    UVEditor& e = OpenOn(Grid(3));
    e.showPointsCheckBox->click();
    EXPECT_FALSE(e.Preview()->renderer.pointsShown);
    e.showSeamsCheckBox->click();
    EXPECT_TRUE(e.Preview()->renderer.ShowSeams());
    e.softSelectionSlider->setValue(300);
    EXPECT_EQ(e.Preview()->renderer.softRadius, 300.0f);
    // The slider counts in percent, the view takes a fraction.
    e.transSlider->setValue(40);
    EXPECT_FLOAT_EQ(e.Preview()->renderer.Opacity(), 0.4f);

    Select({2, 5});
    // The spies start after the selection is made, so they count what the tick itself sends.
    QSignalSpy mesh(document.data(), &ka::Document::setSelectedPointMesh);
    QSignalSpy indexes(document.data(), &ka::Document::setSelectedPointIndexes);
    QSignalSpy cleared(document.data(), &ka::Document::clearSelectedPoints);
    e.showSelectionCheckBox->click();
    ASSERT_EQ(mesh.count(), 1);
    ASSERT_EQ(indexes.count(), 1);
    EXPECT_EQ(indexes.last().at(0).value<QVector<int>>(), QVector<int>({2, 5}));
    // Taking the tick away clears the points in the main window with a single signal.
    e.showSelectionCheckBox->click();
    EXPECT_EQ(cleared.count(), 1);

    e.pointEditorSelectionCheckBox->click();
    EXPECT_TRUE(ka::AppGlobals::Settings()->value(QStringLiteral("UVEditor/AcceptPointEditorSelection")).toBool());
    editor.reset();
    // The setting is read by a new editor, so the tick has to be there without a click.
    EXPECT_TRUE(OpenOn(Grid(3)).pointEditorSelectionCheckBox->isChecked());
}

TEST_F(UVMeshToolsTest, PointEditsSurviveAnUndoInTheUVEditor)
{
    UVEditor& e = OpenOn(Grid(3));
    Select({0});
    e.breakButton->click(); // nothing to break at a corner of one triangle, but a step to undo
    Select({4});
    e.breakButton->click();
    ASSERT_TRUE(e.CommandStack()->Stack()->canUndo());
    // The point editor removes a face.
    Mesh edited = document->models[0].meshes[0];
    // A copy is edited and handed to the document, the way a change from outside the UV editor
    // arrives. The editor learns of it when ReloadMesh is called.
    edited.faces.RemoveFace(0);
    document->SetMesh(0, 0, edited, false);
    e.ReloadMesh();
    // The steps on the stack hold meshes with the old faces. Undoing one of them would bring the
    // removed face back, so a reload empties the stack.
    EXPECT_FALSE(e.CommandStack()->Stack()->canUndo());
    // Sent straight to the editor as a key event, which also covers the path that does not go
    // through the undo button.
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(&e, &undo);
    EXPECT_EQ(document->models[0].meshes[0].faces, edited.faces);
    EXPECT_EQ(e.WorkingMesh().faces, edited.faces);

    // The point editor's selection is taken only while accepted; mode 2 is faces.
    e.SetPointEditorSelection({1, 2}, 0);
    EXPECT_TRUE(e.Preview()->renderer.SelectedPoints().isEmpty());
    e.pointEditorSelectionCheckBox->setChecked(true);
    // In face mode the indices are corners in threes, so this is one triangle.
    e.SetPointEditorSelection({0, 1, 4}, 2);
    EXPECT_TRUE(e.selectTriButton->isChecked());
    EXPECT_EQ(e.Preview()->renderer.SelectedFaces(), QVector<int>({0, 1, 4}));
}

TEST_F(UVMeshToolsTest, InputDuringALongOperationWaitsUntilItEnds)
{
    // Large enough to keep a tool busy for a while, so that the posted timer is due while it is
    // still working.
    UVEditor& e = OpenOn(Grid(317)); // 100 489 vertices
    for (QPushButton* tool : {e.selectObjectButton, e.weldButton}) {
        SCOPED_TRACE(tool->objectName().toStdString());
        Select({0, 1});
        // The weld is given the whole mesh, as two points would be finished at once.
        if (tool == e.weldButton)
            e.Preview()->SelectAll();
        bool ran = false;
        // Posted while the tool runs: handled only once it has finished.
        QTimer::singleShot(0, &e, [&] {
            ran = true;
            ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
            e.cancelButton->click();
            e.updateButton->click();
        });
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        tool->click();
        // The click has returned, so the tool is done, and still the posted call must not have
        // run. It runs in the wait that follows.
        EXPECT_FALSE(ran);
        if (tool == e.selectObjectButton) {
            EXPECT_EQ(e.Preview()->renderer.SelectedPoints().size(), 100489);
        }
        QTest::qWait(20);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(e.isVisible());
    }
    // A request to close is held back in the same way: the window survives the tool and goes once
    // events are handled again.
    QTimer::singleShot(0, &e, [&] { e.close(); });
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    e.selectObjectButton->click();
    EXPECT_TRUE(e.isVisible());
    QTest::qWait(20);
    EXPECT_FALSE(e.isVisible());
}

// --- UV data files and label guides ------------------------------------------------------------

/// A record of another kind: a single-object file without "m_uvs".
struct ForeignRecord : ka::Serialise
{
    // Left empty because the record is only written here, to make a file that the import can open
    // but that has no coordinates in it.
    void Read(ka::DocumentReader&) override {}
    void Write(ka::DocumentWriter& writer) const override { writer.WriteValue(QStringLiteral("name"), QStringLiteral("x")); }
};

/// The coordinates of a UV data file as the independent reader decodes them.
QVector<QVector3D> ReadWithPython(const QString& path, int* version)
{
    // The script prints a version line and then one line of three numbers per coordinate. Lines
    // with another number of parts are passed over, the version line among them.
    QString output;
    const int rc = ka::testing::RunProgram(
        QStringLiteral("python3"), {ka::testing::SourceDir() + QStringLiteral("/tests/editors/uv/uvw_read.py"), path},
        &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    QVector<QVector3D> coords;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("version=")))
            *version = line.mid(8).toInt();
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() == 3)
            coords.append(QVector3D(float(parts[0].toDouble()), float(parts[1].toDouble()), float(parts[2].toDouble())));
    }
    return coords;
}

TEST_F(UVEditorTest, ExportedUVsReadBackIndependentlyAndImportUnchanged)
{
    if (!ka::testing::HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    const int model = AddLabelledModel();
    // A point edit not yet written into the document is exported too.
    document->models[model].meshes[0].textureCoords[0][7] = QVector3D(0.125f, 0.875f, 0.0f);
    UVEditor& e = Open(model);
    // With automatic writing off, the moved point stays in the editor alone. The export has to
    // take it from there and not from the document.
    e.autoUpdateCheckBox->setChecked(false);
    Select({3});
    // 20.48 pixels are 0.01 of the image's width.
    Gesture(QPointF(20.48, 0));
    const QVector<QVector3D> channel = e.WorkingMesh().textureCoords[0];
    ASSERT_NE(channel[3], DocUV(model, 3));

    const QString path = folder + QStringLiteral("/layout.uvw");
    // The path is the answer to the file dialog, so it has to be waiting before the button is
    // pressed.
    ScriptedPrompts::Instance().AnswerFiles({path});
    e.exportButton->click();
    const ka::FileRequest asked = ScriptedPrompts::Instance().FileRequests().last();
    EXPECT_EQ(asked.kind, ka::FileRequest::SaveFile);
    EXPECT_EQ(asked.caption, QStringLiteral("Save ZUNO UVW Data"));
    EXPECT_EQ(asked.filter, QStringLiteral("ZUNO UVW Data Files (*.uvw)"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("UVEditor/Data/lastsavefolder")).toString(),
              QDir(folder).absolutePath());
    int version = 0;
    // Compared exactly: the numbers have to survive the file, the script's text and the conversion
    // back to single precision.
    EXPECT_EQ(ReadWithPython(path, &version), channel);
    EXPECT_EQ(version, 4);

    // Cancelled dialogs change nothing, not even the remembered folder.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("UVEditor/Data/lastopenfolder"), QStringLiteral("/nowhere"));
    const int steps = e.CommandStack()->Stack()->count();
    ScriptedPrompts::Instance().AnswerFiles({});
    e.importButton->click();
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("UVEditor/Data/lastopenfolder")).toString(),
              QStringLiteral("/nowhere"));
    EXPECT_EQ(e.CommandStack()->Stack()->count(), steps);

    ScriptedPrompts::Instance().AnswerFiles({path});
    e.importButton->click();
    EXPECT_EQ(ScriptedPrompts::Instance().FileRequests().last().caption, QStringLiteral("Load ZUNO UVW Data"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    ASSERT_EQ(e.CommandStack()->Stack()->count(), steps + 1);
    EXPECT_EQ(e.CommandStack()->Stack()->text(steps), QStringLiteral("Import UVs"));
    EXPECT_EQ(e.WorkingMesh().textureCoords[0], channel);
    // The import is a whole-mesh change: the document has the layout at once.
    EXPECT_EQ(DocUV(model, 3), channel[3]);
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("UVEditor/Data/lastopenfolder")).toString(),
              QDir(folder).absolutePath());
}

TEST_F(UVEditorTest, ImportTakesTheBestMatchOrLeavesEverythingAsItWas)
{
    const int model = AddLabelledModel();
    UVEditor& e = Open(model);
    const Mesh opened = e.WorkingMesh();
    const QVector<QVector3D> original = opened.textureCoords[0];
    const int n = original.size();
    // The values are easy to tell from the grid's own: the third component is 0.25, where the grid
    // has 0.
    auto coords = [](int count) {
        QVector<QVector3D> c;
        for (int i = 0; i < count; ++i)
            c.append(QVector3D(0.01f * float(i + 1), 0.5f, 0.25f));
        return c;
    };
    const QString fewer = folder + QStringLiteral("/fewer.uvw");
    const QString more = folder + QStringLiteral("/more.uvw");
    const QString foreign = folder + QStringLiteral("/foreign.uvw");
    const QString truncated = folder + QStringLiteral("/truncated.uvw");
    const QString missing = folder + QStringLiteral("/missing.uvw");
    // Three coordinates for 25 vertices, and five too many in the next file. They are written with
    // the program's own writer, so their form is valid and just the count is off.
    ka::SaveSingleObject(fewer, ka::UVDataWriter(coords(3)));
    ka::SaveSingleObject(more, ka::UVDataWriter(coords(n + 5)));
    ka::SaveSingleObject(foreign, ForeignRecord());
    {
        // The inner block closes both files at its end, so the shortened one is complete on disk
        // before the import opens it.
        QFile whole(more);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(truncated);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
    }

    // With Yes the leading entries come from the file as far as it goes, and the others stay. A
    // file without coordinates still makes a step when accepted, though it replaces nothing; a
    // damaged or missing file makes none.
    const struct
    {
        const char* name;
        QString path;
        int answer; ///< to the count warning; −1: no warning expected
        QString title;
        bool pushed;
        int replaced; ///< leading entries taken from the file
    } cases[] = {
        {"fewer, No", fewer, PromptButton::No, QStringLiteral("Load UVW Data Warning"), false, 0},
        {"fewer, Yes", fewer, PromptButton::Yes, QStringLiteral("Load UVW Data Warning"), true, 3},
        {"more, Yes", more, PromptButton::Yes, QStringLiteral("Load UVW Data Warning"), true, n},
        {"no m_uvs, Yes", foreign, PromptButton::Yes, QStringLiteral("Load UVW Data Warning"), true, 0},
        {"truncated", truncated, PromptButton::Ok, QStringLiteral("Load UVW Data Failed"), false, 0},
        {"missing", missing, PromptButton::Ok, QStringLiteral("Load UVW Data Failed"), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the opened mesh back before each row, so that one import does not build on the
        // last. The stack is counted after this, which keeps the row's own step apart.
        e.ApplyMesh(opened);
        ScriptedPrompts::Instance().Reset();
        const int steps = e.CommandStack()->Stack()->count();
        ScriptedPrompts::Instance().AnswerFiles({c.path});
        ScriptedPrompts::Instance().AnswerMessage(c.answer);
        e.importButton->click();
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, c.title);
        EXPECT_EQ(e.CommandStack()->Stack()->count(), steps + (c.pushed ? 1 : 0));
        const QVector<QVector3D> now = e.WorkingMesh().textureCoords[0];
        ASSERT_EQ(now.size(), n);
        const QVector<QVector3D> file = coords(n + 5);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(now[i], i < c.replaced ? file[i] : original[i]) << i;
        // The document must agree with the editor in rows that fail, too.
        EXPECT_EQ(document->models[model].meshes[0].textureCoords[0], now);
        EXPECT_TRUE(e.isVisible());
    }
    // One undo step gives back the coordinates the import replaced.
    e.undoButton->click();
    EXPECT_EQ(e.WorkingMesh().textureCoords[0], original);
}

TEST_F(UVEditorTest, ExportThatCannotWriteSaysSo)
{
    UVEditor& e = Open(AddLabelledModel());
    const QString aFile = folder + QStringLiteral("/plain.txt");
    {
        // Creates an empty plain file; the block closes it before the export tries to use it as a
        // folder.
        QFile f(aFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder as the target, and a target inside a plain file (no folder to hold its temporary).
    for (const QString& path : {folder, aFile + QStringLiteral("/inside.uvw")}) {
        ScriptedPrompts::Instance().Reset();
        // A new answer for each path, after the reset has emptied the queue.
        ScriptedPrompts::Instance().AnswerFiles({path});
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        e.exportButton->click();
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1) << path.toStdString();
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Save UVW Data Failed"));
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].text, QStringLiteral("Failed to save the requested UVW data file."));
        // The export to the folder's own path must not replace the folder by a file.
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
    EXPECT_TRUE(e.isVisible());
}

TEST(UVGuideLinesTest, SharedEdgesListedOncePerDirection)
{
    // Builds a flat mesh whose positions equal its UVs. Indices are passed on unchecked, which the
    // last case uses to name a vertex past the end of the channel.
    auto mesh = [](const QVector<QVector3D>& uvs, const QVector<QVector<uint>>& triangles) {
        Mesh m;
        for (const QVector3D& uv : uvs)
            m.vertices.append(QVector3D(uv.x(), uv.y(), 0));
        m.textureCoords = {uvs};
        for (const QVector<uint>& t : triangles)
            m.faces.AddTriangle(t[0], t[1], t[2]);
        return m;
    };
    const QVector<QVector3D> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Seam copies of vertex 0 whose UVs lie 1e-13 and 1e-11 away from it.
    const QVector<QVector3D> seam = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1e-13f, 0, 0}, {1e-11f, 0, 0}};
    // A line counts with its direction. (0, 1, 2) and (0, 2, 3) use the edge 2 to 0 and the edge 0
    // to 2, so all six stay; (2, 0, 3) repeats 2 to 0 and leaves five. The seam copy 1e-13 away is
    // taken as the same point, the one 1e-11 away adds two new lines. A face with a corner past
    // the channel gives none.
    const struct
    {
        const char* name;
        Mesh mesh;
        int lines;
    } cases[] = {
        {"opposite directions", mesh(square, {{0, 1, 2}, {0, 2, 3}}), 6},
        {"same direction", mesh(square, {{0, 1, 2}, {2, 0, 3}}), 5},
        {"within tolerance", mesh(seam, {{0, 1, 2}, {3, 1, 2}}), 3},
        {"beyond tolerance", mesh(seam, {{0, 1, 2}, {4, 1, 2}}), 5},
        {"a face past the channel", mesh(square, {{0, 1, 2}, {0, 2, 7}}), 3},
    };
    for (const auto& c : cases) {
        const QVector<QLineF> lines = ka::UVMeshOps::GuideLines(c.mesh);
        EXPECT_EQ(lines.size(), c.lines) << c.name;
        // Compares the end points as exact numbers, in order, so a line listed twice would make
        // the set smaller than the list.
        QSet<QPair<QPair<double, double>, QPair<double, double>>> distinct;
        for (const QLineF& l : lines)
            distinct.insert({{l.x1(), l.y1()}, {l.x2(), l.y2()}});
        EXPECT_EQ(distinct.size(), lines.size()) << c.name;
    }
    const QVector<QLineF> first = ka::UVMeshOps::GuideLines(mesh(square, {{0, 1, 2}, {0, 2, 3}}));
    EXPECT_EQ(first[0], QLineF(0, 0, 1, 0));
    EXPECT_EQ(first[2], QLineF(1, 1, 0, 0));
    EXPECT_EQ(first[3], QLineF(0, 0, 1, 1));
}

TEST_F(UVEditorTest, SaveAsksForGuidesAndCloses)
{
    QUndoStack& stack = *ka::AppGlobals::UndoStack();
    const struct
    {
        const char* name;
        int answer;
        bool guides;
    } cases[] = {{"Save Guides", 0, true}, {"Save Without Guides", 1, false}, {"closed", -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This stack belongs to the whole program and not to the editor, so steps of an earlier
        // row or test would spoil the counts.
        stack.clear();
        ScriptedPrompts::Instance().Reset();
        const int model = AddLabelledModel();
        ka::Label& label = document->models[model].labels[0];
        // Recognisable values, so that it shows whether the guides were replaced, emptied or left
        // alone.
        label.cartonGuides = {1, 2, 3, 4};
        label.aiFileVersion = 3.0f;
        UVEditor& e = Open(model);
        QSignalSpy cleared(document.data(), &ka::Document::clearSelectedPoints);
        ScriptedPrompts::Instance().AnswerMessage(c.answer);
        e.saveButton->click();
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
        const ka::MessageRequest asked = ScriptedPrompts::Instance().Messages()[0];
        EXPECT_EQ(asked.title, QStringLiteral("Export Guides"));
        EXPECT_EQ(asked.text, QStringLiteral("Export Guides?"));
        EXPECT_EQ(asked.customButtons,
                  QStringList({QStringLiteral("  Save Guides  "), QStringLiteral("  Save Without Guides  ")}));
        EXPECT_GE(asked.minimumWidth, 300);
        EXPECT_FALSE(e.isVisible());
        EXPECT_GE(cleared.count(), 1);
        const ka::Label& now = document->models[model].labels[0];
        // Dismissing the question closes the editor but must leave the guides and the stack as
        // they were.
        if (c.answer < 0) {
            EXPECT_EQ(now.cartonGuides, QVector<float>({1, 2, 3, 4}));
            EXPECT_EQ(stack.count(), 0);
            continue;
        }
        EXPECT_EQ(now.aiFileVersion, 0.0f);
        // 5 x 5 grid: 16 cells of two triangles; 40 edges on the grid, the diagonal once per cell,
        // and inner edges once per direction: the two triangles of a cell run their diagonal apart.
        const QVector<QLineF> lines = ka::UVMeshOps::GuideLines(e.WorkingMesh());
        // Four numbers per line, x and y of both ends. Saving without guides empties the list, and
        // that is a step to undo as well.
        ASSERT_EQ(now.cartonGuides.size(), c.guides ? lines.size() * 4 : 0);
        if (c.guides) {
            // Label units: origin at the label's centre, 200 x 100.
            EXPECT_FLOAT_EQ(now.cartonGuides[0], float(lines[0].x1() * 200 - 100));
            EXPECT_FLOAT_EQ(now.cartonGuides[1], float(lines[0].y1() * 100 - 50));
            EXPECT_FLOAT_EQ(now.cartonGuides[2], float(lines[0].x2() * 200 - 100));
            EXPECT_FLOAT_EQ(now.cartonGuides[3], float(lines[0].y2() * 100 - 50));
        }
        // The guides are a step of the program's undo stack, which outlives the editor.
        ASSERT_EQ(stack.count(), 1);
        // Called after the editor has closed, so the command must not depend on the editor.
        stack.undo();
        EXPECT_EQ(document->models[model].labels[0].cartonGuides, QVector<float>({1, 2, 3, 4}));
        EXPECT_EQ(document->models[model].labels[0].aiFileVersion, 3.0f);
        stack.redo();
        EXPECT_EQ(document->models[model].labels[0].cartonGuides.size(), c.guides ? lines.size() * 4 : 0);
    }
    stack.clear();

    // An editor on a material asks nothing and closes.
    Model textured = ModelOf(Grid(3));
    textured.materials[0].SetSource(0, ka::Material::ColourSource(QImage(300, 600, QImage::Format_RGB32), 0));
    // With no label there is nothing that could hold guides, so Save goes straight to closing.
    UVEditor& e = Open(AddModel(textured), -1, 0);
    ASSERT_TRUE(e.IsValid());
    ScriptedPrompts::Instance().Reset();
    e.saveButton->click();
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(stack.count(), 0);
}

} // namespace uv_editor_test
