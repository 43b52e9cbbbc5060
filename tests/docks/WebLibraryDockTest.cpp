#include "docks/online/WarrowStandIn.h"

#include "common/AppSettings.h"
#include "common/CredentialStore.h"
#include "common/MemoryCredentialStore.h"
#include "common/KeychainCredentialStore.h"
#include "common/SharedDataFolder.h"
#include "dialogs/Preferences.h"
#include "dialogs/SplitProgressDialog.h"
#include "docks/WarrowUploadOptions.h"
#include "docks/WebLibraryDockWidget.h"
#include "docks/online/WarrowNetwork.h"
#include "docks/online/settings/WarrowAdmin.h"
#include "document/DocumentTestUtil.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "model/SingleObjectFile.h"
#include "scene/Environment.h"
#include "support/GoldenImage.h"
#include "support/HostileInput.h"
#include "support/PrivateSecretService.h"
#include "support/ResourceCost.h"
#include "support/ScriptedPrompts.h"
#include "support/TestModels.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using ka::testing::ScriptedPrompts;

namespace {

const QString kData = QStringLiteral("/datarequest.php");

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray PngBytes(const QColor& colour, int width = 64, int height = 64)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

template <typename T>
QByteArray LibraryBytes(const T& record)
{
    QByteArray bytes;
    ka::SaveSingleObjectToBytes(bytes, record, 4);
    return bytes;
}

ka::Material NamedMaterial(const QString& name, const QColor& colour)
{
    ka::Material material(false, false);
    material.SetName(name);
    material.SetSource(0, ka::Material::ColourSource(colour));
    return material;
}

QString PartText(const QJsonObject& form, const QString& name)
{
    for (const QJsonValue& part : form[QStringLiteral("parts")].toArray()) {
        if (part[QStringLiteral("name")].toString() == name)
            return QString::fromUtf8(QByteArray::fromHex(part[QStringLiteral("body_hex")].toString().toLatin1()));
    }
    return QStringLiteral("<missing>");
}

QByteArray PartBody(const QJsonObject& form, const QString& name)
{
    for (const QJsonValue& part : form[QStringLiteral("parts")].toArray()) {
        if (part[QStringLiteral("name")].toString() == name)
            return QByteArray::fromHex(part[QStringLiteral("body_hex")].toString().toLatin1());
    }
    return {};
}

/// Counts the progress a caller reports.
class RecordingProgress : public ka::Progress
{
public:
    void setProgress(float fraction) override { fractions.push_back(fraction); }
    void finished() override { ++finishes; }
    QVector<float> fractions;
    int finishes = 0;
};

class WebLibraryDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::WarrowNetwork::AllowPlainLoopback(true);
        ka::WarrowNetwork::SetTransferTimeoutMs(20000);
        ka::CredentialStore::Install(&m_credentials);
        m_credentials.Write(QStringLiteral("Preferences/WarrowSSap"), QStringLiteral("pw"));
        ka::AppSettings settings;
        settings.setValue(QStringLiteral("Preferences/WarrowURL"), m_standIn.Base());
        settings.setValue(QStringLiteral("Preferences/WarrowUsername"), QStringLiteral("ann"));
        m_shared = ka::SharedDataFolder();
        for (const char* folder : {"/Materials/Shop", "/Models/Shop", "/Maps"})
            QDir(m_shared + QLatin1String(folder)).removeRecursively();
        QDir().mkpath(m_shared + QStringLiteral("/Maps"));
        m_document = ka::testing::DocumentWith({UploadModel()});
        m_dock = std::make_unique<ka::WebLibraryDockWidget>(m_document, QStringLiteral("ignored"), nullptr);
        m_dock->resize(700, 420);
    }

    void TearDown() override
    {
        m_dock.reset();
        ka::CredentialStore::Install(nullptr);
        ka::WarrowNetwork::AllowPlainLoopback(false);
    }

    /// One model of two meshes (the second without a name) and three materials.
    static ka::Model UploadModel()
    {
        ka::Model model = ka::testing::BoxModel({40, 60, 20}, {}, Qt::red, Qt::white);
        model.metadata.name = QStringLiteral("Carton");
        model.meshes[0].name = QStringLiteral("front");
        ka::Mesh second = model.meshes[0];
        second.name.clear();
        for (QVector3D& v : second.vertices)
            v += QVector3D(50, 0, 0);
        second.materialIndex = 1;
        model.meshes.push_back(second);
        model.nodes[model.rootNode].meshes.push_back(1);
        model.materials = {NamedMaterial(QStringLiteral("Red"), Qt::red), NamedMaterial(QStringLiteral("Green"), Qt::green),
                           NamedMaterial(QStringLiteral("Blue"), Qt::blue)};
        model.RebuildMeshTrees();
        return model;
    }

    /// The Materials folder's items: gold (with an icon), silver and bronze.
    static constexpr const char* kItems =
        "JOB_FOUND&JOB_START@gold@901@100@a%b%%%@JOB_END&JOB_START@silver@902@50@Brand gold%%%%@JOB_END"
        "&JOB_START@bronze@903@70@%%%%@JOB_END\n";

    /// The service of the tests: one superuser account "Shop", an account "Other" whose role word
    /// is capitalised, folders and items; extra replies (by path, or path#reqtype) on top.
    void Serve(const QJsonObject& extra = {}, const QJsonObject& files = {})
    {
        QJsonObject replies{
            {kData + QStringLiteral("#loginReq"), QJsonArray{StandInReply("USER_FOUND&x&0")}},
            {kData + QStringLiteral("#accountReq"),
             QJsonArray{StandInReply("ACCOUNT_FOUND?Shop@17@superuser?Broken@@user?Other@18@Administrator&x")}},
            {kData + QStringLiteral("#variantReq"),
             QJsonArray{StandInReply("VARIANTS_FOUND&Materials@31&Models@32&Meshes@34")}},
            {kData + QStringLiteral("#itemReq"),
             QJsonArray{StandInReply(kItems), StandInReply("JOB_FOUND&JOB_START@lid@950@10@%%%%@JOB_END")}},
        };
        for (auto it = extra.begin(); it != extra.end(); ++it)
            replies[it.key()] = it.value();
        QJsonObject served{{QStringLiteral("/accounts/Shop.png"), StandInReply(PngBytes(Qt::darkGreen))},
                           {QStringLiteral("/data/17/31/901/gold.png"), StandInReply(PngBytes(Qt::yellow))},
                           {QStringLiteral("/data/17/31/901/gold.mat"),
                            StandInReply(LibraryBytes(NamedMaterial(QStringLiteral("gold"), Qt::yellow)))},
                           {QStringLiteral("/data/17/31/902/silver.mat"),
                            StandInReply(LibraryBytes(NamedMaterial(QStringLiteral("silver"), Qt::gray)))}};
        for (auto it = files.begin(); it != files.end(); ++it)
            served[it.key()] = it.value();
        m_standIn.SetScript(QJsonObject{{QStringLiteral("replies"), replies}, {QStringLiteral("files"), served}});
    }

    static bool WaitFor(const std::function<bool()>& done, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QTest::qWait(20);
        return done();
    }

    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < m_dock->itemListWidget->count(); ++i)
            names << m_dock->itemListWidget->item(i)->text();
        names.sort();
        return names;
    }

    QListWidgetItem* Entry(const QString& name) const
    {
        for (int i = 0; i < m_dock->itemListWidget->count(); ++i) {
            if (m_dock->itemListWidget->item(i)->text() == name)
                return m_dock->itemListWidget->item(i);
        }
        return nullptr;
    }

    /// Signs in and opens Shop, then its folder.
    void OpenFolder(const QString& folder, int items)
    {
        m_dock->on_loginButton_clicked();
        ASSERT_TRUE(WaitFor([&] { return m_dock->Level() == 1 && Entry(QStringLiteral("Shop")) != nullptr; }));
        m_dock->changeLevel(Entry(QStringLiteral("Shop")));
        ASSERT_TRUE(WaitFor([&] { return Entry(folder) != nullptr; }));
        m_dock->changeLevel(Entry(folder));
        ASSERT_TRUE(WaitFor([&] { return m_dock->itemListWidget->count() == items; }));
        EXPECT_EQ(m_dock->Level(), 3);
    }

    void Select(const QStringList& names)
    {
        m_dock->itemListWidget->clearSelection();
        for (const QString& name : names) {
            QListWidgetItem* entry = Entry(name);
            ASSERT_NE(entry, nullptr) << name.toStdString();
            entry->setSelected(true);
        }
    }

    QList<QJsonObject> FormsTo(const QString& path) const
    {
        QList<QJsonObject> forms;
        for (const QString& request : m_standIn.Requests()) {
            if (FileBytes(request).startsWith("POST " + path.toLatin1() + " "))
                forms << WarrowStandIn::Form(request);
        }
        return forms;
    }

    /// Types password into the preferences' online library field and saves.
    static void SavePreferencesPassword(const QString& password)
    {
        ka::AppSettings().setValue(QStringLiteral("Renderman/lasthotfolder"), ka::testing::MakeTempFolder(QStringLiteral("hot")));
        ka::Preferences dialog(nullptr);
        dialog.findChild<QLineEdit*>(QStringLiteral("warrowPasswordLineEdit"))->setText(password);
        dialog.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    }

    /// The password the last sign-in form carried.
    QString LastSignInPassword() const
    {
        const QList<QJsonObject> forms = FormsTo(kData);
        return forms.isEmpty() ? QStringLiteral("<none>") : PartText(forms.last(), QStringLiteral("passname"));
    }

    WarrowStandIn m_standIn;
    ka::MemoryCredentialStore m_credentials;
    QString m_shared;
    QSharedPointer<ka::Document> m_document;
    std::unique_ptr<ka::WebLibraryDockWidget> m_dock;
};

