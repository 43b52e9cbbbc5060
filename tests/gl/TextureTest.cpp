/*
 * Exercises Texture on a live OpenGL context: creation, parameters, uploads from images, files,
 * crosses and floats, mipmaps, read-back and block compression. A check usually uploads through a
 * Make function and then reads the result back, through GetImage or by raw GL calls on the work
 * unit, so the object's own report is compared with what the driver holds. TextureTest sets the
 * support override to 0 for its whole run, while TextureCompressionTest sets it to -1 and skips
 * when the driver lacks the block formats. The block compressor is also run alone, without a
 * context, to compare one thread with eight.
 */
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/TextureBlocks.h"
#include "gl/GLFormats.h"
#include "gl/Texture.h"
#include "lighting/image/FloatImage.h"
#include "model/core/Exception.h"

#include "support/CaughtException.h"
#include "support/GLTestFixture.h"
#include "support/HostileInput.h"
#include "support/ResourceCost.h"
#include "support/TestEnvironment.h"
#include "support/ThreadAllowance.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>
#include <QRandomGenerator>

#include <squish.h>
#include <tbb/task_arena.h>

#include <cstring>

namespace {

using ka::RenderContext;
using ka::Texture;

// Fixture for the uncompressed paths. Its two query helpers ask GL rather than the Texture, and
// both end with the target unbound on the work unit, so a test that needs the texture bound must
// bind it again after a query.
class TextureTest : public ka::testing::GLTestFixture
{
protected:
    // The plain (uncompressed) paths, whatever the driver offers.
    void SetUp() override
    {
        // The base class goes first because it provides the context that the next line tests for.
        GLTestFixture::SetUp();
        if (context())
            Texture::OverrideSupport(0, 0, 0);
    }
    void TearDown() override
    {
        // The override belongs to the class and not to one texture, so it would carry over into
        // later tests if it were not put back to -1. This happens before the base TearDown, while
        // a context can still be current.
        if (context() && QOpenGLContext::currentContext())
            Texture::OverrideSupport(-1, -1, -1);
        GLTestFixture::TearDown();
    }

    GLint Parameter(const QSharedPointer<Texture>& t, GLenum name)
    {
        // GL writes nothing when a query fails, so a failed query reads as 0.
        GLint value = 0;
        // The active unit stays changed after this call. A test that works on another unit has to
        // select that unit again after each query.
        gl()->glActiveTexture(Texture::WorkUnit());
        gl()->glBindTexture(t->Target(), t->Name());
        gl()->glGetTexParameteriv(t->Target(), name, &value);
        gl()->glBindTexture(t->Target(), 0);
        return value;
    }

