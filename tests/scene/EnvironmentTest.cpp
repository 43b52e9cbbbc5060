/*
 * Builds small environments from painted cube strips and checks how they hold their values, share
 * their images, and pass through the record file format and the Maps folder. The helpers at the
 * top paint strips and a float source, assemble an environment from them, save it and compare the
 * result within JPEG tolerance. Tests of plain values need no setup, while those that load or save
 * use a fixture that records status messages and empties the Maps folder and its setting before
 * and after each test. Most of those tests follow one path: build, save with a chosen archive
 * version, load into a fresh environment, then compare images, hashes and messages.
 */
#include "SceneTestUtil.h"
#include "support/TestEnvironment.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/StatusMessages.h"
#include "lighting/image/FloatImage.h"
#include "model/core/Exception.h"
#include "model/core/Hash.h"
#include "scene/Environment.h"
#include "scene/EnvironmentImageStorage.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSettings>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using ka::Environment;
using ka::FloatImage;
using namespace ka::testing;

// Six faces of distinct colours, with a lighter square in each so that the faces are not flat.
QImage EnvTestStrip(int face, int shade)
{
    QImage strip(6 * face, face, QImage::Format_RGB32);
    QPainter painter(&strip);
    for (int k = 0; k < 6; ++k) {
        // The shade moves only the red channel, so strips of one size but different shades have
        // different pixels and hashes. The modulo keeps red in range: face 5 with shade 99 gives
        // 299, which becomes 43. Green ends at 215 and blue at 100, so both stay in range without
        // help.
        painter.fillRect(k * face, 0, face, face, QColor((40 * k + shade) % 256, (90 + 25 * k) % 256, 200 - 20 * k));
        // The square covers the middle half of the face: for a face of 32 pixels it runs from 8 to
        // 23 both ways, so the centre of a face is 230 grey whatever the shade.
        painter.fillRect(k * face + face / 4, face / 4, face / 2, face / 2, QColor(230, 230, 230));
    }
    return strip;
}

// Each channel, column and row adds its own step, so a swapped axis, a flipped image or exchanged
// channels changes the values. Pixel (3, 2) has red 0.03 + 1.0 = 1.03, and pixel (63, 31) has blue
// 0.5 + 0.63 + 15.5 = 16.63.
FloatImage EnvTestSource(int width, int height, int channels)
{
    FloatImage image(width, height, channels, FloatImage::Tags::Colour);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                image.Pixel(x, y)[c] = 0.25f * c + 0.01f * x + 0.5f * y; // up to well above 1
    return image;
}

Environment EnvTestEnvironment(bool withSource)
{
    // The braced list becomes the specular levels, largest first, with faces of 32, 16 and 8
    // pixels. Tests below rely on there being three and on level 0 having faces of 32.
    Environment environment(EnvTestStrip(40, 0), EnvTestStrip(32, 10), EnvTestStrip(8, 20),
                            {EnvTestStrip(32, 30), EnvTestStrip(16, 40), EnvTestStrip(8, 50)});
    // These angles lie inside the ranges the setters allow, so they are kept unchanged. Like the
    // brightness and the hue they are exact as floats, which lets the round trip compare them with
    // plain equality.
    environment.SetYaw(30);
    environment.SetPitch(-12);
    environment.brightness = 0.25f;
    environment.hue = 40;
    if (withSource)
        environment.SetSourceImage(EnvTestSource(64, 32, 3));
    return environment;
}

// Mean and largest difference of the colour channels of two images of one size.
void ExpectEnvJpegClose(const QImage& read, const QImage& written, const char* what)
{
    // Sizes must agree before the loop, because it reads both images at the coordinates of the
    // first. A fatal assertion here leaves only this helper; the calling test goes on.
    ASSERT_EQ(read.size(), written.size()) << what;
    double sum = 0;
    int largest = 0;
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x) {
            const QRgb a = read.pixel(x, y), b = written.pixel(x, y);
            // The channels are compared one by one, so an error in one cannot cancel an opposite
            // error in another.
            for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                sum += std::abs(d);
                largest = std::max(largest, std::abs(d));
            }
        }
    // The strips pass through JPEG more than once (cache, file, cache again) and are small.
    EXPECT_LE(sum / (3.0 * read.width() * read.height()), 6.0) << what;
    // The mean catches a general shift of the colours, the largest difference a few badly wrong
    // pixels that the mean would hide. A strip of 192 × 32 pixels has 18432 channel values, so the
    // mean limit of 6 allows a sum of 110592.
    EXPECT_LE(largest, 64) << what;
}

QString SaveEnvTestFile(const Environment& environment, int version)
{
    const QString path = MakeTempFolder(QStringLiteral("env")) + QStringLiteral("/map.env");
    ka::SaveSingleObject(path, environment, {}, version);
    return path;
}