TEST_F(WebLibraryDockTest, BrowsesFromTheCachesAndDropsRepliesOfAnOldSession)
{
    Serve();
    auto& prompts = ScriptedPrompts::Instance();
    EXPECT_EQ(m_dock->windowTitle(), QStringLiteral("Warrow Web Library"));
    EXPECT_EQ(m_dock->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    for (QWidget* hidden : {static_cast<QWidget*>(m_dock->uploadButton), static_cast<QWidget*>(m_dock->deleteButton),
                            static_cast<QWidget*>(m_dock->adminButton),
                            static_cast<QWidget*>(m_dock->downloadProgressBar)})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();

    // No user name: the warning, and nothing goes out.
    ka::AppSettings().remove(QStringLiteral("Preferences/WarrowUsername"));
    prompts.AnswerMessage(ka::PromptButton::Ok);
    m_dock->on_loginButton_clicked();
    ASSERT_FALSE(prompts.Messages().isEmpty());
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Warrow Login Error"));
    EXPECT_TRUE(prompts.Messages().last().text.startsWith(QStringLiteral("No valid Username or Password found.\n\n")));
    QTest::qWait(100);
    EXPECT_TRUE(m_standIn.Requests().isEmpty());
    ka::AppSettings().setValue(QStringLiteral("Preferences/WarrowUsername"), QStringLiteral("ann"));

    OpenFolder(QStringLiteral("Materials"), 3);
    EXPECT_TRUE(m_dock->SignedIn());
    EXPECT_EQ(ka::AppSettings().value(QStringLiteral("Warrow/user")).toString(), QStringLiteral("ann"));
    EXPECT_FALSE(m_credentials.Items().contains(QStringLiteral("Warrow/pass"))) << "no second copy of the password";
    EXPECT_FALSE(ka::AppSettings().contains(QStringLiteral("Warrow/pass")));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("bronze"), QStringLiteral("gold"), QStringLiteral("silver")}));
    EXPECT_EQ(m_dock->AccountCache().size(), 2) << "the account without an identifier is skipped";
    // Icons: the fetched one, and the missing-item picture where the service has none.
    EXPECT_EQ(QColor(Entry(QStringLiteral("gold"))->icon().pixmap(64, 64).toImage().pixel(32, 32)), QColor(Qt::yellow));
    EXPECT_NE(QColor(Entry(QStringLiteral("silver"))->icon().pixmap(64, 64).toImage().pixel(32, 32)),
              QColor(Qt::yellow));
    EXPECT_EQ(Entry(QStringLiteral("gold"))->toolTip(), QStringLiteral("Brand : a\nSKU ID : b\n"));
    EXPECT_EQ(Entry(QStringLiteral("bronze"))->toolTip(), QString());
    m_dock->show();
    ka::testing::KeepScreenshot(*m_dock, QStringLiteral("items.png"));

    // Superuser: upload and delete, no administration.
    EXPECT_EQ(m_dock->Role(), 2);
    EXPECT_FALSE(m_dock->uploadButton->isHidden());
    EXPECT_FALSE(m_dock->deleteButton->isHidden());
    EXPECT_TRUE(m_dock->adminButton->isHidden());
    EXPECT_FALSE(m_dock->downloadButton->isEnabled());
    Select({QStringLiteral("gold")});
    EXPECT_TRUE(m_dock->downloadButton->isEnabled());
    EXPECT_TRUE(m_dock->deleteButton->isEnabled());

    // Back and reopen come from the caches; a second folder asks once for its items.
    const int requests = m_standIn.Requests().size();
    m_dock->on_backButton_clicked();
    EXPECT_EQ(m_dock->Level(), 2);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Materials"), QStringLiteral("Meshes"), QStringLiteral("Models")}));
    m_dock->changeLevel(Entry(QStringLiteral("Materials")));
    EXPECT_EQ(m_dock->itemListWidget->count(), 3);
    QTest::qWait(200);
    EXPECT_EQ(m_standIn.Requests().size(), requests);
    m_dock->on_backButton_clicked();
    m_dock->changeLevel(Entry(QStringLiteral("Models")));
    ASSERT_TRUE(WaitFor([&] { return Entry(QStringLiteral("lid")) != nullptr; }));
    QTest::qWait(200);
    const QList<QJsonObject> itemForms = FormsTo(kData);
    int itemRequests = 0;
    for (const QJsonObject& form : itemForms) {
        if (PartText(form, QStringLiteral("reqtype")) == QStringLiteral("itemReq"))
            ++itemRequests;
    }
    EXPECT_EQ(itemRequests, 2);
    EXPECT_EQ(PartText(itemForms.last(), QStringLiteral("dbname")), QStringLiteral("modeldata"));
    EXPECT_EQ(PartText(itemForms.last(), QStringLiteral("variantid")), QStringLiteral("32"));

    // Search: across the account's folders, without regard to case; typing at the accounts
    // switches to the items.
    m_dock->searchLineEdit->setText(QStringLiteral("GOLD"));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("gold"), QStringLiteral("silver")}));
    m_dock->searchLineEdit->clear();
    EXPECT_EQ(Names(), QStringList{QStringLiteral("lid")});
    m_dock->on_backButton_clicked();
    m_dock->on_backButton_clicked();
    EXPECT_EQ(m_dock->Level(), 1);
    m_dock->searchLineEdit->setText(QStringLiteral("bron"));
    EXPECT_EQ(m_dock->Level(), 3);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("bronze")});
    m_dock->on_backButton_clicked();
    m_dock->on_backButton_clicked();

    // A capitalised role word counts as a plain user.
    m_dock->changeLevel(Entry(QStringLiteral("Other")));
    EXPECT_EQ(m_dock->Role(), 1);
    EXPECT_TRUE(m_dock->uploadButton->isHidden());
    EXPECT_TRUE(m_dock->deleteButton->isHidden());

    // Signed out while the accounts reply is on its way: the late reply fills nothing.
    m_dock->on_loginButton_clicked();
    EXPECT_FALSE(m_dock->SignedIn());
    QJsonObject slow = StandInReply("ACCOUNT_FOUND?Late@40@user&x");
    slow[QStringLiteral("chunks")] = QJsonArray{5};
    slow[QStringLiteral("delay_ms")] = 800;
    Serve({{kData + QStringLiteral("#accountReq"), QJsonArray{slow}}});
    m_dock->on_loginButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return m_dock->SignedIn(); }));
    m_dock->on_loginButton_clicked();
    QTest::qWait(1500);
    EXPECT_FALSE(m_dock->SignedIn());
    EXPECT_EQ(m_dock->Level(), 0);
    EXPECT_TRUE(m_dock->AccountCache().isEmpty());
    EXPECT_EQ(m_dock->itemListWidget->count(), 0);
}

