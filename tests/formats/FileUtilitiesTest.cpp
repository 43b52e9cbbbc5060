#include "formats/FileUtilities.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void TouchFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(FileUtilitiesTest, UniqueNameTakesTheSmallestFreeNumber)
{
    struct Case
    {
        QStringList existing;
        QString suffix;
        QString expected;
    };
    const Case cases[] = {
        {{}, {}, QStringLiteral("mov0")},
        {{QStringLiteral("mov0"), QStringLiteral("mov1"), QStringLiteral("mov3")}, {}, QStringLiteral("mov2")},
        // A folder entry takes the name as a file does.
        {{QStringLiteral("dir:mov0")}, {}, QStringLiteral("mov1")},
        // With a suffix the whole name counts: "mov0" alone does not take "mov0.mov".
        {{QStringLiteral("mov0")}, QStringLiteral(".mov"), QStringLiteral("mov0.mov")},
        {{QStringLiteral("mov0.mov"), QStringLiteral("mov1.mov")}, QStringLiteral(".mov"), QStringLiteral("mov2.mov")},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const QString& entry : c.existing) {
            if (entry.startsWith(QLatin1String("dir:")))
                ASSERT_TRUE(QDir(dir.path()).mkdir(entry.mid(4)));
            else
                TouchFile(dir.filePath(entry));
        }
        EXPECT_EQ(ka::FileUtilities::UniqueName(dir.path(), QStringLiteral("mov"), c.suffix), dir.filePath(c.expected))
            << c.existing.join(',').toStdString() << " " << c.suffix.toStdString();
    }
}

} // namespace
