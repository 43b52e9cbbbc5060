/*
 * Pushes commands for the background, environment, floor reflections, shadow lights, labels and
 * background camera onto an undo stack and checks the document values, the entry texts and the
 * signals sent. Each test gets its own document and stack from the fixture, and a push already
 * performs the first redo. Many tests turn on merging: a merged entry must undo to the value from
 * before its first command and redo to the last one. A SignalLog made or cleared partway through a
 * test limits the check to the steps after it. Where the camera is animated, a command's effect
 * shows in the current frame while the stored value stays.
 */
#include "document/commands/AdjustBrightness.h"
#include "document/commands/AdjustContrast.h"
#include "document/commands/AdjustDiffuseBrightness.h"
#include "document/commands/AdjustFlexiInterpolation.h"
#include "document/commands/AdjustHue.h"
#include "document/commands/AdjustLabelBrightness.h"
#include "document/commands/AdjustLabelContrast.h"
#include "document/commands/AdjustLabelHue.h"
#include "document/commands/AdjustLabelSaturation.h"
#include "document/commands/AdjustSaturation.h"
#include "document/commands/ChangeEnvironment.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/commands/EnableAmbientOcclusion.h"
#include "document/commands/EnableFloorReflections.h"
#include "document/commands/EnableShadowLights.h"
#include "document/commands/RotateEnvironment.h"
#include "document/commands/SetAmbientOcclusionOpacity.h"
#include "document/commands/SetBackgroundColour.h"
#include "document/commands/SetBackgroundImage.h"
#include "document/commands/SetBackgroundImageAlignment.h"
#include "document/commands/SetDBCameraFOV.h"
#include "document/commands/SetDBCameraPitch.h"
#include "document/commands/SetDBCameraYaw.h"
#include "document/commands/SetDBCameraZoom.h"
#include "document/commands/SetFloorReflectionDepth.h"
#include "document/commands/SetFloorReflectionOffset.h"
#include "document/commands/SetFloorReflectionOpacity.h"
#include "document/commands/SetForegroundImage.h"
#include "document/commands/SetShadowLights.h"
#include "document/commands/SetUseEnvironmentAsBackground.h"

#include <gtest/gtest.h>

#include <QUndoStack>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using ka::Document;
using ka::testing::SignalLog;
using DocumentPtr = QSharedPointer<Document>;

// GoogleTest builds a new fixture for every test, so no document state or undo entry carries over.
// The stack is declared after the document and is therefore destroyed first, along with the
// commands it owns.
class SceneCommandsTest : public ka::testing::EmptySettingsTest
{
protected:
    // The length of this list matters as much as the texts: fewer entries than pushes means that
    // commands merged.
    QStringList Texts() const { return ka::testing::UndoTexts(stack); }

    DocumentPtr document = DocumentPtr::create(false);
    QUndoStack stack;
};

