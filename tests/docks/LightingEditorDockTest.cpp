// The lighting editor dock on a real document, its undo stack and the light-map renderer on pocl.
#include "docks/LightingEditorTestFixture.h"

#include "lighting/editors/LightMapEditorScene.h"

#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QMainWindow>
#include <QSignalSpy>

#include <cmath>

namespace {

// Checks the lighting editor dock from its static tables up to a rendered screenshot. The first
// tests need no document: they call static functions or build the bare form. The fixture tests get
// a dock bound to `document` from Dock() or OpenDock(), change it through its controls or methods,
// and compare its working copy with `document->environment`, the undo stack and the signals sent.
// Message boxes are answered from a script, so an answer has to be queued before the action that
// opens the box. One test starts this same program again to run without an OpenCL platform.
TEST(LightingEditorTables, DynamicRangeBlurAndSliderTables)
{
    struct Curve {
        float d;
        float last;
        float tolerance;
    };
    // In each row the last table entry is half the range: 7.5 ends at 3.75 and 25 at 12.5. The
    // loop below adds that the curve starts at exactly 0 and never falls, so a brighter input
    // cannot come out darker than a dimmer one.
    for (const Curve& c : {Curve{1.0f, 0.5f, 1e-3f}, Curve{2.0f, 1.0f, 1e-3f}, Curve{7.5f, 3.75f, 1e-3f},
                           Curve{10.0f, 5.0f, 1e-3f}, Curve{12.0f, 6.0f, 1e-3f}, Curve{25.0f, 12.5f, 1e-3f}}) {
        const QVector<float> table = LightingEditorDockWidget::DynamicRangeCurve(c.d);
        ASSERT_EQ(table.size(), 256);
        EXPECT_NEAR(table[255], c.last, c.tolerance) << c.d;
        EXPECT_EQ(table[0], 0.0f);
        for (int i = 1; i < 256; ++i)
            ASSERT_GE(table[i], table[i - 1]) << c.d << " at " << i;
    }
    // The expected widths are all odd and change in steps, not with every value: 0 to 3 give 1, 4
    // gives 3 and 100 gives 51. The formula 2 * (v / 4) + 1 in whole numbers fits each row, for
    // instance 2 * 25 + 1 = 51.
    const QList<QPair<int, int>> blur = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 3}, {100, 51}};
    for (const auto& b : blur)
        EXPECT_EQ(LightingEditorDockWidget::BlurRadius(b.first), b.second) << b.first;
    // The slider counts thousandths above 1, so 7.5 sits at (7.5 - 1) * 1000 = 6500. The form's
    // maximum of 24000, checked in the next test, is therefore a range of 25.
    const QList<QPair<float, int>> slider = {{1.0f, 0}, {2.0f, 1000}, {7.5f, 6500}};
    for (const auto& s : slider)
        EXPECT_EQ(LightingEditorDockWidget::DynamicSliderPosition(s.first), s.second) << s.first;

    ka::FloatImage image(4, 2, 3, ka::FloatImage::Tags::Colour);
    image.Fill(0.5f);
    // Both results start at -1 so that a call which leaves one of them unwritten is noticed. A
    // picture of plain 0.5 still reports 0 to 1: the range widens for brighter values but does not
    // shrink to fit a dim picture.
    float low = -1.0f, high = -1.0f;
    LightingEditorDockWidget::FindValueRange(image, low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 1.0f);
    // The changed pixel is the last one of the 4 x 2 picture, so the scan has to reach the end.
    // Its peak is in the middle channel, which shows that the maximum is taken over single
    // channels: an average of 0.2, 3.5 and 0.1 would give about 1.27, not 3.5.
    float* pixel = image.Pixel(3, 1);
    pixel[0] = 0.2f;
    pixel[1] = 3.5f;
    pixel[2] = 0.1f;
    LightingEditorDockWidget::FindValueRange(image, low, high);
    EXPECT_EQ(high, 3.5f);
}

