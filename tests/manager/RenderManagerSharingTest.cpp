// Job-sharing jobs through a render manager process: the account's password from the user's keyring
// (a private secret service the manager reaches through the session bus it inherits), the views
// ray-traced, the archive uploaded to a stand-in of the service over TLS on 127.0.0.1.

#include "common/KeychainCredentialStore.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "raytrace/RendermanInfo.h"

#include "docks/online/WarrowStandIn.h"
#include "support/ManagerProcess.h"
#include "support/PrivateSecretService.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcessEnvironment>

namespace {

using ka::testing::ManagerProcess;
using ka::testing::WaitFor;

QByteArray PartBytes(const QString& request, const QString& name)
{
    for (const QJsonValue& part : WarrowStandIn::Form(request)[QStringLiteral("parts")].toArray())
        if (part.toObject()[QStringLiteral("name")].toString() == name)
            return QByteArray::fromHex(part.toObject()[QStringLiteral("body_hex")].toString().toLatin1());
    ADD_FAILURE() << "no part " << name.toStdString();
    return {};
}

TEST(RenderManagerSharingTest, JobsAreUploadedWithTheRememberedPasswordAndFailWithTheServicesAnswer)
{
    ka::testing::PrivateSecretService secrets;
    QString failure;
    ASSERT_TRUE(secrets.StartBus(&failure)) << failure.toStdString();
    ASSERT_TRUE(secrets.StartKeyring(&failure)) << failure.toStdString();
    // The first upload is taken, the second answered with a server error.
    TlsStandIn standIn(QJsonObject{
        {QStringLiteral("replies"),
         QJsonObject{{QStringLiteral("/verify.php"), QJsonArray{StandInReply("VERIFY_OK&0&5")}},
                     {QStringLiteral("/dataupload.php"),
                      QJsonArray{StandInReply("https://share.example/job/42"), StandInReply("out of disk", 500)}}}}});
    ASSERT_GT(standIn.Port(), 0);
    ka::KeychainCredentialStore keychain;
    ASSERT_EQ(keychain.Write(ka::RendermanInfo::SharingPasswordItem(standIn.Base(), QStringLiteral("ann")),
                             QStringLiteral("s3cret-pw")),
              ka::CredentialStore::Result::Done);

    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("sharing-manager"));
    const QString hot = folder + QStringLiteral("/hot");
    ASSERT_TRUE(QDir().mkpath(hot));
    ka::Document document(false);
    int index = -1;
    document.AddModel(ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white), &index);
    const auto send = [&](const QString& name, const QString& user) {
        const QString base = hot + QLatin1Char('/') + name;
        ka::SaveSingleObject(base + QStringLiteral(".zun"), document, {{QStringLiteral("noartwork"), true}}, 4);
        // Small views with few samples: 272 of them render under the sanitizers.
        ka::RendermanInfo info(name, base + QStringLiteral(".zun"), QString(), 1, 16, 16, 2, standIn.Base(), user,
                               QString(), QStringLiteral("Gift box"), QStringLiteral("J1"), QStringLiteral("Shop"), true,
                               false, false, false, QByteArray());
        info.cameraPreset = ka::testing::MakeCameraPreset(QStringLiteral("Temp"), 20.0f, 30.0f, 320.0f, 35.0f, 0.0f, 0.0f);
        ka::WriteRendermanJob(base + QStringLiteral(".nfo"), info);
    };
    const auto filed = [&](const char* outcome, const QString& name) {
        return QFileInfo::exists(hot + QLatin1Char('/') + QLatin1String(outcome) + QLatin1Char('/') + name + QStringLiteral(".log"));
    };
    const auto log = [&](const char* outcome, const QString& name) {
        return QString::fromUtf8(ka::testing::ReadFileBytes(hot + QLatin1Char('/') + QLatin1String(outcome) + QLatin1Char('/')
                                                            + name + QStringLiteral(".log")));
    };

    qputenv("ZUNO_TEST_CA_FILE", QFile::encodeName(StandInCertificate()));
    ManagerProcess manager(hot);
    qunsetenv("ZUNO_TEST_CA_FILE");
    send(QStringLiteral("Shared"), QStringLiteral("ann"));
    ASSERT_TRUE(WaitFor([&] { return filed("done", QStringLiteral("Shared")) || filed("failed", QStringLiteral("Shared")); }, 600000))
        << manager.Output().toStdString();
    ASSERT_TRUE(filed("done", QStringLiteral("Shared"))) << log("failed", QStringLiteral("Shared")).toStdString();
    EXPECT_TRUE(log("done", QStringLiteral("Shared")).contains(QStringLiteral("Share link: https://share.example/job/42")));

    // The service got the account with the keyring's password, then the archive of the views.
    QStringList requests = standIn.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(PartBytes(requests[0], QStringLiteral("username")), QByteArray("ann"));
    EXPECT_EQ(PartBytes(requests[0], QStringLiteral("passname")), QByteArray("s3cret-pw"));
    EXPECT_EQ(PartBytes(requests[1], QStringLiteral("modelname")), QByteArray("Gift box"));
    const QString archive = folder + QStringLiteral("/received.zip");
    {
        QFile out(archive);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(PartBytes(requests[1], QStringLiteral("uploadedfile")));
    }
    QString listing;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &listing), 0);
    const QStringList names = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(names.size(), 1 + 272 + 2);
    EXPECT_TRUE(names.contains(QStringLiteral("images/wvimg271.jpg")));

    // A server error fails the job with the client's message; an account whose password was not
    // remembered fails before anything is sent.
    send(QStringLiteral("Refused"), QStringLiteral("ann"));
    send(QStringLiteral("Forgotten"), QStringLiteral("bob"));
    ASSERT_TRUE(WaitFor([&] { return filed("failed", QStringLiteral("Refused")) && filed("failed", QStringLiteral("Forgotten")); }, 600000))
        << manager.Output().toStdString();
    const QString refused = log("failed", QStringLiteral("Refused"));
    // The status line and the words of the service's answer, as the service gave them.
    EXPECT_TRUE(refused.contains(QStringLiteral("Result: failed: Error Uploading to Vantry: The Vantry service answered "
                                                "with HTTP status 500 Internal Server Error.\n\nIt said: out of disk\n")))
        << refused.toStdString();
    const QString forgotten = log("failed", QStringLiteral("Forgotten"));
    EXPECT_TRUE(forgotten.contains(QStringLiteral("The password of the account bob was not remembered"))) << forgotten.toStdString();
    printf("%s\n%s\n", qPrintable(refused), qPrintable(forgotten));
    EXPECT_EQ(standIn.Requests().size(), 4);
}

} // namespace