TEST_F(WebLibraryDockTest, DownloadsLandInTheLibrariesOnlyWhenGood)
{
    const QByteArray lighting = LibraryBytes(ka::Environment());
    Serve({{kData + QStringLiteral("#variantReq"),
            QJsonArray{StandInReply("VARIANTS_FOUND&Materials@31&Lighting@33&Odd@35")}},
           {kData + QStringLiteral("#itemReq"),
            QJsonArray{StandInReply("JOB_FOUND&JOB_START@gold@901@100@%%%%@JOB_END&JOB_START@silver@902@50@%%%%@JOB_END"
                                    "&JOB_START@../x@904@5@%%%%@JOB_END&JOB_START@a/b@905@5@%%%%@JOB_END"),
                       StandInReply("JOB_FOUND&JOB_START@studio@960@10@%%%%@JOB_END&JOB_START@slow@961@10@%%%%@JOB_END")}}},
          {{QStringLiteral("/data/17/33/960/studio.env"), StandInReply(lighting)},
           {QStringLiteral("/data/17/33/961/slow.png"),
            QJsonObject{{QStringLiteral("body"), QStringLiteral("x")}, {QStringLiteral("stall"), true},
                        {QStringLiteral("stall_s"), 8}}}});
    auto& prompts = ScriptedPrompts::Instance();
    OpenFolder(QStringLiteral("Materials"), 4);
    QSignalSpy materials(m_document.data(), &ka::Document::updateMaterialLibrary);
    QSignalSpy environments(m_document.data(), &ka::Document::newEnvironmentAdded);

    Select({QStringLiteral("gold"), QStringLiteral("silver")});
    prompts.AnswerMessage(ka::PromptButton::Yes);
    m_dock->on_downloadButton_clicked();
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Download"));
    ASSERT_TRUE(WaitFor([&] { return m_dock->PendingDownloads() == 0 && materials.size() == 2; }));
    for (const QString& name : {QStringLiteral("gold"), QStringLiteral("silver")}) {
        ka::Material read;
        ASSERT_NO_THROW(ka::LoadSingleObject(m_shared + QStringLiteral("/Materials/Shop/") + name + QStringLiteral(".mat"), read));
        EXPECT_EQ(read.Name(), name);
    }
    ASSERT_NE(m_dock->TransferProgress(), nullptr);
    EXPECT_EQ(m_dock->TransferProgress()->Sections().size(), 1) << "the progress has ended";

    // A 404 and an error page with 200 leave the existing file as it was and announce nothing.
    const QString silver = m_shared + QStringLiteral("/Materials/Shop/silver.mat");
    const QByteArray before = FileBytes(silver);
    const QJsonObject bad[] = {StandInReply("", 404), StandInReply("<html><body>Not here</body></html>")};
    for (const QJsonObject& reply : bad) {
        m_standIn.SetScript([&] {
            QJsonObject script;
            script[QStringLiteral("files")] = QJsonObject{{QStringLiteral("/data/17/31/902/silver.mat"), reply}};
            return script;
        }());
        Select({QStringLiteral("silver")});
        const int messages = prompts.Messages().size();
        prompts.AnswerMessage(ka::PromptButton::Yes);
        prompts.AnswerMessage(ka::PromptButton::Ok);
        m_dock->on_downloadButton_clicked();
        ASSERT_TRUE(WaitFor([&] { return prompts.Messages().size() == messages + 2; }));
        EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Warrow Download Error"));
        EXPECT_EQ(FileBytes(silver), before);
        EXPECT_EQ(materials.size(), 2);
    }
    EXPECT_EQ(QDir(m_shared + QStringLiteral("/Materials/Shop")).entryList(QDir::Files).size(), 2)
        << "no temporary file is left";

    // Names that would leave the library write nothing.
    Select({QStringLiteral("../x"), QStringLiteral("a/b")});
    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    m_dock->on_downloadButton_clicked();
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Warrow Download Error"));
    EXPECT_EQ(m_dock->PendingDownloads(), 0);
    EXPECT_FALSE(QFile::exists(m_shared + QStringLiteral("/Materials/x.mat")));
    EXPECT_FALSE(QFile::exists(m_shared + QStringLiteral("/Materials/Shop/a/b.mat")));

    // Lighting: "name (account).env" in the maps, announced with the bare name, while an icon
    // fetch of the same folder is still stalled.
    Serve({{kData + QStringLiteral("#itemReq"),
            QJsonArray{StandInReply("JOB_FOUND&JOB_START@studio@960@10@%%%%@JOB_END&JOB_START@slow@961@10@%%%%@JOB_END")}}},
          {{QStringLiteral("/data/17/33/960/studio.env"), StandInReply(lighting)},
           {QStringLiteral("/data/17/33/961/slow.png"),
            QJsonObject{{QStringLiteral("body"), QStringLiteral("x")}, {QStringLiteral("stall"), true},
                        {QStringLiteral("stall_s"), 8}}}});
    m_dock->on_backButton_clicked();
    m_dock->changeLevel(Entry(QStringLiteral("Lighting")));
    ASSERT_TRUE(WaitFor([&] { return Entry(QStringLiteral("studio")) != nullptr; }));
    EXPECT_EQ(Entry(QStringLiteral("slow")), nullptr) << "its icon is still on the way";
    Select({QStringLiteral("studio")});
    prompts.AnswerMessage(ka::PromptButton::Yes);
    m_dock->show();
    m_dock->on_downloadButton_clicked();
    ka::testing::KeepScreenshot(*m_dock, QStringLiteral("downloading.png"));
    if (m_dock->TransferProgress() != nullptr && m_dock->TransferProgress()->Window().isVisible())
        ka::testing::KeepScreenshot(m_dock->TransferProgress()->Window(), QStringLiteral("download-progress.png"));
    ASSERT_TRUE(WaitFor([&] { return environments.size() == 1; }));
    EXPECT_EQ(environments[0][0].toString(), QStringLiteral("studio"));
    EXPECT_FALSE(environments[0][1].toBool());
    EXPECT_TRUE(QFile::exists(m_shared + QStringLiteral("/Maps/studio (Shop).env")));
    EXPECT_EQ(m_dock->TransferProgress()->Sections().size(), 1) << "pending icons do not hold the progress";
    EXPECT_EQ(Entry(QStringLiteral("slow")), nullptr);

    // A model lands in the account's model folder, filed under the account, and the model
    // library is told; a file that passes the download's checks but does not read is dropped.
    ka::Model lid = ka::testing::BoxModel({10, 10, 10}, {}, Qt::blue, Qt::white);
    lid.metadata.name = QStringLiteral("lid");
    QByteArray broken = LibraryBytes(lid);
    broken.truncate(broken.size() / 2);
    QJsonObject cut = StandInReply(broken);
    Serve({{kData + QStringLiteral("#variantReq"), QJsonArray{StandInReply("VARIANTS_FOUND&Models@32")}},
           {kData + QStringLiteral("#itemReq"),
            QJsonArray{StandInReply("JOB_FOUND&JOB_START@lid@950@10@%%%%@JOB_END&JOB_START@half@951@10@%%%%@JOB_END")}}},
          {{QStringLiteral("/data/17/32/950/lid.mdl"), StandInReply(LibraryBytes(lid))},
           {QStringLiteral("/data/17/32/951/half.mdl"), cut}});
    m_dock->on_backButton_clicked();
    m_dock->on_refreshButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return Entry(QStringLiteral("Models")) != nullptr; }));
    m_dock->changeLevel(Entry(QStringLiteral("Models")));
    ASSERT_TRUE(WaitFor([&] { return m_dock->itemListWidget->count() == 2; }));
    QSignalSpy models(m_document.data(), &ka::Document::updateModelLibrary);
    Select({QStringLiteral("lid"), QStringLiteral("half")});
    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    m_dock->on_downloadButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return m_dock->PendingDownloads() == 0 && models.size() == 1; }));
    QTest::qWait(100);
    ka::Model read;
    ASSERT_NO_THROW(ka::LoadSingleObject(m_shared + QStringLiteral("/Models/Shop/lid.mdl"), read));
    EXPECT_EQ(read.metadata.category, QStringLiteral("Shop"));
    EXPECT_EQ(read.metadata.filename, m_shared + QStringLiteral("/Models/Shop/lid.mdl"));
    EXPECT_FALSE(QFile::exists(m_shared + QStringLiteral("/Models/Shop/half.mdl")));
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Warrow Download Error"));
    EXPECT_EQ(models.size(), 1);

    // A new command forgets a stalled download: it writes nothing and says nothing, and the new
    // one lands.
    QJsonObject stalled = StandInReply(LibraryBytes(lid));
    stalled[QStringLiteral("stall")] = true;
    stalled[QStringLiteral("stall_s")] = 8;
    m_standIn.SetScript(QJsonObject{
        {QStringLiteral("replies"), QJsonObject{{QStringLiteral("/data/17/32/950/lid.mdl"),
                                                 QJsonArray{stalled, StandInReply(LibraryBytes(lid))}}}}});
    Select({QStringLiteral("lid")});
    const int messages = prompts.Messages().size();
    prompts.AnswerMessage(ka::PromptButton::Yes);
    m_dock->on_downloadButton_clicked();
    QTest::qWait(300);
    EXPECT_EQ(m_dock->PendingDownloads(), 1);
    prompts.AnswerMessage(ka::PromptButton::Yes);
    m_dock->on_downloadButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return m_dock->PendingDownloads() == 0 && models.size() == 2; }));
    EXPECT_EQ(prompts.Messages().size(), messages + 2) << "the two questions only";
    EXPECT_FALSE(FileBytes(m_shared + QStringLiteral("/Models/Shop/lid.mdl")).isEmpty());
    EXPECT_EQ(QDir(m_shared + QStringLiteral("/Models/Shop")).entryList(QDir::Files).size(), 1);

    // Signing out with an icon fetch still stalled drops it quietly.
    m_dock->on_loginButton_clicked();
    EXPECT_FALSE(m_dock->SignedIn());
    QTest::qWait(100);
    EXPECT_EQ(m_dock->itemListWidget->count(), 0);
}

