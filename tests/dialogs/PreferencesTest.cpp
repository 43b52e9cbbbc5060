/*
 * Runs the preferences dialog against an emptied settings store, a temporary shared folder and a
 * replaceable credential store, and checks what Save, Cancel and a refused save leave in each. A
 * test stores its starting values, builds the dialog, which loads them, works the widgets and
 * presses Save or Cancel. Answers for file choosers and messages must be queued before the click
 * that raises them. The settings file is then read back by a separate INI reader, so the checks
 * see the disk and not QSettings' memory. Several tests build a second dialog to see what the
 * first one left behind.
 */
#include "dialogs/Preferences.h"

#include "ui_Preferences.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/CredentialStore.h"
#include "common/KeychainCredentialStore.h"
#include "common/MemoryCredentialStore.h"
#include "common/SharedDataFolder.h"
#include "support/HostileInput.h"
#include "support/PrivateSecretService.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

namespace ka {
namespace {

using testing::ScriptedPrompts;

/// Every test starts from empty settings and a fresh shared data folder; passwords go to memory.
class PreferencesTest : public ::testing::Test
{
protected:
    // All of this has to be in place before a test builds a dialog, since the dialog reads
    // settings, shared folder and password while it is constructed.
    void SetUp() override
    {
        AppGlobals::Settings()->clear();
        // Writes the emptied state out, because Ini() and the password tests look at the file
        // itself.
        AppGlobals::Settings()->sync();
        m_shared = testing::MakeTempFolder(QStringLiteral("shared"));
        // Kept so that TearDown can put the earlier folder back for tests outside this fixture.
        m_oldShared = qgetenv(kSharedDataFolderEnv);
        qputenv(kSharedDataFolderEnv, m_shared.toLocal8Bit());
        CredentialStore::Install(&m_credentials);
    }
    void TearDown() override
    {
        // The installed store is a member of this fixture, so it has to be taken out before the
        // fixture is destroyed.
        CredentialStore::Install(nullptr);
        // The setup callback is static and would outlive its test. The one LoadSaveTable installs
        // captures a local list by reference, so it must not be called afterwards.
        Preferences::SetRaytracerSetup(nullptr);
        qputenv(kSharedDataFolderEnv, m_oldShared);
    }

    // Syncs once at the end, so the values are in the file as well as in memory when the dialog is
    // built.
    static void Store(const QVariantMap& values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            AppGlobals::Settings()->setValue(it.key(), it.value());
        AppGlobals::Settings()->sync();
    }

    /// The settings file as an independent INI reader sees it: "Section/key" (QSettings' "\" in
    /// keys given back as "/") to the raw value text.
    static QMap<QString, QString> Ini()
    {
        // QSettings delays its writes; without this the reader could see an older file.
        AppGlobals::Settings()->sync();
        return testing::IniValues(AppGlobals::Settings()->fileName());
    }

    // Gives the titles in the order the messages were raised. Comparing the whole list catches an
    // unexpected extra message as well as a missing one.
    static QStringList Titles()
    {
        QStringList titles;
        for (const MessageRequest& message : ScriptedPrompts::Instance().Messages())
            titles.append(message.title);
        return titles;
    }

    // The click runs the dialog's save code before it returns, so result, messages and files can
    // be checked on the next line.
    static void Save(Preferences& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("saveButton"))->click(); }

