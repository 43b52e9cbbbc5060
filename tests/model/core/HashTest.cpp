#include "lighting/image/FloatImage.h"
#include "model/core/Hash.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QMatrix4x4>
#include <QString>

namespace {

TEST(HashTest, MurmurHash3MatchesPublishedVectors)
{
    struct Case
    {
        QByteArray data;
        quint32 seed;
        quint32 expected;
    };
    const Case cases[] = {
        {QByteArray(), 0u, 0u},
        {QByteArray(), 1u, 0x514E28B7u},
        {QByteArray(), 0xffffffffu, 0x81F16F39u},
        {QByteArray("\xff\xff\xff\xff", 4), 0u, 0x76293B50u},
        {QByteArray("\x21\x43\x65\x87", 4), 0u, 0xF55B516Bu},
        {QByteArray("\x21\x43\x65\x87", 4), 0x5082EDEEu, 0x2362F9DEu},
        {QByteArray("\x21\x43\x65", 3), 0u, 0x7E4A8634u},
        {QByteArray("\x21\x43", 2), 0u, 0xA0F7B07Au},
        {QByteArray("\x21", 1), 0u, 0x72661CF4u},
        {QByteArray("\0\0\0\0", 4), 0u, 0x2362F9DEu},
        {QByteArray("\0\0\0", 3), 0u, 0x85F0B427u},
        {QByteArray("\0\0", 2), 0u, 0x30F4C306u},
        {QByteArray("\0", 1), 0u, 0x514E28B7u},
        {QByteArray("aaaa"), 0x9747b28cu, 0x5A97808Au},
        {QByteArray("aaa"), 0x9747b28cu, 0x283E0130u},
        {QByteArray("aa"), 0x9747b28cu, 0x5D211726u},
        {QByteArray("a"), 0x9747b28cu, 0x7FA09EA6u},
        {QByteArray("abcd"), 0x9747b28cu, 0xF0478627u},
        {QByteArray("abc"), 0x9747b28cu, 0xC84A62DDu},
        {QByteArray("ab"), 0x9747b28cu, 0x74875592u},
        {QByteArray("Hello, world!"), 0x9747b28cu, 0x24884CBAu},
        {QByteArray("The quick brown fox jumps over the lazy dog"), 0x9747b28cu, 0x2FA826CDu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ka::MurmurHash3(c.data.constData(), c.data.size(), c.seed), c.expected) << c.data.toHex().constData();
}

TEST(HashTest, ContentHashesUseTheFixedSeedAndTheirInputBytes)
{
    const QByteArray utf8 = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e").toUtf8();
    EXPECT_EQ(ka::HashString(QString::fromUtf8(utf8)), ka::MurmurHash3(utf8.constData(), utf8.size(), 0x29071803u));
    EXPECT_EQ(ka::HashString(QString()), ka::MurmurHash3(nullptr, 0, 0x29071803u));
    EXPECT_EQ(ka::HashBytes("abc", 3), ka::MurmurHash3("abc", 3, 0x29071803u));
    EXPECT_EQ(ka::HashByteArray(QByteArray("abc")), ka::HashBytes("abc", 3));

    const QVector<int> ints = {1, -2, 3};
    EXPECT_EQ(ka::HashIntVector(ints), ka::HashBytes(ints.constData(), 12));
    QMatrix4x4 m;
    m.translate(1, 2, 3);
    EXPECT_EQ(ka::HashMatrix(m), ka::HashBytes(m.constData(), 64));

    QImage image(3, 2, QImage::Format_RGB888); // padded scan lines: all bytes as stored count
    image.fill(Qt::red);
    EXPECT_EQ(ka::HashImage(image), ka::HashBytes(image.constBits(), int(image.sizeInBytes())));
    EXPECT_EQ(image.sizeInBytes(), 2 * image.bytesPerLine());

    ka::FloatImage f(2, 2, 3, ka::FloatImage::Tags::Colour);
    f.Fill(0.25f);
    EXPECT_EQ(ka::HashFloatImage(f), ka::HashBytes(f.ConstBits(), 2 * 2 * 3 * 4));
}

TEST(HashTest, EmptyInputsHashToZeroWhereDefined)
{
    EXPECT_EQ(ka::HashImage(QImage()), 0u);
    EXPECT_EQ(ka::HashByteArray(QByteArray()), 0u);
    EXPECT_EQ(ka::HashByteArray(QByteArray("")), 0u);
    EXPECT_EQ(ka::HashIntVector(QVector<int>()), 0u);
    EXPECT_EQ(ka::HashFloatImage(ka::FloatImage()), 0u);
}

} // namespace