TEST(LightingEditorTables, FormStartsCollapsedAndDisabled)
{
    // A plain QDockWidget hosts the form, so these values come from setupUi alone, before any code
    // of the dock has run. The dock builds on this state: with no light in the list, the groups
    // that edit a light must start disabled.
    QDockWidget host;
    Ui_lightingEditorDWClass form;
    form.setupUi(&host);
    for (QGroupBox* group : {static_cast<QGroupBox*>(form.lightGroup), static_cast<QGroupBox*>(form.groupBox_2),
                             static_cast<QGroupBox*>(form.groupBox_3)}) {
        EXPECT_TRUE(group->isCheckable()) << group->objectName().toStdString();
        EXPECT_FALSE(group->isChecked()) << group->objectName().toStdString();
    }
    EXPECT_FALSE(form.lightComboBox->isEnabled());
    EXPECT_EQ(form.lightComboBox->count(), 0);
    for (QWidget* group : {static_cast<QWidget*>(form.shapeGroup), static_cast<QWidget*>(form.apGroup),
                           static_cast<QWidget*>(form.positionGroup), static_cast<QWidget*>(form.styleGroup),
                           static_cast<QWidget*>(form.backStyleGroup)})
        EXPECT_FALSE(group->isEnabled()) << group->objectName().toStdString();
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Lighting Editor"));
    EXPECT_EQ(host.minimumSize(), QSize(396, 308));
    EXPECT_EQ(form.previewButton->text(), QStringLiteral("  Update"));
    EXPECT_EQ(form.powerSpinBox->suffix(), QStringLiteral(" x"));
    EXPECT_EQ(form.dynamicSlider->maximum(), 24000);
    EXPECT_TRUE(form.backSphericalImageRadio->isChecked());
    EXPECT_FALSE(form.imageOpenButton->isEnabled());
    EXPECT_EQ(form.lightColorWidget->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form.backColorWidget->palette().color(QPalette::Disabled, QPalette::Text), QColor(127, 127, 127));
}

TEST_F(LightingEditorDockTest, LightPicturesAndMapView)
{
    LightingEditorDockWidget& d = Dock();
    // Both lights are 300 wide and 150 high and differ in opacity, 100 and 50. The picture stays
    // 300 x 300 with the light centred in it, so the filled rows start at (300 - 150) / 2 = 75.
    // Half opacity gives 255 * 50 / 100 = 127, cut down from 127.5.
    d.SetLights({Light(QStringLiteral("wide"), 300, 150, 100), Light(QStringLiteral("faint"), 300, 150, 50)});
    ASSERT_EQ(d.LightPictures().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QImage& picture = d.LightPictures()[i];
        ASSERT_EQ(picture.size(), QSize(300, 300));
        const int expectedAlpha = i == 0 ? 255 : 127;
        // Filled only in the middle band y 75..224.
        for (int y : {0, 74, 75, 150, 224, 225, 299}) {
            // The outer columns are only compared with each other, which demands left and right
            // symmetry without fixing how far the light reaches sideways. The middle column
            // carries the exact check, on both sides of each band edge.
            EXPECT_EQ(qAlpha(picture.pixel(0, y)), qAlpha(picture.pixel(299, y))) << i << " y " << y;
            const bool inside = y >= 75 && y < 225;
            EXPECT_EQ(qAlpha(picture.pixel(150, y)), inside ? expectedAlpha : 0) << i << " y " << y;
        }
        // A coarse grid of every seventh pixel is enough to show that the sampled picture reaches
        // the expected alpha and nowhere exceeds it.
        int maxAlpha = 0;
        for (int y = 0; y < 300; y += 7)
            for (int x = 0; x < 300; x += 7)
                maxAlpha = std::max(maxAlpha, qAlpha(picture.pixel(x, y)));
        EXPECT_EQ(maxAlpha, expectedAlpha);
    }
    // The tallest allowed view is half the width less one: 400 gives 199 and 150 gives 74. The
    // minimum is 100 until that maximum drops below it; at width 150 both become 74, since a
    // minimum above the maximum could not be met.
    d.FitMapView(400);
    EXPECT_EQ(d.lmGraphicsView->minimumHeight(), 100);
    EXPECT_EQ(d.lmGraphicsView->maximumHeight(), 199);
    d.FitMapView(150);
    EXPECT_EQ(d.lmGraphicsView->minimumHeight(), 74);
    EXPECT_EQ(d.lmGraphicsView->maximumHeight(), 74);
}