TEST_F(WebLibraryDockTest, AdministratorsOpenTheAdministrationDialog)
{
    Serve({{kData + QStringLiteral("#accountReq"), QJsonArray{StandInReply("ACCOUNT_FOUND?Shop@17@administrator&x")}},
           {QStringLiteral("/adminrequest.php"), QJsonArray{StandInReply("USER_DATA_FOUND&ann?h?5?Ann?a@x?0?administrator")}}});
    m_dock->on_loginButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return Entry(QStringLiteral("Shop")) != nullptr; }));
    m_dock->changeLevel(Entry(QStringLiteral("Shop")));
    EXPECT_EQ(m_dock->Role(), 3);
    EXPECT_FALSE(m_dock->adminButton->isHidden());
    EXPECT_TRUE(m_dock->adminButton->isEnabled());
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerDialog([](QDialog& dialog) {
        auto& admin = static_cast<ka::WarrowAdmin&>(dialog);
        EXPECT_TRUE(admin.accountsGroup->isHidden());
        EXPECT_TRUE(WaitFor([&] { return admin.Users().size() == 1; }));
        WebAdminAccountData account;
        account.name = QStringLiteral("Branch");
        account.accountId = QStringLiteral("58");
        Q_EMIT admin.adminAccountAdded(account);
        WebAdminUserData user;
        user.userName = QStringLiteral("bob");
        Q_EMIT admin.adminUserAdded(user);
        return int(QDialog::Accepted);
    });
    prompts.AnswerMessage(ka::PromptButton::Ok);
    m_dock->on_adminButton_clicked();
    EXPECT_EQ(prompts.Dialogs().last(), QStringLiteral("OptionsList"));
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("New User Added"));
    EXPECT_EQ(prompts.Messages().last().text, QStringLiteral("User: bob added to Account: Shop"));
    EXPECT_EQ(m_dock->Level(), 1);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Branch"), QStringLiteral("Shop")}));
    const QList<QJsonObject> admin = FormsTo(QStringLiteral("/adminrequest.php"));
    ASSERT_EQ(admin.size(), 1);
    EXPECT_EQ(PartText(admin[0], QStringLiteral("accountid")), QStringLiteral("17"));
    EXPECT_EQ(PartText(admin[0], QStringLiteral("passname")), QStringLiteral("pw"));
}

