/*
 * Exports scenes from the main window as U3D files and 3D PDFs, then takes the results apart again
 * to check them. A fixture puts a carton and a labelled bottle into the window's document, queues
 * the answers to the prompts in the order they will appear and triggers the export entry. The
 * helpers at the top read the 3D annotations out of a PDF, decode the U3D data and compare it with
 * the scene the exporter builds for the same document and frame. Cancelled and failed exports are
 * run over an existing file, which has to stay byte for byte as it was.
 */
#include "shell/ExportWindowFixture.h"
#include "shell/ThreeDViewChecks.h"

#include "ui_MainWin.h"

#include "document/Document.h"
#include "formats/u3d/U3dExportOptions.h"
#include "formats/u3d/U3dExporter.h"
#include "formats/u3d/U3dScene.h"
#include "formats/u3d/U3dTestDecoder.h"
#include "formats/u3d/U3dTestScenes.h"
#include "model/core/Exception.h"
#include "formats/ui/Pdf3dExportOptions.h"
#include "gl/OffscreenRenderer.h"
#include "model/Label.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "view/RenderView.h"

#include "support/FileSizeLimit.h"
#include "support/PdfObjects.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QRegularExpression>

#include <cmath>

namespace {

using ka::PromptButton;
using ka::testing::ScriptedPrompts;


using ka::testing::PdfDictionary;
using ka::testing::PdfHeaderVersion;
using ka::testing::PdfObjects;
using ka::testing::PdfStreamData;
using ka::testing::ReadFileBytes;
using ka::testing::ToolOutput;

// Replaces whatever the file held. The file is closed when the function returns, so its bytes are
// on disk before the export starts. A failed open ends only this helper, not the calling test.
void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The 3D annotations of a PDF in page order, each with the decoded bytes of its U3D stream.
struct ThreeDAnnotation
{
    // The annotation's own dictionary, with its place on the page under /Rect.
    QJsonObject annotation;
    // The dictionary that /3DV refers to, which describes the camera a reader starts from.
    QJsonObject view;
    QByteArray u3d;
};

// Walks from the catalog to the page tree, its pages and their annotations, following each
// reference by its text, such as "1 0 R". A page without annotations adds nothing, so the result
// can be shorter than the page count.
QVector<ThreeDAnnotation> ThreeDAnnotations(const QString& path)
{
    const QJsonObject objects = PdfObjects(path);
    QVector<ThreeDAnnotation> found;
    // libharu writes the catalog first; its page tree lists the pages in order.
    const QJsonObject catalog = PdfDictionary(objects, QStringLiteral("1 0 R"));
    const QJsonObject pages = PdfDictionary(objects, catalog.value(QStringLiteral("/Pages")).toString());
    // Each kid is taken as a page, which relies on a flat page tree without intermediate nodes.
    for (const QJsonValue& kid : pages.value(QStringLiteral("/Kids")).toArray()) {
        const QJsonObject page = PdfDictionary(objects, kid.toString());
        for (const QJsonValue& reference : page.value(QStringLiteral("/Annots")).toArray()) {
            const QJsonObject annotation = PdfDictionary(objects, reference.toString());
            // Other kinds of annotation may share the page and are passed over.
            if (annotation.value(QStringLiteral("/Subtype")).toString() != QStringLiteral("/3D"))
                continue;
            found.append({annotation, PdfDictionary(objects, annotation.value(QStringLiteral("/3DV")).toString()),
                          PdfStreamData(objects, annotation.value(QStringLiteral("/3DD")).toString())});
        }
    }
    return found;
}

// Reports cancelled from the given occurrence of a step's label on, as a user pressing Cancel
// while that step runs.
class CancelAtStep : public ka::Progress
{
public:
    // The occurrence counts from 1: with 2, the first matching label is let through and the second
    // one cancels.
    CancelAtStep(QString label, int occurrence)
        : m_label(std::move(label))
        , m_left(occurrence)
    {
    }
    // The label must match exactly. The counter goes on below zero after the hit, so it equals
    // zero just once, and the cancel flag stays set from then on.
    void setLabel(const QString& text) override
    {
        if (text == m_label && --m_left == 0)
            m_cancel = true;
    }
    bool cancelled() const override { return m_cancel; }

private:
    QString m_label;
    int m_left;
    bool m_cancel = false;
};

// A U3D file as the test decoder reads it back; a failed test (and an empty file) when it does not.
ka::testing::U3dFile Decoded(const QByteArray& u3d)
{
    // Turns the decoder's exception into an ordinary test failure. The caller goes on with an
    // empty file, and its own size checks then stop it before anything is indexed.
    try {
        return ka::testing::DecodeU3d(u3d);
    } catch (const ka::Exception& e) {
        ADD_FAILURE() << "the U3D file does not decode: " << e.Message().toStdString();
    }
    return {};
}

// The decoded file holds the scene the exporter builds for the document at that frame: every node
// by name under its parent, each model node with its mesh.
void ExpectScene(const ka::testing::U3dFile& file, const ka::Document& document, const ka::TimeLineFrame& frame,
                 const ka::U3dExportOptions& options)
{
    // The expected scene comes from the exporter itself, so the comparison covers writing and
    // decoding; it does not show that the exporter chose the right scene. The options must match
    // those of the export under test.
    const ka::U3dExporter exporter(document.models, document.environment, frame, options, ka::DefaultProgress());
    ASSERT_FALSE(exporter.IsEmpty());
    const ka::U3dScene& scene = *exporter.Scene();
    // Node 0 is the scene's root, which is not written as a node of its own. The loop therefore
    // starts at 1.
    ASSERT_EQ(file.nodes.size(), scene.nodes.size() - 1);
    for (int i = 1; i < scene.nodes.size(); ++i) {
        const ka::U3dNode& node = scene.nodes[i];
        SCOPED_TRACE(node.name.toStdString());
        const int n = file.FindNode(node.name);
        ASSERT_GE(n, 0);
        ASSERT_EQ(file.nodes[n].parents.size(), 1);
        // A child of the root names its parent with an empty string; a deeper one gives the
        // parent's name. With parent index 0 the expected name is empty, with 3 it is that of node
        // 3.
        EXPECT_EQ(file.nodes[n].parents[0].name, node.parent > 0 ? scene.nodes[node.parent].name : QString());
        // Group nodes have no geometry. A model node leads through its resource name to a mesh
        // declaration, which must have faces.
        if (node.kind == ka::U3dNode::Model) {
            const int mesh = file.FindMeshDeclaration(file.nodes[n].resourceName);
            ASSERT_GE(mesh, 0);
            EXPECT_GT(file.baseMeshes[mesh].faces.size(), 0);
        }
    }
}

// The carton's and the bottle's mesh nodes and the bottle's label mesh, textured with its artwork.
void ExpectCartonAndLabelledBottle(const ka::testing::U3dFile& file, const ka::Document& document)
{
    // Relies on the order of AddScene: the carton is model 0 and the bottle is model 1.
    ASSERT_EQ(document.models.size(), 2);
    const int carton = document.models[0].nodes[document.models[0].rootNode].Id();
    const int bottle = document.models[1].nodes[0].Id();
    // Mesh nodes are named after the model's node, its id and the number of the mesh in it. A
    // carton node with id 7 would give "Carton_7_0" for its first mesh.
    EXPECT_GE(file.FindNode(QStringLiteral("Carton_%1_0").arg(carton)), 0);
    EXPECT_GE(file.FindNode(QStringLiteral("Bottle_%1_0").arg(bottle)), 0);
    // The label is the bottle's second mesh, hence the 1 at the end of its name.
    const int label = file.FindNode(QStringLiteral("Bottle_%1_1").arg(bottle));
    ASSERT_GE(label, 0);
    ASSERT_FALSE(file.nodeShading[label].isEmpty());
    // From here the artwork is reached step by step: node, shading modifier, shader, first texture
    // layer, texture and its image data. Each link is asserted before it is used as an index.
    const ka::testing::U3dShadingModifierBlock& shading = file.shadingModifiers[file.nodeShading[label][0]];
    ASSERT_FALSE(shading.shaderLists.isEmpty());
    ASSERT_FALSE(shading.shaderLists[0].isEmpty());
    const int shader = file.FindShader(shading.shaderLists[0][0]);
    ASSERT_GE(shader, 0);
    ASSERT_FALSE(file.shaders[shader].layers.isEmpty());
    const int texture = file.FindTexture(file.shaders[shader].layers[0].textureName);
    ASSERT_GE(texture, 0);
    ASSERT_FALSE(file.textureImages[texture].isEmpty());
    const QImage art = QImage::fromData(file.textureImages[texture][0]);
    ASSERT_FALSE(art.isNull());
    // The yellow artwork fills the picture's middle.
    const QColor middle = art.pixelColor(art.width() / 2, art.height() / 2);
    // The colours have some room, as the picture may have been compressed on the way: red may lie
    // from 238 to 262 and green from 188 to 212.
    EXPECT_NEAR(middle.red(), 250, 12);
    EXPECT_NEAR(middle.green(), 200, 12);
    EXPECT_LT(middle.blue(), 40);
}

// Supplies the test scene and the prompt answers. The window and the output folder used by the
// tests come from the base fixture.
class MainWinU3dTest : public ka::testing::ExportWindowTest
{
protected:
    // Names the settings these exports write, so that the base fixture can look after them: the
    // last folder of each export and the options of the 3D dialog.
    MainWinU3dTest()
        : ExportWindowTest({QStringLiteral("MainWin/lastU3Dfolder"), QStringLiteral("MainWin/last3dpdffolder"),
                            QStringLiteral("Pdf3dExportOptions")},
                           QStringLiteral("u3d"))
    {
    }