    // GL reports width 0 for a level that was never specified, so a correct width also proves that
    // the level exists.
    GLint LevelWidth(const QSharedPointer<Texture>& t, int level)
    {
        GLint value = 0;
        gl()->glActiveTexture(Texture::WorkUnit());
        gl()->glBindTexture(t->Target(), t->Name());
        gl()->glGetTexLevelParameteriv(t->Target(), level, GL_TEXTURE_WIDTH, &value);
        gl()->glBindTexture(t->Target(), 0);
        return value;
    }
};

TEST_F(TextureTest, MakeSpecifiesEveryLevel)
{
    // The fourth argument is the index of the last level, not a count: 2 gives three images with
    // widths 64, 32 and 16.
    const auto t = Texture::Make(64, 32, 2, 2, 0);
    EXPECT_EQ(t->Target(), GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(LevelWidth(t, 0), 64);
    EXPECT_EQ(LevelWidth(t, 1), 32);
    EXPECT_EQ(LevelWidth(t, 2), 16);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_MAX_LEVEL), 2);
    // The lower levels exist but are not sampled yet. A mipmap filter has to be asked for, as the
    // next test does with SetFilter(2).
    EXPECT_EQ(Parameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    // Rectangle textures have no mipmaps in GL, so the 5 levels asked for are dropped and
    // MipLevels reports 0.
    const auto rectangle = Texture::Make(40, 30, 1, 5, Texture::Rectangle);
    EXPECT_EQ(rectangle->Target(), GLenum(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(rectangle->MipLevels(), 0);

    const auto depth = Texture::Make(16, 16, 8, 0, 0);
    EXPECT_EQ(Parameter(depth, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    // An error left by earlier calls does not fail the upload; an upload GL refuses does.
    gl()->glEnable(GL_TEXTURE_2D);
    // In a core profile GL_TEXTURE_2D is not a valid capability for glEnable, so the call above
    // leaves GL_INVALID_ENUM pending. Make must not take that stale error for its own.
    EXPECT_EQ(Texture::Make(8, 8, 2, 0, 0)->Width(), 8);
    // 1 << 20 is 1048576 texels, a width the test counts on the driver to refuse.
    const int tooLarge = 1 << 20;
    EXPECT_EQ(ka::testing::CaughtException([&] { Texture::Make(tooLarge, 4, 2, 0, 0); }).Code(), 2);
    EXPECT_EQ(ka::testing::CaughtException([&] { Texture::MakeFromImage(QImage(tooLarge, 1, QImage::Format_RGB32), 0); }).Code(), 2);

    // Both sides are powers of two, so only the rule that a cube must be square can refuse this
    // one.
    const ka::Exception cube = ka::testing::CaughtException([] { Texture::Make(256, 128, 4, 0, 0); });
    EXPECT_EQ(cube.Code(), 2);
    EXPECT_TRUE(cube.Message().startsWith(QStringLiteral("Cubemaps must be square and power of 2, texture is 256 x 128")));
    // A type number that Make does not accept gives code 1, which keeps it apart from the code 2
    // of a refused size.
    EXPECT_EQ(ka::testing::CaughtException([] { Texture::Make(4, 4, 19, 0, 0); }).Code(), 1);
}

TEST_F(TextureTest, SettersQueueUntilTheFirstBindThenActAtOnce)
{
    // Three setters leave six pending parameters, which fits two GL parameters each: min and mag
    // filter, wrap S and T, compare mode and function.
    const auto t = Texture::Make(16, 16, 2, 4, 0);
    t->SetFilter(2);
    t->SetWrap(5, QColor());
    t->SetCompareMode(1, 9);
    EXPECT_EQ(t->PendingParameterCount(), 6);
    // GL still holds the filter set at creation, so the setters have sent nothing so far.
    EXPECT_EQ(Parameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    gl()->glActiveTexture(GL_TEXTURE0 + 1);
    // The first Bind empties the queue into GL. The queries below show what the numbers became:
    // filter 2 is GL_LINEAR_MIPMAP_LINEAR, wrap 5 is GL_REPEAT and the compare call gives
    // GL_NEVER.
    t->Bind();
    EXPECT_TRUE(t->IsBound());
    EXPECT_EQ(t->PendingParameterCount(), 0);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_COMPARE_FUNC), GL_NEVER);

    // After the bind, setters act on the texture bound to the target on the active unit.
    gl()->glActiveTexture(GL_TEXTURE0 + 1);
    // Parameter ended by unbinding the target on the work unit, so the texture is bound explicitly
    // here. Otherwise the setter could change a different texture.
    gl()->glBindTexture(GL_TEXTURE_2D, t->Name());
    t->SetWrapS(2, QColor(255, 0, 0));
    EXPECT_EQ(t->PendingParameterCount(), 0);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    GLfloat border[4] = {};
    // The query just above unbound the target again, so it needs another bind before the border is
    // read. The red component 255 arrives as 1.0.
    gl()->glBindTexture(GL_TEXTURE_2D, t->Name());
    gl()->glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_EQ(border[0], 1.0f);
    EXPECT_EQ(border[1], 0.0f);

    // This texture has no levels beyond 0, so the mipmap filter 2 is refused with code 6. Filter 3
    // is accepted here but queues nothing.
    const auto plain = Texture::Make(8, 8, 2, 0, 0);
    EXPECT_EQ(ka::testing::CaughtException([&] { plain->SetFilter(2); }).Code(), 6);
    plain->SetFilter(3);
    EXPECT_EQ(plain->PendingParameterCount(), 0);
    plain->SetFilter(0);
    // The queue can also be emptied without a Bind: GL then holds GL_NEAREST while IsBound remains
    // false.
    plain->ApplyPendingParameters();
    EXPECT_FALSE(plain->IsBound());
    EXPECT_EQ(Parameter(plain, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(TextureTest, ImagesLoadBottomRowFirstAndChooseTheirFormat)
{
    // Every pixel is opaque, so although the QImage format has alpha, the texture becomes type 1
    // with GL_RGB8.
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(0, 0, qRgba(200, 100, 50, 255));
    auto t = Texture::MakeFromImage(image, 0);
    EXPECT_EQ(t->Type(), 1);
    EXPECT_EQ(t->InternalFormat(), GLenum(GL_RGB8));
    // GetImage returns texture rows in order. The marker from image row 0 therefore comes back in
    // row 1 of this two-row image, which shows that the bottom row was uploaded first.
    const QImage back = t->GetImage(0, 0);
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(QColor(back.pixel(0, 1)), QColor(200, 100, 50));
    EXPECT_EQ(QColor(back.pixel(0, 0)), QColor(10, 20, 30));

    // A single pixel with alpha 254 is enough to select type 2. It sits in image row 1, so it is
    // read back from row 0.
    image.setPixel(3, 1, qRgba(1, 2, 3, 254));
    t = Texture::MakeFromImage(image, 0);
    EXPECT_EQ(t->Type(), 2);
    EXPECT_EQ(QColor::fromRgba(t->GetImage(0, 0).pixel(3, 0)).alpha(), 254);

    // A greyscale image becomes one channel even when two are requested through the flag.
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(7);
    EXPECT_EQ(Texture::MakeFromImage(grey, Texture::RedGreenChannels)->InternalFormat(), GLenum(GL_R8));

    // Two-channel loads carry the red and green bytes.
    QImage rg(4, 4, QImage::Format_RGB32);
    rg.fill(qRgb(11, 22, 33));
    const auto twoChannels = Texture::MakeFromImage(rg, Texture::RedGreenChannels);
    EXPECT_EQ(twoChannels->InternalFormat(), GLenum(GL_RG8));
    uchar texels[32] = {};
    gl()->glActiveTexture(Texture::WorkUnit());
    gl()->glBindTexture(GL_TEXTURE_2D, twoChannels->Name());
    // A row is 4 texels of 2 bytes, so 8 bytes. An alignment of 4 adds no padding, and the four
    // rows fill the 32-byte buffer exactly. A larger alignment left by other code could write past
    // it.
    gl()->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl()->glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_UNSIGNED_BYTE, texels);
    gl()->glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(texels[0], 11);
    EXPECT_EQ(texels[1], 22);

    // A 16-colour table uploads through the table.
    QImage indexed(4, 4, QImage::Format_Indexed8);
    QVector<QRgb> table(16, qRgb(0, 0, 0));
    table[3] = qRgb(90, 160, 250);
    indexed.setColorTable(table);
    // On an indexed image fill takes a table index, so each pixel means entry 3. Uploading the raw
    // indices would give the value 3 instead of 90, 160, 250.
    indexed.fill(3);
    EXPECT_EQ(QColor(Texture::MakeFromImage(indexed, 0)->GetImage(0, 0).pixel(1, 1)), QColor(90, 160, 250));

    const ka::Exception format = ka::testing::CaughtException([] { Texture::MakeFromImage(QImage(4, 4, QImage::Format_RGB888), 0); });
    EXPECT_EQ(format.Code(), 3);
    // A file that can't be read ends in the same code 3 as an unsupported pixel format. The
    // message puts the path in front, so the two can be told apart.
    const QString path = QStringLiteral("/nonexistent/label.png");
    const ka::Exception file = ka::testing::CaughtException([&] { Texture::MakeFromFile(path, 0); });
    EXPECT_EQ(file.Code(), 3);
    EXPECT_TRUE(file.Message().startsWith(QStringLiteral("Unable to load file ") + path + QStringLiteral(", Unable to handle source image format")));
}

// A texture made from a file reads it with the picture loader: each TIFF every road must refuse
// gives the file error within the hostile inputs' bounds; a whole TIFF uploads at its size.
TEST_F(TextureTest, TexturesFromFilesTakeThePictureChecks)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("texture-files"));
    QList<std::pair<QByteArray, QByteArray>> rows = ka::testing::HostileTiffs();
    // The good file goes through the same loop as the bad ones, which shows that the loader does
    // not simply refuse every TIFF.
    rows.append({"whole-jpeg", ka::testing::JpegTiff(ka::testing::PhotoLikePicture(64, 48))});
    for (const auto& [name, bytes] : rows) {
        // An empty entry means the sample was not produced. The test stops here, since an empty
        // file would be refused for the wrong reason.
        ASSERT_FALSE(bytes.isEmpty()) << "tiffcp";
        const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".tif");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << name.constData();
        // Closing flushes the buffered bytes, so the loader sees the complete file.
        file.close();
        QSharedPointer<Texture> texture;
        // The placeholder text does not match the expected message, so it can't pass for a real
        // refusal.
        ka::Exception error(QStringLiteral("not read"));
        // Only the load is measured. Building and writing the sample stay outside the cost.
        const ka::testing::Cost cost = ka::testing::Measure([&] {
            error = ka::testing::CaughtException([&] { texture = Texture::MakeFromFile(path, 0); });
        });
        if (name == "whole-jpeg") {
            ASSERT_TRUE(texture) << error.Message().toStdString();
            EXPECT_EQ(texture->Width(), 64);
            EXPECT_EQ(texture->Height(), 48);
            continue;
        }
        ka::testing::ExpectHostileInputBounds(cost, QStringLiteral("texture from ") + QFileInfo(path).fileName());
        EXPECT_FALSE(texture) << name.constData();
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Unable to load file ") + path)) << name.constData();
    }
}

TEST_F(TextureTest, MipmapsResizeAndReadBackLimits)
{
    const auto wide = Texture::Make(256, 64, 2, 0, 0);
    // The request for 10 levels is cut to what the shorter side allows: 64 halves 6 times to reach
    // 1. GL itself would permit 8 levels for a width of 256. A side of 1 leaves no levels at all,
    // as the thin texture below shows.
    EXPECT_EQ(wide->GenerateMipmaps(10), 6);
    EXPECT_EQ(wide->MipLevels(), 6);
    EXPECT_EQ(Parameter(wide, GL_TEXTURE_MAX_LEVEL), 6);
    const auto thin = Texture::Make(1, 256, 2, 0, 0);
    EXPECT_EQ(thin->GenerateMipmaps(10), 0);

    const auto t = Texture::Make(2, 2, 2, 0, 0);
    const uchar pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
    // The raw bytes are tightly packed RGBA in texture order with no flip, so the fourth texel, 9,
    // 9, 9, is read back at (1, 1).
    t->Resize(2, 2, pixels, 0);
    const QImage back = t->GetImage(0, 0);
    EXPECT_EQ(QColor(back.pixel(1, 1)), QColor(9, 9, 9));
    // With no pixel data the storage is only resized and its contents are undefined, so just the
    // sizes are checked.
    t->Resize(4, 3, nullptr, -1);
    EXPECT_EQ(t->Width(), 4);
    EXPECT_EQ(t->GetImage(0, 0).size(), QSize(4, 3));
    // Asking for a level that does not exist throws, whereas types 0 and 8 below give a null image
    // without an exception.
    EXPECT_EQ(ka::testing::CaughtException([&] { t->GetImage(1, 0); }).Code(), 6);
    EXPECT_TRUE(Texture::Make(4, 4, 0, 0, 0)->GetImage(0, 0).isNull());
    EXPECT_TRUE(Texture::Make(4, 4, 8, 0, 0)->GetImage(0, 0).isNull());
}

TEST_F(TextureTest, CubeReadBackPlacesFacesInTheCross)
{
    const auto cube = Texture::Make(2, 2, 4, 0, 0);
    gl()->glActiveTexture(Texture::WorkUnit());
    gl()->glBindTexture(GL_TEXTURE_CUBE_MAP, cube->Name());
    for (int face = 0; face < 6; ++face) {
        // Red runs from 40 for face 0 to 240 for face 5. It fits a byte and is never 0, so a face
        // that was not written would show up.
        const uchar value = uchar(40 * (face + 1));
        const uchar texels[16] = {value, 0, 0, 255, value, 0, 0, 255, value, 0, 0, 255, value, 0, 0, 255};
        // The six face targets are consecutive enum values in the order +X, -X, +Y, -Y, +Z, -Z, so
        // adding the index selects the face.
        gl()->glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    }
    gl()->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    const QImage cross = cube->GetImage(0, 0);
    // Layout 0 is four cells wide and three high, so faces of 2 texels give 8 x 6.
    ASSERT_EQ(cross.size(), QSize(8, 6));
    struct Cell
    {
        int x, y, face;
    };
    // Each entry is the top-left pixel of a cell, followed by the face expected there. Face 0, for
    // example, starts at pixel (4, 2), which is column 2, row 1.
    for (const Cell& c : {Cell{4, 2, 0}, Cell{0, 2, 1}, Cell{2, 0, 2}, Cell{2, 4, 3}, Cell{6, 2, 4}, Cell{2, 2, 5}})
        EXPECT_EQ(qRed(cross.pixel(c.x, c.y)), 40 * (c.face + 1)) << "face " << c.face;
    // Cells that hold no face are filled with white.
    EXPECT_EQ(QColor(cross.pixel(0, 0)), QColor(Qt::white));
}

// A cross with a distinct colour in every face cell and a marker in each cell's top-left texel.
QImage Cross(int layout, int s)
{
    // Layout 0 is 4 x 3 cells, layout 1 is 3 x 4 and layout 2 is a strip of 6 x 1.
    const QSize size = layout == 0 ? QSize(4 * s, 3 * s) : layout == 1 ? QSize(3 * s, 4 * s) : QSize(6 * s, s);
    QImage cross(size, QImage::Format_RGB32);
    // The round trip compares whole images, so the unused cells must have the white that GetImage
    // puts there.
    cross.fill(Qt::white);
    // Indexed by layout, then by face in GL order, giving column and row of the cell. Layouts 0
    // and 1 differ only in face 4, which moves from (3, 1) to (1, 3).
    static const int cells[3][6][2] = {{{2, 1}, {0, 1}, {1, 0}, {1, 2}, {3, 1}, {1, 1}},
                                       {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 3}, {1, 1}},
                                       {{3, 0}, {1, 0}, {0, 0}, {4, 0}, {5, 0}, {2, 0}}};
    for (int face = 0; face < 6; ++face) {
        const int x0 = cells[layout][face][0] * s;
        const int y0 = cells[layout][face][1] * s;
        // Red identifies the face, green the column and blue the row, so a flipped or rotated face
        // changes the picture as surely as a misplaced one. With s = 4, the last texel of face 5
        // is 150, 70, 70.
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                cross.setPixel(x0 + x, y0 + y, qRgb(30 * face, 10 + x * 20, 10 + y * 20));
    }
    return cross;
}

TEST_F(TextureTest, CrossesRoundTripInEveryLayout)
{
    for (int layout = 0; layout < 3; ++layout) {
        const QImage cross = Cross(layout, 4);
        const auto cube = Texture::MakeCubeFromCross(cross, layout, 0);
        EXPECT_EQ(cube->Target(), GLenum(GL_TEXTURE_CUBE_MAP));
        EXPECT_EQ(cube->Type(), 3);
        // QImage treats images of different formats as unequal, so the result is converted to the
        // source format before the comparison.
        EXPECT_EQ(cube->GetImage(0, layout).convertToFormat(QImage::Format_RGB32), cross) << "layout " << layout;
    }
    // The faces would be 100 texels wide, which is not a power of two, so they are scaled to 128.
    // The image is never filled because only the size matters.
    const auto scaled = Texture::MakeCubeFromCross(QImage(400, 300, QImage::Format_RGB32), 0, 0);
    EXPECT_EQ(scaled->Width(), 128);
    EXPECT_EQ(scaled->Height(), 128);
    // 401 does not divide by the four columns of layout 0, so no whole face size exists and the
    // cross is refused.
    const ka::Exception refused =
        ka::testing::CaughtException([] { Texture::MakeCubeFromCross(QImage(401, 300, QImage::Format_RGB32), 0, 0); });
    EXPECT_EQ(refused.Code(), 3);
    EXPECT_TRUE(refused.Message().startsWith(QStringLiteral("Invalid size for horizontal crossmap 401, 300")));

    // One cross is given per level, with faces of 4 and then 2 texels. MipLevels is again the
    // index of the last level, hence 1.
    const auto levels = Texture::MakeCubeFromCrosses({Cross(0, 4), Cross(0, 2)}, 0, 0);
    EXPECT_EQ(levels->MipLevels(), 1);
    EXPECT_EQ(levels->GetImage(1, 0).convertToFormat(QImage::Format_RGB32), Cross(0, 2));
    // A cube texture loaded as 2D at a level is refused; at level -1 it is remade.
    EXPECT_EQ(ka::testing::CaughtException([&] { levels->Load(Cross(0, 2), 1, 0); }).Code(), 4);
    // GL ties a texture name to the target of its first bind, so turning a cube into a 2D texture
    // needs a new name.
    levels->Load(Cross(0, 2), -1, 0);
    EXPECT_EQ(levels->Target(), GLenum(GL_TEXTURE_2D));
}

TEST_F(TextureTest, FloatImagesUploadEveryChannelCount)
{
    struct Case
    {
        int channels;
        int tag;
        GLenum format;
        GLenum internal;
        float stored; // what the first value 0.5 becomes
    };
    // The tag can change the values as well as the layout: three channels with tag 1 are stored as
    // two, and 0.5 turns into 0.75. Both numbers are exact in half floats, so storing them loses
    // nothing.
    const Case cases[] = {
        {1, 0, GL_RED, GL_R16F, 0.5f},
        {2, 0, GL_RG, GL_RG16F, 0.5f},
        {3, 0, GL_RGB, GL_RGB16F, 0.5f},
        {4, 0, GL_RGBA, GL_RGBA16F, 0.5f},
        {3, 1, GL_RG, GL_RG16F, 0.75f},
    };
    for (const Case& c : cases) {
        ka::FloatImage image(2, 2, c.channels, c.tag);
        // Rows are filled through ScanLine with 2 * channels floats each, for example 6 for three
        // channels.
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 2 * c.channels; ++i)
                image.ScanLine(y)[i] = 0.5f;
        const auto t = Texture::MakeFromFloatImage(image, 0);
        EXPECT_EQ(t->Format(), c.format) << c.channels;
        EXPECT_EQ(t->InternalFormat(), c.internal) << c.channels;
        float texel[4] = {-1, -1, -1, -1};
        // Reading back as RGBA always gives 2 x 2 x 4 = 16 floats, whatever the stored channel
        // count, because GL fills in the absent ones. The -1 start value matches no expected
        // result, so a failed read is noticed.
        std::vector<float> all(16, -1.0f);
        gl()->glActiveTexture(Texture::WorkUnit());
        gl()->glBindTexture(GL_TEXTURE_2D, t->Name());
        gl()->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, all.data());
        std::copy(all.begin(), all.begin() + 4, texel);
        gl()->glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_FLOAT_EQ(texel[0], c.stored) << c.channels << " channels, tag " << c.tag;
    }
}

