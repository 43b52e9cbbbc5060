#include "document/Document.h"
#include "document/DocumentTestUtil.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <functional>

namespace {

using ka::Document;
using ka::testing::SignalLog;

class DocumentSceneSettingsTest : public ka::testing::EmptySettingsTest
{
protected:
    Document document{false};
};

TEST_F(DocumentSceneSettingsTest, EnvironmentAdjustmentsSkipZeroAndReturnWithTheOppositeStep)
{
    struct Case
    {
        const char* signal;
        std::function<void(Document&, float)> adjust;
        std::function<float(const Document&)> value;
    };
    const Case cases[] = {
        {"diffuseBrightnessChanged", &Document::AdjustDiffuseBrightness,
         [](const Document& d) { return d.environment.diffusebrightness; }},
        {"brightnessChanged", &Document::AdjustBrightness,
         [](const Document& d) { return d.environment.brightness; }},
        {"contrastChanged", &Document::AdjustContrast,
         [](const Document& d) { return d.environment.contrast; }},
        {"saturationChanged", &Document::AdjustSaturation,
         [](const Document& d) { return d.environment.saturation; }},
        {"hueChanged", &Document::AdjustHue, [](const Document& d) { return d.environment.hue; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        SignalLog log(&document);
        const float before = c.value(document);
        c.adjust(document, 0.0f);
        EXPECT_TRUE(log.names().isEmpty());
        c.adjust(document, 0.1f);
        EXPECT_FLOAT_EQ(c.value(document), before + 0.1f);
        c.adjust(document, -0.1f);
        EXPECT_FLOAT_EQ(c.value(document), before);
        EXPECT_EQ(log.names(), QStringList({c.signal, c.signal}));
        ASSERT_EQ(log.spy(c.signal).count(), 2);
        EXPECT_FLOAT_EQ(log.spy(c.signal).at(0).at(0).toFloat(), before + 0.1f);
    }
}

TEST_F(DocumentSceneSettingsTest, LabelAdjustmentsEmitForAnyChangeOfAnExistingLabelOnly)
{
    document.models.append(ka::testing::TreeModel("box"));
    const uint labelId = document.models[0].labels[0].id;
    ka::Label& label = document.models[0].labels[0];
    struct Case
    {
        void (Document::*adjust)(uint, float);
        float ka::Label::*field;
    };
    const Case cases[] = {
        {&Document::AdjustLabelBrightness, &ka::Label::brightness},
        {&Document::AdjustLabelContrast, &ka::Label::contrast},
        {&Document::AdjustLabelSaturation, &ka::Label::saturation},
        {&Document::AdjustLabelHue, &ka::Label::hue},
    };
    for (const Case& c : cases) {
        SignalLog log(&document);
        const float before = label.*c.field;
        (document.*c.adjust)(labelId, 0.0f);
        EXPECT_EQ(log.names(), QStringList{"allLabelMaterialsChanged"});
        (document.*c.adjust)(labelId, 0.25f);
        EXPECT_FLOAT_EQ(label.*c.field, before + 0.25f);
        log.clear();
        (document.*c.adjust)(labelId + 1000, 0.25f);
        EXPECT_TRUE(log.names().isEmpty());
        EXPECT_FLOAT_EQ(label.*c.field, before + 0.25f);
    }
}

TEST_F(DocumentSceneSettingsTest, BackgroundSettersEmitOnlyForChanges)
{
    SignalLog log(&document);
    const QColor top = document.background.topcolour;
    const QColor bottom = document.background.bottomcolour;
    document.SetBackgroundColours(top, bottom);
    document.SetBackgroundTopColour(top);
    EXPECT_TRUE(log.names().isEmpty());
    document.SetBackgroundColours(top, QColor(1, 2, 3));
    EXPECT_EQ(log.names(), QStringList{"backgroundColourChanged"});
    EXPECT_EQ(document.background.bottomcolour, QColor(1, 2, 3));
    EXPECT_EQ(document.background.topcolour, top);

    log.clear();
    const ka::Background& stored = document.background;
    document.SetBackgroundImageAlignment(stored.alignment, stored.imageFitToScreen, stored.imageLocked);
    EXPECT_TRUE(log.names().isEmpty());
    document.SetBackgroundImageAlignment(ka::Background::TopRight, true, true);
    EXPECT_EQ(stored.alignment, int(ka::Background::TopRight));
    EXPECT_TRUE(stored.imageFitToScreen);
    EXPECT_TRUE(stored.imageLocked);
    document.SetBackgroundImageLocked(true);
    EXPECT_EQ(log.names(), QStringList({"backgroundImageAlignmentChanged", "backgroundImageAlignmentChanged"}));

    log.clear();
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    document.SetForegroundImage(picture);
    document.SetForegroundImage(picture.copy());
    document.SetBackgroundImage(picture);
    EXPECT_EQ(log.names(), QStringList({"backgroundImageChanged", "backgroundImageChanged"}));

    log.clear();
    document.SetUseEnvironmentAsBackground(document.useEnvironmentAsBackground);
    document.SetUseEnvironmentAsBackground(!document.useEnvironmentAsBackground);
    EXPECT_EQ(log.names(), QStringList{"useEnvironmentChanged"});
}

TEST_F(DocumentSceneSettingsTest, EnvironmentRotationClampsThePitchAndWrapsTheYaw)
{
    SignalLog log(&document);
    document.SetEnvironmentRotation(10.0f, 355.0f);
    document.RotateEnvironment(200.0f, 10.0f);
    EXPECT_FLOAT_EQ(document.environment.pitch, 180.0f);
    EXPECT_FLOAT_EQ(document.environment.yaw, 5.0f);
    document.RotateEnvironment(-400.0f, -10.0f);
    EXPECT_FLOAT_EQ(document.environment.pitch, -180.0f);
    EXPECT_FLOAT_EQ(document.environment.yaw, 355.0f);
    EXPECT_EQ(log.names(), ka::testing::Repeated("environmentRotated", 3));

    log.clear();
    ka::Environment plain = ka::Environment::PlainEnvironment();
    plain.brightness = 0.75f;
    document.SetEnvironment("plain", plain);
    document.SetEnvironment("plain", plain);
    EXPECT_EQ(document.environmentName, "plain");
    EXPECT_FLOAT_EQ(document.environment.brightness, 0.75f);
    EXPECT_EQ(log.names(), ka::testing::Repeated("environmentChanged", 2));
}

TEST_F(DocumentSceneSettingsTest, EffectSettersAssignWholeRecordsAndAlwaysEmit)
{
    SignalLog log(&document);
    ka::FloorReflections floor;
    floor.active = true;
    floor.opacity = 0.25f;
    floor.depth = 0.75f;
    floor.offset = 3.0f;
    document.SetFloorReflections(floor);
    document.SetFloorReflections(floor);
    EXPECT_TRUE(document.floorReflections.active);
    EXPECT_FLOAT_EQ(document.floorReflections.offset, 3.0f);
    ka::AmbientOcclusion occlusion;
    occlusion.active = false;
    occlusion.opacity = 0.125f;
    document.SetAmbientOcclusion(occlusion);
    EXPECT_FALSE(document.ambientOcclusion.active);
    EXPECT_FLOAT_EQ(document.ambientOcclusion.opacity, 0.125f);
    document.SetShadowLightsActive(document.shadowLightsActive);
    EXPECT_EQ(log.names(), QStringList({"floorReflectionsChanged", "floorReflectionsChanged",
                                        "ambientOcclusionChanged", "shadowLightsChanged"}));
}

} // namespace
