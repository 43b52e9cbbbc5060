/*
 * Checks a dialog that saves a picture with a chosen colour profile. The fixture fills the shared
 * profile folder, clears the remembered settings and builds a small picture; each test then opens
 * dialogs on it and queues the file choice before clicking save. Written files are judged by
 * outside programs, Pillow for size and pixels and exiftool for the embedded profile, so the
 * result does not depend on Qt reading back its own output.
 */
#include "dialogs/Screenshot.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>

namespace {

using ka::testing::ScriptedPrompts;

const char* const kIccFolder = "/usr/share/color/icc/";

/// Pillow's reading (Debian's python3-pil) of a written picture: size, then the colours of its top-left and bottom-right pixels.
QVector<int> ReadBack(const QString& path)
{
    // Prints eight numbers: width, height, then red, green and blue of the two corners. Converting
    // to RGB first gives the same three channels for every file format.
    const QString script = QStringLiteral(
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('RGB')\n"
        "w, h = im.size\n"
        "print(w, h, *im.getpixel((0, 0)), *im.getpixel((w - 1, h - 1)))\n");
    QString output;
    const int code = ka::testing::RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, &output);
    // A failure here does not stop the caller, which therefore checks the number of values before
    // it indexes them.
    EXPECT_EQ(code, 0) << output.toStdString();
    QVector<int> values;
    for (const QString& part : output.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        values.append(part.toInt());
    return values;
}

QString ProfileDescription(const QString& path)
{
    QString output;
    // With -s3 exiftool prints the bare value without a tag name, so trimming the line end is
    // enough to compare it.
    EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("exiftool"),
                                      {QStringLiteral("-s3"), QStringLiteral("-ICC_Profile:ProfileDescription"), path},
                                      &output),
              0);
    return output.trimmed();
}

// Gives each test its own profile folder contents, empty settings and a fresh output folder.
// Settings and profiles are shared with the rest of the program, so both are cleared before and
// after.
class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing tool is reported
        // once and not as many wrong descriptions.
        ASSERT_TRUE(ka::testing::HaveTool(QStringLiteral("exiftool"))) << "scripts/setup installs libimage-exiftool-perl";
        ClearSettings();
        profiles = ka::SharedDataFolder() + QStringLiteral("/ICCProfiles");
        // Profiles left by an earlier run would show up in the lists compared below.
        QDir(profiles).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(profiles));
        // Small valid profiles of icc-profiles-free, under the names the list must sort and filter.
        const struct
        {
            const char* from;
            const char* to;
        } copies[] = {{"sRGB.icc", "a.icc"}, {"compatibleWithAdobeRGB1998.icc", "B.icc"}, {"LStar-RGB.icc", "Profile.ICC"}};
        // a.icc and B.icc tell the sort order: ignoring case puts a first, while plain character
        // order would put B first. Profile.ICC is expected to be left out, as its extension is in
        // capitals.
        for (const auto& c : copies)
            ASSERT_TRUE(QFile::copy(QLatin1String(kIccFolder) + QLatin1String(c.from), profiles + QLatin1Char('/') + QLatin1String(c.to)))
                << c.from << " (icc-profiles-free)";
        // A picture as OpenGL reads it back, rows bottom first: the red last row is the top of the
        // scene.
        picture = QImage(4, 3, QImage::Format_RGB32);
        // Only row 2, the last of three, is red. A file written without turning the rows over
        // would have white at its top left and red at its bottom right.
        picture.fill(Qt::white);
        for (int x = 0; x < 4; ++x)
            picture.setPixelColor(x, 2, Qt::red);
        out = ka::testing::MakeTempFolder(QStringLiteral("shots"));
    }
    void TearDown() override
    {
        ClearSettings();
        QDir(profiles).removeRecursively();
    }
    // Removing a group name from QSettings removes the keys below it too, so the profile, filter
    // and folder go together.
    static void ClearSettings() { ka::AppGlobals::Settings()->remove(QStringLiteral("ScreenShot")); }
    static QStringList Entries(QComboBox* combo)
    {
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries.append(combo->itemText(i));
        return entries;
    }

    QString profiles;
    QString out;
    QImage picture;
};