TEST_F(WebLibraryDockTest, UploadsTheChosenPartsOneAfterAnother)
{
    // The candidates and their progress: 1 + 2 + 2 + 3 = 8 steps, 7 of them taken.
    RecordingProgress progress;
    QVector<ka::UploadOptionEntry> entries = m_dock->UploadEntries(m_document->models, progress);
    QStringList names;
    for (const ka::UploadOptionEntry& entry : entries)
        names << entry.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Models"), QStringLiteral("Carton"), QStringLiteral("Meshes"),
                                  QStringLiteral("front"), QStringLiteral("Carton Mesh 1"), QStringLiteral("Materials"),
                                  QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
                                  QStringLiteral("Environments"), m_document->environmentName}));
    ASSERT_EQ(progress.fractions.size(), 7);
    EXPECT_FLOAT_EQ(progress.fractions.last(), 7.0f / 8.0f);
    EXPECT_EQ(progress.finishes, 1);
    EXPECT_EQ(entries[1].thumbnail.size(), QSize(200, 200));
    EXPECT_EQ(entries[3].thumbnail.size(), QSize(128, 142));
    EXPECT_TRUE(entries[0].header && !entries[0].selectable);

    // The upload: no "Lighting" folder, so the environment is skipped.
    QJsonArray accepted;
    for (int id = 812; id < 818; ++id)
        accepted.append(StandInReply("Success Uploading&x&" + QByteArray::number(id) + "\n"));
    Serve({{QStringLiteral("/dataupload.php"), accepted}});
    OpenFolder(QStringLiteral("Materials"), 3);
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerDialog([](QDialog& dialog) {
        auto& options = static_cast<ka::WarrowUploadOptions&>(dialog);
        options.mdBrandLineEdit->setText(QStringLiteral("Acme"));
        options.show();
        QTest::qWait(50);
        ka::testing::KeepScreenshot(options, QStringLiteral("upload-options.png"));
        options.accept();
        return options.result();
    });
    // The dock's upload folders go into a temporary folder of this case's own: another run of the
    // suite on the machine makes and removes its own in the system's.
    QTemporaryDir privateTemp;
    ASSERT_TRUE(privateTemp.isValid());
    struct TempFolder
    {
        QByteArray old = qgetenv("TMPDIR");
        bool had = qEnvironmentVariableIsSet("TMPDIR");
        explicit TempFolder(const QString& path) { qputenv("TMPDIR", QFile::encodeName(path)); }
        ~TempFolder()
        {
            if (had)
                qputenv("TMPDIR", old);
            else
                qunsetenv("TMPDIR");
        }
    } tempFolder(privateTemp.path());
    ASSERT_EQ(QDir(QDir::tempPath()).canonicalPath(), QDir(privateTemp.path()).canonicalPath());
    const QStringList before = QDir::temp().entryList({QStringLiteral("webupload*")}, QDir::Dirs);
    m_dock->on_uploadButton_clicked();
    EXPECT_EQ(prompts.Dialogs().last(), QStringLiteral("Warrow Upload"));
    ASSERT_TRUE(WaitFor([&] { return m_dock->PendingUploads() == 0 && m_dock->ItemCache().size() == 9; }));
    QTest::qWait(200);
    const QList<QJsonObject> forms = FormsTo(QStringLiteral("/dataupload.php"));
    ASSERT_EQ(forms.size(), 6);
    const struct {
        QString job;
        QString folder;
        QString file;
    } sent[] = {{QStringLiteral("Carton"), QStringLiteral("32"), QStringLiteral("Carton.mdl")},
                {QStringLiteral("front"), QStringLiteral("34"), QStringLiteral("front.mdl")},
                {QStringLiteral("Carton Mesh 1"), QStringLiteral("34"), QStringLiteral("Carton Mesh 1.mdl")},
                {QStringLiteral("Red"), QStringLiteral("31"), QStringLiteral("Red.mat")},
                {QStringLiteral("Green"), QStringLiteral("31"), QStringLiteral("Green.mat")},
                {QStringLiteral("Blue"), QStringLiteral("31"), QStringLiteral("Blue.mat")}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(sent[i].job.toStdString());
        const QJsonArray parts = forms[i][QStringLiteral("parts")].toArray();
        ASSERT_EQ(parts.size(), 9);
        EXPECT_EQ(PartText(forms[i], QStringLiteral("jobname")), sent[i].job);
        EXPECT_EQ(PartText(forms[i], QStringLiteral("variantid")), sent[i].folder);
        EXPECT_EQ(PartText(forms[i], QStringLiteral("accountid")), QStringLiteral("17"));
        EXPECT_EQ(PartText(forms[i], QStringLiteral("metadata")), QStringLiteral("Acme%%%%"));
        EXPECT_EQ(parts[7].toObject()[QStringLiteral("filename")].toString(), sent[i].file);
        const QByteArray library = PartBody(forms[i], QStringLiteral("uploadedfile"));
        EXPECT_EQ(PartText(forms[i], QStringLiteral("datasize")), QString::number(library.size()));
        EXPECT_TRUE(library.startsWith("!PAK")) << library.left(8).toHex().constData();
    }
    // The model arrives as a model file the library reads, named as uploaded.
    ka::Model uploaded;
    ASSERT_NO_THROW(ka::LoadSingleObjectFromBytes(PartBody(forms[0], QStringLiteral("uploadedfile")), uploaded));
    EXPECT_EQ(uploaded.metadata.name, QStringLiteral("Carton"));
    // Models and meshes carry the badge.
    const QImage icon = QImage::fromData(PartBody(forms[1], QStringLiteral("iconfile")), "PNG");
    ASSERT_EQ(icon.size(), QSize(128, 142));
    // The badge's fill above its letter (the letter itself covers the circle's centre).
    EXPECT_EQ(QColor(icon.pixel(109, 113)), QColor(255, 172, 58));
    // Confirmed uploads are cached with the service's identifiers; the open folder lists its own.
    QStringList ids;
    for (const ka::WebLibraryItem& item : m_dock->ItemCache())
        ids << item.objectId;
    EXPECT_TRUE(ids.contains(QStringLiteral("812")) && ids.contains(QStringLiteral("817")));
    EXPECT_EQ(m_dock->itemListWidget->count(), 6) << "the three materials join the open folder";
    const QStringList after = QDir::temp().entryList({QStringLiteral("webupload*")}, QDir::Dirs);
    EXPECT_EQ(after, before) << "no upload folder of ours is left";

    // A refused upload warns and caches nothing.
    Serve({{QStringLiteral("/dataupload.php"), QJsonArray{StandInReply("Internal error", 500)}}});
    prompts.AnswerDialog([](QDialog& dialog) {
        auto& options = static_cast<ka::WarrowUploadOptions&>(dialog);
        options.on_deselectAllButton_clicked();
        options.optionListWidget->item(6)->setCheckState(Qt::Checked);
        options.accept();
        return options.result();
    });
    prompts.AnswerMessage(ka::PromptButton::Ok);
    m_dock->on_uploadButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return m_dock->PendingUploads() == 0 && prompts.Messages().size() == 1; }));
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Warrow Upload Error"));
    EXPECT_EQ(m_dock->ItemCache().size(), 9);
    QTest::qWait(100);
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("webupload*")}, QDir::Dirs), before);
}