    // A carton beside a bottle that carries a yellow front label.
    void AddScene()
    {
        // The carton is moved to the left, so it stands beside the bottle and the whole scene is
        // wider than high.
        ka::Model carton = ka::testing::BoxModel(QVector3D(60, 100, 40), QVector3D(-50, 50, 0), Qt::red, Qt::white);
        carton.metadata.name = QStringLiteral("Carton");
        carton.nodes[carton.rootNode].name = QStringLiteral("Carton");
        ka::Model bottle = ka::testing::U3dLabelledBottle(QStringLiteral("Bottle"));
        int index = -1;
        // The order is fixed: other helpers address the carton as model 0 and the bottle as model
        // 1.
        window->CurrentDocument()->AddModel(carton, &index);
        window->CurrentDocument()->AddModel(bottle, &index);
        // Fitting sets the camera that the exports use for their view and poster; the short wait
        // lets the window process it.
        window->Form().actionFitToScreen->trigger();
        QTest::qWait(50);
    }

    // Keys the bottle 40 units to the right at two seconds: the scene has animation.
    void AnimateBottle()
    {
        ka::Document& document = *window->CurrentDocument();
        // Needs AddScene to have run, as the bottle is looked up by its index.
        const ka::Model& bottle = document.models[1];
        const QVector<int> nodes{bottle.nodes[0].Id()};
        document.timeLine.SetNumFrames(100);
        // The key at zero pins the start position, so the 40 units are reached by movement and the
        // first frame still shows the bottle in its place.
        document.timeLine.AddElement(ka::TimeLineElement(0.0f, nodes, bottle.Id(), QVector3D(0, 0, 0)));
        document.timeLine.AddElement(ka::TimeLineElement(2.0f, nodes, bottle.Id(), QVector3D(40, 0, 0)));
    }

