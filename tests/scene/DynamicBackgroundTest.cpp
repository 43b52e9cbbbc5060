/*
 * Tests the storage of dynamic backgrounds, vanishing point lines and light map projects: which
 * keys are written, what a file with missing keys leaves in a record that already has values, and
 * what counts as equal. Helpers write a record or a few chosen keys to a file and load it again.
 * The last test covers the save itself, which has to refuse a picture that the reader would refuse
 * and keep the file already at that path.
 */
#include "SceneTestUtil.h"

#include "lighting/image/ImageFiles.h"
#include "model/SingleObjectFile.h"
#include "scene/LightMapProject.h"
#include "scene/VanishingPointLine.h"
#include "model/core/Exception.h"
#include "scene/DynamicBackground.h"

#include <gtest/gtest.h>

#include <QFile>


namespace {

using ka::DynamicBackground;
using ka::LightMapProject;
using ka::VanishingPointLine;
using namespace ka::testing;

// The spelling of the keys, hasForegound included, is part of the stored form: a reader looking
// for another name would not find the field in files already written.
const QStringList kDynamicBackgroundKeys = {
    "backgroundImage:image", "foregroundImage:image", "imageAlignment:i32", "cameraFOV:f64",
    "environment:record",    "hasForegound:bool",     "hasBackground:bool", "hasCameraFOV:bool",
    "hasEnvironment:bool",   "cameraLines:list",      "preview:image",      "haspreview:bool",
    "cameraZoom:f64",        "hasCameraZoom:bool",    "focalLengthMM:f64",  "rotationMatrix:m3",
    "cameraPitch:f64",       "cameraYaw:f64"};
const QStringList kLineKeys = {"lineData:line", "vpType:i32"};
const QStringList kProjectKeys = {"projectName:str", "lights:list", "backgroundType:i32", "backgroundStyle:i32",
                                  "backgroundGradient:list", "backgroundImage:image", "contrast:f64",
                                  "brightness:f64", "saturation:f64", "blur:f64", "backgroundColor:colour",
                                  "dynamicRange:f64", "hasHDRBackImage:bool"};

// The values differ from the defaults, such as a cameraFOV of 42.5 against -1 and a cameraZoom of
// 150 against 200, so a field lost on the way falls back visibly.
DynamicBackground FilledDynamicBackground()
{
    DynamicBackground background;
    background.backgroundImage = FilledPicture(Qt::red, 8, 6);
    background.foregroundImage = FilledPicture(Qt::blue, 4, 4);
    background.imageAlignment = 3;
    background.cameraFOV = 42.5f;
    background.environment.yaw = 75;
    background.environment.hue = 12;
    // The two lines differ in coordinates and in type, so a read that swaps them or repeats one is
    // noticed.
    background.cameraLines = {VanishingPointLine(QLineF(1, 2, 3, 4), 2), VanishingPointLine(QLineF(5, 6, 7, 8.5), 1)};
    background.cameraZoom = 150;
    background.cameraPitch = -8;
    background.cameraYaw = 33;
    background.hasForegound = true;
    background.hasBackground = true;
    background.hasCameraFOV = true;
    background.hasEnvironment = true;
    background.preview = FilledPicture(Qt::green, 120, 70);
    background.haspreview = true;
    background.hasCameraZoom = true;
    background.focalLengthMM = 35;
    // Two entries off the diagonal make the matrix differ from its transpose. Written row by row
    // it is 1,2,0,0,1,0,-0.5,0,1; column by column it would be 1,0,-0.5,2,1,0,0,0,1.
    background.rotationMatrix(0, 1) = 2.0f;
    background.rotationMatrix(2, 0) = -0.5f;
    return background;
}

TEST(DynamicBackgroundTest, DefaultsAreWrittenInKeyOrder)
{
    const DynamicBackground background;
    EXPECT_EQ(background.preview.size(), QSize(120, 70));
    // This is white with an alpha of 0: a default record already holds a fully transparent
    // preview, not a null one, while its haspreview is false.
    EXPECT_EQ(background.preview.pixel(60, 35), 0x00FFFFFFu);
    ExpectDecodedFields(background, kDynamicBackgroundKeys,
                        {"backgroundImage=null", "foregroundImage=null", "imageAlignment=0", "cameraFOV=-1",
                         "environment=19 fields", "hasForegound=false", "hasBackground=false", "hasCameraFOV=false",
                         "hasEnvironment=false", "cameraLines=0", "preview=png", "haspreview=false", "cameraZoom=200",
                         "hasCameraZoom=false", "focalLengthMM=0", "rotationMatrix=1,0,0,0,1,0,0,0,1",
                         "cameraPitch=0", "cameraYaw=0"});
}

TEST(DynamicBackgroundTest, FilledRecordKeepsItsKeysAndMatrix)
{
    // The nested environment appears here by its number of fields only; its yaw of 75 is checked
    // after the round trip in the next test.
    ExpectDecodedFields(FilledDynamicBackground(), kDynamicBackgroundKeys,
                        {"backgroundImage=png", "foregroundImage=png", "imageAlignment=3", "cameraFOV=42.5",
                         "environment=19 fields", "hasForegound=true", "hasBackground=true", "hasCameraFOV=true",
                         "hasEnvironment=true", "cameraLines=2", "preview=png", "haspreview=true", "cameraZoom=150",
                         "hasCameraZoom=true", "focalLengthMM=35", "rotationMatrix=1,2,0,0,1,0,-0.5,0,1",
                         "cameraPitch=-8", "cameraYaw=33"});
}

TEST(DynamicBackgroundTest, Reading)
{
    // The file names just two keys, so the rest of the filled record, its camera lines included,
    // has to survive the read.
    DynamicBackground onlyPicture = FilledDynamicBackground();
    onlyPicture.backgroundImage = FilledPicture(Qt::yellow, 3, 3);
    onlyPicture.hasBackground = true;
    ExpectReadCases<DynamicBackground>(
        {
            {"every field", FileOf(FilledDynamicBackground()), DynamicBackground(), FilledDynamicBackground()},
            {"defaults written", FileOf(DynamicBackground()), FilledDynamicBackground(), DynamicBackground()},
            {"only the picture",
             FileWritten([](ka::DocumentWriter& w) {
                 w.WriteValue(QStringLiteral("backgroundImage"), FilledPicture(Qt::yellow, 3, 3));
                 w.WriteValue(QStringLiteral("hasBackground"), true);
             }),
             FilledDynamicBackground(), onlyPicture},
        },
        kDynamicBackgroundKeys);

    // These checks look at single values, so a field that the record's own equality left out would
    // still be noticed here.
    const DynamicBackground read = RoundTripRecord(FilledDynamicBackground());
    ASSERT_EQ(read.cameraLines.size(), 2);
    EXPECT_EQ(read.cameraLines[1], VanishingPointLine(QLineF(5, 6, 7, 8.5), 1));
    EXPECT_EQ(read.rotationMatrix(0, 1), 2.0f);
    EXPECT_EQ(read.environment.yaw, 75.0f);
    EXPECT_TRUE(read.hasForegound);
}

TEST(DynamicBackgroundTest, DamagedLineCountIsRefused)
{
    // The count, 2147483647, is the largest a signed 32-bit integer holds. The load has to end in
    // ka::Exception; a std::bad_alloc from making room for that many lines would fail the test.
    DynamicBackground background;
    EXPECT_THROW(ka::LoadSingleObject(FileWithListCount(QStringLiteral("cameraLines"), 0x7FFFFFFF), background),
                 ka::Exception);
}

TEST(VanishingPointLineTest, StorageAndEquality)
{
    ExpectDecodedFields(VanishingPointLine(QLineF(1, 2, 3, 4), 2), kLineKeys, {"lineData=1,2,3,4", "vpType=2"});
    // Starts with a line that is not null, so that the reset of lineData can be seen next to the
    // vpType that stays.
    VanishingPointLine kept(QLineF(1, 1, 2, 2), 2);
    LoadSingleObject(SaveWrittenFile([](ka::DocumentWriter&) {}), kept);
    EXPECT_EQ(kept, VanishingPointLine(QLineF(), 2)) << "no line: the null line; no type: kept";

    // Coordinates compare with a tolerance: at 1, a difference of 1e-13 still counts as equal and
    // 1e-11 does not. A hash or lookup key made from the raw coordinates would therefore not agree
    // with this equality. The type has to match exactly.
    const VanishingPointLine a(QLineF(1, 2, 3, 4), 0);
    EXPECT_EQ(a, VanishingPointLine(QLineF(1 + 1e-13, 2, 3, 4), 0));
    EXPECT_NE(a, VanishingPointLine(QLineF(1 + 1e-11, 2, 3, 4), 0));
    EXPECT_NE(a, VanishingPointLine(QLineF(1, 2, 3, 4), 1));

}

TEST(LightMapProjectTest, StorageAndEquality)
{
    LightMapProject project;
    // A new project starts with an opaque black picture and not a null one, so a project whose
    // picture was never set still writes one.
    EXPECT_EQ(project.backgroundImage.size(), QSize(2048, 1024));
    EXPECT_EQ(project.backgroundImage.pixel(7, 7), 0xFF000000u);
    project.contrast = 1.5f;
    project.lights = {ka::ShadowLight(), ka::ShadowLight()};
    project.backgroundGradient = {ka::ColorSlot(Qt::red, 0.25f)};
    ExpectDecodedFields(project, kProjectKeys,
                        {"projectName=Zuno Lighting Project", "lights=2", "backgroundType=0", "backgroundStyle=0",
                         "backgroundGradient=1", "backgroundImage=png", "contrast=1.5", "brightness=0",
                         "saturation=0", "blur=0", "backgroundColor=0,0,0,255", "dynamicRange=1",
                         "hasHDRBackImage=false"});
    EXPECT_EQ(RoundTripRecord(project), project);

    // Only projectName is in the file read into this project, so its blur of 0.5 must stay
    // although the default is 0.
    LightMapProject named;
    named.projectName = QStringLiteral("Kept");
    named.blur = 0.5f;
    LightMapProject onlyName = named;
    onlyName.projectName = QStringLiteral("Studio");
    const QString file = SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("projectName"), QStringLiteral("Studio"));
    });
    EXPECT_EQ(LoadRecordFile(file, named), onlyName);

    // Moving one gradient slot from 0.25 to 0.5 has to make the projects unequal, so the gradients
    // must be compared by content and not just by length.
    LightMapProject moved = project;
    moved.backgroundGradient[0].position = 0.5f;
    EXPECT_NE(moved, project);
}

} // namespace