// Fixture for block compression. Its helpers give two independent views of the same blocks: what
// the GPU samples and what libsquish decodes.
class TextureCompressionTest : public ka::testing::GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        // Without a context there are no extensions to ask for.
        if (!context())
            return;
        Texture::OverrideSupport(-1, -1, -1);
        const QStringList extensions = ka::GLExtensions();
        // Both extensions are required, as the colour blocks come from S3TC and the single-channel
        // blocks from RGTC. A skip in SetUp keeps the test body from running.
        if (!extensions.contains(QStringLiteral("GL_EXT_texture_compression_s3tc"))
            || !extensions.contains(QStringLiteral("GL_ARB_texture_compression_rgtc")))
            GTEST_SKIP() << "the driver lists no S3TC or RGTC";
    }

    // The texels as a shader fetches them, texture row 0 first, RGBA bytes.
    QByteArray Sampled(const QSharedPointer<Texture>& t)
    {
        // The target has the size of the texture, so each fragment stands for one texel. The
        // fragment centre (0.5, 0.5) truncates to texel (0, 0), and texelFetch applies no filter
        // or wrap.
        BindTarget(t->Width(), t->Height());
        RenderContext::SetViewport(QRect(0, 0, t->Width(), t->Height()));
        const auto program = ka::ShaderProgram::Create(
            QStringList{QStringLiteral("#version 150"), QStringLiteral("in vec2 a_vertex;"),
                        QStringLiteral("void main() { gl_Position = vec4(a_vertex, 0.0, 1.0); }")},
            QStringList{QStringLiteral("#version 150"), QStringLiteral("uniform sampler2D us_tex;"),
                        QStringLiteral("out vec4 o_colour;"),
                        QStringLiteral("void main() { o_colour = texelFetch(us_tex, ivec2(gl_FragCoord.xy), 0); }")},
            {});
        RenderContext::UseProgram(program);
        RenderContext::BindTexture(t, program->GetTextureUnit(QStringLiteral("us_tex")));
        RenderContext::DrawFullScreenQuad();
        RenderContext::UseProgram({});
        QByteArray pixels(t->Width() * t->Height() * 4, '\0');
        // glReadPixels starts with the bottom row, which was drawn from texture row 0. RGBA rows
        // are multiples of 4 bytes, so the default pack alignment adds no padding.
        gl()->glReadPixels(0, 0, t->Width(), t->Height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // libsquish's decode of the blocks, texture row 0 first, RGBA bytes.
    static QByteArray Decoded(const QByteArray& blocks, int width, int height, int flags, int blockBytes)
    {
        QByteArray pixels(width * height * 4, '\0');
        const auto* block = reinterpret_cast<const uchar*>(blocks.constData());
        // Blocks follow each other left to right and then row by row, each covering 4 x 4 texels.
        // Width and height must be multiples of 4, or the remaining texels would stay 0.
        for (int by = 0; by < height / 4; ++by) {
            for (int bx = 0; bx < width / 4; ++bx, block += blockBytes) {
                squish::u8 rgba[64];
                if (flags == squish::kBc4) {
                    // libsquish 1.15 decodes no BC4, but a BC4 block is exactly a DXT5 alpha block.
                    squish::u8 dxt5[16] = {};
                    // The alpha half is the first 8 bytes of a DXT5 block. The colour half stays
                    // zero, and the decoded alpha is then copied into red, the only channel
                    // compared for BC4.
                    std::memcpy(dxt5, block, 8);
                    squish::Decompress(rgba, dxt5, squish::kDxt5);
                    for (int i = 0; i < 16; ++i)
                        rgba[4 * i] = rgba[4 * i + 3];
                } else {
                    squish::Decompress(rgba, block, flags);
                }
                // Places texel i of the block in the full image. For width 128, block column 1,
                // block row 0 and i = 5, the texel is row 1, column 5, so index 133 and byte
                // offset 532.
                for (int i = 0; i < 16; ++i)
                    std::memcpy(pixels.data() + ((by * 4 + i / 4) * width + bx * 4 + i % 4) * 4, rgba + 4 * i, 4);
            }
        }
        return pixels;
    }

    // GL rejects this query for an uncompressed level and leaves the value alone, so 0 means that
    // no compression took place.
    GLint CompressedSize(const QSharedPointer<Texture>& t)
    {
        GLint size = 0;
        gl()->glActiveTexture(Texture::WorkUnit());
        gl()->glBindTexture(GL_TEXTURE_2D, t->Name());
        gl()->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        gl()->glBindTexture(GL_TEXTURE_2D, 0);
        return size;
    }
};

QImage NoisyImage(int size, QImage::Format format, bool alpha)
{
    QImage image(size, size, format);
    // The fixed seed repeats the same noise on every call, so two images built with equal
    // arguments are identical.
    QRandomGenerator random(17);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int n = int(random.bounded(40));
            // Alpha runs from 64 + 0 to 64 + 191 = 255, so it varies but never reaches 0. The
            // noise goes into green and alpha, which keeps blocks from being plain gradients.
            image.setPixel(x, y, qRgba(2 * x % 256, (y * 3 + n) % 256, (x + y) % 256, alpha ? 64 + (x * 7 + n) % 192 : 255));
        }
    return image;
}

