// The lighting editor's lights, backdrops, colour controls and lighting projects, on a real
// document with the light-map renderer on pocl.
#include "docks/LightingEditorTestFixture.h"

#include "support/HostileInput.h"
#include "support/ResourceCost.h"
#include "support/TestEnvironment.h"

#include "lighting/editors/LightMapEditorScene.h"
#include "lighting/image/ImageFiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

// Works the dock through its controls as a user would and follows each change into the light list,
// the pictures, the backdrop and the document's project. Files are chosen through scripted
// prompts, so a path or a cancel is queued before the click or radio change that opens the dialog.
// The helpers write their pictures into one temporary folder, which the tests also use for saved
// projects. Where a widget's colour or gradient is set from code, the test emits the change signal
// itself so that the dock takes it over.
class LightingEditorLightsTest : public LightingEditorDockTest
{
protected:
    QString Folder()
    {
        // The folder is made on first use and then kept, so all files of a test lie side by side.
        // GoogleTest builds a new fixture object for every test, so no two tests share it.
        if (m_folder.isEmpty())
            m_folder = ka::testing::MakeTempFolder(QStringLiteral("lights"));
        return m_folder;
    }
    // An equirectangular float picture whose brightest channel is brightest, written as EXR.
    QString WriteExr(const QString& name, float brightest)
    {
        // Only one channel of one pixel holds the peak while the rest stays at 0.25, so the range
        // shown after loading has to come from a search of the whole picture.
        ka::FloatImage image(64, 32, 3, ka::FloatImage::Tags::Colour);
        image.Fill(0.25f);
        image.Pixel(10, 10)[1] = brightest;
        const QString path = Folder() + QLatin1Char('/') + name;
        // Zero means success. EXPECT is used since the ASSERT macros return without a value and
        // cannot stand in a function that returns a string.
        EXPECT_EQ(ka::SaveFloatImageFile(path, image, ka::FloatImageFileKind::Exr), 0);
        return path;
    }
    QString WritePicture(const QString& name, const QImage& image)
    {
        const QString path = Folder() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }

private:
    QString m_folder;
};

TEST(LightingEditorProportions, ProportionAndSizeTables)
{
    struct Size {
        int proportion;
        int width;
        int height;
    };
    // A positive proportion takes 3 units per step off the width, a negative one off the height,
    // while the other side stays at 300: 50 gives 300 - 150 = 150. Zero is a case of its own with
    // 100 x 100, not 300 x 300, and at the ends one side becomes 0.
    for (const Size& s : {Size{0, 100, 100}, Size{1, 297, 300}, Size{-1, 300, 297}, Size{100, 0, 300},
                          Size{-100, 300, 0}, Size{50, 150, 300}}) {
        int width = -1, height = -1;
        LightingEditorDockWidget::ProportionToSize(s.proportion, width, height);
        EXPECT_EQ(width, s.width) << s.proportion;
        EXPECT_EQ(height, s.height) << s.proportion;
    }
    struct Back {
        int width;
        int height;
        int proportion;
    };
    // The way back looks only at the ratio of the sides: 300 x 150 is half as high as wide, hence
    // -50. Equal sides give 0 at any size tried, here 200 x 200, so a size does not always survive
    // a round trip through its proportion.
    for (const Back& b : {Back{300, 150, -50}, Back{150, 300, 50}, Back{200, 200, 0}, Back{300, 297, -1}})
        EXPECT_EQ(LightingEditorDockWidget::SizeToProportion(b.width, b.height), b.proportion)
            << b.width << " x " << b.height;
}