TEST_F(SceneCommandsTest, BackgroundCommandsRestoreWhatTheyReadAtConstruction)
{
    QStringList texts;
    // The text is taken right after each push because a push following an undo deletes the undone
    // commands. Seven texts are collected here, while the stack ends with four entries.
    const auto push = [&](QUndoCommand* command) {
        stack.push(command);
        texts.append(stack.text(stack.index() - 1));
    };
    SignalLog log(document.data());
    // The colour is the one already in place, so push, undo and redo all have nothing to change
    // and must send no signal.
    push(new ka::SetBackgroundColour(document, 0, document->background.topcolour));
    stack.undo();
    stack.redo();
    EXPECT_TRUE(log.names().isEmpty());

    const QColor bottom = document->background.bottomcolour;
    // The index 7 is expected to reach the bottom colour, so an index need not be 0 or 1.
    push(new ka::SetBackgroundColour(document, 7, QColor(9, 8, 7)));
    EXPECT_EQ(document->background.bottomcolour, QColor(9, 8, 7));
    EXPECT_EQ(log.names(), QStringList{"backgroundColourChanged"});
    stack.undo();
    EXPECT_EQ(document->background.bottomcolour, bottom);

    log.clear();
    // stored is a reference and follows every change, which is why alignment and fit are copied
    // before the first command runs.
    const ka::Background& stored = document->background;
    const int alignment = stored.alignment;
    const bool fit = stored.imageFitToScreen;
    push(new ka::SetBackgroundImageAlignment(document, alignment, fit, !stored.imageLocked));
    EXPECT_EQ(log.names(), QStringList{"backgroundImageAlignmentChanged"});
    EXPECT_TRUE(stored.imageLocked);
    // This changes the alignment and the fit but keeps the lock on, while the command before
    // changed the lock alone. Undoing both shows that all three values come back.
    push(new ka::SetBackgroundImageAlignment(document, ka::Background::BottomLeft, !fit, true));
    stack.undo();
    stack.undo();
    EXPECT_EQ(stored.alignment, alignment);
    EXPECT_EQ(stored.imageFitToScreen, fit);
    EXPECT_FALSE(stored.imageLocked);

    log.clear();
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    push(new ka::SetForegroundImage(document, picture));
    push(new ka::SetBackgroundImage(document, picture));
    push(new ka::SetUseEnvironmentAsBackground(document, !document->useEnvironmentAsBackground));
    // Foreground and background image share one signal, so it appears twice, once for each push.
    EXPECT_EQ(log.names(), QStringList({"backgroundImageChanged", "backgroundImageChanged", "useEnvironmentChanged"}));
    EXPECT_EQ(document->background.foreimage, picture);
    // The undos run in reverse: the environment switch first, then the background image, then the
    // foreground image.
    stack.undo();
    stack.undo();
    stack.undo();
    EXPECT_TRUE(document->background.foreimage.isNull());
    // The picture took the foreground mark with it.
    EXPECT_FALSE(document->background.hasForeground);
    EXPECT_TRUE(document->background.image.isNull());
    EXPECT_FALSE(document->useEnvironmentAsBackground);
    EXPECT_EQ(texts, QStringList({"Change Background Col", "Change Background Col", "Set Background Alignment",
                                "Set Background Alignment", "Set Foreground Image", "Set Background Image",
                                "Set Use Environment"}));
}

TEST_F(SceneCommandsTest, ChangeEnvironmentRestoresTheRecordAndItsName)
{
    const QString oldName = document->environmentName;
    const float oldBrightness = document->environment.brightness;
    ka::Environment plain = ka::Environment::PlainEnvironment();
    // Adding 2 to the current brightness makes the new record differ from the old one whatever
    // brightness the plain environment starts with.
    plain.brightness = oldBrightness + 2.0f;
    SignalLog log(document.data());
    stack.push(new ka::ChangeEnvironment(document, "plain", plain));
    stack.undo();
    EXPECT_EQ(document->environmentName, oldName);
    EXPECT_FLOAT_EQ(document->environment.brightness, oldBrightness);
    stack.redo();
    EXPECT_EQ(document->environmentName, "plain");
    EXPECT_FLOAT_EQ(document->environment.brightness, oldBrightness + 2.0f);
    // The log was made before the push, so the three signals belong to the push, the undo and the
    // redo.
    EXPECT_EQ(log.names(), ka::testing::Repeated("environmentChanged", 3));
    EXPECT_EQ(stack.text(0), "Change Environment");
}

// Commands of one class pushed in a row become one entry with the first command's old value and
// the last command's new value; a command of another class in between starts a new entry.
TEST_F(SceneCommandsTest, ValueSettersOfOneClassMergeAndKeepTheFirstOldValue)
{
    const float opacity = document->floorReflections.opacity;
    stack.push(new ka::SetFloorReflectionOpacity(document, 0.1f));
    stack.push(new ka::SetFloorReflectionOpacity(document, 0.2f));
    stack.push(new ka::SetFloorReflectionOpacity(document, 0.3f));
    EXPECT_EQ(Texts(), QStringList{"Set floor reflection opacity"});
    // A single undo goes from 0.3 past 0.2 and 0.1 to the opacity read before the first push.
    stack.undo();
    EXPECT_FLOAT_EQ(document->floorReflections.opacity, opacity);
    stack.redo();
    EXPECT_FLOAT_EQ(document->floorReflections.opacity, 0.3f);

    // All four share identifier 0; only the class keeps them apart.
    stack.push(new ka::SetFloorReflectionDepth(document, 0.9f));
    stack.push(new ka::SetFloorReflectionOffset(document, 2.0f));
    stack.push(new ka::SetAmbientOcclusionOpacity(document, 0.8f));
    stack.push(new ka::SetAmbientOcclusionOpacity(document, 0.7f));
    EXPECT_EQ(Texts(), QStringList({"Set floor reflection opacity", "Set floor reflection depth",
                                    "Set floor reflection offset", "Set ambient occlusion opacity"}));
    EXPECT_FLOAT_EQ(document->ambientOcclusion.opacity, 0.7f);
    EXPECT_FLOAT_EQ(document->floorReflections.depth, 0.9f);
    // Opacity, depth and offset sit in the same record, so this also shows that the later two
    // commands did not overwrite the opacity.
    EXPECT_FLOAT_EQ(document->floorReflections.opacity, 0.3f);

    // A redo of the value already in place still tells the views.
    SignalLog log(document.data());
    stack.push(new ka::SetFloorReflectionDepth(document, 0.9f));
    EXPECT_EQ(log.names(), QStringList{"floorReflectionsChanged"});
}