// Which of the keys the environment file holds.
QStringList EnvKeysPresent(const QString& path, const QStringList& keys)
{
    // The result follows the order of the keys asked for, not their order in the file, so expected
    // lists must be written in the order of the request.
    QStringList present;
    ReadRecordFile(path, [&](ka::DocumentReader& reader) {
        for (const QString& key : keys)
            if (reader.BeginField(key)) {
                // A field that was found is closed at once, its value unread, so that the next key
                // is again looked up in the record itself.
                reader.EndField();
                present.append(key);
            }
    });
    return present;
}

// Collects what environments report while a test runs.
class EnvironmentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler holds a pointer to this fixture, so it must be taken away again before the
        // fixture is destroyed; TearDown does that first. The number that comes with each message
        // is dropped.
        ka::SetStatusMessageHandler([this](const QString& text, int) { messages.append(text); });
        // The folder and the setting outlive a single test. Without this a map left by an earlier
        // run would change which default map is found.
        QDir(Environment::MapsFolder()).removeRecursively();
        ka::AppGlobals::Settings()->remove(QStringLiteral("Lighting/DefaultMapName"));
    }
    void TearDown() override
    {
        ka::SetStatusMessageHandler({});
        QDir(Environment::MapsFolder()).removeRecursively();
        ka::AppGlobals::Settings()->remove(QStringLiteral("Lighting/DefaultMapName"));
    }
    static void WriteMapFile(const QString& name, const QByteArray& content)
    {
        // SetUp has deleted the folder, so it must be created before a file in it can be opened.
        // Opening for writing only also empties an existing file, which lets a test replace one
        // map with another.
        QDir().mkpath(Environment::MapsFolder());
        QFile file(Environment::MapsFolder() + name + QStringLiteral(".env"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened gives the same empty array as an empty file. Resource paths
        // beginning with ":/" work here too.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Messages gather in order of arrival for the whole test. A test that counts those of a single
    // step clears the list before that step.
    QStringList messages;
};

TEST(EnvironmentValuesTest, YawWrapsAndPitchClamps)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        // Whole turns are taken off: -370 is one turn and 10 degrees back, hence 350. Between 359
        // and 360 the result may be negative, as 359.5 gives -0.5 while 359 stays. The value for
        // 1e20 is computed with the same float remainder, since its digits are not obvious.
        // Infinite and undefined angles become 0.
        float in, yaw;
    } yaws[] = {{-10, 350}, {-370, 350}, {360, 0}, {359, 359}, {359.5f, -0.5f}, {720.5f, 0.5f},
                {1e20f, std::fmod(1e20f, 360.0f)}, {inf, 0}, {-inf, 0}, {nan, 0}};
    for (const auto& c : yaws) {
        Environment environment;
        environment.SetYaw(c.in);
        EXPECT_NEAR(environment.yaw, c.yaw, 1e-3) << c.in;
    }
    const struct
    {
        // Pitch stops at the ends of its range instead of wrapping, so 200 gives 180 and not -160.
        // Positive infinity therefore lands on the upper limit, unlike for yaw, and only an
        // undefined value becomes 0.
        float in, pitch;
    } pitches[] = {{200, 180}, {-200, -180}, {45, 45}, {inf, 180}, {nan, 0}};
    for (const auto& c : pitches) {
        Environment environment;
        environment.SetPitch(c.in);
        EXPECT_EQ(environment.pitch, c.pitch) << c.in;
    }
}