TEST_F(LightingEditorLightsTest, LightControlsListAndDrags)
{
    LightingEditorDockWidget& d = OpenDock();
    for (int i = 0; i < 3; ++i)
        d.addLightButton->click();
    ASSERT_EQ(d.Lights().size(), 3);
    EXPECT_EQ(d.Lights()[2].name, QStringLiteral("Scene Light 3"));
    // A new light shows the front of the map as 0 and stores 180.
    EXPECT_EQ(d.horizPosSpinBox->value(), 0);
    EXPECT_EQ(d.Lights()[2].horizPos, 180);
    EXPECT_EQ(d.Lights()[2].lightColour, QColor(Qt::white));
    EXPECT_TRUE(d.positionGroup->isEnabled());

    // New names are made from the number of lights, not from the highest name in use. With one of
    // three removed, the next is number 2 + 1 = 3 and "Scene Light 3" occurs twice. Names are
    // therefore no key; code has to identify a light by its index.
    d.lightComboBox->setCurrentIndex(1);
    d.removeLightButton->click();
    d.addLightButton->click();
    ASSERT_EQ(d.Lights().size(), 3);
    EXPECT_EQ(d.Lights()[2].name, QStringLiteral("Scene Light 3"));
    EXPECT_EQ(d.Lights()[1].name, QStringLiteral("Scene Light 3"));

    // Control values and what the light stores; the partner control follows.
    d.lightComboBox->setCurrentIndex(0);
    // The light stores the shown angle plus 180, so the control's ends -180 and 180 become 0 and
    // 360. The upper end is kept as 360 and not folded to 0, which lets the control show 180 again
    // when the light is selected later.
    d.horizPosSlider->setValue(-180);
    EXPECT_EQ(d.Lights()[0].horizPos, 0);
    EXPECT_EQ(d.horizPosSpinBox->value(), -180);
    d.horizPosSpinBox->setValue(180);
    EXPECT_EQ(d.Lights()[0].horizPos, 360);
    EXPECT_EQ(d.horizPosSlider->value(), 180);
    d.vertPosSpinBox->setValue(-40);
    EXPECT_EQ(d.Lights()[0].vertPos, -40);
    d.apAngleSlider->setValue(120);
    EXPECT_EQ(d.Lights()[0].aperture, 120);
    EXPECT_EQ(d.apAngleSpinBox->value(), 120);
    d.powerSpinBox->setValue(4);
    EXPECT_EQ(d.Lights()[0].power, 4);
    d.opacitySlider->setValue(50);
    EXPECT_EQ(d.Lights()[0].opacity, 50);
    // One step of proportion changes the light to 297 x 300, but its picture keeps the full 300 x
    // 300. The centre pixel still carries the opacity of 50 set just before, so rebuilding the
    // picture for the shape must not lose it.
    d.apProportionSlider->setValue(1);
    EXPECT_EQ(d.Lights()[0].width, 297);
    EXPECT_EQ(d.Lights()[0].height, 300);
    EXPECT_EQ(d.LightPictures()[0].size(), QSize(300, 300));
    EXPECT_EQ(qAlpha(d.LightPictures()[0].pixel(150, 150)), 127);
    d.lightRadialGradRadio->setChecked(true);
    EXPECT_TRUE(d.Lights()[0].isGrad);
    EXPECT_EQ(d.Lights()[0].gradStyle, 3);
    EXPECT_TRUE(d.lightGradWidget->isEnabled());
    EXPECT_FALSE(d.lightColorWidget->isEnabled());
    // The other lights were not touched, and selecting one shows its own values.
    d.lightComboBox->setCurrentIndex(2);
    // Filling the controls for another light must not write into it, nor into the one just left.
    // This light was never edited and still shows its starting values, while going back to the
    // first one brings back all its edits.
    EXPECT_EQ(d.horizPosSpinBox->value(), 0);
    EXPECT_EQ(d.apAngleSpinBox->value(), 30);
    EXPECT_TRUE(d.lightColourRadio->isChecked());
    d.lightComboBox->setCurrentIndex(0);
    EXPECT_EQ(d.horizPosSpinBox->value(), 180);
    EXPECT_EQ(d.apProportionSlider->value(), 1);
    EXPECT_TRUE(d.lightRadialGradRadio->isChecked());

    // Renaming to nothing: the light keeps an empty name and its groups are closed to edits.
    d.lightComboBox->setCurrentIndex(1);
    d.lightComboBox->setEditText(QString());
    // The line edit sends editingFinished when it loses focus or Enter is pressed, neither of
    // which happens when the text is set from code, so the test sends it. The entry must remain in
    // the list, or indices of lights and entries would drift apart.
    Q_EMIT d.lightComboBox->lineEdit()->editingFinished();
    EXPECT_EQ(d.Lights()[1].name, QString());
    EXPECT_EQ(d.lightComboBox->count(), 3);
    EXPECT_EQ(d.lightComboBox->currentIndex(), 1);
    for (QWidget* group : {static_cast<QWidget*>(d.shapeGroup), static_cast<QWidget*>(d.apGroup),
                           static_cast<QWidget*>(d.positionGroup), static_cast<QWidget*>(d.styleGroup)})
        EXPECT_FALSE(group->isEnabled()) << group->objectName().toStdString();
    d.lightComboBox->setCurrentIndex(2);
    EXPECT_TRUE(d.positionGroup->isEnabled());

    // A drag on the map moves the light; the scene keeps its marker where the drag put it.
    ka::LightMapEditorScene* scene = d.EditorScene();
    // There is one marker per light, and signals from the scene name a light by that same index.
    // Markers therefore have to be kept in the order of the list.
    ASSERT_EQ(scene->Markers().size(), 3);
    const QPointF markerBefore = scene->Markers()[0]->pos();
    d.interactiveCheckBox->click();
    QSignalSpy heard(document.data(), &ka::Document::interactiveEnvironmentChanged);
    Q_EMIT scene->userLightPositionChanged(0, 90.7f, 30.2f);
    // Fractions are cut off in the stored light: 90.7 becomes 90 and 30.2 becomes 30. The box
    // reads -89, which fits 90.7 - 180 = -89.3 cut toward zero and not 90 - 180 = -90, so after a
    // drag the two can differ by one degree.
    EXPECT_EQ(d.Lights()[0].horizPos, 90);
    EXPECT_EQ(d.Lights()[0].vertPos, 30);
    EXPECT_EQ(d.horizPosSpinBox->value(), -89);
    EXPECT_EQ(d.vertPosSlider->value(), 30);
    // The signal was sent by hand, so no drag moved the marker and any change would be the dock's
    // doing. If the dock placed the marker from the shortened angles, it would pull against the
    // mouse.
    EXPECT_EQ(scene->Markers()[0]->pos(), markerBefore);
    EXPECT_EQ(document->environment.project.lights[0].horizPos, 90);
    // The signals heard so far are taken as a base, because how often views hear during a drag is
    // not fixed here. The end of the drag must add exactly one more and clear the editing flag.
    const int duringDrag = heard.count();
    Q_EMIT scene->lightMoveComplete();
    EXPECT_EQ(heard.count(), duringDrag + 1);
    EXPECT_FALSE(document->environment.lightEditing);
    Q_EMIT scene->userLightSelectionChanged(2);
    EXPECT_EQ(d.lightComboBox->currentIndex(), 2);

    // A duplicate copies the light under a name of its own and is selected.
    d.dupLightButton->click();
    ASSERT_EQ(d.Lights().size(), 4);
    EXPECT_EQ(d.Lights()[3].name, QStringLiteral("Scene Light 3 - Copy"));
    // The copy is given the original's name so that a single comparison covers all the other
    // compared fields. A field which duplication forgets would show up here as a difference.
    ka::ShadowLight renamed = d.Lights()[3];
    renamed.name = d.Lights()[2].name;
    EXPECT_EQ(renamed, d.Lights()[2]);
    EXPECT_EQ(d.lightComboBox->currentIndex(), 3);
    EXPECT_EQ(scene->Markers().size(), 4);
}

