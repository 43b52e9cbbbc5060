#include "shell/About.h"
#include "shell/Credits.h"

#include "ui_About.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

TEST(AboutTest, HeightFollowsThePictureAndKeysShowTheStamp)
{
    ka::About about(nullptr);
    EXPECT_TRUE(about.windowTitle().startsWith(QStringLiteral("About ")));
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(about.Form().versionLabel->text(), QStringLiteral("Version: 5.5.6 "));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ \\[ Build [A-Z][a-z]{2} [ 0-9]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d\\]$"))
                    .match(about.BuildText())
                    .hasMatch())
        << qPrintable(about.BuildText());
    // The branding picture (200 high) gives 356 - 175 + 200.
    EXPECT_EQ(about.height(), 381);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    ka::testing::KeepScreenshot(about, QStringLiteral("about.png"));
    QPixmap tall(120, 300);
    tall.fill(Qt::darkCyan);
    about.SetPicture(tall);
    EXPECT_EQ(about.height(), 481);
    QTest::keyPress(&about, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(about.Form().versionLabel->text(), about.VersionText() + about.BuildText());
    QTest::keyPress(&about, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(about.Form().versionLabel->text(), about.VersionText() + about.BuildText());
    QTest::keyRelease(&about, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(about.Form().versionLabel->text(), about.VersionText());

    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    const QPixmap before = about.Form().logoLabel->pixmap(Qt::ReturnByValue);
    QTest::keyRelease(&about, Qt::Key_S, all);
    const QPixmap version = about.Form().logoLabel->pixmap(Qt::ReturnByValue);
    EXPECT_FALSE(version.isNull());
    EXPECT_NE(version.cacheKey(), before.cacheKey());
    EXPECT_EQ(about.height(), 356 - 175 + version.height());
    QTest::keyRelease(&about, Qt::Key_S, all);
    EXPECT_EQ(about.height(), 381) << "the branding picture again";

    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_TRUE(about.isVisible()) << "Escape does not close it";
    about.Form().okButton->click();
    EXPECT_FALSE(about.isVisible());
}

TEST(AboutTest, CreditsOpenOnTopAndNameTheLinkedLibraries)
{
    ka::About about(nullptr);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QStringList seen;
    QTimer::singleShot(100, [&seen] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* credits = qobject_cast<ka::Credits*>(top);
            if (!credits || !credits->isVisible())
                continue;
            seen << credits->windowTitle();
            for (const QGroupBox* frame : credits->findChildren<QGroupBox*>())
                seen << frame->objectName() + QLatin1Char('=') + frame->title();
            seen << credits->findChild<QLabel*>(QStringLiteral("pdftronFrameText"))->text();
            ka::testing::KeepScreenshot(*credits, QStringLiteral("credits.png"));
            credits->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        }
    });
    about.Form().creditsButton->click();
    ASSERT_GE(seen.size(), 8);
    EXPECT_EQ(seen.mid(0, 7), QStringList({"Third party credits", "qtFrame=Qt", "assimpFrame=Assimp",
                                           "freeImageFrame=Free Image", "zLibFrame=ZLIB", "libHaruFrame=Lib Haru",
                                           "pdftronFrame=PDF Tron"}));
    EXPECT_TRUE(seen[7].contains(QStringLiteral("MuPDF"))) << "names the library in the vendor's place";
    EXPECT_TRUE(about.isVisible()) << "back to About";
}

} // namespace
