#include "gl/RenderContext.h"
#include "gl/Texture.h"
#include "model/Exception.h"

#include "support/CaughtException.h"
#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QOpenGLFunctions_3_2_Core>

namespace {

using ka::Texture;

class TextureTest : public ka::testing::GLTestFixture
{
protected:
    GLint Parameter(const QSharedPointer<Texture>& t, GLenum name)
    {
        GLint value = 0;
        gl()->glActiveTexture(Texture::WorkUnit());
        gl()->glBindTexture(t->Target(), t->Name());
        gl()->glGetTexParameteriv(t->Target(), name, &value);
        gl()->glBindTexture(t->Target(), 0);
        return value;
    }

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
    const auto t = Texture::Make(64, 32, 2, 2, 0);
    EXPECT_EQ(t->Target(), GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(LevelWidth(t, 0), 64);
    EXPECT_EQ(LevelWidth(t, 1), 32);
    EXPECT_EQ(LevelWidth(t, 2), 16);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_MAX_LEVEL), 2);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    const auto rectangle = Texture::Make(40, 30, 1, 5, Texture::Rectangle);
    EXPECT_EQ(rectangle->Target(), GLenum(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(rectangle->MipLevels(), 0);

    const auto depth = Texture::Make(16, 16, 8, 0, 0);
    EXPECT_EQ(Parameter(depth, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    const ka::Exception cube = ka::testing::CaughtException([] { Texture::Make(256, 128, 4, 0, 0); });
    EXPECT_EQ(cube.Code(), 2);
    EXPECT_TRUE(cube.Message().startsWith(QStringLiteral("Cubemaps must be square and power of 2, texture is 256 x 128")));
    EXPECT_EQ(ka::testing::CaughtException([] { Texture::Make(4, 4, 19, 0, 0); }).Code(), 1);
}

TEST_F(TextureTest, SettersQueueUntilTheFirstBindThenActAtOnce)
{
    const auto t = Texture::Make(16, 16, 2, 4, 0);
    t->SetFilter(2);
    t->SetWrap(5, QColor());
    t->SetCompareMode(1, 9);
    EXPECT_EQ(t->PendingParameterCount(), 6);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    gl()->glActiveTexture(GL_TEXTURE0 + 1);
    t->Bind();
    EXPECT_TRUE(t->IsBound());
    EXPECT_EQ(t->PendingParameterCount(), 0);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_COMPARE_FUNC), GL_NEVER);

    // After the bind, setters act on the texture bound to the target on the active unit.
    gl()->glActiveTexture(GL_TEXTURE0 + 1);
    gl()->glBindTexture(GL_TEXTURE_2D, t->Name());
    t->SetWrapS(2, QColor(255, 0, 0));
    EXPECT_EQ(t->PendingParameterCount(), 0);
    EXPECT_EQ(Parameter(t, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    GLfloat border[4] = {};
    gl()->glBindTexture(GL_TEXTURE_2D, t->Name());
    gl()->glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_EQ(border[0], 1.0f);
    EXPECT_EQ(border[1], 0.0f);

    const auto plain = Texture::Make(8, 8, 2, 0, 0);
    EXPECT_EQ(ka::testing::CaughtException([&] { plain->SetFilter(2); }).Code(), 6);
    plain->SetFilter(3);
    EXPECT_EQ(plain->PendingParameterCount(), 0);
    plain->SetFilter(0);
    plain->ApplyPendingParameters();
    EXPECT_FALSE(plain->IsBound());
    EXPECT_EQ(Parameter(plain, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(TextureTest, ImagesLoadBottomRowFirstAndChooseTheirFormat)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(0, 0, qRgba(200, 100, 50, 255));
    auto t = Texture::MakeFromImage(image, 0);
    EXPECT_EQ(t->Type(), 1);
    EXPECT_EQ(t->InternalFormat(), GLenum(GL_RGB8));
    const QImage back = t->GetImage(0, 0);
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(QColor(back.pixel(0, 1)), QColor(200, 100, 50));
    EXPECT_EQ(QColor(back.pixel(0, 0)), QColor(10, 20, 30));

    image.setPixel(3, 1, qRgba(1, 2, 3, 254));
    t = Texture::MakeFromImage(image, 0);
    EXPECT_EQ(t->Type(), 2);
    EXPECT_EQ(QColor::fromRgba(t->GetImage(0, 0).pixel(3, 0)).alpha(), 254);

    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(7);
    EXPECT_EQ(Texture::MakeFromImage(grey, Texture::RedGreenChannels)->InternalFormat(), GLenum(GL_R8));

    // A 16-colour table uploads through the table.
    QImage indexed(4, 4, QImage::Format_Indexed8);
    QVector<QRgb> table(16, qRgb(0, 0, 0));
    table[3] = qRgb(90, 160, 250);
    indexed.setColorTable(table);
    indexed.fill(3);
    EXPECT_EQ(QColor(Texture::MakeFromImage(indexed, 0)->GetImage(0, 0).pixel(1, 1)), QColor(90, 160, 250));

    const ka::Exception format = ka::testing::CaughtException([] { Texture::MakeFromImage(QImage(4, 4, QImage::Format_RGB888), 0); });
    EXPECT_EQ(format.Code(), 3);
    const QString path = QStringLiteral("/nonexistent/label.png");
    const ka::Exception file = ka::testing::CaughtException([&] { Texture::MakeFromFile(path, 0); });
    EXPECT_EQ(file.Code(), 3);
    EXPECT_TRUE(file.Message().startsWith(QStringLiteral("Unable to load file ") + path + QStringLiteral(", Unable to handle source image format")));
}

TEST_F(TextureTest, MipmapsResizeAndReadBackLimits)
{
    const auto wide = Texture::Make(256, 64, 2, 0, 0);
    EXPECT_EQ(wide->GenerateMipmaps(10), 6);
    EXPECT_EQ(wide->MipLevels(), 6);
    EXPECT_EQ(Parameter(wide, GL_TEXTURE_MAX_LEVEL), 6);
    const auto thin = Texture::Make(1, 256, 2, 0, 0);
    EXPECT_EQ(thin->GenerateMipmaps(10), 0);

    const auto t = Texture::Make(2, 2, 2, 0, 0);
    const uchar pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
    t->Resize(2, 2, pixels, 0);
    const QImage back = t->GetImage(0, 0);
    EXPECT_EQ(QColor(back.pixel(1, 1)), QColor(9, 9, 9));
    t->Resize(4, 3, nullptr, -1);
    EXPECT_EQ(t->Width(), 4);
    EXPECT_EQ(t->GetImage(0, 0).size(), QSize(4, 3));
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
        const uchar value = uchar(40 * (face + 1));
        const uchar texels[16] = {value, 0, 0, 255, value, 0, 0, 255, value, 0, 0, 255, value, 0, 0, 255};
        gl()->glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    }
    gl()->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    const QImage cross = cube->GetImage(0, 0);
    ASSERT_EQ(cross.size(), QSize(8, 6));
    struct Cell
    {
        int x, y, face;
    };
    for (const Cell& c : {Cell{4, 2, 0}, Cell{0, 2, 1}, Cell{2, 0, 2}, Cell{2, 4, 3}, Cell{6, 2, 4}, Cell{2, 2, 5}})
        EXPECT_EQ(qRed(cross.pixel(c.x, c.y)), 40 * (c.face + 1)) << "face " << c.face;
    EXPECT_EQ(QColor(cross.pixel(0, 0)), QColor(Qt::white));
}

} // namespace