    // Answers the 3D options dialog: the frames listed (none: the animation group left off), Ok.
    void AnswerOptions(const QVector<int>& frames)
    {
        // The frames are captured by value, because the callback runs later, inside the export,
        // when this helper has long returned.
        ScriptedPrompts::Instance().AnswerDialog([frames](QDialog& d) {
            // The cast is unchecked, so the answer must be queued where the options dialog is the
            // next one to open.
            auto& dialog = static_cast<ka::Pdf3dExportOptions&>(d);
            if (!frames.isEmpty()) {
                dialog.animGroup->setChecked(true);
                for (int frame : frames) {
                    // The button adds the frame the slider stands at, so the slider is moved first
                    // for each frame.
                    dialog.frameSlider->setValue(frame);
                    dialog.addButton->click();
                }
            }
            // Checked before the click, because clicking a disabled button does nothing and the
            // dialog would stay open.
            EXPECT_TRUE(dialog.okButton->isEnabled());
            ka::testing::KeepScreenshot(dialog, QStringLiteral("options.png"));
            dialog.okButton->click();
            return dialog.result();
        });
    }

    // The frame at time as the 3D PDF's poster should show it: rendered off screen in the view's own
    // shape, fitted whole into the page's pixels (twice its size in points); at receives where it
    // lies on the page.
    QImage RenderFrame(float time, const QSize& page, QPoint& at)
    {
        // Scales the view's shape into the page and centres it. A view of 800 x 600 in 1684 x 1191
        // becomes 1588 x 1191, placed at (48, 0).
        const QSize pixels = window->View()->size().scaled(page, Qt::KeepAspectRatio);
        at = QPoint((page.width() - pixels.width()) / 2, (page.height() - pixels.height()) / 2);
        const ka::TimeLineFrame frame(*window->CurrentDocument(), time, ka::TimeLineFrame::AllGroups);
        ka::OffscreenRenderer renderer(pixels.width(), pixels.height(), 144, window->View(), 0);
        ka::MappedImageHandle image = renderer.Render(frame, ka::DefaultProgress());
        // All ways of failing end in a null image, which the caller checks before it compares
        // pixels.
        if (!image || !image->IsValid() || !image->Image())
            return QImage();
        // The same pixel format as the page drawn from the PDF, so the two can be compared
        // directly.
        return image->Image()->convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(MainWinU3dTest, BothEntriesAreEnabledAndAnEmptyProjectHasNoU3d)
{
    EXPECT_TRUE(window->Form().actionU3D->isEnabled());
    EXPECT_TRUE(window->Form().action3D_PDF->isEnabled());
    auto& prompts = ScriptedPrompts::Instance();
    // Queued first, since the message box is modal and would wait for an answer during the
    // trigger.
    prompts.AnswerMessage(PromptButton::Ok);
    window->Form().actionU3D->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("U3D Export"));
    EXPECT_EQ(prompts.Messages()[0].text,
              QStringLiteral("No models found to export. Please add a model to the scene and try again."));
    // The empty scene is noticed before a file name is asked for.
    EXPECT_TRUE(prompts.FileRequests().isEmpty());
}

TEST_F(MainWinU3dTest, TheU3dFileDecodesToTheSceneNodes)
{
    AddScene();
    const QString path = folder + QStringLiteral("/pack.u3d");
    const QByteArray older("an older scene");
    // Something already lies at the target path, so the export has to replace it and not merely
    // create a new file.
    WriteFileBytes(path, older);
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerFiles({path});
    prompts.AnswerMessage(PromptButton::Ok);
    window->Form().actionU3D->trigger();
    ASSERT_EQ(prompts.FileRequests().size(), 1);
    EXPECT_EQ(prompts.FileRequests()[0].caption, QStringLiteral("U3D Export"));
    // The folder of the chosen file is remembered, not the file itself.
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("MainWin/lastU3Dfolder")).toString(), folder);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("U3D Export Success"));
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("U3D file exported successfully."));
    ka::testing::KeepArtifact(path);
    ka::Document& document = *window->CurrentDocument();
    ka::U3dExportOptions options;
    // The intensity this export is expected to use; the scene rebuilt for the comparison gets the
    // same value.
    options.lightIntensity = 0.75f;
    const ka::testing::U3dFile file = Decoded(ReadFileBytes(path));
    ExpectScene(file, document, document.CurrentFrame(), options);
    ExpectCartonAndLabelledBottle(file, document);
    // The exporter's lights, grey at the export's intensity.
    ASSERT_FALSE(file.lights.isEmpty());
    EXPECT_NEAR(file.lights[0].colour[0], 0.75f, 0.01f);
    // Just the finished file remains, so no temporary file was left in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("pack.u3d")});
}