TEST_F(WebLibraryDockTest, DeletedEntriesLeaveOnlyWhenTheServiceConfirms)
{
    Serve({{QStringLiteral("/dataremove.php"),
            QJsonArray{StandInReply("Succes Removing Job&x&901\n"), StandInReply("Error: not yours"),
                       StandInReply("Succes Removing Job&x&903")}}});
    OpenFolder(QStringLiteral("Materials"), 3);
    auto& prompts = ScriptedPrompts::Instance();
    Select({QStringLiteral("gold"), QStringLiteral("silver"), QStringLiteral("bronze")});
    prompts.AnswerMessage(ka::PromptButton::No);
    m_dock->on_deleteButton_clicked();
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("File Deletion Warning"));
    EXPECT_TRUE(prompts.Messages().last().text.contains(QStringLiteral("delete the 3 selected file(s)? ")));
    QTest::qWait(100);
    EXPECT_TRUE(FormsTo(QStringLiteral("/dataremove.php")).isEmpty());

    prompts.AnswerMessage(ka::PromptButton::Yes);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    m_dock->on_deleteButton_clicked();
    EXPECT_EQ(m_dock->itemListWidget->count(), 3) << "nothing leaves before the service answers";
    ASSERT_TRUE(WaitFor([&] { return m_dock->PendingDeletes() == 0 && m_dock->itemListWidget->count() == 1; }));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("silver")});
    EXPECT_TRUE(Entry(QStringLiteral("silver"))->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Warrow Delete Error"));
    EXPECT_TRUE(prompts.Messages().last().text.contains(QStringLiteral("Error: not yours")));
    EXPECT_EQ(m_dock->ItemCache().size(), 1);
    const QList<QJsonObject> forms = FormsTo(QStringLiteral("/dataremove.php"));
    ASSERT_EQ(forms.size(), 3);
    QStringList objects;
    for (const QJsonObject& form : forms) {
        EXPECT_EQ(form[QStringLiteral("parts")].toArray().size(), 5);
        objects << PartText(form, QStringLiteral("objectid"));
    }
    objects.sort();
    EXPECT_EQ(objects, (QStringList{QStringLiteral("901"), QStringLiteral("902"), QStringLiteral("903")}));
}