TEST_F(LightingEditorDockTest, BackdropIsAlwaysMapSized)
{
    LightingEditorDockWidget& d = Dock();
    // Two stops at one position: the later one is painted.
    d.backColourRadio->setChecked(true);
    d.backStyleGradRadio->setChecked(true);
    d.backGradWidget->SetStops({ka::ColorSlot(QColor(255, 0, 0), 0.0f), ka::ColorSlot(QColor(0, 0, 255), 0.0f),
                                ka::ColorSlot(QColor(0, 0, 255), 1.0f)});
    // Row 0 is where the red and the first blue stop coincide, so it would come out red if the
    // earlier stop won. The bottom row is blue in either case.
    d.RebuildBackgroundImage();
    ASSERT_EQ(d.BackgroundImage().size(), QSize(2048, 1024));
    EXPECT_EQ(d.BackgroundImage().pixelColor(100, 0), QColor(0, 0, 255));
    EXPECT_EQ(d.BackgroundImage().pixelColor(100, 1023), QColor(0, 0, 255));
    // With no stops there is nothing to paint from, yet the backdrop must keep the map's size for
    // the renderer. The project built afterwards keeps the list empty and gets no invented stops.
    d.backGradWidget->SetStops({});
    d.RebuildBackgroundImage();
    EXPECT_EQ(d.BackgroundImage().size(), QSize(2048, 1024));
    EXPECT_TRUE(d.BuildProject(QStringLiteral("x")).backgroundGradient.isEmpty());

    // A spherical backdrop without a picture (a project that brought none) is black, at map size.
    ka::LightMapProject project;
    // Type 1 is the spherical backdrop, the same value that goes with the spherical radio button
    // in the binding test. The null picture is set explicitly so that the case does not depend on
    // the project's defaults.
    project.backgroundType = 1;
    project.backgroundImage = QImage();
    d.ApplyProject(project);
    ASSERT_EQ(d.BackgroundImage().size(), QSize(2048, 1024));
    EXPECT_EQ(d.BackgroundImage().pixelColor(1024, 512), QColor(0, 0, 0));
    EXPECT_EQ(d.LightMapImage().size(), QSize(2048, 1024));
    EXPECT_EQ(document->environment.SourceImage().Width(), 2048);
    EXPECT_EQ(document->environment.SourceImage().Height(), 1024);
    // A small picture is stretched to the map.
    project.backgroundImage = QImage(16, 8, QImage::Format_RGB888);
    project.backgroundImage.fill(QColor(0, 255, 0));
    d.ApplyProject(project);
    ASSERT_EQ(d.BackgroundImage().size(), QSize(2048, 1024));
    // The far corner tells stretching from mere placing: a 16 x 8 picture laid unscaled at the
    // origin would not reach pixel (2047, 1023).
    EXPECT_EQ(d.BackgroundImage().pixelColor(2047, 1023), QColor(0, 255, 0));
}