TEST_F(SceneCommandsTest, FloorOffsetNeverGoesBelowZero)
{
    // NaN compares false with everything, so a plain test for less than 0 would let it through; it
    // has to end up as 0 just like -5.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float offset : {-5.0f, nan}) {
        SCOPED_TRACE(offset);
        stack.clear();
        stack.push(new ka::SetFloorReflectionOffset(document, offset));
        EXPECT_EQ(document->floorReflections.offset, 0.0f);
        // An offset command built on that bad value restores 0, not the value it was given.
        ka::FloorReflections bad = document->floorReflections;
        bad.offset = offset;
        // The bad offset goes in through the document's setter, not through a command, so that the
        // next offset command finds it as its old value.
        document->SetFloorReflections(bad);
        // The depth command stands between the two offset commands so that they cannot merge.
        // Merged, the entry would keep the old value of the first one, and the bad value would
        // never be tried.
        stack.push(new ka::SetFloorReflectionDepth(document, 0.4f));
        stack.push(new ka::SetFloorReflectionOffset(document, 4.0f));
        EXPECT_FLOAT_EQ(document->floorReflections.offset, 4.0f);
        stack.undo();
        EXPECT_EQ(document->floorReflections.offset, 0.0f);
    }
}

TEST_F(SceneCommandsTest, SwitchesSetTheValueAndUndoTheOpposite)
{
    // Each switch has to start at the opposite of the value pushed, that is off, on and off,
    // because undo changes nothing when the value was already in place, as the end of this test
    // shows.
    stack.push(new ka::EnableFloorReflections(document, true));
    stack.push(new ka::EnableAmbientOcclusion(document, false));
    stack.push(new ka::EnableShadowLights(document, true));
    EXPECT_TRUE(document->floorReflections.active);
    EXPECT_FALSE(document->ambientOcclusion.active);
    EXPECT_TRUE(document->shadowLightsActive);
    SignalLog log(document.data());
    stack.undo();
    stack.undo();
    stack.undo();
    EXPECT_FALSE(document->floorReflections.active);
    EXPECT_TRUE(document->ambientOcclusion.active);
    EXPECT_FALSE(document->shadowLightsActive);
    // The log was made after the pushes, so it holds the undo signals alone, in the reverse order
    // of the pushes.
    EXPECT_EQ(log.names(), QStringList({"shadowLightsChanged", "ambientOcclusionChanged", "floorReflectionsChanged"}));
    EXPECT_EQ(Texts(), QStringList({"Toggle floor reflections", "Toggle ambient occlusion", "Toggle shadow lights"}));

    // Switching on what is on already: undo leaves it on.
    stack.clear();
    // Set directly in the document, so the stack has no entry for it and the command meets a
    // switch that is already on.
    document->floorReflections.active = true;
    stack.push(new ka::EnableFloorReflections(document, true));
    stack.undo();
    EXPECT_TRUE(document->floorReflections.active);
}