TEST_F(MainWinU3dTest, ThreeDPdfPagesCarryTheSceneAndPrintTheFirstFrame)
{
    AddScene();
    const QString path = folder + QStringLiteral("/pack.pdf");
    auto& prompts = ScriptedPrompts::Instance();
    // The answers follow the order of the prompts: the options, the file name, and last the
    // question whether to open the result.
    AnswerOptions({});
    prompts.AnswerFiles({path});
    prompts.AnswerDialog([](QDialog&) { return QDialog::Rejected; }); // not viewed
    window->Form().action3D_PDF->trigger();
    // The message is evaluated only when the assertion fails, so the first element is never read
    // from an empty list.
    ASSERT_TRUE(prompts.Messages().isEmpty()) << prompts.Messages()[0].text.toStdString();
    ASSERT_EQ(prompts.Dialogs().size(), 2);
    EXPECT_EQ(prompts.Dialogs()[0], QStringLiteral("3D PDF Export Options"));
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("MainWin/last3dpdffolder")).toString(), folder);
    ka::testing::KeepArtifact(path);

    // qpdf checks the structure of the file independently of the code that wrote it.
    ToolOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // PDF has had 3D annotations since version 1.6. The comparison goes by bytes, which gives the
    // right order for versions with one digit on each side.
    EXPECT_GE(PdfHeaderVersion(path), QByteArray("1.6"));
    const QVector<ThreeDAnnotation> annotations = ThreeDAnnotations(path);
    ASSERT_EQ(annotations.size(), 1);
    EXPECT_EQ(annotations[0].view.value(QStringLiteral("/Type")).toString(), QStringLiteral("/3DView"));
    ka::Document& document = *window->CurrentDocument();
    const ka::testing::U3dFile file = Decoded(annotations[0].u3d);
    // The dialog's lighting at 100: full intensity.
    ka::U3dExportOptions options;
    options.lightIntensity = 1.0f;
    // The frame is the one the document shows at present, as no animation frames were chosen.
    ExpectScene(file, document, document.CurrentFrame(), options);
    ExpectCartonAndLabelledBottle(file, document);
    ASSERT_FALSE(file.lights.isEmpty());
    EXPECT_NEAR(file.lights[0].colour[0], 1.0f, 0.01f);

    // The carton and bottle stand side by side, wider than high: a landscape page.
    const QJsonArray rect = annotations[0].annotation.value(QStringLiteral("/Rect")).toArray();
    ASSERT_EQ(rect.size(), 4);
    // A rectangle lists left, bottom, right and top, so entries 2 and 3 give the far corner: the
    // long and the short side of A4 in points.
    EXPECT_NEAR(rect[2].toDouble(), 841.89, 0.01);
    EXPECT_NEAR(rect[3].toDouble(), 595.276, 0.01);

    // Drawn by a reader without 3D: the poster is frame 0 as the off-screen renderer shows it.
    const QString png = folder + QStringLiteral("/page.png");
    // At 144 dots per inch a point becomes two pixels, so the page of 841.89 x 595.276 points is
    // drawn at about 1684 x 1191.
    ToolOutput(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("144"),
                                    QStringLiteral("-o"), png, path, QStringLiteral("1")});
    const QImage drawn = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(drawn.isNull());
    ka::testing::KeepArtifact(png);
    // One pixel less than the rounded size is accepted, since a renderer may round the page size
    // down.
    EXPECT_GE(drawn.width(), 1683);
    EXPECT_GE(drawn.height(), 1190);
    QPoint at;
    const QImage render = RenderFrame(0.0f, QSize(1684, 1191), at);
    ASSERT_FALSE(render.isNull());
    // The drawn page can be a pixel smaller than the render expects. Taking the smaller width and
    // height keeps both pixel() calls inside their images.
    const QSize common = (drawn.size() - QSize(at.x(), at.y())).boundedTo(render.size());
    const QColor background = window->CurrentDocument()->background.topcolour;
    double difference = 0.0;
    qint64 unlikeBackground = 0;
    for (int y = 0; y < common.height(); ++y)
        for (int x = 0; x < common.width(); ++x) {
            // The poster lies centred on the page, so the page is read at an offset and the render
            // from its corner.
            const QRgb a = drawn.pixel(at.x() + x, at.y() + y);
            const QRgb b = render.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            // Counts pixels that differ from the background by more than 30 over the three
            // channels together.
            if (std::abs(qRed(a) - background.red()) + std::abs(qGreen(a) - background.green()) +
                    std::abs(qBlue(a) - background.blue()) > 30)
                ++unlikeBackground;
        }
    const qint64 pixels = qint64(common.width()) * common.height();
    // The sum covers three channels per pixel, so the division by three gives a mean difference
    // per channel, at most 8 of 255.
    EXPECT_LE(difference / double(pixels * 3), 8.0);
    // Guards against a hollow match: two pictures of plain background would pass the comparison
    // above, so over 5 percent of the pixels must show something else.
    EXPECT_GT(double(unlikeBackground) / double(pixels), 0.05);
}