TEST_F(LightingEditorDockTest, BindingKeepsTheEnvironmentUntilTheFirstEdit)
{
    // An environment without a project: binding builds the dock's state only.
    ASSERT_FALSE(document->environment.hasProject);
    // The byte copies and the signal spy have to exist before Dock() is called, because creating
    // the dock is what binds it to the document. Taken later, they could not show a write made
    // during binding.
    const QByteArray sourceBefore = Bytes(document->environment.SourceImage());
    const QByteArray projectBefore = Bytes(document->environment.project);
    QSignalSpy modified(document.data(), &ka::Document::modified);
    LightingEditorDockWidget& d = Dock();
    EXPECT_EQ(Bytes(document->environment.SourceImage()), sourceBefore);
    EXPECT_EQ(Bytes(document->environment.project), projectBefore);
    EXPECT_FALSE(document->environment.hasProject);
    EXPECT_EQ(modified.count(), 0);
    EXPECT_EQ(d.LightMapImage().size(), QSize(2048, 1024));
    EXPECT_EQ(d.WorkingProject().backgroundType, 1);
    EXPECT_TRUE(d.backSphericalImageRadio->isChecked());
    EXPECT_FALSE(d.HasUnsavedEdits());

    // The first edit writes the working copy.
    d.UpdateLightMap(true);
    // One update writes the rendered map and the project together but reports `modified` once.
    // Until then the dock's 2048 x 1024 map lived only in its working copy.
    const ka::FloatImage& source = document->environment.SourceImage();
    EXPECT_EQ(source.Width(), 2048);
    EXPECT_EQ(source.Height(), 1024);
    EXPECT_EQ(source.Channels(), 3);
    EXPECT_TRUE(document->environment.hasProject);
    EXPECT_EQ(document->environment.project.backgroundType, 1);
    EXPECT_EQ(document->environment.project.backgroundImage.size(), QSize(2048, 1024));
    EXPECT_EQ(modified.count(), 1);
    EXPECT_TRUE(d.HasUnsavedEdits());

    // A document whose environment has a project shows that project.
    auto other = QSharedPointer<ka::Document>::create(false);
    // The second document gets its environment before SetDocument, since the controls are filled
    // while binding. The 30 handed to EnvironmentWithProject comes back as the horizontal
    // rotation, and the slider value 1000 stands for a dynamic range of 2.
    other->environment = EnvironmentWithProject(30.0f);
    const QByteArray otherProject = Bytes(other->environment.project);
    d.SetDocument(other);
    EXPECT_EQ(d.LightMapImage().size(), QSize(2048, 1024));
    EXPECT_EQ(d.LightMapImage().format(), QImage::Format_ARGB32);
    EXPECT_EQ(d.contrastSlider->value(), 25);
    EXPECT_EQ(d.contrastSpinBox->value(), 25);
    EXPECT_EQ(d.blurSlider->value(), 4);
    EXPECT_EQ(d.dynamicSlider->value(), 1000);
    EXPECT_TRUE(d.backColourRadio->isChecked());
    EXPECT_TRUE(d.backStyleGroup->isEnabled());
    EXPECT_EQ(d.backColorWidget->Color(), QColor(20, 40, 60));
    EXPECT_EQ(d.lightComboBox->count(), 1);
    EXPECT_TRUE(d.positionGroup->isEnabled());
    EXPECT_EQ(d.backHorizRotationSpinBox->value(), 30);
    ASSERT_EQ(d.EditorScene()->Markers().size(), 1);
    EXPECT_EQ(d.EditorScene()->Markers()[0]->pos(), ka::LightMapEditorScene::MarkerPosition(90.0f, 45.0f));
    EXPECT_EQ(Bytes(other->environment.project), otherProject);
    EXPECT_EQ(d.DynamicRangeTable().size(), 256);
    // The light (power 1, opaque) brightens the map where its marker sits over the dark backdrop.
    const QPointF at = ka::LightMapEditorScene::MarkerPosition(90.0f, 45.0f);
    // The comparison point lies low on the map, at row 900 of 1024, well away from the marker of a
    // light raised by 45 degrees. Only the red channel is compared because the backdrop has little
    // of it, 20 of 255, so the light's share stands out.
    EXPECT_GT(qRed(d.LightMapImage().pixel(at.toPoint())), qRed(d.LightMapImage().pixel(1536, 900)));

    // Project ranges outside the controls' 1..25 give way to the brightest value of the
    // environment's map; 12 is inside them and stays.
    for (float range : {0.5f, 30.0f}) {
        ka::LightMapProject project = other->environment.project;
        project.dynamicRange = range;
        // The expected maximum is read before ApplyProject, so it belongs to the map the call
        // starts from. It is rounded to two decimals to match the spin box: a maximum of 1.237
        // would be shown as 1.24.
        float low = 0.0f, high = 0.0f;
        LightingEditorDockWidget::FindValueRange(other->environment.SourceImage(), low, high);
        d.ApplyProject(project);
        EXPECT_FLOAT_EQ(float(d.dynamicSpinBox->value()), std::round(high * 100.0f) / 100.0f) << range;
    }
    ka::LightMapProject twelve = other->environment.project;
    twelve.dynamicRange = 12.0f;
    d.ApplyProject(twelve);
    EXPECT_FLOAT_EQ(float(d.dynamicSpinBox->value()), 12.0f);
    EXPECT_EQ(d.dynamicSlider->value(), 11000);
}

TEST_F(LightingEditorDockTest, InteractiveModeDecidesWhenTheViewsHear)
{
    LightingEditorDockWidget& d = Dock();
    QSignalSpy heard(document.data(), &ka::Document::interactiveEnvironmentChanged);
    EXPECT_FALSE(d.interactiveCheckBox->isChecked());
    EXPECT_TRUE(d.previewButton->isEnabled());
    const quint32 revision = document->environment.floatBackgroundHash;
    // Without interactive mode an update stays silent, and the Update button is the way to tell
    // the views. The click must also change the environment's hash, the value that sets the new
    // map apart from the old one.
    d.UpdateLightMap(false);
    EXPECT_EQ(heard.count(), 0);
    d.previewButton->click();
    EXPECT_EQ(heard.count(), 1);
    EXPECT_NE(document->environment.floatBackgroundHash, revision);

    d.interactiveCheckBox->click();
    EXPECT_TRUE(d.interactiveCheckBox->isChecked());
    EXPECT_FALSE(d.previewButton->isEnabled());
    d.UpdateLightMap(false);
    d.UpdateLightMap(false);
    // Three signals in all: one from the button click earlier and one for each of the two updates.
    // Switching the check box therefore sends none of its own, and the updates are not merged.
    EXPECT_EQ(heard.count(), 3);
    EXPECT_TRUE(ka::AppGlobals::Settings()->value(QStringLiteral("Lighting/InteractiveMode")).toBool());

    // The first dock is destroyed so that the next Dock() call has to build a new one, which can
    // know the mode only from the stored settings. The reference `d` is dead from here on.
    dock.reset();
    LightingEditorDockWidget& again = Dock();
    EXPECT_TRUE(again.interactiveCheckBox->isChecked());
    EXPECT_FALSE(again.previewButton->isEnabled());
}