TEST_F(WebLibraryDockTest, UploadOptionsTintRowsByModelAndJoinTheMetadata)
{
    QVector<ka::UploadOptionEntry> entries;
    const auto add = [&entries](const QString& name, bool header, int model) {
        ka::UploadOptionEntry entry;
        entry.name = name;
        entry.header = header;
        entry.selectable = !header;
        entry.checked = !header;
        entry.modelIndex = model;
        if (name == QStringLiteral("b"))
            entry.thumbnail = QImage(20, 20, QImage::Format_ARGB32);
        entries.push_back(entry);
    };
    add(QStringLiteral("Models"), true, -1);
    add(QStringLiteral("a"), false, 0);
    add(QStringLiteral("b"), false, 1);
    add(QStringLiteral("c"), false, 20);
    add(QStringLiteral("env"), false, -1);
    ka::WarrowUploadOptions dialog(QStringLiteral("Warrow Upload"), &entries, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Warrow Upload"));
    QListWidget* list = dialog.optionListWidget;
    const struct {
        int row;
        QColor background;
    } rows[] = {{0, Qt::black},
                {1, QColor(255, 170, 85, 64)},
                {2, QColor(255, 85, 0, 64)},
                {3, QColor(0, 0, 255, 64)},
                {4, Qt::white}};
    for (const auto& r : rows)
        EXPECT_EQ(list->item(r.row)->background().color(), r.background) << r.row;
    EXPECT_EQ(list->item(0)->foreground().color(), QColor(Qt::white));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("  a"));
    EXPECT_FALSE(dialog.previewLabel->pixmap(Qt::ReturnByValue).isNull());

    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(entries[1].checked);
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(entries[1].checked);
    EXPECT_EQ(entries[1].name, QStringLiteral("  a"));
    dialog.on_deselectAllButton_clicked();
    EXPECT_FALSE(entries[4].checked);
    EXPECT_FALSE(entries[0].checked);
    dialog.on_selectAllButton_clicked();
    EXPECT_TRUE(entries[4].checked);
    EXPECT_FALSE(entries[0].checked) << "headers are never ticked";
    dialog.accept();
    EXPECT_EQ(dialog.MetaData(), QStringLiteral("%%%%"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // One model alone: every row white.
    for (ka::UploadOptionEntry& entry : entries)
        entry.modelIndex = entry.header ? -1 : 0;
    ka::WarrowUploadOptions single(QStringLiteral("x"), &entries, nullptr);
    EXPECT_EQ(single.optionListWidget->item(2)->background().color(), QColor(Qt::white));
}

// An item's icon from the service takes the program's picture checks before Qt's reader: what the
// entry shows is the icon, or the missing-item picture for one refused.
TEST_F(WebLibraryDockTest, IconsFromTheServiceTakeTheImageChecks)
{
    const QImage missing = QIcon(QStringLiteral(":/resource/webmissingitemicon.png")).pixmap(64, 64).toImage();
    ka::testing::ExpectPictureRoad(QStringLiteral("icon"), [&](const QString& path, bool) {
        // Each dock asks for the folder's items afresh: the same items every time.
        Serve(QJsonObject{{kData + QStringLiteral("#itemReq"), QJsonArray{StandInReply(kItems)}}},
              QJsonObject{{QStringLiteral("/data/17/31/901/gold.png"), StandInReply(ka::testing::ReadFileBytes(path))}});
        m_dock = std::make_unique<ka::WebLibraryDockWidget>(m_document, QStringLiteral("ignored"), nullptr);
        OpenFolder(QStringLiteral("Materials"), 3);
        const QListWidgetItem* gold = Entry(QStringLiteral("gold"));
        if (!gold)
            return QImage();
        const QIcon icon = gold->icon();
        if (icon.pixmap(64, 64).toImage() == missing)
            return QImage();
        const QList<QSize> sizes = icon.availableSizes();
        return sizes.isEmpty() ? QImage() : icon.pixmap(sizes.first()).toImage();
    }, QSize(640, 480), QStringLiteral("*.png"));
}

TEST_F(WebLibraryDockTest, ThumbnailsAndBadges)
{
    ka::Model box = ka::testing::BoxModel({40, 60, 20}, {}, QColor(200, 40, 40), Qt::white);
    ka::Model mesh = ka::WebLibraryDockWidget::ModelFromMesh(box.meshes[0], box.materials[0], QStringLiteral("side"));
    ASSERT_EQ(mesh.nodes.size(), 2);
    EXPECT_EQ(mesh.nodes[1].parent, 0);
    EXPECT_EQ(mesh.nodes[0].children, QVector<quint32>{1});
    RecordingProgress progress;
    m_document->models = {mesh};
    const QVector<ka::UploadOptionEntry> entries = m_dock->UploadEntries(m_document->models, progress);
    ASSERT_FALSE(entries[1].thumbnail.isNull());
    // The silhouette is compared with the golden; the shading follows the process's lighting maps,
    // so the colour is checked for its hue only.
    const QImage thumbnail = entries[3].thumbnail.convertToFormat(QImage::Format_ARGB32);
    QImage silhouette(thumbnail.size(), QImage::Format_ARGB32);
    for (int y = 0; y < thumbnail.height(); ++y) {
        for (int x = 0; x < thumbnail.width(); ++x) {
            const int a = qAlpha(thumbnail.pixel(x, y));
            silhouette.setPixel(x, y, qRgb(a, a, a));
        }
    }
    EXPECT_TRUE(ka::testing::MatchesGolden(silhouette, QStringLiteral("docks"), QStringLiteral("web-mesh-silhouette"), 8, 40));
    const QColor centre(thumbnail.pixel(64, 71));
    EXPECT_GT(centre.red(), centre.green() + 60);
    EXPECT_GT(centre.red(), centre.blue() + 60);

    QImage blank(128, 142, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    const QImage badged = ka::WebLibraryDockWidget::DecorateThumbnail(blank, true);
    EXPECT_EQ(QColor(badged.pixel(109, 113)), QColor(255, 172, 58));
    EXPECT_EQ(QColor(badged.pixel(108, 120)), QColor(Qt::black)) << "a stroke of the letter";
    EXPECT_EQ(QColor(badged.pixel(64, 40)), QColor(128, 128, 128));
    EXPECT_EQ(qAlpha(badged.pixel(0, 0)), 0);
    const QImage plain = ka::WebLibraryDockWidget::DecorateThumbnail(blank, false);
    EXPECT_EQ(QColor(plain.pixel(109, 113)), QColor(128, 128, 128));
    QImage preview(220, 110, QImage::Format_RGB32);
    preview.fill(Qt::white);
    ka::WebLibraryDockWidget::StampBadge(preview);
    EXPECT_EQ(QColor(preview.pixel(199, 81)), QColor(255, 172, 58));
    EXPECT_EQ(ka::WebLibraryDockWidget::MetaDataToolTip(QStringLiteral("a%b%%%")), QStringLiteral("Brand : a\nSKU ID : b\n"));
    EXPECT_EQ(ka::WebLibraryDockWidget::MetaDataToolTip(QStringLiteral("%%%%o")), QStringLiteral("Other Info ID : o\n"));
}

} // namespace

namespace {

// Sign-in and browsing over TLS: each failure is shown once with what went wrong; a refused sign-in
// says so; a reply without end is cut off with bounded memory.
TEST_F(WebLibraryDockTest, FailuresOfSignInAndBrowsingAreShownOnce)
{
    ka::WarrowNetwork::AllowPlainLoopback(false);
    ka::WarrowNetwork::SetTransferTimeoutMs(4000);
    TlsStandIn standIn;
    ASSERT_GT(standIn.Port(), 0);
    const QString closed = QStringLiteral("https://127.0.0.1:%1").arg(ClosedLoopbackPort());
    auto& prompts = ScriptedPrompts::Instance();
    QVector<ServiceFailure> cases = ServiceFailures("USER_FOUND&x&0");
    cases.append({"refused", StandInReply("USER_NOT_FOUND"), "refused the user name or password"});
    for (const ServiceFailure& failure : cases) {
        SCOPED_TRACE(failure.name);
        prompts.Reset();
        standIn.SetScript(StandInScript(kData + QStringLiteral("#loginReq"), QJsonArray{failure.reply}));
        ka::AppSettings().setValue(QStringLiteral("Preferences/WarrowURL"), failure.reply.isEmpty() ? closed : standIn.Base());
        prompts.AnswerMessage(ka::PromptButton::Ok);
        const ka::testing::Cost cost = ka::testing::Measure([&]() {
            m_dock->on_loginButton_clicked();
            ASSERT_TRUE(WaitFor([&] { return !prompts.Messages().isEmpty(); }));
            QTest::qWait(100);
        });
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Warrow Login Error"));
        EXPECT_TRUE(prompts.Messages()[0].text.contains(QLatin1String(failure.says)))
            << prompts.Messages()[0].text.toStdString();
        EXPECT_FALSE(m_dock->SignedIn());
        EXPECT_EQ(m_dock->Level(), 0);
        if (failure.endless) {
            EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
            EXPECT_LT(cost.peakKb, 64 * 1024);
        }
    }

    // A server whose certificate this system does not trust: the message names the host and the
    // reason, and nothing reached the server.
    {
        QTemporaryDir dir;
        QString cert;
        QString key;
        ASSERT_NO_FATAL_FAILURE(MakeUntrustedCertificate(dir.path(), &cert, &key));
        WarrowStandIn untrusted(StandInScript(kData + QStringLiteral("#loginReq"), QJsonArray{StandInReply("USER_FOUND&x&0")}),
                                cert, key);
        ASSERT_GT(untrusted.Port(), 0);
        prompts.Reset();
        ka::AppSettings().setValue(QStringLiteral("Preferences/WarrowURL"), untrusted.Base());
        prompts.AnswerMessage(ka::PromptButton::Ok);
        m_dock->on_loginButton_clicked();
        ASSERT_TRUE(WaitFor([&] { return !prompts.Messages().isEmpty(); }));
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Warrow Login Error"));
        const QString text = prompts.Messages()[0].text;
        EXPECT_TRUE(text.contains(QLatin1String("the certificate of the server 127.0.0.1 is not trusted by this system")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("self-signed"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(m_dock->SignedIn());
        EXPECT_TRUE(untrusted.Requests().isEmpty());
    }

    // Signed in, the accounts cannot be fetched: one message with the status.
    prompts.Reset();
    ka::AppSettings().setValue(QStringLiteral("Preferences/WarrowURL"), standIn.Base());
    standIn.SetScript(QJsonObject{{QStringLiteral("replies"),
                                   QJsonObject{{kData + QStringLiteral("#loginReq"), QJsonArray{StandInReply("USER_FOUND&x&0")}},
                                               {kData + QStringLiteral("#accountReq"),
                                                QJsonArray{StandInReply("ACCOUNT_FOUND?Shop@17@user&x", 503)}}}}});
    prompts.AnswerMessage(ka::PromptButton::Ok);
    m_dock->on_loginButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return !prompts.Messages().isEmpty(); }));
    QTest::qWait(200);
    EXPECT_TRUE(m_dock->SignedIn());
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Warrow Web Library"));
    EXPECT_TRUE(prompts.Messages()[0].text.contains(QStringLiteral("HTTP status 503"))) << prompts.Messages()[0].text.toStdString();
    EXPECT_EQ(m_dock->itemListWidget->count(), 0);
}

// Without a keyring the password typed in the preferences signs in until the program closes, and
// both the preferences and the dock say that it cannot be remembered.
TEST_F(WebLibraryDockTest, WithoutAKeyringTheTypedPasswordSignsIn)
{
    Serve();
    auto& prompts = ScriptedPrompts::Instance();
    m_credentials.SetAvailable(false);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    m_dock->on_loginButton_clicked();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Warrow Login Error"));
    EXPECT_TRUE(prompts.Messages()[0].text.contains(QStringLiteral("cannot be remembered"))) << prompts.Messages()[0].text.toStdString();

    prompts.AnswerMessage(ka::PromptButton::Ok);
    SavePreferencesPassword(QStringLiteral("typed-pw"));
    ASSERT_EQ(prompts.Messages().size(), 2);
    EXPECT_EQ(prompts.Messages()[1].title, QStringLiteral("Password Not Remembered"));
    m_dock->on_loginButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return m_dock->SignedIn(); }));
    EXPECT_EQ(LastSignInPassword(), QStringLiteral("typed-pw"));
    EXPECT_EQ(prompts.Messages().size(), 2);
    // Nothing was written to the store, the settings or a second item.
    EXPECT_EQ(m_credentials.Items().value(QStringLiteral("Preferences/WarrowSSap")), QStringLiteral("pw"));
    EXPECT_EQ(m_credentials.Items().size(), 1);
    ka::AppSettings().sync();
    EXPECT_FALSE(FileBytes(ka::AppSettings().fileName()).contains("typed-pw"));
}