// Exports the same pack from several directions and compares the stored 3D view with the camera
// the document draws from. Straight up and straight down are included, where the usual up
// direction coincides with the line of sight.
TEST_F(MainWinU3dTest, TheThreeDViewIsTheCameraTheProgramDrawsFrom)
{
    // The pack is built with this size and the check gets the same value, so the two must stay in
    // step.
    const QVector3D size(100, 60, 40);
    int index = -1;
    for (const ka::Model& model : ka::testing::PackWithMarkedRight(size))
        window->CurrentDocument()->AddModel(model, &index);
    window->Form().actionFitToScreen->trigger();
    QTest::qWait(50);
    ka::Document& document = *window->CurrentDocument();
    // Yaw and pitch in degrees: front, turned, from above, from below, turned and raised.
    const QPointF cameras[] = {{0, 0}, {35, 0}, {0, 90}, {0, -90}, {35, 30}};
    auto& prompts = ScriptedPrompts::Instance();
    for (const QPointF& camera : cameras) {
        SCOPED_TRACE(QStringLiteral("yaw %1 pitch %2").arg(camera.x()).arg(camera.y()).toStdString());
        // The camera is set before the export, which reads it from the document's current frame.
        document.SetCameraYaw(float(camera.x()));
        document.SetCameraPitch(float(camera.y()));
        // Each camera gets its own file, such as "camera 35 30.pdf", so all of them can be looked
        // at afterwards.
        const QString path = folder + QStringLiteral("/camera %1 %2.pdf").arg(camera.x()).arg(camera.y());
        AnswerOptions({});
        prompts.AnswerFiles({path});
        prompts.AnswerDialog([](QDialog&) { return QDialog::Rejected; });
        window->Form().action3D_PDF->trigger();
        ASSERT_TRUE(prompts.Messages().isEmpty()) << prompts.Messages()[0].text.toStdString();
        ka::testing::KeepArtifact(path);
        const QVector<ThreeDAnnotation> annotations = ThreeDAnnotations(path);
        ASSERT_EQ(annotations.size(), 1);
        ka::testing::ExpectViewOfCamera(path, 1, annotations[0].view, document.CurrentFrame().camera, size, folder);
    }
}