TEST_F(LightingEditorDockTest, SelectorListsTheLibraryAndChangesEnvironments)
{
    // The mixed case of the names is deliberate. The list reads "a", "B", an order that ignores
    // case, as plain byte order would put "B" first. The file renamed to ".ENV" does not appear at
    // all, so the extension is matched exactly.
    WriteMap(QStringLiteral("a"), EnvironmentWithProject(10.0f));
    WriteMap(QStringLiteral("B"), EnvironmentWithProject(20.0f));
    WriteMap(QStringLiteral("c"), EnvironmentWithProject(30.0f));
    QFile::rename(MapsFolder() + QStringLiteral("/c.env"), MapsFolder() + QStringLiteral("/c.ENV"));
    document->environmentName = QStringLiteral("studio");
    LightingEditorDockWidget& d = Dock();
    auto& prompts = ScriptedPrompts::Instance();

    // The document's map has no file: a temporary entry stands for it.
    EXPECT_EQ(Entries(d), (QStringList{"a", "B", "studio"}));
    EXPECT_TRUE(d.IsTemporaryEntry(2));
    EXPECT_TRUE(document->environment.isNewAndUnsaved);
    EXPECT_EQ(d.envComboBox->currentIndex(), 2);
    EXPECT_EQ(d.CurrentEntryIndex(), 2);

    // Choosing "a" removes the temporary entry and pushes one command.
    d.envComboBox->setCurrentIndex(0);
    EXPECT_EQ(Entries(d), (QStringList{"a", "B"}));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().command(0)->text(), QStringLiteral("Change Environment"));
    EXPECT_EQ(document->environmentName, QStringLiteral("a"));
    EXPECT_EQ(d.CurrentEntryName(), QStringLiteral("a"));
    EXPECT_EQ(d.backHorizRotationSpinBox->value(), 10);
    EXPECT_FALSE(d.HasUnsavedEdits());

    // The watch starts after "a" has been loaded, so that read is not counted and zero events
    // really means that nothing was touched since.
    FolderWatch watch(MapsFolder());
    // The current entry reads nothing.
    d.envComboBox->setCurrentIndex(0);
    // QComboBox sends no signal when the index it is given is already current, so the call above
    // does not reach the dock. Emitting the signal by hand does, and shows that the dock itself
    // ignores its current entry.
    Q_EMIT d.envComboBox->currentIndexChanged(0);
    EXPECT_EQ(watch.Events(), 0);

    // Unsaved edits: No puts the entry back and reads nothing.
    d.UpdateLightMap(false);
    ASSERT_TRUE(d.HasUnsavedEdits());
    // The dock asks while setCurrentIndex is still running, so the answer has to be in the queue
    // beforehand. After No, the combo box is set back to index 0, and that reset must neither ask
    // again nor push a command.
    prompts.AnswerMessage(ka::PromptButton::No);
    d.envComboBox->setCurrentIndex(1);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Loss of Edits Warning"));
    EXPECT_EQ(prompts.Messages()[0].defaultButton, ka::PromptButton::No);
    EXPECT_EQ(d.envComboBox->currentIndex(), 0);
    EXPECT_EQ(watch.Events(), 0);
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_TRUE(d.HasUnsavedEdits());

    // Yes loads "B" with one more command.
    prompts.AnswerMessage(ka::PromptButton::Yes);
    d.envComboBox->setCurrentIndex(1);
    EXPECT_GT(watch.Events(), 0);
    EXPECT_EQ(Stack().count(), 2);
    EXPECT_EQ(document->environmentName, QStringLiteral("B"));
    EXPECT_EQ(d.backHorizRotationSpinBox->value(), 20);

    // Undo with unsaved edits asks nothing and follows the document.
    d.UpdateLightMap(false);
    ASSERT_TRUE(d.HasUnsavedEdits());
    // Undo must not stop for a question, as the stack has already decided to change the document.
    // The message count is noted first because earlier prompts remain in the list. The dock then
    // follows the document to "a" and drops its unsaved edits.
    const int asked = prompts.Messages().size();
    Stack().undo();
    EXPECT_EQ(prompts.Messages().size(), asked);
    EXPECT_EQ(document->environmentName, QStringLiteral("a"));
    EXPECT_EQ(d.envComboBox->currentText(), QStringLiteral("a"));
    EXPECT_EQ(d.CurrentEntryName(), QStringLiteral("a"));
    EXPECT_FALSE(d.HasUnsavedEdits());
}