TEST_F(ScreenshotTest, ListsTheProfilesOfTheSharedDataFolder)
{
    {
        ka::Screenshot dialog(picture, nullptr);
        dialog.show();
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("profileComboBox"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Screenshot"));
        EXPECT_EQ(Entries(combo), (QStringList{QStringLiteral("No Embedded Profile"), QStringLiteral("a"), QStringLiteral("B")}));
        EXPECT_EQ(combo->currentIndex(), 0);
        ka::testing::KeepScreenshot(dialog, QStringLiteral("screenshot.png"));
    }
    // The setting is read when a dialog is built, so each remembered value needs a new dialog.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("ScreenShot/ICCProfile"), QStringLiteral("B"));
    {
        ka::Screenshot dialog(picture, nullptr);
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("profileComboBox"))->currentText(), QStringLiteral("B"));
    }
    ka::AppGlobals::Settings()->setValue(QStringLiteral("ScreenShot/ICCProfile"), QStringLiteral("Gone"));
    {
        ka::Screenshot dialog(picture, nullptr);
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("profileComboBox"))->currentIndex(), 0)
            << "a remembered profile that is gone";
    }
    // Subfolders are searched in their place in the order; a name ends at its first dot.
    ASSERT_TRUE(QDir().mkpath(profiles + QStringLiteral("/more")));
    // c.v2.icc must be listed as c, which tells a cut at the first dot from one at the last, where
    // it would be c.v2.
    ASSERT_TRUE(QFile::copy(QLatin1String(kIccFolder) + QLatin1String("sRGB.icc"), profiles + QStringLiteral("/more/c.v2.icc")));
    ka::Screenshot dialog(picture, nullptr);
    // ProfileNames holds the found profiles alone; the entry for no profile exists only in the
    // combo box.
    EXPECT_EQ(dialog.ProfileNames(), (QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c")}));
    // With the folder gone altogether, the dialog must still open and offer just the entry for no
    // profile.
    QDir(profiles).removeRecursively();
    ka::Screenshot none(picture, nullptr);
    EXPECT_EQ(Entries(none.findChild<QComboBox*>(QStringLiteral("profileComboBox"))),
              QStringList{QStringLiteral("No Embedded Profile")});
}

TEST_F(ScreenshotTest, WritesTheUprightPictureWithTheChosenProfile)
{
    auto& prompts = ScriptedPrompts::Instance();
    // The extension comes from the chosen filter and is added unless the name already ends in it:
    // shot.jpg stays as it is, bare becomes bare.tif, and long.jpeg under the JPEG filter becomes
    // long.jpeg.jpg.
    const struct
    {
        const char* filter;
        const char* name;
        const char* written;
        const char* profile;
        const char* description;
    } cases[] = {
        {"JPEG Files (*.jpg)", "shot.jpg", "shot.jpg", "a", "sRGB"},
        {"PNG Files (*.png)", "shot.png", "shot.png", "a", "sRGB"},
        {"TIFF Files(*.tif)", "shot.tif", "shot.tif", "a", "sRGB"},
        {"TARGA Files(*.tga)", "shot.tga", "shot.tga", "a", ""},
        {"PNG Files (*.png)", "plain.png", "plain.png", "No Embedded Profile", ""},
        {"JPEG Files (*.jpg)", "long.jpeg", "long.jpeg.jpg", "B", "Compatible with Adobe RGB (1998)"},
        {"TIFF Files(*.tif)", "bare", "bare.tif", "c", "sRGB"},
    };
    // The last row of the table picks profile c, which the fixture does not provide.
    ASSERT_TRUE(QDir().mkpath(profiles + QStringLiteral("/more")));
    ASSERT_TRUE(QFile::copy(QLatin1String(kIccFolder) + QLatin1String("sRGB.icc"), profiles + QStringLiteral("/more/c.v2.icc")));
    for (const auto& c : cases) {
        ka::Screenshot dialog(picture, nullptr);
        dialog.show();
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("profileComboBox"));
        combo->setCurrentText(QLatin1String(c.profile));
        // A combo box that is not editable ignores a text it does not list, so a missing profile
        // is caught here and not as a wrong description later.
        ASSERT_EQ(combo->currentText(), QLatin1String(c.profile));
        prompts.AnswerFiles({out + QLatin1Char('/') + QLatin1String(c.name)}, QLatin1String(c.filter));
        dialog.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
        const QString written = out + QLatin1Char('/') + QLatin1String(c.written);
        ASSERT_TRUE(QFile::exists(written)) << c.written;
        EXPECT_EQ(dialog.FileName(), written);
        const QVector<int> seen = ReadBack(written);
        // Guards the indexing below, since a failed read gives fewer values.
        ASSERT_EQ(seen.size(), 8) << c.written;
        // Values 0 and 1 are the size, 2 to 4 the top-left colour and 5 to 7 the bottom-right
        // colour.
        EXPECT_EQ(seen[0], 4);
        EXPECT_EQ(seen[1], 3);
        // Top-left red, bottom-right white: the caller's bottom-first rows are upright in the file.
        EXPECT_GT(seen[2], 140) << c.written; // JPEG blurs the colours of so small a picture
        // Low green and blue are what tell red from white here, as white has a high red value too.
        EXPECT_LT(seen[3], 90) << c.written;
        EXPECT_LT(seen[4], 90) << c.written;
        for (int i = 5; i < 8; ++i)
            EXPECT_GT(seen[i], 200) << c.written;
        EXPECT_EQ(ProfileDescription(written), QLatin1String(c.description)) << c.written;
        QSettings* settings = ka::AppGlobals::Settings();
        // A successful save remembers the profile, the filter and the folder. The next dialog in
        // the loop starts from them, which is why each row sets its profile explicitly.
        EXPECT_EQ(settings->value(QStringLiteral("ScreenShot/ICCProfile")).toString(), QLatin1String(c.profile));
        EXPECT_EQ(settings->value(QStringLiteral("ScreenShot/LastSelectedExtension")).toString(), QLatin1String(c.filter));
        EXPECT_EQ(settings->value(QStringLiteral("ScreenShot/lastopenfolder")).toString(), out);
    }
}