TEST_F(LightingEditorLightsTest, RadialLightUsesIntegerHalves)
{
    LightingEditorDockWidget& d = OpenDock();
    // An odd size makes the rounding visible. The integer half of 301 is 150, while the exact half
    // would be 150.5.
    ka::ShadowLight light = Light(QStringLiteral("radial"), 301, 301, 100);
    light.isGrad = true;
    light.gradStyle = 3;
    light.isCircular = false;
    // A hard edge just inside the radius shows where the gradient ends.
    light.lightGradient = {ka::ColorSlot(QColor(255, 255, 255), 0.0f), ka::ColorSlot(QColor(255, 255, 255), 0.999f),
                           ka::ColorSlot(QColor(0, 0, 0), 1.0f)};
    d.SetLights({light});
    const QImage& picture = d.LightPictures()[0];
    ASSERT_EQ(picture.size(), QSize(301, 301));
    // Centre (150, 150), radius 150: column 0 lies inside, column 300 just outside.
    EXPECT_EQ(qRed(picture.pixel(0, 150)), 255);
    // Measured at pixel centres, column 0 is 150 - 0.5 = 149.5 from the centre, within 0.999 * 150
    // = 149.85, and stays white. Column 300 is 150.5 away, beyond the radius, and is black. With
    // exact halves of 150.5 both would be 150 away and both white.
    EXPECT_EQ(qRed(picture.pixel(300, 150)), 0);
    EXPECT_EQ(qRed(picture.pixel(150, 0)), 255);
    EXPECT_EQ(qRed(picture.pixel(150, 300)), 0);
}