TEST_F(LightingEditorDockTest, EntryNamedLikeTheDocumentIsReadWithoutACommand)
{
    ka::Environment turned = EnvironmentWithProject(77.0f);
    WriteMap(QStringLiteral("a"), EnvironmentWithProject(10.0f));
    WriteMap(QStringLiteral("b"), turned);
    document->environmentName = QStringLiteral("a");
    LightingEditorDockWidget& d = Dock();
    // The document is renamed behind the dock's back (as a project saved with another map's name).
    document->environmentName = QStringLiteral("b");
    FolderWatch watch(MapsFolder());
    // The dock still holds "a" as its entry, so this is a real change and the file is read. The
    // document already carries the name "b", however, so there is no change of environment to undo
    // and the stack stays empty. The rotation of 77 proves that the file's content arrived.
    d.envComboBox->setCurrentIndex(1);
    EXPECT_GT(watch.Events(), 0);
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(d.backHorizRotationSpinBox->value(), 77);
    EXPECT_EQ(d.CurrentEntryName(), QStringLiteral("b"));
}

// A failed load must be all or nothing: the document, the selected entry, the undo stack and even
// the mark of unsaved edits stay as they were. That requires the file to be read completely before
// anything is replaced.
TEST_F(LightingEditorDockTest, CorruptLibraryFileChangesNothing)
{
    WriteMap(QStringLiteral("a"), EnvironmentWithProject(10.0f));
    QFile bad(MapsFolder() + QStringLiteral("/broken.env"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("not an archive at all, just bytes"));
    bad.close();
    document->environmentName = QStringLiteral("a");
    LightingEditorDockWidget& d = Dock();
    d.UpdateLightMap(false);
    ASSERT_TRUE(d.HasUnsavedEdits());
    const QByteArray projectBefore = Bytes(document->environment.project);
    auto& prompts = ScriptedPrompts::Instance();
    // The two answers are used in order: Yes accepts the loss of edits, then Ok closes the box
    // that reports the unreadable file. The edits survive although the user agreed to lose them,
    // because nothing came to take their place.
    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    d.envComboBox->setCurrentIndex(d.envComboBox->findText(QStringLiteral("broken")));
    ASSERT_EQ(prompts.Messages().size(), 2);
    EXPECT_TRUE(prompts.Messages()[1].text.contains(QStringLiteral("broken"))) << prompts.Messages()[1].text.toStdString();
    EXPECT_EQ(document->environmentName, QStringLiteral("a"));
    EXPECT_EQ(Bytes(document->environment.project), projectBefore);
    EXPECT_EQ(d.envComboBox->currentText(), QStringLiteral("a"));
    EXPECT_EQ(d.CurrentEntryName(), QStringLiteral("a"));
    EXPECT_TRUE(d.HasUnsavedEdits());
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(LightingEditorDockTest, StartupBoxOnlyWhenTheRendererCannotRun)
{
    LightingEditorDockWidget& d = Dock();
    EXPECT_TRUE(d.IsLightingRigValid());
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    // The renderer works in this run, so the report is called directly with a made-up error text.
    // That text must reach the details field unchanged, including its final line break.
    LightingEditorDockWidget::ReportLightingRigError(&d, QStringLiteral("OpenCl Error clGetPlatformIDs -1001\n"));
    ASSERT_EQ(prompts.Messages().size(), 1);
    const ka::MessageRequest& box = prompts.Messages()[0];
    EXPECT_EQ(box.title, QStringLiteral("Error launching Zuno"));
    EXPECT_EQ(box.icon, ka::PromptIcon::Critical);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("An error occurred while constructing one of the controls")));
    EXPECT_EQ(box.detailedText, QStringLiteral("OpenCl Error clGetPlatformIDs -1001\n"));
}

