#include "formats/io/FileNameEscapes.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

TEST(FileNameEscapesTest, EncodeAndDecodeNames)
{
    struct
    {
        QString plain;
        QString encoded;
    } cases[] = {
        {QStringLiteral("Default Substrate"), QStringLiteral("Default Substrate")},
        {QStringLiteral("a/b.c"), QStringLiteral("a%2Fb%2Ec")},
        {QStringLiteral("\"*+,/:;<=>?\\[]|.%@$^&"),
         QStringLiteral("%22%2A%2B%2C%2F%3A%3B%3C%3D%3E%3F%5C%5B%5D%7C%2E%25%40%24%5E%26")},
        {QString(QChar(0xA3)) + QStringLiteral("5 - é"), QStringLiteral("%A35 - é")},
        {QStringLiteral("keep_these-chars(1)!#~'"), QStringLiteral("keep_these-chars(1)!#~'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain.toStdString());
        EXPECT_EQ(ka::EncodeFileNameCharacters(c.plain), c.encoded);
        EXPECT_EQ(ka::DecodeHexEscapes(c.encoded), c.plain);
    }

    struct
    {
        QString text;
        QString decoded;
    } decodes[] = {
        {QStringLiteral("%41%62"), QStringLiteral("Ab")},
        {QStringLiteral("x%2"), QStringLiteral("x")},     // a "%" among the last two is dropped with its tail
        {QStringLiteral("x%"), QStringLiteral("x")},
        {QStringLiteral("%4G!"), QStringLiteral("\x04!")}, // read as far as the pair is hexadecimal
        {QStringLiteral("%zz!"), QString(QChar(0)) + QStringLiteral("!")},
    };
    for (const auto& c : decodes) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ka::DecodeHexEscapes(c.text), c.decoded);
    }
}

TEST(FileNameEscapesTest, CollectNamesBySuffixWalksSubfolders)
{
    const QString root = ka::testing::MakeTempFolder(QStringLiteral("names"));
    QDir(root).mkpath(QStringLiteral("sub/deeper"));
    QDir(root).mkpath(QStringLiteral("folder.sss"));
    for (const QString& name : {QStringLiteral("a%2Fb%2Ec.sss"), QStringLiteral("sub/Two.sss"),
                                QStringLiteral("sub/deeper/Three.SUB"), QStringLiteral("sub/deeper/Four.sub"),
                                QStringLiteral("Other.mat"), QStringLiteral(".hidden.sss")}) {
        QFile file(root + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList names = ka::CollectNamesBySuffix(root, {QStringLiteral("sss"), QStringLiteral("sub")});
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Four"), QStringLiteral("Two"), QStringLiteral("a/b.c")}));
    EXPECT_TRUE(ka::CollectNamesBySuffix(root + QStringLiteral("/missing"), {QStringLiteral("sss")}).isEmpty());
}

} // namespace
