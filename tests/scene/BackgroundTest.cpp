/*
 * Tests the stored form of a background and the setters that keep its fields in step. A read case
 * loads a file into a starting record and compares it with the expected one, so starting from a
 * filled record shows which fields a missing key leaves alone. The setters are tested for the
 * picture hashes and for the lock block, whose four offsets are stored under separate keys.
 */
#include "SceneTestUtil.h"

#include "model/core/Hash.h"
#include "scene/Background.h"

#include <gtest/gtest.h>

namespace {

using ka::Background;
using namespace ka::testing;

// An entry is a key and its value type, in the order written, so a field that is added, moved or
// given another type has to change here as well.
const QStringList kBackgroundKeys = {
    "topcolour:colour",      "bottomcolour:colour",     "image:image",
    "imagehash:u32",         "foreimage:image",         "foreimagehash:u32",
    "alignment:i32",         "imageFitToScreen:bool",   "imageLocked:bool",
    "lastLockState:bool",    "lastLockOffset0:v2",      "lastLockOffset1:v2",
    "lastLockOffset2:v2",    "lastLockOffset3:v2",      "lastLockWidth:f64",
    "lastLockHeight:f64",    "lastLockImageWidth:f64",  "lastLockImageHeight:f64",
    "lastLockImageAspectRatio:f64", "hasForeground:bool", "backgroundStyle:i32",
    "dynamicBackgroundName:str", "defaultBackgroundName:str"};

// The values differ from the defaults, so a field that is not written or not read shows up. The
// alphas of 40 and 250 do the same for a colour that loses its alpha.
Background FilledBackground()
{
    Background background;
    background.SetColours(QColor(10, 20, 30, 40), QColor(200, 150, 100, 250));
    background.SetImage(FilledPicture(Qt::red, 4, 3));
    background.SetForeImage(FilledPicture(Qt::blue, 2, 5));
    background.SetAlignment(4);
    background.SetImageFitToScreen(true);
    background.SetImageLocked(true);
    background.backgroundStyle = 1;
    background.dynamicBackgroundName = QStringLiteral("Street");
    background.defaultBackgroundName = QStringLiteral("Studio");
    // The arguments are the state, four offsets, a size of 640 × 480, the picture's size and its
    // aspect, 200 / 100 = 2.
    background.SetLastLock(true, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, 640, 480, 200, 100, 2);
    return background;
}

TEST(BackgroundTest, DefaultsAreWrittenInKeyOrder)
{
    ExpectDecodedFields(Background(), kBackgroundKeys,
                        {"topcolour=128,128,128,255", "bottomcolour=128,128,128,255", "image=null", "imagehash=0",
                         "foreimage=null", "foreimagehash=0", "alignment=0", "imageFitToScreen=false",
                         "imageLocked=false", "lastLockState=false", "lastLockOffset0=0,0", "lastLockOffset1=0,0",
                         "lastLockOffset2=0,0", "lastLockOffset3=0,0", "lastLockWidth=0", "lastLockHeight=0",
                         "lastLockImageWidth=0", "lastLockImageHeight=0", "lastLockImageAspectRatio=1",
                         "hasForeground=false", "backgroundStyle=3", "dynamicBackgroundName=<null>",
                         "defaultBackgroundName=<null>"});
}

TEST(BackgroundTest, Reading)
{
    Background alignedOnly;
    alignedOnly.alignment = 4;
    // The reader keeps the number in the file and does not work the hash out again from the
    // picture, so a stored 7 comes back as 7. SetImage would compute the hash, which is why this
    // record is filled field by field.
    Background storedHash;
    storedHash.image = FilledPicture(Qt::green, 3, 3);
    storedHash.imagehash = 7;
    ExpectReadCases<Background>(
        {
            {"defaults written", FileOf(Background()), FilledBackground(), Background()},
            {"every field", FileOf(FilledBackground()), Background(), FilledBackground()},
            {"only alignment", FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("alignment"), 4); }),
             Background(), alignedOnly},
            {"no keys", FileWritten([](ka::DocumentWriter&) {}), FilledBackground(), FilledBackground()},
            {"hash taken as stored",
             FileWritten([&](ka::DocumentWriter& w) {
                 w.WriteValue(QStringLiteral("image"), storedHash.image);
                 w.WriteValue(QStringLiteral("imagehash"), quint32(7));
             }),
             Background(), storedHash},
        },
        kBackgroundKeys);
}

TEST(BackgroundTest, SettersKeepTheHashes)
{
    const QImage red = FilledPicture(Qt::red, 4, 3);
    Background background;
    background.SetImage(red);
    EXPECT_EQ(background.imagehash, ka::HashImage(red));
    EXPECT_NE(background.imagehash, 0u);
    EXPECT_FALSE(background.hasForeground);
    // A null picture has to take the hash back to 0, or it would go on describing the red one.
    background.SetImage(QImage());
    EXPECT_EQ(background.imagehash, 0u);

    background.SetForeImage(red);
    EXPECT_EQ(background.foreimagehash, ka::HashImage(red));
    // With the foreground picture cleared, its hash is 0 while hasForeground is still true, so the
    // flag alone does not tell whether there is a picture.
    background.SetForeImage(QImage());
    EXPECT_EQ(background.foreimagehash, 0u);
    EXPECT_TRUE(background.hasForeground);
}

TEST(BackgroundTest, LastLockComesBackAsSet)
{
    Background background;
    // Fractions such as 5.5 and -8.25 are exact in binary, so the offsets can be compared for
    // equality after the trip through the record.
    const QVector<QVector2D> offsets = {{1, -2}, {-3, 4}, {5.5f, 6}, {7, -8.25f}};
    background.SetLastLock(true, offsets, 640, 480, 200, 100, 2);
    QVector<QVector2D> back(1); // shorter than four: grown, not written past its end
    float width = 0, height = 0, imageWidth = 0, imageHeight = 0, aspect = 0;
    background.GetLastLock(back, width, height, imageWidth, imageHeight, aspect);
    EXPECT_EQ(back, offsets);
    EXPECT_TRUE(background.lastLockState);
    EXPECT_EQ(QVector<float>({width, height, imageWidth, imageHeight, aspect}), QVector<float>({640, 480, 200, 100, 2}));
}

} // namespace