    // Records a missing widget by name and returns the null pointer; a caller that wants to stop
    // there adds its own ASSERT.
    template <typename T>
    static T* Widget(Preferences& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString m_shared;
    QByteArray m_oldShared;
    MemoryCredentialStore m_credentials;
};

// Stored values, what the dialog shows for them, and what one Save without touching anything
// stores and reports.
TEST_F(PreferencesTest, LoadSaveTable)
{
    // "combo" and "shown" name a combo box and the text it must display after loading. "saved"
    // lists only the keys worth checking, as the file holds them. In the hi-res row a stored 2048
    // is shown and saved as 4096, which counts as a texture change and raises the restart message;
    // in the background row 8192 becomes 1024 without one. Rows about other settings store
    // lumoLocal as 101, because a missing or old code is rewritten on Save and would report a ray
    // tracer change.
    struct Case
    {
        const char* name;
        QVariantMap stored;
        const char* combo;
        const char* shown;
        QMap<QString, QString> saved;
        bool textureChanged;
        int textureIndex;
        bool raytracerChanged;
        QStringList messages;
    } cases[] = {
        {"preview 8192", {{"Preferences/textureSize", 8192}}, "texSizeComboBox", "HiRes Render",
         {{"Preferences/hiResTextureSize", "4096"}}, true, 2, true, {"Restart Required"}},
        {"hi-res 2048", {{"Preferences/hiResTextureSize", 2048}, {"Preferences/lumoLocal", 101}},
         "hiResTextureSizeCombo", "4096", {{"Preferences/hiResTextureSize", "4096"}}, true, 0, false,
         {"Restart Required"}},
        {"background 8192", {{"Preferences/maxBackgroundSize", 8192}, {"Preferences/lumoLocal", 101}},
         "backgroundQualityCombo", "Standard Quality", {{"Preferences/maxBackgroundSize", "1024"}}, false, 0, false, {}},
        {"imperial", {{"Preferences/systemUnits", 1}, {"Preferences/lumoLocal", 101}}, "unitsComboBox", "Imperial",
         {{"Preferences/systemUnits", "1"}}, false, 0, false, {}},
        {"welcome and updates", {{"Welcome/showagain", false}, {"Preferences/updatePolicy", 3}, {"Preferences/lumoLocal", 101}},
         "updatesComboBox", "Weekly", {{"Welcome/showagain", "false"}, {"Preferences/updatePolicy", "3"}}, false, 0,
         false, {}},
        {"legacy local ray tracer", {{"Preferences/lumoLocal", 1}}, "texSizeComboBox", "Preview",
         {{"Preferences/lumoLocal", "101"}}, false, 0, true, {}},
        {"legacy network ray tracer", {{"Preferences/lumoLocal", 0}}, "texSizeComboBox", "Preview",
         {{"Preferences/lumoLocal", "102"}}, false, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so settings and recorded prompts are cleared again
        // for each row.
        AppGlobals::Settings()->clear();
        ScriptedPrompts::Instance().Reset();
        Store(c.stored);
        QList<RaytracerSetupValues> shownToSetup;
        // Records the values it is given, edits none of them and returns false, so a reported ray
        // tracer change comes from the loaded code and not from the setup. It is installed before
        // the dialog is built: with no setup the Configure button is disabled, and clicking a
        // disabled button does nothing.
        Preferences::SetRaytracerSetup([&](QWidget*, RaytracerSetupValues& values) {
            shownToSetup.append(values);
            return false;
        });
        Preferences dialog(nullptr);
        EXPECT_EQ(Widget<QComboBox>(dialog, c.combo)->currentText(), QLatin1String(c.shown));
        Widget<QPushButton>(dialog, "configureRaytracerButton")->click();
        ASSERT_EQ(shownToSetup.size(), 1);
        // Old codes are translated while loading: 1 becomes 101, 0 becomes 102, and other codes
        // pass unchanged. An absent key counts as 1, so the first row, which stores no lumoLocal,
        // expects 101.
        const int legacy = c.stored.value(QStringLiteral("Preferences/lumoLocal"), 1).toInt();
        EXPECT_EQ(shownToSetup[0].rendererType, legacy == 1 ? 101 : (legacy == 0 ? 102 : legacy));
        // Queues one answer for each expected message before Save raises it.
        for (int i = 0; i < c.messages.size(); ++i)
            ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        dialog.show();
        Save(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Titles(), c.messages);
        EXPECT_EQ(dialog.TextureSizeChanged(), c.textureChanged);
        EXPECT_EQ(dialog.TextureSizeIndex(), c.textureIndex);
        EXPECT_EQ(dialog.RaytracerSettingsChanged(), c.raytracerChanged);
        const QMap<QString, QString> ini = Ini();
        // The placeholder tells a key that was never written from one holding an empty value when
        // a comparison fails.
        for (auto it = c.saved.cbegin(); it != c.saved.cend(); ++it)
            EXPECT_EQ(ini.value(it.key(), QStringLiteral("<missing>")), it.value()) << it.key().toStdString();
        // The preview size is the caller's to store.
        EXPECT_EQ(ini.value(QStringLiteral("Preferences/textureSize")),
                  c.stored.value(QStringLiteral("Preferences/textureSize")).toString());
    }
}

TEST_F(PreferencesTest, CancelKeepsWhatWasStoredAtOnce)
{
    // The dialog shows the default address in place of this value. The file check at the end finds
    // that default stored although Save was never pressed.
    Store({{"Preferences/VantryURL", QString()}});
    const QString folder = testing::MakeTempFolder(QStringLiteral("models"));
    {
        Preferences dialog(nullptr);
        EXPECT_EQ(Widget<QLineEdit>(dialog, "vantryURLLineEdit")->text(), QLatin1String(Preferences::kDefaultVantryUrl));
        ScriptedPrompts::Instance().AnswerFiles({folder});
        // Qt disables the children of an unchecked group box, so the group has to be on before the
        // button inside it can be clicked.
        Widget<QGroupBox>(dialog, "altModelPathGroup")->setChecked(true);
        Widget<QPushButton>(dialog, "altModelPathButton")->click();
        ASSERT_EQ(ScriptedPrompts::Instance().FileRequests().size(), 1);
        EXPECT_EQ(ScriptedPrompts::Instance().FileRequests()[0].caption, QStringLiteral("Select a Shared Folder for Models"));
        dialog.show();
        Widget<QPushButton>(dialog, "cancelButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // Choosing the folder writes it to the settings at once, yet after Cancel the caller is
        // told that nothing changed.
        EXPECT_FALSE(dialog.AltModelPathChanged());
    }
    const QMap<QString, QString> ini = Ini();
    EXPECT_EQ(ini.value(QStringLiteral("Preferences/VantryURL")), QLatin1String(Preferences::kDefaultVantryUrl));
    EXPECT_EQ(ini.value(QStringLiteral("Preferences/WarrowURL")), QLatin1String(Preferences::kDefaultWarrowUrl));
    EXPECT_EQ(ini.value(QStringLiteral("Preferences/AltModelPath/location")), folder);
    // The chooser's last folder is the parent of the chosen one: picking /a/models stores /a.
    EXPECT_EQ(ini.value(QStringLiteral("Preferences/AltModelPath/lastopenfolder")), QFileInfo(folder).absolutePath());
    // This key is written by Save, so its absence shows that Cancel did not go through the save
    // path.
    EXPECT_FALSE(ini.contains(QStringLiteral("Preferences/systemUnits")));
}

TEST_F(PreferencesTest, LanguageFileHoldsExactlyTheCode)
{
    const QString file = m_shared + QStringLiteral("/Language/startup.lng");
    {
        Preferences dialog(nullptr);
        EXPECT_EQ(Widget<QComboBox>(dialog, "languageCombo")->currentText(), QStringLiteral("English"));
        Save(dialog);
        // Saving with the language left at English creates no file, so the one compared below
        // comes from the second dialog.
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    Preferences dialog(nullptr);
    // The second entry is the one whose code is "fr", as the comparison below requires.
    Widget<QComboBox>(dialog, "languageCombo")->setCurrentIndex(1);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    Save(dialog);
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Restart Required")});
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().value(0).text,
              QStringLiteral("You will need to restart for the newly selected language to take effect."));
    const QString expected = testing::WriteTempFile(QStringLiteral("fr.lng"), "fr");
    QString output;
    // cmp exits with 0 only when the files are identical byte for byte, so a trailing newline or a
    // byte order mark after or before the two letters would fail.
    EXPECT_EQ(testing::RunProgram(QStringLiteral("cmp"), {file, expected}, &output), 0) << output.toStdString();
}

TEST_F(PreferencesTest, LogoIsSavedAndRemoved)
{
    QImage chosen(200, 80, QImage::Format_ARGB32);
    chosen.fill(QColor(200, 30, 40));
    const QString path = testing::MakeTempFolder(QStringLiteral("logo")) + QStringLiteral("/brand.png");
    ASSERT_TRUE(chosen.save(path));
    const QString stored = m_shared + QStringLiteral("/Logos/pdflogo.png");
    // The folder must not exist yet, so that Save has to create it along with the picture.
    ASSERT_FALSE(QFileInfo::exists(m_shared + QStringLiteral("/Logos")));
    {
        Preferences dialog(nullptr);
        // The delete button is enabled when a logo is present or has just been chosen. The logo
        // tests use it to tell whether a picture was taken.
        EXPECT_FALSE(Widget<QPushButton>(dialog, "pdfImageDelButton")->isEnabled());
        ScriptedPrompts::Instance().AnswerFiles({path});
        Widget<QPushButton>(dialog, "pdfImageOpenButton")->click();
        EXPECT_TRUE(Widget<QPushButton>(dialog, "pdfImageDelButton")->isEnabled());
        Save(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const QImage read(stored);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(200, 80));
    // Samples the centre of the 200 by 80 picture. PNG is lossless, so the colour can be compared
    // exactly.
    EXPECT_EQ(read.pixelColor(100, 40), QColor(200, 30, 40));
    {
        Preferences dialog(nullptr);
        dialog.show();
        // Tab 2 is the PDF page, counting from 0.
        Widget<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(2);
        testing::KeepScreenshot(dialog, QStringLiteral("pdf-chosen.png"));
        QPushButton* remove = Widget<QPushButton>(dialog, "pdfImageDelButton");
        // The button is enabled in a new dialog without choosing anything, so the stored logo was
        // found on disk.
        EXPECT_TRUE(remove->isEnabled());
        remove->click();
        EXPECT_FALSE(remove->isEnabled());
        Save(dialog);
    }
    EXPECT_FALSE(QFileInfo::exists(stored));
}

// The logo is read behind the program's picture checks: what it stores is what was taken.
TEST_F(PreferencesTest, LogoTakesTheImageChecks)
{
    const QString stored = m_shared + QStringLiteral("/Logos/pdflogo.png");
    // The callback gets a picture's path and whether it must be refused. It returns the logo read
    // back from disk, or a null image when the picture was not taken.
    testing::ExpectPictureRoad(QStringLiteral("logo"), [&](const QString& path, bool refused) {
        // Clears the logo an earlier call stored. Otherwise the delete button would be enabled
        // from the start and a refused picture would look as if it had been taken.
        QFile::remove(stored);
        Preferences dialog(nullptr);
        ScriptedPrompts::Instance().AnswerFiles({path});
        // Only a refusal raises a message, so only then is an answer queued.
        if (refused)
            ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        Widget<QPushButton>(dialog, "pdfImageOpenButton")->click();
        if (refused)
            EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Image Load Error"));
        const bool taken = Widget<QPushButton>(dialog, "pdfImageDelButton")->isEnabled();
        // Choosing alone is not enough for the return value: the picture is read from the shared
        // folder, where Save puts it.
        Save(dialog);
        return taken ? QImage(stored) : QImage();
    }, QSize(640, 480), QStringLiteral("Image files (*.jpg *.png *.jpeg)"));
}

// A logo that cannot be stored (here "Logos" is a file, which stops even a privileged user) is
// reported, the dialog stays open and no key is stored.
TEST_F(PreferencesTest, LogoWriteFailureStopsSave)
{
    QFile blocker(m_shared + QStringLiteral("/Logos"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // Opening for writing has created the empty file; from here on its name occupies the place
    // where the folder would be made.
    blocker.close();
    QImage chosen(40, 40, QImage::Format_RGB32);
    chosen.fill(Qt::green);
    const QString path = testing::MakeTempFolder(QStringLiteral("logo")) + QStringLiteral("/brand.png");
    ASSERT_TRUE(chosen.save(path));
    Preferences dialog(nullptr);
    ScriptedPrompts::Instance().AnswerFiles({path});
    Widget<QPushButton>(dialog, "pdfImageOpenButton")->click();
    // Queued after the chooser has been answered, this reply is meant for the error that Save
    // raises.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    dialog.show();
    Save(dialog);
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("PDF Logo Error")});
    EXPECT_TRUE(dialog.isVisible());
    // A completed Save writes this key, so its absence shows that the logo is dealt with before
    // the settings are.
    EXPECT_FALSE(Ini().contains(QStringLiteral("Preferences/systemUnits")));
}

TEST_F(PreferencesTest, HotFolderDefaultIsCreatedPrivateAndTypedMissingFolderStoresNothing)
{
    // A folder left by an earlier run would hide whether Save creates it and with which
    // permissions.
    QDir(Preferences::DefaultHotFolder()).removeRecursively();
    {
        Preferences dialog(nullptr);
        dialog.show();
        Save(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const QFileInfo folder(Preferences::DefaultHotFolder());
    ASSERT_TRUE(folder.isDir());
    QString mode;
    // "stat -c %a" prints the permission bits in octal. 700 means the owner may read, write and
    // enter, and group and others may do nothing.
    EXPECT_EQ(testing::RunProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), folder.filePath()},
                                  &mode),
              0);
    EXPECT_EQ(mode.trimmed(), QStringLiteral("700"));
    const QMap<QString, QString> ini = Ini();
    // Save writes the full set of keys even though no widget was touched, so defaults become
    // stored values on the first Save.
    for (const char* key :
         {"Preferences/hiResTextureSize", "Preferences/maxBackgroundSize", "Preferences/systemUnits",
          "Preferences/updatePolicy", "Welcome/showagain", "MainWin/ArtworkRendererType", "Preferences/WarrowURL",
          "Preferences/VantryURL", "Preferences/3DOptions/CompressTextures", "Renderman/lasthotfolder",
          "Preferences/AmbientOcclusionDefault", "Preferences/lumoLocal"})
        EXPECT_TRUE(ini.contains(QLatin1String(key))) << key;
    EXPECT_EQ(ini.value(QStringLiteral("Renderman/lasthotfolder")), Preferences::DefaultHotFolder());
    EXPECT_EQ(ini.value(QStringLiteral("MainWin/ArtworkRendererType")), QStringLiteral("1"));

    // Starts the second half afresh, this time with a folder that is not the default and does not
    // exist. Such a folder is reported and not created.
    AppGlobals::Settings()->clear();
    Store({{"Renderman/lasthotfolder", m_shared + QStringLiteral("/gone")}});
    Preferences dialog(nullptr);
    // Gives the dialog a real change to save, so a partly finished Save would show up in the file.
    Widget<QComboBox>(dialog, "unitsComboBox")->setCurrentIndex(1);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    dialog.show();
    Save(dialog);
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Folder Error")});
    EXPECT_TRUE(dialog.isVisible());
    const QMap<QString, QString> after = Ini();
    // Neither key is there, so the folder is checked before these values are written.
    EXPECT_FALSE(after.contains(QStringLiteral("Preferences/systemUnits")));
    EXPECT_FALSE(after.contains(QStringLiteral("Preferences/hiResTextureSize")));
}

// The wheel's direction in the 3D view is a preference on the 3D Options page: checked on a
// fresh profile (wheel up zooms in), and what is saved is what the view reads.
TEST_F(PreferencesTest, TheWheelDirectionIsShownAndSaved)
{
    {
        Preferences dialog(nullptr);
        dialog.show();
        // Finds the page by its object name, so the picture does not depend on the order of the
        // tabs.
        if (auto* tabs = dialog.findChild<QTabWidget*>())
            tabs->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("optionsTab")));
        // Only the screenshot depends on the window being exposed; the checks that follow run
        // either way.
        if (QTest::qWaitForWindowExposed(&dialog))
            testing::KeepScreenshot(dialog, QStringLiteral("3d-options.png"));
        QCheckBox* box = Widget<QCheckBox>(dialog, "wheelZoomCheckBox");
        // Widget() only records a missing box, so this stops the test before the pointer is used.
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(box->text(), QStringLiteral("Mouse Wheel Up Zooms In"));
        box->setChecked(false);
        Save(dialog);
    }
    // Looks the value up under the shared key constant, so the test follows if the key is renamed.
    EXPECT_EQ(Ini().value(QLatin1String(kWheelUpZoomsInKey)), QStringLiteral("false"));
    Preferences dialog(nullptr);
    EXPECT_FALSE(Widget<QCheckBox>(dialog, "wheelZoomCheckBox")->isChecked());
}

TEST_F(PreferencesTest, PasswordOnlyInTheCredentialStore)
{
    // Puts a password where it must not stay, next to a user name that is allowed to remain in the
    // file.
    Store({{"Preferences/WarrowSSap", "legacy-pass"}, {"Preferences/WarrowUsername", "ann"}});
    {
        Preferences dialog(nullptr);
        // The value from the settings is shown without any Save, so it is picked up while the
        // dialog is built.
        EXPECT_EQ(Widget<QLineEdit>(dialog, "warrowPasswordLineEdit")->text(), QStringLiteral("legacy-pass"));
        // The online library group is shown on its page, now that the web library dock uses it.
        EXPECT_FALSE(Widget<QGroupBox>(dialog, "warrowGroup")->isHidden());
        Widget<QLineEdit>(dialog, "warrowPasswordLineEdit")->setText(QStringLiteral("fresh-pass"));
        Save(dialog);
    }
    EXPECT_EQ(m_credentials.Items().value(QStringLiteral("Preferences/WarrowSSap")), QStringLiteral("fresh-pass"));
    // Searches the raw bytes instead of looking up one key, so a password left under any name
    // would be found. "pass" occurs in both the old and the new password, and the user name check
    // shows that the file really holds the other settings.
    QFile file(AppGlobals::Settings()->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("pass")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("WarrowUsername=ann"));

    // Makes the store refuse. The next dialog starts with an empty password, and saving a new one
    // raises a message instead of falling back to the settings file.
    m_credentials.SetAvailable(false);
    Preferences dialog(nullptr);
    EXPECT_TRUE(Widget<QLineEdit>(dialog, "warrowPasswordLineEdit")->text().isEmpty());
    Widget<QLineEdit>(dialog, "warrowPasswordLineEdit")->setText(QStringLiteral("other-pass"));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    Save(dialog);
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Password Not Remembered")});
    // The refused save left the earlier password in the store as it was.
    EXPECT_EQ(m_credentials.Items().value(QStringLiteral("Preferences/WarrowSSap")), QStringLiteral("fresh-pass"));
    AppGlobals::Settings()->sync();
    QFile again(AppGlobals::Settings()->fileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_FALSE(again.readAll().contains("pass"));
}

// End to end on a real secret service: with none on the bus the password is refused and written
// nowhere; with gnome-keyring serving, secret-tool finds it and the settings file never holds it.
TEST_F(PreferencesTest, PasswordInARealKeyring)
{
    // Takes out the memory store the fixture installed, so that the dialog talks to the secret
    // service started below.
    CredentialStore::Install(nullptr);
    testing::PrivateSecretService service;
    QString failure;
    ASSERT_TRUE(service.StartBus(&failure)) << failure.toStdString();
    const QString item = QStringLiteral("Preferences/WarrowSSap");
    // Syncs before reading, so the bytes are current, and returns the whole file, so a password is
    // found whatever key it might be under.
    const auto settingsBytes = [] {
        AppGlobals::Settings()->sync();
        QFile file(AppGlobals::Settings()->fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    {
        // At this point the bus is running but no keyring is serving on it.
        Preferences dialog(nullptr);
        Widget<QLineEdit>(dialog, "warrowPasswordLineEdit")->setText(QStringLiteral("unkept"));
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        Save(dialog);
        EXPECT_EQ(Titles(), QStringList{QStringLiteral("Password Not Remembered")});
        EXPECT_FALSE(settingsBytes().contains("unkept"));
    }
    ASSERT_TRUE(service.StartKeyring(&failure)) << failure.toStdString();
    // Drops the message recorded for the refused save, so the empty list expected below speaks for
    // the next dialog alone.
    ScriptedPrompts::Instance().Reset();
    {
        Preferences dialog(nullptr);
        Widget<QLineEdit>(dialog, "warrowPasswordLineEdit")->setText(QStringLiteral("kept in keyring"));
        Save(dialog);
        EXPECT_TRUE(Titles().isEmpty());
    }
    // Looks the item up through the service, not through the dialog or its store class, which
    // shows that the password arrived under the expected service name and key.
    EXPECT_EQ(service.Lookup(QLatin1String(KeychainCredentialStore::kService), item), QStringLiteral("kept in keyring"));
    EXPECT_FALSE(settingsBytes().contains("keyring"));

    // A value left in the settings by an older version moves into the keyring at the first read.
    KeychainCredentialStore().Remove(item);
    // The keyring item has just been removed, so the text shown next can come only from this
    // setting.
    Store({{"Preferences/WarrowSSap", "from-old-version"}});
    Preferences dialog(nullptr);
    EXPECT_EQ(Widget<QLineEdit>(dialog, "warrowPasswordLineEdit")->text(), QStringLiteral("from-old-version"));
    // Nothing was saved here: building the dialog is enough to move the value, and the settings
    // lose the key itself, not only its text.
    EXPECT_EQ(service.Lookup(QLatin1String(KeychainCredentialStore::kService), item), QStringLiteral("from-old-version"));
    EXPECT_FALSE(settingsBytes().contains("WarrowSSap"));
}

TEST_F(PreferencesTest, SixTabsAsTheUserSeesThem)
{
    Preferences dialog(nullptr);
    dialog.show();
    QTabWidget* tabs = Widget<QTabWidget>(dialog, "tabWidget");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(dialog.size(), QSize(958, 631));
    EXPECT_EQ(tabs->currentIndex(), 0);
    const QStringList expected{QStringLiteral("General"), QStringLiteral("3D Options"), QStringLiteral("PDF"),
                               QStringLiteral("Paths"), QStringLiteral("Renderer Options"), QStringLiteral("Web")};
    // Fatal because the loop uses the tab index on the expected list, which would run past its end
    // if there were more tabs.
    ASSERT_EQ(tabs->count(), expected.size());
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_EQ(tabs->tabText(i), expected[i]);
        tabs->setCurrentIndex(i);
        testing::KeepScreenshot(dialog, QStringLiteral("tab%1.png").arg(i));
    }
    // No ray tracer setup is installed in this test, so there is nothing for the button to open.
    EXPECT_FALSE(Widget<QPushButton>(dialog, "configureRaytracerButton")->isEnabled());
    EXPECT_FALSE(Widget<QWidget>(dialog, "usePackzRadio")->isEnabled());
    EXPECT_FALSE(Widget<QWidget>(dialog, "packZPacthLineEdit")->isEnabled());
}

} // namespace
} // namespace ka