TEST_F(MainWinU3dTest, AnAnimatedThreeDPdfHoldsOneSceneAFrame)
{
    AddScene();
    AnimateBottle();
    const QString path = folder + QStringLiteral("/animated.pdf");
    auto& prompts = ScriptedPrompts::Instance();
    // Chosen out of order: the pages follow the frames.
    AnswerOptions({20, 0, 10});
    // Continues the order begun by the options above: file name next, then the refusal to view the
    // result.
    prompts.AnswerFiles({path});
    prompts.AnswerDialog([](QDialog&) { return QDialog::Rejected; });
    window->Form().action3D_PDF->trigger();
    ASSERT_TRUE(prompts.Messages().isEmpty()) << prompts.Messages()[0].text.toStdString();
    // The time line is back where it was.
    EXPECT_EQ(window->CurrentDocument()->timeLine.Time(), 0.0f);

    ToolOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    const QString info = ToolOutput(QStringLiteral("mutool"), {QStringLiteral("info"), path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3")))) << info.toStdString();
    const QVector<ThreeDAnnotation> annotations = ThreeDAnnotations(path);
    ASSERT_EQ(annotations.size(), 3);
    // One scene a page, in frame order: the bottle's node carries that frame's keyed offset.
    ka::Document& document = *window->CurrentDocument();
    const int bottle = document.models[1].nodes[0].Id();
    // Without a mesh number this is the bottle's own node, the one that carries its movement.
    const QString bottleNode = QStringLiteral("Bottle_%1").arg(bottle);
    const float framesPerSecond = float(document.timeLine.FramesPerSecond());
    const int frames[] = {0, 10, 20};
    float firstX = 0.0f;
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        // Frames become seconds by way of the time line's rate: at 10 frames per second, frame 20
        // lies at 2.0 seconds.
        const ka::TimeLineFrame frame(document, float(frames[page]) / framesPerSecond, ka::TimeLineFrame::AllGroups);
        const ka::testing::U3dFile file = Decoded(annotations[page].u3d);
        // Default options suffice, since the comparison looks at names, parents and meshes and not
        // at the lighting.
        ExpectScene(file, document, frame, ka::U3dExportOptions());
        const int node = file.FindNode(bottleNode);
        ASSERT_GE(node, 0);
        // Element 12 of the 16 is the x translation, as the matrix is stored column by column.
        const float x = file.nodes[node].parents[0].matrix[12];
        if (page == 0)
            firstX = x;
        // Measured from the first page, where the key is zero, so whatever fixed offset the node
        // has drops out and only the movement is compared.
        EXPECT_NEAR(x - firstX, frame.nodeOffsets.value(bottle).translation.x(), 0.01f);
        if (page == 2)
            EXPECT_NEAR(x - firstX, 40.0f, 0.01f); // the key at two seconds
    }
    EXPECT_GT(annotations[2].u3d.size(), 0);
}

TEST_F(MainWinU3dTest, PagesTurnToTheSceneShape)
{
    // Exactly three quarters as wide as high is still portrait; a second box beside it makes the
    // scene wider than high.
    int index = -1;
    // 75 wide by 100 high is a ratio of exactly 0.75, the limit case for an upright page.
    window->CurrentDocument()->AddModel(
        ka::testing::BoxModel(QVector3D(75, 100, 40), QVector3D(0, 50, 0), Qt::red, Qt::white), &index);
    const QString portrait = folder + QStringLiteral("/portrait.pdf");
    // Calls the writer directly, without dialogs, for a single frame at time zero. It must run
    // before the second box is added, because the page follows the document as it stands.
    ASSERT_EQ(window->Write3dPdf(portrait, {0.0f}, ka::U3dExportOptions(), false, ka::DefaultProgress()),
              ka::Document::ExportDone);
    // The second box stands 100 to the right, so the pair measures 175 by 100 and needs a page on
    // its side.
    window->CurrentDocument()->AddModel(
        ka::testing::BoxModel(QVector3D(75, 100, 40), QVector3D(100, 50, 0), Qt::blue, Qt::white), &index);
    const QString landscape = folder + QStringLiteral("/landscape.pdf");
    ASSERT_EQ(window->Write3dPdf(landscape, {0.0f}, ka::U3dExportOptions(), false, ka::DefaultProgress()),
              ka::Document::ExportDone);
    const struct
    {
        QString path;
        double width;
        double height;
    } cases[] = {{portrait, 595.276, 841.89}, {landscape, 841.89, 595.276}};
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.path.toStdString());
        const QVector<ThreeDAnnotation> annotations = ThreeDAnnotations(expected.path);
        ASSERT_EQ(annotations.size(), 1);
        const QJsonArray rect = annotations[0].annotation.value(QStringLiteral("/Rect")).toArray();
        ASSERT_EQ(rect.size(), 4);
        // The same two A4 lengths are expected in either order, so a page that did not turn fails
        // on both.
        EXPECT_NEAR(rect[2].toDouble(), expected.width, 0.01);
        EXPECT_NEAR(rect[3].toDouble(), expected.height, 0.01);
    }
}