TEST_F(SceneCommandsTest, SetShadowLightsReplacesTheWholeMap)
{
    const ka::ShadowMap before = document->shadowLights;
    ka::ShadowLight extra;
    ka::ShadowMap map("Studio", {extra, extra});
    // Flipping the flag makes it differ from the old map, so a command that carried over the name
    // and the lights but forgot the flag would fail.
    map.valid = !before.valid;
    stack.push(new ka::SetShadowLights(document, map));
    EXPECT_EQ(document->shadowLights.name, "Studio");
    EXPECT_EQ(document->shadowLights.lights.size(), 2);
    EXPECT_EQ(document->shadowLights.valid, map.valid);
    stack.undo();
    EXPECT_EQ(document->shadowLights.name, before.name);
    EXPECT_EQ(document->shadowLights.lights, before.lights);
    EXPECT_EQ(document->shadowLights.valid, before.valid);
    EXPECT_EQ(stack.text(0), "Set Shadow Lights");
}

TEST_F(SceneCommandsTest, EnvironmentRotationsMergeWhenTheOlderFlagIsSet)
{
    // The first argument is the pitch and the second the yaw. Starting at 356 makes the yaw steps
    // cross the full turn: the drag gives 357, then the three key steps give 358, 359 and 360,
    // which is stored as 0.
    document->SetEnvironmentRotation(0.0f, 356.0f);
    // A mouse drag's rotation (flag off) absorbs nothing, so the arrow-key steps start an entry.
    stack.push(new ka::RotateEnvironment(document, false, 0.0f, 1.0f));
    for (int i = 0; i < 3; ++i)
        stack.push(new ka::RotateEnvironment(document, true, 0.0f, 1.0f));
    // Once an older command has the flag, the newer one's own flag does not matter.
    stack.push(new ka::RotateEnvironment(document, false, 2.0f, 0.0f));
    // Five pushes leave two entries: the drag alone, and the three key steps together with the
    // last rotation, which adds the pitch of 2.
    EXPECT_EQ(Texts(), ka::testing::Repeated("Rotate Environment", 2));
    EXPECT_FLOAT_EQ(document->environment.yaw, 0.0f);
    EXPECT_FLOAT_EQ(document->environment.pitch, 2.0f);
    // One undo takes back the whole merged entry, 3 degrees of yaw and 2 of pitch, and stops at
    // the 357 left by the drag.
    stack.undo();
    EXPECT_FLOAT_EQ(document->environment.yaw, 357.0f);
    EXPECT_FLOAT_EQ(document->environment.pitch, 0.0f);
    stack.redo();
    EXPECT_FLOAT_EQ(document->environment.yaw, 0.0f);
    EXPECT_FLOAT_EQ(document->environment.pitch, 2.0f);
    stack.undo();
    stack.undo();
    EXPECT_FLOAT_EQ(document->environment.yaw, 356.0f);
}