TEST_F(TextureCompressionTest, BlocksMatchTheReferenceDecoder)
{
    struct Case
    {
        QImage image;
        GLenum format;
        int squishFlags;
        int blockBytes;
        GLint size;
        int channels; // compared
    };
    QImage grey(128, 128, QImage::Format_Grayscale8);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            grey.scanLine(y)[x] = uchar((x * 5 + y * 3) % 256);
    // 128 x 128 texels are 32 x 32 = 1024 blocks, which makes 8192 bytes at 8 bytes a block and
    // 16384 at 16.
    const Case cases[] = {
        {NoisyImage(128, QImage::Format_RGB32, false), 0x83F0, squish::kDxt1, 8, 8192, 3},
        {NoisyImage(128, QImage::Format_ARGB32, true), 0x83F3, squish::kDxt5, 16, 16384, 4},
        {grey, 0x8DBB, squish::kBc4, 8, 8192, 1},
    };
    for (const Case& c : cases) {
        const auto t = Texture::MakeFromImage(c.image, 0);
        // If the upload had stayed uncompressed, comparing it with decoded blocks would mean
        // nothing, so the test stops here.
        ASSERT_EQ(t->Format(), c.format);
        EXPECT_EQ(CompressedSize(t), c.size);
        const GLenum plain = c.format == 0x83F0 ? GL_RGB : c.format == 0x83F3 ? GL_RGBA : GL_RED;
        // Repeats the conversion and compression outside Texture, so the reference comes from the
        // blocks and not from the uploaded texture.
        const QByteArray blocks = ka::CompressImageRows(ka::ConvertImageRows(c.image, plain), 128, 128, plain, nullptr);
        const QByteArray expected = Decoded(blocks, 128, 128, c.squishFlags, c.blockBytes);
        const QByteArray sampled = Sampled(t);
        // Counts the channel values that are off by more than 1. Decoders may round interpolated
        // colours differently, so a difference of 1 is accepted, and one total replaces thousands
        // of separate failures.
        int differing = 0;
        for (int i = 0; i < 128 * 128; ++i)
            for (int k = 0; k < c.channels; ++k)
                differing += std::abs(int(uchar(sampled[4 * i + k])) - int(uchar(expected[4 * i + k]))) > 1 ? 1 : 0;
        EXPECT_EQ(differing, 0) << "format " << c.format;
    }
}