// Load Spherical Map and Load 2D Image read only the kinds of picture their dialogs offer, each as
// its name says, behind the picture loader's checks; a refusal is the dialogs' own "Load Image
// Error" and leaves a black backdrop.
TEST_F(LightingEditorLightsTest, BackdropPicturesTakeTheirDialogsFiltersAndTheImageChecks)
{
    LightingEditorDockWidget& d = OpenDock();
    auto& prompts = ScriptedPrompts::Instance();
    // Builds the loader that ExpectPictureRoad calls with each path. The button and the function
    // that fetches the result are captured by value, since the returned lambda outlives this call
    // and references to its parameters would dangle. `d` and `prompts` belong to the test and live
    // long enough.
    const auto road = [&](QAbstractButton* open, const std::function<QImage()>& taken) {
        return [&, open, taken](const QString& path, bool refused) {
            prompts.AnswerFiles({path});
            if (refused)
                prompts.AnswerMessage(ka::PromptButton::Ok);
            // The number of messages before and after the click tells the two outcomes apart: no
            // new box means that the picture was taken. After a refusal a null image is returned,
            // and the black backdrop shows that an earlier picture does not linger.
            const int before = prompts.Messages().size();
            open->click();
            if (prompts.Messages().size() == before)
                return taken();
            EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Load Image Error"));
            EXPECT_EQ(prompts.Messages().last().text, QStringLiteral("An error occurred try to load %1.").arg(path));
            EXPECT_EQ(d.BackgroundImage().pixelColor(1000, 500), QColor(0, 0, 0));
            return QImage();
        };
    };
    ASSERT_TRUE(d.backSphericalImageRadio->isChecked());
    ka::testing::ExpectPictureRoad(QStringLiteral("spherical"),
                                   road(d.sphericalOpenButton, [&] { return d.BackgroundSourceImage(); }), QSize(640, 320),
                                   QStringLiteral("HDRI files (*.hdr);;EXR files (*.exr);;PNG files (*.png);;JPEG files(*.jpg *.jpeg)"));
    // The flat picture fills the front half of the backdrop, 1024 pixels square.
    prompts.AnswerFiles({});
    // Choosing the flat kind of backdrop opens its file dialog at once. The empty answer queued
    // above is for that dialog and counts as a cancel, so that the button can be tried on its own
    // afterwards.
    d.backImageRadio->setChecked(true);
    ka::testing::ExpectPictureRoad(QStringLiteral("flat"),
                                   road(d.imageOpenButton, [&] { return d.BackgroundSourceImage().copy(512, 0, 1024, 1024); }),
                                   QSize(1024, 1024), QStringLiteral("Images(*.jpg *.png *.jpeg)"));
}