TEST_F(SceneCommandsTest, EnvironmentAdjustmentsMergeByKey)
{
    // One row per command class: make builds the command from a key and a change, and value reads
    // the field which that command alters, so one loop can test them all.
    struct Case
    {
        const char* text;
        std::function<QUndoCommand*(const DocumentPtr&, int, float)> make;
        std::function<float(const Document&)> value;
        const char* signal;
    };
    const Case cases[] = {
        {"Adjust Diffuse Brightness",
         [](const DocumentPtr& d, int key, float c) { return new ka::AdjustDiffuseBrightness(d, key, c); },
         [](const Document& d) { return d.environment.diffusebrightness; }, "diffuseBrightnessChanged"},
        {"Adjust Environment Brightness",
         [](const DocumentPtr& d, int key, float c) { return new ka::AdjustBrightness(d, key, c); },
         [](const Document& d) { return d.environment.brightness; }, "brightnessChanged"},
        {"Adjust Environment Contrast",
         [](const DocumentPtr& d, int key, float c) { return new ka::AdjustContrast(d, key, c); },
         [](const Document& d) { return d.environment.contrast; }, "contrastChanged"},
        {"Adjust Raytracer Saturation",
         [](const DocumentPtr& d, int key, float c) { return new ka::AdjustSaturation(d, key, c); },
         [](const Document& d) { return d.environment.saturation; }, "saturationChanged"},
        {"Adjust Raytracer Hue", [](const DocumentPtr& d, int key, float c) { return new ka::AdjustHue(d, key, c); },
         [](const Document& d) { return d.environment.hue; }, "hueChanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        stack.clear();
        // The document is shared by all rows, so the starting value is read anew in each pass
        // instead of being assumed.
        const float before = c.value(*document);
        stack.push(c.make(document, 0, 0.25f));
        stack.push(c.make(document, 0, 0.5f));
        EXPECT_EQ(Texts(), QStringList{c.text});
        // The two pushes with key 0 merged into a change of 0.75. Key 1 differs, so its 0.25
        // becomes a second entry and the total is 1; the undos then step back to 0.75 and to 0.
        stack.push(c.make(document, 1, 0.25f));
        EXPECT_EQ(stack.count(), 2);
        EXPECT_FLOAT_EQ(c.value(*document), before + 1.0f);
        stack.undo();
        EXPECT_FLOAT_EQ(c.value(*document), before + 0.75f);
        stack.undo();
        EXPECT_FLOAT_EQ(c.value(*document), before);

        // Changes that sum to 0 leave the value alone and tell nobody.
        stack.clear();
        stack.push(c.make(document, 1, 0.5f));
        stack.push(c.make(document, 1, -0.5f));
        // With two entries left, the undo and redo below would move the value by 0.5 and send
        // signals, so the test goes on only if both changes merged.
        ASSERT_EQ(stack.count(), 1);
        // Made after the pushes, so that it watches just the undo and redo of the merged entry.
        SignalLog log(document.data());
        stack.undo();
        stack.redo();
        EXPECT_TRUE(log.names().isEmpty());
        EXPECT_FLOAT_EQ(c.value(*document), before);

        // Exactly the value from before, also where adding and taking off the change rounds
        // (1 + 0.3 - 0.3 is 0.99999994 in float).
        stack.clear();
        const float exact = c.value(*document);
        stack.push(c.make(document, 0, 0.3f));
        stack.push(c.make(document, 0, 0.4f));
        stack.undo();
        // EXPECT_FLOAT_EQ accepts a few rounding steps and would pass 0.99999994 for 1, hence the
        // exact comparison. The undo has to put back the value kept by the first of the two merged
        // commands.
        EXPECT_EQ(c.value(*document), exact);
    }
}

TEST_F(SceneCommandsTest, LabelAdjustmentsMergeOnlyForTheSameLabel)
{
    document->models.append(ka::testing::TreeModel("a"));
    document->models.append(ka::testing::TreeModel("b"));
    // Both models are appended before these references are taken, since a further append could
    // move the models and leave the references dangling.
    ka::Label& first = document->models[0].labels[0];
    ka::Label& second = document->models[1].labels[0];
    // The commands find their label by id and merge by it, so with equal ids the rest of the test
    // would prove nothing.
    ASSERT_NE(first.id, second.id);
    struct Case
    {
        const char* text;
        std::function<QUndoCommand*(const DocumentPtr&, uint, int, float)> make;
        // A pointer to member lets the loop read the same field on either label, as in
        // first.*c.field.
        float ka::Label::*field;
    };
    const Case cases[] = {
        {"Adjust Label Brightness",
         [](const DocumentPtr& d, uint id, int key, float c) { return new ka::AdjustLabelBrightness(d, id, key, c); },
         &ka::Label::brightness},
        {"Adjust Label Contrast",
         [](const DocumentPtr& d, uint id, int key, float c) { return new ka::AdjustLabelContrast(d, id, key, c); },
         &ka::Label::contrast},
        {"Adjust Label Saturation",
         [](const DocumentPtr& d, uint id, int key, float c) { return new ka::AdjustLabelSaturation(d, id, key, c); },
         &ka::Label::saturation},
        {"Adjust Label Hue",
         [](const DocumentPtr& d, uint id, int key, float c) { return new ka::AdjustLabelHue(d, id, key, c); },
         &ka::Label::hue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        stack.clear();
        const float firstBefore = first.*c.field;
        const float secondBefore = second.*c.field;
        stack.push(c.make(document, first.id, 0, 0.25f));
        stack.push(c.make(document, first.id, 0, 0.25f));
        // Class and key match the entry below it and just the label differs, so this must become a
        // second entry.
        stack.push(c.make(document, second.id, 0, 0.5f));
        EXPECT_EQ(Texts(), ka::testing::Repeated(c.text, 2));
        EXPECT_FLOAT_EQ(first.*c.field, firstBefore + 0.5f);
        stack.undo();
        EXPECT_FLOAT_EQ(second.*c.field, secondBefore);
        // Undoing the second label's entry must leave the first label at its merged change of 0.25
        // + 0.25.
        EXPECT_FLOAT_EQ(first.*c.field, firstBefore + 0.5f);
        stack.undo();
        EXPECT_FLOAT_EQ(first.*c.field, firstBefore);
        // Exactly the value from before (1 + 0.3 - 0.3 rounds in float).
        const float exact = first.*c.field;
        stack.push(c.make(document, first.id, 0, 0.3f));
        stack.undo();
        EXPECT_EQ(first.*c.field, exact);
    }
}

TEST_F(SceneCommandsTest, FlexibleInterpolationUndoMovesTheControlsBack)
{
    document->models.append(ka::testing::TreeModel("flexible"));
    const uint modelId = uint(document->models[0].Id());
    document->models[0].metadata.interpolation = 0.2f;
    SignalLog log(document.data());
    // The last argument equals the 0.2 set above, and that is the value to which the undo is
    // expected to return.
    stack.push(new ka::AdjustFlexiInterpolation(document, modelId, 0.6f, 0.2f));
    EXPECT_FLOAT_EQ(document->models[0].metadata.interpolation, 0.6f);
    EXPECT_EQ(log.names(), QStringList({"flexibilityChanged", "updateView"}));
    log.clear();
    stack.undo();
    EXPECT_FLOAT_EQ(document->models[0].metadata.interpolation, 0.2f);
    // The undo sends updateControls in addition to the two signals of the push. It carries the
    // model id and the restored value, which lets a control showing 0.6 move back to 0.2.
    EXPECT_EQ(log.names(), QStringList({"flexibilityChanged", "updateView", "updateControls"}));
    const QList<QVariant> controls = log.spy("updateControls").at(0);
    EXPECT_EQ(controls.at(0).toUInt(), modelId);
    EXPECT_FLOAT_EQ(controls.at(1).toFloat(), 0.2f);
    EXPECT_EQ(stack.text(0), "Adjust Flexible Interpolation");
}

TEST_F(SceneCommandsTest, BackgroundCameraCommandsKeepTheCameraInItsLimits)
{
    const float fov = document->CameraFov();
    // The values lie outside the range of 1 to 179 on both sides; each must be pulled into it,
    // whichever value in the range results.
    for (float wanted : {0.0f, -20.0f, 180.0f, 500.0f}) {
        SCOPED_TRACE(wanted);
        stack.push(new ka::SetDBCameraFOV(document, wanted));
        EXPECT_GE(document->cameraFov, 1.0f);
        EXPECT_LE(document->cameraFov, 179.0f);
    }
    stack.push(new ka::SetDBCameraFOV(document, 45.0f));
    EXPECT_FLOAT_EQ(document->cameraFov, 45.0f);
    EXPECT_EQ(stack.text(0), "Set Background Field of View");
    // Four pushes in the loop and the one of 45 make five. QUndoStack ignores an undo when nothing
    // is left, so five are enough whether or not commands merge.
    for (int i = 0; i < 5; ++i)
        stack.undo();
    EXPECT_FLOAT_EQ(document->cameraFov, fov);
    stack.clear();

    document->cameraPosition = QVector3D(1.0f, 2.0f, 50.0f);
    document->SetCameraZoom(50.0f);
    const float zoom = document->CameraZoom();
    // A zoom of 1 is below the lower limit and becomes 2; the 1e6 further down is above the upper
    // limit and becomes 10000. The x position must not move with the zoom.
    stack.push(new ka::SetDBCameraZoom(document, 1.0f));
    EXPECT_FLOAT_EQ(document->CameraZoom(), 2.0f);
    EXPECT_FLOAT_EQ(document->cameraPosition.x(), 1.0f);
    stack.push(new ka::SetDBCameraZoom(document, 1e6f));
    EXPECT_FLOAT_EQ(document->CameraZoom(), 10000.0f);
    stack.undo();
    stack.undo();
    EXPECT_FLOAT_EQ(document->CameraZoom(), zoom);
    EXPECT_EQ(stack.text(0), "Set Background Zoom");
}

TEST_F(SceneCommandsTest, ZoomWhileAnimatingTheCameraRecordsAKeyFrame)
{
    document->cameraPosition = QVector3D(0.0f, 0.0f, 40.0f);
    document->animationMode = true;
    document->cameraAnimation = true;
    stack.push(new ka::SetDBCameraZoom(document, 60.0f));
    // The stored position keeps its 40 while CameraZoom() answers with the animated 60, so the two
    // may differ during camera animation.
    EXPECT_FLOAT_EQ(document->cameraPosition.z(), 40.0f);
    EXPECT_FLOAT_EQ(document->CameraZoom(), 60.0f);
    stack.undo();
    EXPECT_FLOAT_EQ(document->CameraZoom(), 40.0f);
}

TEST_F(SceneCommandsTest, BackgroundCameraAnglesTurnTheLockedEnvironmentAlong)
{
    document->cameraPitch = 5.0f;
    document->cameraYaw = 0.0f;
    document->lockLightingToRotation = true;
    // Pitch 10 and yaw 350. The environment turns by the camera's difference: yaw from 0 to 20
    // gives 350 + 20 = 370, stored as 10, and pitch from 5 to 30 gives 10 + 25 = 35.
    document->SetEnvironmentRotation(10.0f, 350.0f);
    SignalLog log(document.data());
    stack.push(new ka::SetDBCameraYaw(document, 20.0f));
    stack.push(new ka::SetDBCameraPitch(document, 30.0f));
    EXPECT_FLOAT_EQ(document->cameraYaw, 20.0f);
    EXPECT_FLOAT_EQ(document->CurrentFrame().camera.yaw, 20.0f);
    EXPECT_FLOAT_EQ(document->cameraPitch, 30.0f);
    EXPECT_FLOAT_EQ(document->environment.yaw, 10.0f);
    EXPECT_FLOAT_EQ(document->environment.pitch, 35.0f);
    EXPECT_EQ(log.spy("envRotationChanged").count(), 2);
    stack.undo();
    stack.undo();
    EXPECT_FLOAT_EQ(document->cameraYaw, 0.0f);
    EXPECT_FLOAT_EQ(document->cameraPitch, 5.0f);
    // The way back wraps as well: 10 - 20 is -10, which is stored as 350.
    EXPECT_FLOAT_EQ(document->environment.yaw, 350.0f);
    EXPECT_FLOAT_EQ(document->environment.pitch, 10.0f);
    EXPECT_EQ(Texts(), QStringList({"Set Background Yaw", "Set Background Pitch"}));

    // While the camera is animated the angle becomes a key frame and the stored one stays.
    stack.clear();
    // The lock is released so that this part concerns the camera alone.
    document->lockLightingToRotation = false;
    document->animationMode = true;
    document->cameraAnimation = true;
    stack.push(new ka::SetDBCameraYaw(document, 40.0f));
    EXPECT_FLOAT_EQ(document->cameraYaw, 0.0f);
    // The key frame shows in the current frame, while cameraYaw above still holds 0.
    EXPECT_FLOAT_EQ(document->CurrentFrame().camera.yaw, 40.0f);
    stack.undo();
    EXPECT_FLOAT_EQ(document->CurrentFrame().camera.yaw, 0.0f);
    // The key frame the redo recorded goes again, with the base key frame it brought.
    EXPECT_TRUE(document->timeLine.Elements().isEmpty());

    // An animated camera: undo gives back the stored angle, not one worked out from the frame.
    stack.clear();
    document->animationMode = false;
    document->timeLine.AddElement(ka::TimeLineElement(0.0f, 0.0f, 12.5f, QVector3D(), QVector3D()));
    // Neither 7.3 nor 100.1 has an exact float form, so an angle found by adding and subtracting
    // could come back slightly off. The last check therefore compares exactly.
    document->cameraYaw = 7.3f;
    stack.push(new ka::SetDBCameraYaw(document, 100.1f));
    EXPECT_FLOAT_EQ(document->CurrentFrame().camera.yaw, 100.1f);
    stack.undo();
    EXPECT_EQ(document->cameraYaw, 7.3f);
}

} // namespace