// Run by NoOpenCLPlatformLeavesTheDockUsable in a process of its own whose ICD loader finds no
// platform; skipped otherwise.
TEST_F(LightingEditorDockTest, ChildWithoutPlatform)
{
    if (qgetenv("ZUNO_LIGHTING_NO_PLATFORM_CHILD").isEmpty())
        GTEST_SKIP() << "runs inside NoOpenCLPlatformLeavesTheDockUsable";
    LightingEditorDockWidget& d = Dock();
    // The rig counts as valid although an error text is present: validity says that a map can be
    // rendered, not that an OpenCL device was found. Code that wants to know about the device has
    // to look at LightingRigError().
    EXPECT_TRUE(d.IsLightingRigValid());
    // The report names the call that found no device; the processor renders instead.
    EXPECT_TRUE(d.LightingRigError().startsWith(QStringLiteral("OpenCl Error clCreateContext -1\nSelected device : No Device\n")))
        << d.LightingRigError().toStdString();
    d.SetLights({Light(QStringLiteral("Key"), 100, 100, 100)});
    d.UpdateLightMap(true);
    EXPECT_TRUE(document->environment.hasProject);
    EXPECT_EQ(document->environment.project.lights.size(), 1);
    EXPECT_EQ(document->environment.SourceImage().Width(), 2048);
    EXPECT_EQ(d.LightMapImage().size(), QSize(2048, 1024));
}

TEST_F(LightingEditorDockTest, NoOpenCLPlatformLeavesTheDockUsable)
{
    const QString vendors = ka::testing::MakeTempFolder(QStringLiteral("no-vendors"));
    // The variable points the ICD loader at a folder without vendor files. The child inherits the
    // environment, so both variables are set before it starts, and they are cleared afterwards so
    // that later tests here are not affected.
    qputenv("OCL_ICD_VENDORS", QFile::encodeName(vendors));
    qputenv("ZUNO_LIGHTING_NO_PLATFORM_CHILD", "1");
    QString output;
    const int code = ka::testing::RunProgram(QCoreApplication::applicationFilePath(),
                                             {QStringLiteral("--gtest_filter=LightingEditorDockTest.ChildWithoutPlatform")},
                                             &output, 120000);
    qunsetenv("OCL_ICD_VENDORS");
    qunsetenv("ZUNO_LIGHTING_NO_PLATFORM_CHILD");
    EXPECT_EQ(code, 0) << output.toStdString();
    // The exit code alone proves little, since GoogleTest also returns 0 when the chosen test was
    // skipped or the filter matched nothing. The line with one passed test shows that the child's
    // checks really ran.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST_F(LightingEditorDockTest, ScreenshotWithGroupsOpen)
{
    // The environment is completed before OpenDock() so that the dock shows it on binding, without
    // an edit. Background style 1 selects the gradient, whose lower end is the dark blue (10, 10,
    // 20).
    document->environment = EnvironmentWithProject(0.0f);
    ka::ShadowLight second = Light(QStringLiteral("Rim"), 300, 120, 80);
    second.horizPos = -100;
    second.vertPos = 20;
    second.isCircular = true;
    document->environment.project.lights << second;
    document->environment.project.backgroundStyle = 1;
    document->environment.project.backgroundGradient = {ka::ColorSlot(QColor(60, 90, 140), 0.0f),
                                                        ka::ColorSlot(QColor(10, 10, 20), 1.0f)};
    LightingEditorDockWidget& d = OpenDock();
    const QImage shot = ShowAndGrab(d, 1200, QStringLiteral("dock.png"));
    // With room to spare the view is exactly half as high as wide.
    EXPECT_EQ(d.lmGraphicsView->height(), d.lmGraphicsView->width() / 2 - 1);
    // The map view shows the rendered map: the gradient backdrop is blue-ish near its bottom.
    const QPoint low = d.lmGraphicsView->mapTo(&d, QPoint(d.lmGraphicsView->width() / 10, d.lmGraphicsView->height() - 3));
    const QColor seen = shot.pixelColor(low);
    EXPECT_GT(seen.blue(), seen.red()) << seen.name().toStdString();
}

} // namespace
