// Lighting project files: defaults in the editor's convention, lists replaced on reading, and a
// failed save that keeps the old file. Fields are decoded by the independent python3 reader.

#include "scene/LightMapProject.h"

#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"
#include "scene/SceneTestUtil.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

using ka::LightMapProject;
using ka::ShadowLight;
using namespace ka::testing;

// Each entry pairs a key with the type the decoder needs to read it. The expected lines in the
// first test follow the same key order.
const QStringList kIlpKeys = {"projectName:str", "lights:list", "backgroundType:i32", "backgroundStyle:i32",
                              "backgroundGradient:list", "backgroundImage:image", "contrast:f64",
                              "brightness:f64", "saturation:f64", "blur:f64", "backgroundColor:colour",
                              "dynamicRange:f64", "hasHDRBackImage:bool"};

ShadowLight NamedLight(const QString& name, int horizontal)
{
    ShadowLight light;
    light.name = name;
    light.horizPos = horizontal;
    return light;
}

TEST(LightMapProjectFileTest, MissingKeysLeaveTheUnchangedDefaults)
{
    // Contrast and saturation 0 mean unchanged to the editor, which hands 1 + value to the rig.
    ExpectDecodedFields(LightMapProject(), kIlpKeys,
                        {"projectName=Zuno Lighting Project", "lights=0", "backgroundType=0", "backgroundStyle=0",
                         "backgroundGradient=0", "backgroundImage=png", "contrast=0", "brightness=0",
                         "saturation=0", "blur=0", "backgroundColor=0,0,0,255", "dynamicRange=1",
                         "hasHDRBackImage=false"});
    // The file holds the name and nothing else. The expected project is a default one with that
    // name, so equality shows that a missing key leaves its field alone.
    const QString file = SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("projectName"), QStringLiteral("Studio"));
    });
    LightMapProject expected;
    expected.projectName = QStringLiteral("Studio");
    const LightMapProject read = LoadRecordFile<LightMapProject>(file);
    EXPECT_EQ(read, expected);
    // The comparison above would still pass if both sides took a changed default, so the zeros are
    // also checked as literals.
    EXPECT_EQ(read.contrast, 0.0f);
    EXPECT_EQ(read.saturation, 0.0f);
    EXPECT_EQ(RoundTripRecord(LightMapProject()), LightMapProject());
}

TEST(LightMapProjectFileTest, StoredLightsReplaceTheOldList)
{
    LightMapProject three;
    three.lights = {NamedLight("a", 10), NamedLight("b", 20), NamedLight("c", 30)};
    LightMapProject five;
    // The old list is longer than the stored one and shares no light with it. Appending would give
    // 8 lights and overwriting only the first three would give 5, so the size check catches both.
    for (int i = 0; i < 5; ++i)
        five.lights.append(NamedLight(QStringLiteral("old %1").arg(i), 100 + i));
    const LightMapProject read = LoadRecordFile(SaveRecordFile(three), five);
    ASSERT_EQ(read.lights.size(), 3);
    EXPECT_EQ(read.lights, three.lights);
}

TEST(LightMapProjectFileTest, AFailedSaveKeepsTheOldFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("studio.ilp"));
    LightMapProject old;
    old.projectName = QStringLiteral("old");
    ka::SaveSingleObject(path, old, {}, 4);

    // A noisy background does not compress: the new file cannot fit under the limit.
    LightMapProject larger;
    larger.projectName = QStringLiteral("new");
    QImage noise(512, 512, QImage::Format_ARGB32);
    // The fixed seed gives the same picture on each run. With alpha forced to 255, each pixel has
    // 24 random bits: 512 * 512 * 3 bytes is 786432, twelve times the 65536 bytes allowed below.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    larger.backgroundImage = noise;
    {
        // The limit object is destroyed at the closing brace, before the old file is read back.
        FileSizeLimit limit(64 * 1024);
        EXPECT_THROW(ka::SaveSingleObject(path, larger, {}, 4), ka::Exception);
    }
    LightMapProject read;
    ka::LoadSingleObject(path, read);
    // The name shows that the old content is still readable, and the listing shows that the failed
    // save left no second file, such as a partial one, beside it.
    EXPECT_EQ(read.projectName, QStringLiteral("old"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("studio.ilp")});
}

} // namespace