// Cancels at different points of a three-frame export and requires the older file to be untouched
// each time, which means the result may replace it only after the last step.
TEST_F(MainWinU3dTest, CancelAtAChosenStepKeepsTheOlderFile)
{
    AddScene();
    AnimateBottle();
    const QString path = folder + QStringLiteral("/older.pdf");
    const QByteArray older("the 3D PDF the client has");
    WriteFileBytes(path, older);
    ka::U3dExportOptions options;
    // The progress label to stop at and which of its appearances counts, starting from 1.
    struct Step
    {
        const char* label;
        int occurrence;
    };
    // During the second frame's scene, while its view is added, and before the third frame.
    for (const Step& step : {Step{"Add 3D scene to PDF Dict", 2}, Step{"Add Dict to PDF Dict", 2},
                             Step{"Exporting 3D scene", 3}}) {
        SCOPED_TRACE(step.label);
        CancelAtStep cancel(QString::fromLatin1(step.label), step.occurrence);
        // The times give three frames, so each label can come up again for a later frame.
        // Cancelling has a result code of its own, apart from success and failure.
        EXPECT_EQ(window->Write3dPdf(path, {0.0f, 1.0f, 2.0f}, options, false, cancel),
                  ka::Document::ExportCancelledCode);
        // Checked after each round, since the next one starts from the same file.
        EXPECT_EQ(ReadFileBytes(path), older);
    }
    // The U3D export cancelled while its file is written.
    const QString u3d = folder + QStringLiteral("/older.u3d");
    WriteFileBytes(u3d, older);
    // The U3D export writes one scene, so the first appearance of this label is the one to stop
    // at.
    CancelAtStep writing(QStringLiteral("Writing 3D scene"), 1);
    EXPECT_FALSE(window->WriteU3dFile(u3d, false, 0.75f, writing));
    EXPECT_EQ(ReadFileBytes(u3d), older);
    // The folder holds only the two older files, so none of the four cancelled exports left a
    // partial one.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{QStringLiteral("older.pdf"), QStringLiteral("older.u3d")}));
}