TEST_F(LightingEditorLightsTest, BackdropsAndRotation)
{
    LightingEditorDockWidget& d = OpenDock();
    auto& prompts = ScriptedPrompts::Instance();
    struct Spherical {
        float brightest;
        double spin;
        int slider;
    };
    // Loading a picture sets the dynamic range from its brightest value. 12.5 fits and puts the
    // slider at (12.5 - 1) * 1000 = 11500, whereas 40 lies beyond the controls and is held at 25,
    // slider 24000.
    for (const Spherical& s : {Spherical{12.5f, 12.5, 11500}, Spherical{40.0f, 25.0, 24000}}) {
        prompts.AnswerFiles({WriteExr(QStringLiteral("map%1.exr").arg(s.brightest), s.brightest)},
                            QStringLiteral("EXR files (*.exr)"));
        d.sphericalOpenButton->click();
        EXPECT_DOUBLE_EQ(d.dynamicSpinBox->value(), s.spin) << s.brightest;
        EXPECT_EQ(d.dynamicSlider->value(), s.slider) << s.brightest;
        // Two pictures are kept: the source in the size it was loaded, and the backdrop stretched
        // to the map.
        EXPECT_EQ(d.BackgroundSourceImage().size(), QSize(64, 32));
        EXPECT_EQ(d.BackgroundImage().size(), QSize(2048, 1024));
    }
    QImage png(200, 100, QImage::Format_RGB32);
    png.fill(QColor(200, 120, 40));
    prompts.AnswerFiles({WritePicture(QStringLiteral("flat.png"), png)}, QStringLiteral("PNG files (*.png)"));
    d.sphericalOpenButton->click();
    // An 8-bit picture has no values above 1, so the range goes back to 1 although the EXR before
    // it had left 25. Without this the range of the previous picture would go on shaping the new
    // one.
    EXPECT_DOUBLE_EQ(d.dynamicSpinBox->value(), 1.0);
    EXPECT_EQ(d.dynamicSlider->value(), 0);
    EXPECT_EQ(d.BackgroundImage().pixelColor(1000, 500), QColor(200, 120, 40));
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("Lighting/lastopenfolder")).toString(), Folder());
    EXPECT_EQ(prompts.FileRequests().last().caption, QStringLiteral("Load Spherical Map"));

    // A cancelled choice leaves a black backdrop, and the map is still made from it.
    d.UpdateLightMap(false);
    prompts.AnswerFiles({});
    // Cancelling does not keep the earlier picture. The rendered map is black as well, which can
    // be checked this simply because the dock has no lights here.
    d.sphericalOpenButton->click();
    EXPECT_EQ(d.BackgroundImage().pixelColor(1000, 500), QColor(0, 0, 0));
    EXPECT_EQ(d.LightMapImage().pixelColor(1000, 500), QColor(0, 0, 0));

    // A flat picture fills the front half and wraps its mirror image round the back: a picture
    // red at its left edge, green in its middle, blue at its right edge.
    QImage bands(256, 128, QImage::Format_RGB32);
    // The bands are a quarter, a half and a quarter of the width: 64 red, 128 green and 64 blue
    // columns. Being unequal on the left and right, they reveal a copy that was repeated where it
    // should have been mirrored.
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 128; ++y)
            bands.setPixel(x, y, x < 64 ? qRgb(255, 0, 0) : x < 192 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    prompts.AnswerFiles({WritePicture(QStringLiteral("bands.png"), bands)});
    d.backImageRadio->setChecked(true);
    EXPECT_EQ(prompts.FileRequests().last().caption, QStringLiteral("Load 2D Image"));
    const QImage& back = d.BackgroundImage();
    ASSERT_EQ(back.size(), QSize(2048, 1024));
    // The 256 columns are widened four times to 1024. Columns mirrored at 511 | 512 add up to
    // 1023, so column 0 shows what 1023 shows: source column (1023 - 512) / 4 = 127, which is
    // green. On the right the pairs add up to 3071, so 2047 matches 1024, source column 128, also
    // green.
    struct Column {
        int x;
        QColor colour;
    };
    // The picture runs from 512 to 1535; the mirrored copy's halves meet it edge to edge at 511 |
    // 512 and 1535 | 1536, and each other at the back (2047 | 0), where the picture's middle is.
    for (const Column& c : {Column{0, QColor(0, 255, 0)}, Column{511, QColor(255, 0, 0)}, Column{512, QColor(255, 0, 0)},
                            Column{1535, QColor(0, 0, 255)}, Column{1536, QColor(0, 0, 255)},
                            Column{2047, QColor(0, 255, 0)}})
        EXPECT_EQ(back.pixelColor(c.x, 512), c.colour) << c.x;
    // Only the controls of the chosen kind of backdrop are open: here the flat picture's button,
    // not the spherical one and not the colour styles.
    EXPECT_FALSE(d.backStyleGroup->isEnabled());
    EXPECT_TRUE(d.imageOpenButton->isEnabled());
    EXPECT_FALSE(d.sphericalOpenButton->isEnabled());

    // Colour correction and blur keep slider and box together and reach the project.
    d.contrastSpinBox->setValue(30);
    EXPECT_EQ(d.contrastSlider->value(), 30);
    d.blurSlider->setValue(8);
    EXPECT_EQ(d.blurSpinBox->value(), 8);
    EXPECT_FLOAT_EQ(document->environment.project.contrast, 0.3f);
    EXPECT_FLOAT_EQ(document->environment.project.blur, 0.08f);
    // The reset covers the colour correction only. Blur belongs to another group of settings and
    // keeps its 8.
    d.resetCCButton->click();
    EXPECT_EQ(d.contrastSpinBox->value(), 0);
    EXPECT_EQ(d.blurSlider->value(), 8);

    // The rotation boxes turn the document's environment through undoable commands.
    struct Turn {
        QSpinBox* box;
        int typed;
        int shown;
        bool yaw;
    };
    // The boxes accept a value at or past the seam and replace it at once, so that stepping goes
    // round: 360 becomes 0, -1 becomes 359, and 180 and -180 turn into each other. The 30 before
    // -180 matters: the box still shows -180 from two rows earlier, and QSpinBox sends no signal
    // for an unchanged value.
    for (const Turn& t : {Turn{d.backHorizRotationSpinBox, 360, 0, true}, Turn{d.backHorizRotationSpinBox, -1, 359, true},
                          Turn{d.backHorizRotationSpinBox, 45, 45, true}, Turn{d.backVertRotationSpinBox, 180, -180, false},
                          Turn{d.backVertRotationSpinBox, 30, 30, false}, Turn{d.backVertRotationSpinBox, -180, 180, false}}) {
        t.box->setValue(t.typed);
        EXPECT_EQ(t.box->value(), t.shown) << t.typed;
        EXPECT_FLOAT_EQ(t.yaw ? document->environment.yaw : document->environment.pitch, float(t.shown)) << t.typed;
    }
    // Only a lower bound is set, which leaves open whether several turns are merged into one undo
    // step.
    ASSERT_GE(Stack().count(), 1);
    EXPECT_EQ(Stack().command(0)->text(), QStringLiteral("Rotate Environment"));
}