// The user's keychain on the private secret service: after a sign-in, a password change and a
// clear, secret-tool finds exactly the one item the preferences keep, holding the current password;
// the second copy older versions wrote is gone.
TEST_F(WebLibraryDockTest, KeychainHoldsOnlyThePreferencesItem)
{
    Serve();
    ka::testing::PrivateSecretService service;
    QString failure;
    ASSERT_TRUE(service.StartBus(&failure)) << failure.toStdString();
    ASSERT_TRUE(service.StartKeyring(&failure)) << failure.toStdString();
    ka::CredentialStore::Install(nullptr);
    const QString keychain = QLatin1String(ka::KeychainCredentialStore::kService);
    ka::KeychainCredentialStore().Write(QStringLiteral("Warrow/pass"), QStringLiteral("stale copy"));
    ka::KeychainCredentialStore().Write(QStringLiteral("Preferences/WarrowSSap"), QStringLiteral("first-pw"));
    ASSERT_EQ(service.SearchAll(keychain).size(), 2);
    const auto items = [&]() {
        int count = 0;
        const QMap<QString, QString> found = service.SearchAll(keychain, &count);
        EXPECT_EQ(count, found.size());
        return found;
    };
    using Items = QMap<QString, QString>;

    m_dock->on_loginButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return m_dock->SignedIn(); }));
    EXPECT_EQ(LastSignInPassword(), QStringLiteral("first-pw"));
    EXPECT_EQ(items(), (Items{{QStringLiteral("Preferences/WarrowSSap"), QStringLiteral("first-pw")}}));

    SavePreferencesPassword(QStringLiteral("second-pw"));
    EXPECT_EQ(items(), (Items{{QStringLiteral("Preferences/WarrowSSap"), QStringLiteral("second-pw")}}));
    m_dock->on_loginButton_clicked();
    m_dock->on_loginButton_clicked();
    ASSERT_TRUE(WaitFor([&] { return m_dock->SignedIn(); }));
    EXPECT_EQ(LastSignInPassword(), QStringLiteral("second-pw"));
    EXPECT_EQ(items(), (Items{{QStringLiteral("Preferences/WarrowSSap"), QStringLiteral("second-pw")}}));

    SavePreferencesPassword(QString());
    EXPECT_TRUE(items().isEmpty());
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

} // namespace