TEST_F(MainWinU3dTest, FailedExportsWarnAndKeepTheOlderFiles)
{
    AddScene();
    auto& prompts = ScriptedPrompts::Instance();
    const QString u3d = folder + QStringLiteral("/older.u3d");
    const QString pdf = folder + QStringLiteral("/older.pdf");
    const QByteArray older("what the client has");
    // Written before the size limit applies, so that the older files are complete.
    WriteFileBytes(u3d, older);
    WriteFileBytes(pdf, older);
    {
        // The disk fills up.
        const ka::testing::FileSizeLimit full(2048);
        prompts.AnswerFiles({u3d});
        prompts.AnswerMessage(PromptButton::Ok);
        window->Form().actionU3D->trigger();
        // A failed export does not go on to ask about viewing, so only the options dialog is
        // answered here, along with the file name and the warning.
        AnswerOptions({});
        prompts.AnswerFiles({pdf});
        prompts.AnswerMessage(PromptButton::Ok);
        window->Form().action3D_PDF->trigger();
    }
    // One warning for each export, in the order they were run.
    ASSERT_EQ(prompts.Messages().size(), 2);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("U3D Export Error"));
    EXPECT_EQ(prompts.Messages()[0].text,
              QStringLiteral("The Exporter had an error while exporting and failed to extort the U3D file."));
    EXPECT_EQ(prompts.Messages()[1].title, QStringLiteral("3D PDF Export Failed"));
    EXPECT_EQ(prompts.Messages()[1].text, QStringLiteral("Error: Failed to export 3D PDF file"));
    // A failure halfway through writing must not have touched the target, and the folder listing
    // below shows that no partial file stayed behind.
    EXPECT_EQ(ReadFileBytes(u3d), older);
    EXPECT_EQ(ReadFileBytes(pdf), older);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{QStringLiteral("older.pdf"), QStringLiteral("older.u3d")}));
}

} // namespace