TEST_F(LightingEditorLightsTest, ProjectsRoundTripAndStayInRange)
{
    LightingEditorDockWidget& d = OpenDock();
    auto& prompts = ScriptedPrompts::Instance();
    d.backColourRadio->setChecked(true);
    d.backStyleGradRadio->setChecked(true);
    // The first stop is neither at 0 nor opaque, so both its position and its alpha of 200 have to
    // survive the file. Simple values could be restored by accident from defaults.
    d.backGradWidget->SetStops({ka::ColorSlot(QColor(10, 20, 30, 200), 0.3f), ka::ColorSlot(QColor(90, 0, 0), 1.0f)});
    Q_EMIT d.backGradWidget->gradientChanged();
    d.contrastSlider->setValue(20);
    d.brightnessSpinBox->setValue(-10);
    d.saturationSlider->setValue(35);
    d.blurSlider->setValue(6);
    d.dynamicSpinBox->setValue(3.5);
    d.addLightButton->click();
    d.addLightButton->click();
    // The light added last is the selected one, so these settings go to the second light and the
    // first keeps its starting values. That difference is used after reopening to tell which of
    // the two is shown.
    d.opacitySlider->setValue(40);
    d.powerSlider->setValue(3);
    d.lightShapeRectRadio->setChecked(true);
    d.vertPosSlider->setValue(25);
    ASSERT_TRUE(d.HasUnsavedEdits());
    const ka::LightMapProject saved = d.BuildProject(QStringLiteral("a"));

    // The file name has two dots on purpose. The stored project name is expected to be "a", the
    // part before the first dot, and not "a.b".
    const QString path = Folder() + QStringLiteral("/a.b.ilp");
    prompts.AnswerFiles({path});
    d.saveProject->click();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(d.HasUnsavedEdits());
    EXPECT_EQ(prompts.FileRequests().last().caption, QStringLiteral("Save Lighting Project"));

    // The independent reader sees the record's 13 keys in order.
    QString output;
    // Reading the file back with the dock's own code could not reveal a mistake made the same way
    // in writing and reading. The script checks names, types and order without that code.
    ASSERT_EQ(ka::testing::RunProgram(
                  QStringLiteral("python3"),
                  {ka::testing::SourceDir() + QStringLiteral("/tests/scene/record_fields.py"), path, "projectName:str",
                   "lights:list", "backgroundType:i32", "backgroundStyle:i32", "backgroundGradient:list",
                   "backgroundImage:image", "contrast:f64", "brightness:f64", "saturation:f64", "blur:f64",
                   "backgroundColor:colour", "dynamicRange:f64", "hasHDRBackImage:bool"},
                  &output),
              0)
        << output.toStdString();
    // Percentages are stored as fractions, 20 as 0.2 and -10 as -0.1. The backdrop picture is
    // written even though type 0, a plain colour or gradient, is in use.
    EXPECT_EQ(output.toStdString(), "projectName=a\nlights=2\nbackgroundType=0\nbackgroundStyle=1\n"
                                    "backgroundGradient=2\nbackgroundImage=png\ncontrast=0.2\nbrightness=-0.1\n"
                                    "saturation=0.35\nblur=0.06\nbackgroundColor=0,0,0,255\ndynamicRange=3.5\n"
                                    "hasHDRBackImage=false\n");

    // Opened in a new dock, field by field.
    dock.reset();
    // The old dock is gone before the document is replaced, and the new pair starts empty, so
    // whatever is compared below must have come from the file. `d` may no longer be used.
    document = QSharedPointer<ka::Document>::create(false);
    LightingEditorDockWidget& again = OpenDock();
    prompts.AnswerFiles({path});
    again.openProject->click();
    const ka::LightMapProject opened = again.BuildProject(QStringLiteral("a"));
    EXPECT_EQ(opened.lights, saved.lights);
    EXPECT_EQ(opened.backgroundType, 0);
    EXPECT_EQ(opened.backgroundStyle, 1);
    ASSERT_EQ(opened.backgroundGradient.size(), 2);
    EXPECT_EQ(opened.backgroundGradient[0].color, QColor(10, 20, 30, 200));
    EXPECT_FLOAT_EQ(opened.backgroundGradient[0].position, 0.3f);
    EXPECT_EQ(opened.backgroundColor, saved.backgroundColor);
    EXPECT_FLOAT_EQ(opened.contrast, 0.2f);
    EXPECT_FLOAT_EQ(opened.brightness, -0.1f);
    EXPECT_FLOAT_EQ(opened.saturation, 0.35f);
    EXPECT_FLOAT_EQ(opened.blur, 0.06f);
    EXPECT_FLOAT_EQ(opened.dynamicRange, 3.5f);
    EXPECT_EQ(again.lightComboBox->currentIndex(), 0);
    // The first light is selected after opening, and 75 is its untouched starting opacity; the
    // second one, set to 40, would be shown if the old selection had been kept.
    EXPECT_EQ(again.opacitySpinBox->value(), 75);
    EXPECT_FALSE(again.HasUnsavedEdits());

    // A damaged project changes nothing and says why.
    const QString broken = Folder() + QStringLiteral("/broken.ilp");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("!PAK not really");
    file.close();
    prompts.AnswerFiles({broken});
    prompts.AnswerMessage(ka::PromptButton::Ok);
    again.openProject->click();
    EXPECT_TRUE(prompts.Messages().last().text.contains(QStringLiteral("broken.ilp")))
        << prompts.Messages().last().text.toStdString();
    // The lights opened before are still there, so the project in the dock is not cleared before
    // the new file has proved readable.
    EXPECT_EQ(again.BuildProject(QStringLiteral("a")).lights, saved.lights);

    // A hostile project: a huge light, too much power, ten thousand lights.
    ka::LightMapProject hostile;
    // Resizing fills the list with default lights; only the first is given values outside the
    // limits. That is enough for the checks on values, while the sheer number tests the limit on
    // the count.
    hostile.lights.resize(10000);
    hostile.lights[0].width = 100000;
    hostile.lights[0].height = 100000;
    hostile.lights[0].power = 99;
    hostile.lights[0].aperture = 0;
    hostile.lights[0].opacity = 1000;
    hostile.lights[0].horizPos = -90;
    hostile.dynamicRange = 40.0f;
    const QString hostilePath = Folder() + QStringLiteral("/hostile.ilp");
    // The file is written directly, without the dock, because the dock's controls would not let
    // such values in.
    ka::SaveSingleObject(hostilePath, hostile);
    prompts.AnswerFiles({hostilePath});
    const ka::testing::Cost cost = ka::testing::Measure([&] { again.openProject->click(); });
    ASSERT_EQ(again.Lights().size(), LightingEditorDockWidget::kMaxLights);
    // Most values are held at the nearest limit: size 300, power 10, aperture 1, opacity 100. The
    // angle is turned instead, -90 + 360 = 270, since that is the same direction and a limit of 0
    // would move the light.
    const ka::ShadowLight& first = again.Lights()[0];
    EXPECT_EQ(first.width, 300);
    EXPECT_EQ(first.height, 300);
    EXPECT_EQ(first.power, 10);
    EXPECT_EQ(first.aperture, 1);
    EXPECT_EQ(first.opacity, 100);
    EXPECT_EQ(first.horizPos, 270);
    EXPECT_EQ(again.LightPictures()[0].size(), QSize(300, 300));
    EXPECT_EQ(again.lightComboBox->count(), LightingEditorDockWidget::kMaxLights);
    EXPECT_LE(again.dynamicSpinBox->value(), 25.0);
    // A negative figure means that the system gave no measurement, which must not pass for a small
    // one. The limit is 400 MB. A picture of 100000 x 100000 pixels at 4 bytes would need about 40
    // GB, so sizes have to be cut before any picture is made.
    EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
    EXPECT_LT(cost.peakKb, 400 * 1024);
}