TEST(EnvironmentValuesTest, RotationRangeRevisionAndValidity)
{
    Environment environment;
    // The field is set directly, without the setter, so the matrix is tested apart from the
    // wrapping of angles.
    environment.yaw = 90;
    const QMatrix3x3 turn = environment.RotationMatrix();
    // A turn of 90 degrees about y has cosine 0 and sine 1, which leaves the sine at top right and
    // its negative at bottom left. The direction (0, 0, 1) goes to (1, 0, 0).
    const float expected[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(turn(r, c), expected[r][c], 1e-6) << r << "," << c;
    // The yaw goes back to 0 so that the matrix holds the pitch alone. For a turn about x the
    // element in row 1, column 2 is minus the sine, here -1.
    environment.yaw = 0;
    environment.pitch = 90;
    EXPECT_NEAR(environment.RotationMatrix()(1, 2), -1.0, 1e-6) << "about x";

    EXPECT_FALSE(environment.UsesDynamicRange());
    environment.project.dynamicRange = 2.0f;
    EXPECT_FALSE(environment.UsesDynamicRange()) << "only with a project";
    environment.hasProject = true;
    EXPECT_TRUE(environment.UsesDynamicRange());

    // The revision stands at the highest 32 bit value, so one more step must wrap round to 0.
    environment.floatBackgroundHash = 0xFFFFFFFFu;
    environment.MarkChanged();
    EXPECT_EQ(environment.floatBackgroundHash, 0u);

    // Two specular levels are the least that makes an environment valid. Neither a background nor
    // a diffuse strip is given here, so validity may not come to depend on them without changing
    // this test.
    for (int levels : {0, 1, 2}) {
        Environment e;
        e.SetSpecularImages(QVector<QImage>(levels, EnvTestStrip(4, 0)));
        EXPECT_EQ(e.IsValid(), levels >= 2) << levels;
    }
}

TEST(EnvironmentValuesTest, CopiesShareImagesUntilOneStores)
{
    const Environment original = EnvTestEnvironment(false);
    const QImage background = original.BackgroundImage();
    const quint32 hash = original.backgroundhash;
    Environment copy = original;
    EXPECT_TRUE(copy.SharesImagesWith(original));
    // Storing one strip in the copy is enough to end the sharing, and the original must keep both
    // its picture and its hash.
    copy.SetBackground(EnvTestStrip(16, 99));
    EXPECT_FALSE(copy.SharesImagesWith(original));
    EXPECT_EQ(original.BackgroundImage(), background);
    EXPECT_EQ(original.backgroundhash, hash);
    EXPECT_EQ(copy.BackgroundImage().size(), QSize(96, 16));
    // The hash is that of the strip as handed over, before JPEG encoding changes its pixels.
    // Hashing the decoded picture would give another value.
    EXPECT_EQ(copy.backgroundhash, ka::HashImage(EnvTestStrip(16, 99)));
    // The preview exists without the test having asked for one, since building the environment
    // makes it.
    EXPECT_EQ(original.metadata.preview.size(), QSize(220, 110));
}

// Archive versions 2 (cube crosses as PNG) and 4 (strips as JPEG) both bring back the images.
TEST_F(EnvironmentFixture, RoundTripsAtBothArchiveVersions)
{
    const Environment written = EnvTestEnvironment(true);
    const QVector<QImage> writtenLevels = written.SpecularImages();
    for (int version : {2, 4}) {
        SCOPED_TRACE(version);
        const QString path = SaveEnvTestFile(written, version);
        // The two versions keep the strips under different keys, and a file must hold one set and
        // not both. "project" is expected in both although this environment has no project set.
        const QStringList keys = EnvKeysPresent(path, {"background", "specular", "diffuse", "sbackground", "sspecular",
                                                    "sdiffuse", "sourceimage", "sourceimagetype", "project"});
        if (version == 2)
            EXPECT_EQ(keys, QStringList({"background", "specular", "diffuse", "sourceimage", "sourceimagetype", "project"}));
        else
            EXPECT_EQ(keys, QStringList({"sbackground", "sspecular", "sdiffuse", "sourceimage", "sourceimagetype", "project"}));
        if (version == 2)
            ReadRecordFile(path, [](ka::DocumentReader& reader) {
                QImage cross;
                ASSERT_TRUE(reader.ReadValue(QStringLiteral("background"), cross));
                // The six faces lie in a grid of three by four cells, so 96 × 128 means faces of
                // 32 pixels.
                EXPECT_EQ(cross.size(), QSize(96, 128)) << "three faces wide, four high";
            });

        Environment read;
        ka::LoadSingleObject(path, read);
        // Pictures are compared with a tolerance because reading puts them through JPEG; the
        // hashes further down can be compared exactly.
        ExpectEnvJpegClose(read.BackgroundImage(), written.BackgroundImage(), "background");
        ExpectEnvJpegClose(read.DiffuseImage(), written.DiffuseImage(), "diffuse");
        const QVector<QImage> levels = read.SpecularImages();
        ASSERT_EQ(levels.size(), 3);
        for (int i = 0; i < 3; ++i)
            ExpectEnvJpegClose(levels[i], writtenLevels[i], "specular level");
        if (version == 4) {
            // Version 4 stores the hashes, so they come back as they were, although the decoded
            // pixels are no longer exactly those that were hashed.
            EXPECT_EQ(read.backgroundhash, written.backgroundhash);
            EXPECT_EQ(read.specularHash, written.specularHash);
            EXPECT_EQ(read.diffuseHash, written.diffuseHash);
        } else {
            // Older files carry no hashes of strips: they are taken of the strips as stored.
            EXPECT_EQ(read.backgroundhash, ka::HashImage(written.BackgroundImage()));
            // The specular hash covers level 0 alone, not the smaller levels.
            EXPECT_EQ(read.specularHash, ka::HashImage(writtenLevels[0]));
            EXPECT_EQ(read.diffuseHash, ka::HashImage(written.DiffuseImage()));
        }
        // After loading, the revision starts from the hash of the background.
        EXPECT_EQ(read.floatBackgroundHash, read.backgroundhash);
        EXPECT_EQ(read.yaw, 30.0f);
        EXPECT_EQ(read.pitch, -12.0f);
        EXPECT_EQ(read.brightness, 0.25f);
        EXPECT_EQ(read.hue, 40.0f);
        EXPECT_EQ(read.metadata.preview.size(), QSize(220, 110));

        const FloatImage& source = read.SourceImage();
        ASSERT_EQ(source.Size(), QSize(64, 32));
        ASSERT_EQ(source.Channels(), 3);
        // Two opposite corners and a point between them pin down the orientation: with the rows
        // flipped, red at (0, 0) would be 15.5 instead of 0.
        for (QPoint p : {QPoint(0, 0), QPoint(63, 31), QPoint(20, 7)})
            for (int c = 0; c < 3; ++c) {
                const float expected = written.SourceImage().ConstPixel(p.x(), p.y())[c];
                // The tolerance grows with the value because half floats have relative precision.
                // At 16.63 neighbouring half floats are 1/64 apart, and the allowed error is about
                // 0.033; for values up to 1 it stays at 0.002.
                EXPECT_NEAR(source.ConstPixel(p.x(), p.y())[c], expected, 2e-3 * std::max(1.0f, expected));
            }
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    }
}

// Saving and loading a map again and again loses nothing: a strip that did not change is written
// with the bytes it was read from, never encoded again.
TEST_F(EnvironmentFixture, RepeatedSavesKeepTheImageBytes)
{
    const auto cacheBytes = [](const Environment& environment) {
        // The order matters to the lines below: entry 0 is the background, entry 1 the diffuse
        // strip, and the specular levels follow, which makes five entries for the test
        // environment.
        QVector<QByteArray> bytes = {environment.background.Encoded(), environment.diffuse.Encoded()};
        for (const CachedJPGData& level : environment.specular)
            bytes.append(level.Encoded());
        return bytes;
    };
    const Environment written = EnvTestEnvironment(true);
    const QVector<QByteArray> original = cacheBytes(written);
    ASSERT_EQ(original.size(), 5);
    // JPEG data starts with the bytes FF D8. This makes sure that the comparisons are of encoded
    // files and not of pixels.
    for (const QByteArray& bytes : original)
        ASSERT_TRUE(bytes.startsWith("\xff\xd8")) << "a JPEG file";

    const QString path = MakeTempFolder(QStringLiteral("env")) + QStringLiteral("/map.env");
    Environment current = written;
    QImage firstBackground;
    QVector<QImage> firstLevels;
    for (int cycle = 0; cycle < 10; ++cycle) {
        SCOPED_TRACE(cycle);
        ka::SaveSingleObject(path, current, {}, 4);
        Environment read;
        ka::LoadSingleObject(path, read);
        // The comparison is with the bytes from before the first save, not with the cycle before,
        // so a small loss per cycle cannot go unnoticed.
        EXPECT_EQ(cacheBytes(read), original);
        if (cycle == 0) {
            // The first decoded pictures serve as the reference. Equal bytes must decode to equal
            // pixels, so from then on exact equality is required.
            firstBackground = read.BackgroundImage();
            firstLevels = read.SpecularImages();
        }
        EXPECT_EQ(read.BackgroundImage(), firstBackground);
        EXPECT_EQ(read.SpecularImages(), firstLevels);
        EXPECT_EQ(read.backgroundhash, written.backgroundhash);
        // The next cycle saves what this one read, so ten cycles make a chain of ten generations
        // rather than ten saves of one object.
        current = read;
    }
    // A strip that is stored anew is encoded once, and that is what the file then keeps.
    current.SetDiffuse(EnvTestStrip(8, 90));
    // The bytes are taken before the save, so the check after loading shows that saving did not
    // encode the strip a second time. The background must still have its first bytes, as storing
    // one strip leaves the others alone.
    const QByteArray changed = current.diffuse.Encoded();
    EXPECT_NE(changed, original[1]);
    ka::SaveSingleObject(path, current, {}, 4);
    Environment read;
    ka::LoadSingleObject(path, read);
    EXPECT_EQ(read.diffuse.Encoded(), changed);
    EXPECT_EQ(read.background.Encoded(), original[0]);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// The stored source image is a zlib stream of an OpenEXR file, as outside tools see it.
TEST_F(EnvironmentFixture, StoredSourceImageIsZlibOfOpenExr)
{
    // Both tools are outside programs, so a machine without them skips the test instead of failing
    // it.
    if (!HaveTool(QStringLiteral("python3")) || !HaveTool(QStringLiteral("exrheader")))
        GTEST_SKIP() << "python3 or exrheader (openexr) is missing";
    const QString path = SaveEnvTestFile(EnvTestEnvironment(true), 4);
    const QString exr = MakeTempFolder(QStringLiteral("exr")) + QStringLiteral("/source.exr");
    QString output;
    // The script takes the environment file, the name of a field and the path to write to. It has
    // to succeed, because the next program reads the file it leaves.
    ASSERT_EQ(RunProgram(QStringLiteral("python3"),
                         {SourceDir() + QStringLiteral("/tests/scene/raw_field.py"), path, QStringLiteral("sourceimage"), exr},
                         &output),
              0)
        << output.toStdString();
    ASSERT_EQ(RunProgram(QStringLiteral("exrheader"), {exr}, &output), 0) << output.toStdString();
    // The corners of an OpenEXR window are inclusive, so an image of 64 × 32 pixels ends at (63
    // 31).
    EXPECT_TRUE(output.contains(QStringLiteral("(0 0) - (63 31)"))) << output.toStdString();
    // The comma after the letter ties the match to the list of channels; a capital R, G or B alone
    // could occur elsewhere in the output.
    for (const char* channel : {"R,", "G,", "B,"})
        EXPECT_TRUE(output.contains(QLatin1String(channel))) << channel << "\n" << output.toStdString();
}

// Saving again stores the source image as it is now: after its pixels change (in place, or in a
// copy that then replaces it) the file holds the new pixels, never the ones of an earlier save.
TEST_F(EnvironmentFixture, SavedSourceImageFollowsEveryEdit)
{
    Environment current = EnvTestEnvironment(true);
    auto saveAndRead = [this](const Environment& environment) {
        const QString path = MakeTempFolder(QStringLiteral("resave")) + QStringLiteral("/map.env");
        ka::SaveSingleObject(path, environment, {}, 4);
        Environment read;
        ka::LoadSingleObject(path, read);
        return read.sourceImage;
    };
    // A missing image gives -1, which is none of the values expected below, so a lost source fails
    // the comparison instead of reading a pixel that is not there.
    auto firstRed = [](const ka::FloatImage& image) { return image.IsNull() ? -1.0f : image.ConstPixel(3, 2)[0]; };
    const float original = firstRed(current.sourceImage);
    EXPECT_NEAR(firstRed(saveAndRead(current)), original, 0.01f); // stored as half floats
    // The pixel is written in place right after a save. Packed bytes kept from that save would
    // still give 1.03, while the new value is 3.53.
    current.sourceImage.Pixel(3, 2)[0] = original + 2.5f;
    EXPECT_NEAR(firstRed(saveAndRead(current)), original + 2.5f, 0.01f); // stored as half floats
    // Writing to the copy does not alter the environment; only the assignment brings the new
    // pixels in. Both ways of editing must reach the file.
    ka::FloatImage replaced = current.sourceImage;
    replaced.Pixel(3, 2)[0] = original + 5.0f;
    current.sourceImage = replaced;
    EXPECT_NEAR(firstRed(saveAndRead(current)), original + 5.0f, 0.01f); // stored as half floats
    // Going back to the first value must store it again rather than leave 6.03 from the save
    // before.
    current.sourceImage.Pixel(3, 2)[0] = original;
    EXPECT_NEAR(firstRed(saveAndRead(current)), original, 0.01f); // stored as half floats
}

TEST_F(EnvironmentFixture, MissingSourceImageIsRebuiltFromSpecularLevelZero)
{
    const Environment written = EnvTestEnvironment(false);
    for (int version : {2, 4}) {
        SCOPED_TRACE(version);
        const QString path = SaveEnvTestFile(written, version);
        // An environment without a source writes no such key, so the loader has to make the source
        // from the strips.
        EXPECT_FALSE(EnvKeysPresent(path, {"sourceimage"}).contains(QStringLiteral("sourceimage")));
        Environment read;
        ka::LoadSingleObject(path, read);
        const FloatImage& source = read.SourceImage();
        ASSERT_EQ(source.Size(), QSize(2048, 1024));
        ASSERT_EQ(source.Channels(), 3);
        // Straight ahead lies the centre of the last face.
        const QColor ahead = read.SpecularImages()[0].pixelColor(5 * 32 + 15, 15);
        // Straight ahead is column 0 of the middle row of the map. The strip's colour is expected
        // as it is, divided by 255: a conversion to linear light would turn 0.9 into about 0.79,
        // outside the tolerance.
        const float* pixel = source.ConstPixel(0, 512);
        EXPECT_NEAR(pixel[0], ahead.redF(), 0.03);
        EXPECT_NEAR(pixel[1], ahead.greenF(), 0.03);
        EXPECT_NEAR(pixel[2], ahead.blueF(), 0.03);
    }
    Environment empty;
    ka::LoadSingleObject(SaveEnvTestFile(Environment(), 4), empty);
    EXPECT_TRUE(empty.SourceImage().IsNull()) << "no specular level, no source";
}

// A file whose source image FreeImage writes as RGBA: the colours are kept, not replaced by black.
TEST_F(EnvironmentFixture, FourChannelSourceKeepsItsColours)
{
    const FloatImage rgba = EnvTestSource(16, 8, 4);
    FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGBAF, 16, 8);
    ASSERT_NE(bitmap, nullptr);
    for (int y = 0; y < 8; ++y)
        std::memcpy(FreeImage_GetScanLine(bitmap, 7 - y), rgba.ConstScanLine(y), 16 * 4 * sizeof(float));
    FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
    // Full floats are written instead of the usual halves, which is what allows the nearly exact
    // comparison at the end.
    ASSERT_TRUE(FreeImage_SaveToMemory(FIF_EXR, bitmap, memory, EXR_FLOAT));
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    // The memory handle owns the buffer behind the pointer, so the bytes must be copied before the
    // handle is closed.
    const QVector<unsigned char> exr(data, data + size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);

    const Environment base = EnvTestEnvironment(false);
    const QString path = SaveWrittenFile([&](ka::DocumentWriter& writer) {
        writer.WriteJpegImages(QStringLiteral("sspecular"), base.SpecularImages());
        writer.WriteRawBytes(QStringLiteral("sourceimage"), ka::DeflateBytes(exr));
        writer.WriteValue(QStringLiteral("sourceimagetype"), qint32(1));
    });
    Environment read;
    ka::LoadSingleObject(path, read);
    const FloatImage& source = read.SourceImage();
    ASSERT_EQ(source.Size(), QSize(16, 8));
    // The fourth channel is dropped on loading. Pixel (5, 3) must still hold 1.55, 1.80 and 2.05.
    ASSERT_EQ(source.Channels(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(source.ConstPixel(5, 3)[c], rgba.ConstPixel(5, 3)[c]);
}

// Damaged source bytes are not decoded: the source is rebuilt and the user is told.
TEST_F(EnvironmentFixture, DamagedSourceImageIsRebuiltAndReported)
{
    const Environment base = EnvTestEnvironment(false);
    QVector<unsigned char> exr(4000, 7);
    const QVector<unsigned char> packed = ka::DeflateBytes(exr);
    const struct
    {
        const char* name;
        QVector<unsigned char> bytes;
    } cases[] = {{"cut zlib stream", packed.mid(0, packed.size() - 6)},
                 {"not an image", packed},
                 {"not zlib", QVector<unsigned char>(64, 0x55)}};
    for (const auto& c : cases) {
        messages.clear();
        const QString path = SaveWrittenFile([&](ka::DocumentWriter& writer) {
            writer.WriteJpegImages(QStringLiteral("sspecular"), base.SpecularImages());
            writer.WriteRawBytes(QStringLiteral("sourceimage"), c.bytes);
            writer.WriteValue(QStringLiteral("sourceimagetype"), qint32(1));
        });
        Environment read;
        // The environment already has a source of 4 × 4 pixels. If loading left it in place when
        // the stored one fails, the size check would show it.
        read.SetSourceImage(EnvTestSource(4, 4, 3));
        ka::LoadSingleObject(path, read);
        EXPECT_EQ(read.SourceImage().Size(), QSize(2048, 1024)) << c.name;
        EXPECT_EQ(messages.size(), 1) << c.name;
    }
}

// When the source image cannot be packed (here: no temporary file for the compression), the file
// is still written, without it, and the user is told.
TEST_F(EnvironmentFixture, SourceImageThatCannotBeStoredIsReported)
{
    const Environment written = EnvTestEnvironment(true);
    // An unset variable gives a null array, which is how unset and empty are told apart when it is
    // restored.
    const QByteArray savedTemp = qgetenv("TMPDIR");
    // The path names a plain file, so no temporary file can be created beneath it.
    const QString notAFolder = MakeTempFolder() + QStringLiteral("/file");
    QFile(notAFolder).open(QIODevice::WriteOnly);
    const QString path = SaveWrittenFile([&](ka::DocumentWriter& writer) {
        // The variable is changed only while the environment is written, so the rest of the saving
        // finds the usual folder.
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
        writer.WriteValue(QStringLiteral("env"), written);
        qputenv("TMPDIR", savedTemp);
    });
    // Putting back a null value leaves the variable set but empty, so it must be removed to
    // restore the first state.
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("could not be stored")));
    Environment read;
    ReadRecordFile(path, [&](ka::DocumentReader& reader) {
        ASSERT_TRUE(reader.ReadValue(QStringLiteral("env"), read));
    });
    EXPECT_EQ(read.SourceImage().Size(), QSize(2048, 1024)) << "rebuilt from the specular images";
    // The strips in the same record are not affected by the failure, and their hash is read as
    // usual.
    EXPECT_EQ(read.specularHash, written.specularHash);
}

TEST_F(EnvironmentFixture, ReadingKeysOfOlderFiles)
{
    Environment filled = EnvTestEnvironment(false);
    filled.hasProject = true;
    filled.project.projectName = QStringLiteral("Stage");
    filled.isNewAndUnsaved = true;
    // A value unlike the background hash shows which of the two the loaded revision comes from.
    filled.floatBackgroundHash = 12345;
    Environment read;
    ka::LoadSingleObject(SaveEnvTestFile(filled, 4), read);
    EXPECT_EQ(read.floatBackgroundHash, filled.backgroundhash) << "the stored revision is not read";
    read.MarkChanged();
    read.MarkChanged();
    // Each change adds one, counted from the background hash.
    EXPECT_EQ(read.floatBackgroundHash, filled.backgroundhash + 2);
    EXPECT_TRUE(read.hasProject);
    EXPECT_EQ(read.project.projectName, QStringLiteral("Stage"));
    EXPECT_TRUE(read.isNewAndUnsaved);

    // Without "hasProject" set the project returns to its defaults even when "project" holds data;
    // "yaw" wins over the older "rotation", which alone is taken as the yaw.
    const QString older = SaveWrittenFile([&](ka::DocumentWriter& writer) {
        writer.WriteValue(QStringLiteral("rotation"), 11.0f);
        writer.WriteValue(QStringLiteral("yaw"), 22.0f);
        writer.WriteValue(QStringLiteral("hasProject"), false);
        writer.WriteValue(QStringLiteral("project"), filled.project);
    });
    // The same object is loaded into again on purpose. It still holds the project "Stage" and the
    // unsaved mark, so the checks show that loading resets what the file leaves out or turns off.
    ka::LoadSingleObject(older, read);
    EXPECT_EQ(read.yaw, 22.0f);
    EXPECT_FALSE(read.hasProject);
    EXPECT_EQ(read.project, ka::LightMapProject());
    EXPECT_FALSE(read.isNewAndUnsaved);
    ka::LoadSingleObject(SaveWrittenFile([](ka::DocumentWriter& writer) {
                             writer.WriteValue(QStringLiteral("rotation"), 11.0f);
                         }),
                         read);
    EXPECT_EQ(read.yaw, 11.0f);
}

// The stored strips are the environment's prefiltered lighting while nothing has parted them from
// its source: a rig has none, a source rebuilt from the strips agrees with them; a source read
// beside them, or given to the environment since, may not.
TEST_F(EnvironmentFixture, StripsAreTheLightingWhileTheyAgreeWithTheSource)
{
    Environment rig = EnvTestEnvironment(false);
    EXPECT_TRUE(rig.HoldsPrefilteredMaps());
    Environment edited = rig;
    // A source given without the second argument parts the strips from it. With true, as below,
    // the caller states that the strips agree with it.
    edited.SetSourceImage(EnvTestSource(64, 32, 3));
    EXPECT_FALSE(edited.HoldsPrefilteredMaps());
    edited.SetSourceImage(EnvTestSource(64, 32, 3), true);
    EXPECT_TRUE(edited.HoldsPrefilteredMaps());

    for (bool withSource : {false, true}) {
        Environment read;
        ka::LoadSingleObject(SaveEnvTestFile(EnvTestEnvironment(withSource), 4), read);
        EXPECT_FALSE(read.SourceImage().IsNull());
        EXPECT_EQ(read.HoldsPrefilteredMaps(), !withSource) << (withSource ? "source read" : "source rebuilt");
    }
}

TEST_F(EnvironmentFixture, DefaultMapNameFollowsTheSettingAndTheMapsFolder)
{
    QSettings* settings = ka::AppGlobals::Settings();
    EXPECT_EQ(Environment::DefaultMapName(), QStringLiteral("default")) << "no setting";
    settings->setValue(QStringLiteral("Lighting/DefaultMapName"), QStringLiteral("Studio"));
    EXPECT_EQ(Environment::DefaultMapName(), QStringLiteral("default")) << "no file for the name";
    // The content is no map, so only the existence of the file decides whether the name is used;
    // loading is a separate step.
    WriteMapFile(QStringLiteral("Studio"), "x");
    EXPECT_EQ(Environment::DefaultMapName(), QStringLiteral("Studio"));
    // A setting never leads outside the Maps folder.
    QFile outside(ka::SharedDataFolder() + QStringLiteral("/Escape.env"));
    // The file must exist before the name is tried, since a name without a file falls back to
    // "default" anyway.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    settings->setValue(QStringLiteral("Lighting/DefaultMapName"), QStringLiteral("../Escape"));
    EXPECT_EQ(Environment::DefaultMapName(), QStringLiteral("default"));
    // The file is not in the Maps folder, so TearDown would leave it behind.
    outside.remove();
}

TEST_F(EnvironmentFixture, DefaultEnvironmentReadsTheMapOrFallsBack)
{
    Environment compiledIn;
    ka::LoadSingleObject(QStringLiteral(":/resource/default.env"), compiledIn);
    ASSERT_TRUE(compiledIn.IsValid()) << "the shipped map";
    EXPECT_EQ(compiledIn.SourceImage().Size(), QSize(2048, 1024));

    const Environment noFile = Environment::DefaultEnvironment();
    EXPECT_EQ(noFile.backgroundhash, compiledIn.backgroundhash) << "compiled-in map without a file";
    EXPECT_TRUE(messages.isEmpty());

    const Environment own = EnvTestEnvironment(false);
    QDir().mkpath(Environment::MapsFolder());
    ka::SaveSingleObject(Environment::MapsFolder() + QStringLiteral("default.env"), own);
    EXPECT_EQ(Environment::DefaultEnvironment().backgroundhash, own.backgroundhash) << "the file in Maps";

    // The map read once is handed out again, but an edit of a copy stays the caller's, and a map saved
    // over the file (right away, the same size) is read afresh.
    Environment edited = Environment::DefaultEnvironment();
    const QSize sourceSize = edited.SourceImage().Size();
    ASSERT_FALSE(sourceSize.isEmpty());
    edited.brightness = own.brightness + 0.25f;
    // Replacing the source of the copy must not reach the environment that is handed out next,
    // neither its brightness nor its large source image.
    edited.SetSourceImage(ka::FloatImage(4, 2, 3, 0));
    EXPECT_EQ(Environment::DefaultEnvironment().brightness, own.brightness);
    EXPECT_EQ(Environment::DefaultEnvironment().SourceImage().Size(), sourceSize);
    Environment brighter = own;
    brighter.brightness = own.brightness + 0.5f;
    // Only one number differs from the map saved before, so the size of the file cannot tell the
    // two apart.
    ka::SaveSingleObject(Environment::MapsFolder() + QStringLiteral("default.env"), brighter);
    EXPECT_EQ(Environment::DefaultEnvironment().brightness, brighter.brightness) << "the map saved over it";

    // A damaged or unusable default map never stops the caller: the compiled-in map, and a message.
    const QByteArray damaged = FileBytes(Environment::MapsFolder() + QStringLiteral("default.env")).left(60);
    // One specular level is too few for a valid environment. This map loads without an error and
    // yet cannot be used, so it reaches the fallback another way than damaged bytes do.
    Environment oneLevel;
    oneLevel.SetSpecularImages({EnvTestStrip(8, 0)});
    for (const QByteArray& content : {damaged, QByteArray("not an archive")}) {
        messages.clear();
        WriteMapFile(QStringLiteral("default"), content);
        Environment fallback;
        ASSERT_NO_THROW(fallback = Environment::DefaultEnvironment());
        EXPECT_EQ(fallback.backgroundhash, compiledIn.backgroundhash);
        // Exactly one message per attempt is expected, and it must name the file so that the user
        // can find it.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("default.env")));
    }
    messages.clear();
    ka::SaveSingleObject(Environment::MapsFolder() + QStringLiteral("default.env"), oneLevel);
    EXPECT_TRUE(Environment::DefaultEnvironment().IsValid());
    EXPECT_EQ(messages.size(), 1);

    const Environment plain = Environment::PlainEnvironment();
    EXPECT_TRUE(plain.IsValid());
    EXPECT_EQ(plain.SourceImage().Channels(), 3);
}

TEST_F(EnvironmentFixture, DefaultMapIsInstalledOnce)
{
    const QString target = Environment::MapsFolder() + QStringLiteral("default.env");
    // SetUp has removed the Maps folder, so installing must create it as well.
    ASSERT_TRUE(Environment::InstallDefaultMap());
    EXPECT_EQ(FileBytes(target), FileBytes(QStringLiteral(":/resource/default.env")));
    WriteMapFile(QStringLiteral("default"), "the user's own");
    // Finding a file already there counts as success, whatever it contains.
    ASSERT_TRUE(Environment::InstallDefaultMap());
    EXPECT_EQ(FileBytes(target), QByteArray("the user's own")) << "an existing map is kept";
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