// Uses no fixture because the compressor works on plain bytes and needs no GL context.
TEST(TextureBlocksTest, EightThreadsGiveTheBytesOfOne)
{
    // Not square, so rows of blocks placed by column count or swapped between tasks would show.
    const QImage image = NoisyImage(1024, QImage::Format_ARGB32, true).copy(0, 0, 512, 1024);
    for (const GLenum format : {GLenum(GL_RGB), GLenum(GL_RGBA), GLenum(GL_RED)}) {
        const QByteArray rows = ka::ConvertImageRows(image, format);
        const auto compress = [&](int threads) {
            QByteArray blocks;
            // The allowance is a local of the lambda, so it lasts through the execute call and
            // ends before the next run. The arena then limits the work to the given number of
            // threads.
            const ka::testing::ThreadAllowance allowance{size_t(threads)};
            tbb::task_arena(threads).execute([&] { blocks = ka::CompressImageRows(rows, 512, 1024, format, nullptr); });
            return blocks;
        };
        const QByteArray one = compress(1);
        // 512 / 4 = 128 block columns and 1024 / 4 = 256 block rows, at 16 bytes a block for RGBA
        // and 8 for the others.
        ASSERT_EQ(one.size(), 128 * 256 * (format == GL_RGBA ? 16 : 8)) << format;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both byte arrays in full.
        EXPECT_TRUE(compress(8) == one) << format;
    }
}

TEST_F(TextureCompressionTest, OddSizesAndExactTexelsStayUncompressed)
{
    // 130 leaves a remainder of 2 when divided into blocks of 4, so it stays plain. The two 128
    // cases have a size that does compress without flags, so there the flag alone decides.
    EXPECT_EQ(Texture::MakeFromImage(NoisyImage(130, QImage::Format_RGB32, false), 0)->Format(), GLenum(GL_RGB));
    EXPECT_EQ(Texture::MakeFromImage(NoisyImage(128, QImage::Format_RGB32, false), Texture::NoCompression)->Format(),
              GLenum(GL_RGB));
    EXPECT_EQ(Texture::MakeFromImage(NoisyImage(128, QImage::Format_RGB32, false), Texture::Rectangle)->Format(),
              GLenum(GL_RGB));
}

} // namespace