TEST_F(ScreenshotTest, AFailedOrCancelledSaveKeepsTheDialogOpen)
{
    auto& prompts = ScriptedPrompts::Instance();
    ka::Screenshot dialog(picture, nullptr);
    dialog.show();
    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("saveButton"));
    // An empty list of files stands for a file choice that the user cancelled.
    prompts.AnswerFiles({});
    save->click();
    ASSERT_EQ(prompts.FileRequests().size(), 1);
    const ka::FileRequest& asked = prompts.FileRequests()[0];
    EXPECT_EQ(asked.kind, ka::FileRequest::SaveFile);
    EXPECT_EQ(asked.caption, QStringLiteral("Save Image"));
    // The settings were cleared in SetUp, so there is no last folder and no last filter: the
    // choice starts in the home folder with the first filter.
    EXPECT_EQ(asked.directory, QDir::homePath());
    EXPECT_EQ(asked.filter, QStringLiteral("JPEG Files (*.jpg);;PNG Files (*.png);;TIFF Files(*.tif);;TARGA Files(*.tga)"));
    EXPECT_EQ(asked.selectedFilter, QStringLiteral("JPEG Files (*.jpg)"));
    EXPECT_TRUE(dialog.isVisible()) << "a cancelled file choice";
    EXPECT_TRUE(prompts.Messages().isEmpty());

    // A folder that cannot exist: its parent is a file.
    const QString blocker = out + QStringLiteral("/blocker");
    // Creating a plain file under this name makes any path below it impossible to write, whatever
    // rights the test runs with.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    prompts.AnswerFiles({blocker + QStringLiteral("/shot.png")}, QStringLiteral("PNG Files (*.png)"));
    prompts.AnswerMessage(ka::PromptButton::Ok);
    save->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].icon, ka::PromptIcon::Critical);
    EXPECT_TRUE(prompts.Messages()[0].text.startsWith(QStringLiteral("Unable to save file ")));
    EXPECT_TRUE(dialog.isVisible()) << "the user may choose another place";
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Looks for the whole group, not single keys: neither the cancelled choice nor the failed
    // write may have stored the profile, the filter or the folder.
    EXPECT_TRUE(ka::AppGlobals::Settings()->childGroups().contains(QStringLiteral("ScreenShot")) == false)
        << "nothing remembered";
    EXPECT_FALSE(QFile::exists(blocker + QStringLiteral("/shot.png")));

    // The next attempt, to a good place, works and closes it.
    prompts.AnswerFiles({out + QStringLiteral("/second.png")}, QStringLiteral("PNG Files (*.png)"));
    // This is the same dialog as in both attempts above, so a cancel and a failure must leave it
    // able to save.
    save->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/second.png")));
}

} // namespace