namespace {

// The background library writes only what it reads back: a picture the reader takes is saved and
// opens as it was; one it would refuse (a side past the program's longest) is refused at the save
// with the reason, and the file that was there stays.
TEST(DynamicBackgroundTest, SavesOnlyWhatTheLibraryReadsBack)
{
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("backgrounds")) + QStringLiteral("/Kept.bkg");
    // A pixel's colour follows from its position, so shifted or swapped rows and columns would
    // show. At x = 300, y = 1 it is (44, 1, 45), since the low byte starts again after 255.
    const auto picture = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x + y) & 0xff));
        return image;
    };
    // A default QSize is (-1, -1) and not valid, which marks a case without a foreground. The last
    // case has a good 2 × 2 background, so its refusal has to come from the check of the
    // foreground.
    const struct
    {
        const char* name;
        QSize background, foreground;
        bool saved;
    } cases[] = {
        {"the longest side across", QSize(ka::kMaxImageSide, 2), QSize(), true},
        {"the longest side down", QSize(2, ka::kMaxImageSide), QSize(2, ka::kMaxImageSide), true},
        {"a background one pixel wider", QSize(ka::kMaxImageSide + 1, 2), QSize(), false},
        {"a foreground one pixel taller", QSize(2, 2), QSize(2, ka::kMaxImageSide + 1), false},
    };
    for (const auto& c : cases) {
        QFile::remove(path);
        {
            // The inner block closes this file at its end, so the three bytes are written out
            // before the save and can be looked for after a refusal.
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        }
        DynamicBackground record;
        record.backgroundImage = picture(c.background.width(), c.background.height());
        record.hasBackground = true;
        if (c.foreground.isValid()) {
            record.foregroundImage = picture(c.foreground.width(), c.foreground.height());
            record.hasForegound = true;
        }
        QString reason;
        // An empty reason stands for a save that went through, so a refusal without a message
        // fails the check below as well.
        try {
            ka::SaveSingleObject(path, record, {}, 4);
        } catch (const ka::Exception& error) {
            reason = error.Message();
        }
        EXPECT_EQ(reason.isEmpty(), c.saved) << c.name << ": " << reason.toStdString();
        if (!c.saved) {
            EXPECT_TRUE(reason.contains(QLatin1String("would not open again"))) << c.name;
            EXPECT_EQ(ka::testing::ReadFileBytes(path), QByteArray("old")) << c.name;
            // After a refusal the path holds just the old bytes, which are no background to load.
            continue;
        }
        DynamicBackground back;
        ASSERT_NO_THROW(ka::LoadSingleObject(path, back)) << c.name;
        // QImage's equality takes in the pixel format, and the loaded picture may have another
        // one, so it is brought to RGB32, the format that the picture lambda builds.
        EXPECT_EQ(back.backgroundImage.convertToFormat(QImage::Format_RGB32), record.backgroundImage) << c.name;
        // Converting a null picture gives a null one, so a case without a foreground compares null
        // with null.
        EXPECT_EQ(back.foregroundImage.convertToFormat(QImage::Format_RGB32),
                  record.foregroundImage.isNull() ? QImage() : record.foregroundImage)
            << c.name;
    }
}

} // namespace