TEST_F(LightingEditorLightsTest, ScreenshotThreeLightsOnASphericalBackdrop)
{
    // The maps and the default's name are put in place before OpenDock(), because the dock lists
    // the library when it is opened.
    for (const char* name : {"Overcast", "Studio North", "Sunset"})
        WriteMap(QString::fromLatin1(name), EnvironmentWithProject(0.0f));
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Lighting/DefaultMapName"), QStringLiteral("Sunset"));
    LightingEditorDockWidget& d = OpenDock();
    auto& prompts = ScriptedPrompts::Instance();
    // A sky over a ground: a spherical backdrop of a few colours.
    QImage sky(512, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            sky.setPixel(x, y, y < 128 ? qRgb(60 + y / 2, 110 + y / 3, 200) : qRgb(90 - (y - 128) / 3, 70, 40));
    prompts.AnswerFiles({WritePicture(QStringLiteral("sky.png"), sky)}, QStringLiteral("PNG files (*.png)"));
    d.sphericalOpenButton->click();
    struct Placed {
        int horizontal;
        int vertical;
        QColor colour;
        int proportion;
    };
    for (const Placed& p : {Placed{-120, 40, QColor(255, 240, 200), 0}, Placed{0, 10, QColor(255, 255, 255), -60},
                            Placed{100, -20, QColor(255, 170, 90), 40}}) {
        // Adding a light also selects it, so the controls set below act on the new light. The
        // proportions give different shapes: -60 stands for 300 x 120 and 40 for 180 x 300.
        d.addLightButton->click();
        d.horizPosSpinBox->setValue(p.horizontal);
        d.vertPosSpinBox->setValue(p.vertical);
        d.lightColorWidget->SetColor(p.colour);
        Q_EMIT d.lightColorWidget->colorChanged();
        d.apProportionSlider->setValue(p.proportion);
        d.powerSpinBox->setValue(3);
    }
    ASSERT_EQ(d.Lights().size(), 3);
    ShowAndGrab(d, 1300, QStringLiteral("three-lights.png"));
    // The library's list, its default in red.
    d.envComboBox->showPopup();
    // The popup has to be laid out and painted before it can be grabbed, which happens only when
    // pending events are processed.
    QApplication::processEvents();
    ka::testing::KeepScreenshot(*d.envComboBox->view()->window(), QStringLiteral("environment-list.png"));
    ka::testing::KeepScreenshot(*d.envComboBox->view()->window(), QStringLiteral("environment-list.png"));
    d.envComboBox->hidePopup();
    // Three files give four entries. The document's own map has no file in the library, so it is
    // added behind the sorted names as a temporary entry.
    EXPECT_EQ(Entries(d), (QStringList{"Overcast", "Studio North", "Sunset", "default"}));
    EXPECT_EQ(d.envComboBox->itemData(2, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    ASSERT_EQ(d.EditorScene()->Markers().size(), 3);
    // Each light brightens the map where its marker sits.
    for (int i = 0; i < 3; ++i) {
        const ka::ShadowLight& light = d.Lights()[i];
        const QPoint at =
            ka::LightMapEditorScene::MarkerPosition(float(light.horizPos), float(light.vertPos)).toPoint();
        // The reference point keeps the marker's column and moves to the far end of the map: row
        // 1000 for a light above the horizon, row 20 for one below it. A fixed point could fall
        // into the glow of one of the three lights.
        const QPoint away(at.x(), light.vertPos > 0 ? 1000 : 20);
        EXPECT_GT(qGray(d.LightMapImage().pixel(at)), qGray(d.LightMapImage().pixel(away))) << i;
    }
}

} // namespace
