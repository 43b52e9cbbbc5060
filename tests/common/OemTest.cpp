#include "common/Oem.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QString WriteStrings(const QByteArray& xml)
{
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("oem")) + QStringLiteral("/strings.xml");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
    return path;
}

TEST(OemTest, ShippedBranding)
{
    const ka::Oem oem;
    EXPECT_EQ(oem.String(0), QStringLiteral("Zuno"));
    EXPECT_EQ(oem.String(1), QStringLiteral("Trelmark"));
    EXPECT_FALSE(oem.String(2).isEmpty());
    EXPECT_NE(oem.String(2), ka::Oem::NotFound());
    EXPECT_EQ(oem.String(3), QStringLiteral("zun"));
    EXPECT_EQ(oem.String(5), QStringLiteral("Zuno"));
    EXPECT_EQ(oem.String(6), QStringLiteral("0"));
    EXPECT_FALSE(oem.IsSet(6));
    EXPECT_EQ(oem.String(7), ka::Oem::NotFound());
    EXPECT_EQ(oem.String(-1), ka::Oem::NotFound());
}

TEST(OemTest, Images)
{
    const ka::Oem oem;
    struct Case
    {
        int id;
        QSize size;
        bool alpha;
    };
    const Case cases[] = {
        {0, QSize(550, 331), false},
        {1, QSize(256, 256), true},
        {2, QSize(200, 200), true},
        {3, QSize(550, 331), false},
    };
    for (const Case& c : cases) {
        const QPixmap image = oem.Image(c.id);
        ASSERT_FALSE(image.isNull()) << c.id;
        EXPECT_EQ(image.size(), c.size) << c.id;
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha) << c.id;
    }
    EXPECT_TRUE(oem.Image(4).isNull());
    EXPECT_TRUE(oem.Image(-1).isNull());
}

TEST(OemTest, OtherBrandingFiles)
{
    struct Case
    {
        const char* name;
        QByteArray xml;
        QStringList expected; // indices 0..6
    };
    const QString nf = ka::Oem::NotFound();
    const Case cases[] = {
        {"missing company domain",
         R"(<?xml version="1.0" encoding="utf-8"?><Data Applicationname="A" Companyname="B" Projectextension="p" Applicationnamelite="L" Applicationnameshort="S" HybridSupport="1"/>)",
         {"A", "B", nf, "p", "L", "S", "1"}},
        {"lower-case root",
         R"(<?xml version="1.0" encoding="utf-8"?><data Applicationname="A" Companyname="B" Companydomain="d" Projectextension="p" Applicationnamelite="L" Applicationnameshort="S" HybridSupport="0"/>)",
         {"A", "B", "d", "p", "L", "S", "0"}},
        {"missing last attribute",
         R"(<Data Applicationname="A" Companyname="B" Companydomain="d" Projectextension="p" Applicationnamelite="L" Applicationnameshort="S"/>)",
         {"A", "B", "d", "p", "L", "S", nf}},
        {"second Data overwrites",
         R"(<root><Data Applicationname="A"/><Data Applicationname="Z" Companyname="Y"/></root>)",
         {"Z", "Y", nf, nf, nf, nf, nf}},
        {"broken xml keeps what was read", R"(<Data Applicationname="A" Companyname="B"/><oops)",
         {"A", "B", nf, nf, nf, nf, nf}},
    };
    for (const Case& c : cases) {
        const ka::Oem oem(WriteStrings(c.xml));
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(oem.String(i), c.expected.at(i)) << c.name << " index " << i;
    }
    const ka::Oem hybrid(WriteStrings(cases[0].xml));
    EXPECT_TRUE(hybrid.IsSet(6));
}

TEST(OemTest, MissingResourceGivesNotFound)
{
    const ka::Oem oem(QStringLiteral(":/oem/no-such-file.xml"));
    EXPECT_EQ(oem.String(0), ka::Oem::NotFound());
    EXPECT_EQ(oem.String(6), ka::Oem::NotFound());
}

} // namespace
