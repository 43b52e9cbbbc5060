/*
 * Runs the online library's clients, and the upload calls of two further services, against a local
 * scripted server, checking both what goes over the wire and what the user is told. A typical test
 * scripts replies by path, starts a client, lets the event loop run until its signal arrives, then
 * parses the recorded request to inspect the form. The fixture supplies the plain-http permission,
 * the transfer time-out and the owner object the clients hang from. Limits on WarrowNetwork are
 * set through static calls and outlast a client, so tests that tighten them put them back. The two
 * tests prefixed DISABLED_ run in child processes started by their enabled partners.
 */
#include "docks/online/WarrowStandIn.h"
#include "support/CutUpload.h"
#include "support/FullDisk.h"
#include "support/ResourceCost.h"

#include "dialogs/SectionalProgressBar.h"
#include "docks/online/AugmentProtocol.h"
#include "docks/online/VantryProtocol.h"
#include "docks/online/WarrowDataRequester.h"
#include "docks/online/WarrowDeleter.h"
#include "docks/online/WarrowDownloader.h"
#include "docks/online/WarrowNetwork.h"
#include "docks/online/WarrowProtocol.h"
#include "docks/online/WarrowUploader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <iostream>
#include <utility>
#include <vector>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, clang answers through __has_feature. That question sits in a
// nested #if because a compiler without __has_feature could not parse it on the #elif line itself.
// In a build without the sanitizer the macro stays undefined, which a later #if reads as 0.
#define ZUNO_TEST_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUNO_TEST_HAS_ASAN 1
#endif
#endif
#if ZUNO_TEST_HAS_ASAN
// The sanitizer runtime's count of live heap bytes (its interface header is not installed with GCC).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// GoogleTest builds a new fixture object for each test, so m_owner and whatever hangs from it
// start fresh every time. The WarrowNetwork settings are static and do not, which is why SetUp and
// TearDown handle them.
class WarrowTransfersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::WarrowNetwork::AllowPlainLoopback(true);
        // Kept below the 30 seconds that Send waits, so a stalled request ends as a delivery with
        // an error text and not as a wait that ran out. Setting it here also undoes the 1.5
        // seconds one test chooses, since TearDown does not touch it.
        ka::WarrowNetwork::SetTransferTimeoutMs(20000);
    }
    void TearDown() override { ka::WarrowNetwork::AllowPlainLoopback(false); }

    /// Sends kind through a fresh requester and returns every delivery.
    QStringList Send(const QUrl& url, int kind, ka::WarrowDataRequester* requester = nullptr, QString* error = nullptr)
    {
        // Built even when the caller passes a requester, and then left unused. A caller passes its
        // own when it has to fill in the account first; the others get a requester that lives for
        // this one call.
        ka::WarrowDataRequester own(&m_owner);
        ka::WarrowDataRequester* r = requester != nullptr ? requester : &own;
        QStringList deliveries;
        QObject::connect(r, &ka::WarrowDataRequester::dataRequestRetValue, r,
                         [&deliveries](ka::WarrowDataRequester*, const QString& text, int) { deliveries << text; });
        // Connected after the lambda above. Qt calls slots in the order of their connection, so
        // the text is already in deliveries when the spy counts the signal and ends its wait.
        QSignalSpy spy(r, &ka::WarrowDataRequester::dataRequestRetValue);
        // A refusal gives the marker "<refused>", while a request that was sent and failed gives
        // one empty string. Tests rely on this difference to tell "nothing left the program" from
        // "it was tried and went wrong".
        if (!r->SendRequest(url, QStringLiteral("ann"), QStringLiteral("pw"), {}, {}, {}, kind))
            return {QStringLiteral("<refused>")};
        EXPECT_TRUE(spy.wait(30000));
        // One more round of events, so that a second delivery already queued for the same request
        // would land in the list too. Callers compare the whole list, which makes a duplicate a
        // failure.
        QCoreApplication::processEvents();
        if (error != nullptr)
            *error = r->ErrorText();
        return deliveries;
    }

    // Parent of the clients the tests make. The network manager is found among its children, and
    // SignInFormHasTheNineteenParts expects exactly one there after several requesters have come
    // and gone.
    QObject m_owner;
};

/// A folder to upload from, in dir: the item lid.mdl holding itemBytes and its icon lid.png.
struct UploadFolder
{
    // Creates the folder and writes both files at once. The folder lies inside dir, so dir has to
    // outlive the use of these paths: QTemporaryDir removes its contents when it is destroyed.
    UploadFolder(const QTemporaryDir& dir, const QByteArray& itemBytes)
        : folder(dir.filePath(QStringLiteral("upload"))), itemFile(folder + QStringLiteral("/lid.mdl")),
          iconFile(folder + QStringLiteral("/lid.png"))
    {
        QDir().mkpath(folder);
        for (const auto& [path, bytes] : {std::pair{itemFile, itemBytes}, std::pair{iconFile, QByteArray("icon")}}) {
            QFile file(path);
            // Comparing the count with the size catches a short write here, where the path is
            // reported, and not later as a puzzling upload result.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
        }
    }
    // The order of declaration matters: members are initialised in this order, and itemFile and
    // iconFile are built from folder.
    QString folder, itemFile, iconFile;
};

// Turns a form part's hex body back into text: "616e6e" becomes the bytes of "ann", which are then
// read as UTF-8. A part without a body_hex entry gives an empty string, so a comparison with
// QString() cannot tell a missing body from an empty one.
QString PartText(const QJsonObject& part)
{
    return QString::fromUtf8(QByteArray::fromHex(part[QStringLiteral("body_hex")].toString().toLatin1()));
}

// The refused kinds go first, while the record folder is still empty, so the check for no requests
// shows that they were stopped before anything was sent. The one valid sign-in afterwards is then
// request 0.
TEST_F(WarrowTransfersTest, SignInFormHasTheNineteenParts)
{
    WarrowStandIn standIn(StandInScript(QStringLiteral("/datarequest.php"), {StandInReply("USER_FOUND&1&0")}));
    ASSERT_GT(standIn.Port(), 0);
    for (int kind : {0, 14, -1})
        EXPECT_EQ(Send(standIn.Url(QStringLiteral("/datarequest.php")), kind), QStringList{"<refused>"});
    EXPECT_TRUE(standIn.Requests().isEmpty());

    EXPECT_EQ(Send(standIn.Url(QStringLiteral("/datarequest.php")), 1), QStringList{"USER_FOUND&1&0"});
    ASSERT_EQ(standIn.Requests().size(), 1);
    const QJsonObject form = WarrowStandIn::Form(standIn.Requests()[0]);
    EXPECT_EQ(form[QStringLiteral("path")].toString(), QStringLiteral("/datarequest.php"));
    const QJsonArray parts = form[QStringLiteral("parts")].toArray();
    // The order is part of what is checked, and the numeric indices further down depend on it: 6
    // is editpassname, 12 to 16 run from accountactive to usersize, 17 is iconfile and 18 is
    // reqtype. A part added in the middle shifts them.
    const QStringList names{"username",    "passname",   "accountid",     "variantid", "dbname",
                            "editusername", "editpassname", "fullname",    "contact",   "accesstype",
                            "edituserid",  "accountname", "accountactive", "datasize",  "adminsize",
                            "supersize",   "usersize",   "iconfile",      "reqtype"};
    ASSERT_EQ(parts.size(), names.size());
    for (int i = 0; i < parts.size(); ++i) {
        const QJsonObject part = parts[i].toObject();
        EXPECT_EQ(part[QStringLiteral("name")].toString(), names[i]);
        // Plain fields must carry the Content-Disposition header alone. The icon is exempt because
        // it also has a type and a length, which are checked below.
        if (names[i] != QStringLiteral("iconfile")) {
            EXPECT_EQ(part[QStringLiteral("headers")].toArray().size(), 1) << names[i].toStdString();
        }
    }
    const QJsonObject first = parts[0].toObject();
    // headers is a list of name and value pairs, so [0][1] is the value of the first header. The
    // whole value is compared, which pins the quotes around the name as well.
    EXPECT_EQ(first[QStringLiteral("headers")].toArray()[0].toArray()[1].toString(),
              QStringLiteral("form-data; name=\"username\""));
    EXPECT_EQ(PartText(first), QStringLiteral("ann"));
    EXPECT_EQ(PartText(parts[1].toObject()), QStringLiteral("pw"));
    // Numbers and flags that the request leaves unset travel as "0", whereas unset text such as
    // editpassname travels as an empty part.
    for (int i : {9, 12, 13, 14, 15, 16})
        EXPECT_EQ(PartText(parts[i].toObject()), QStringLiteral("0")) << names[i].toStdString();
    EXPECT_EQ(PartText(parts[6].toObject()), QString());
    EXPECT_EQ(PartText(parts[18].toObject()), QStringLiteral("loginReq"));
    const QJsonObject icon = parts[17].toObject();
    // The file name is the account's name plus ".png". With no account name only the extension is
    // left; AddAccountSendsTheFittedIcon shows the filled form, "My_Shop.png".
    EXPECT_EQ(icon[QStringLiteral("filename")].toString(), QStringLiteral(".png"));
    EXPECT_TRUE(icon[QStringLiteral("body_hex")].toString().isEmpty());
    QStringList iconHeaders;
    // Header names are case-insensitive, so they are lowered before the comparison; the values
    // keep their case.
    for (const auto& h : icon[QStringLiteral("headers")].toArray())
        iconHeaders << h.toArray()[0].toString().toLower() + QLatin1Char('=') + h.toArray()[1].toString();
    EXPECT_TRUE(iconHeaders.contains(QStringLiteral("content-type=application/octet-stream"))) << iconHeaders.join(' ').toStdString();
    EXPECT_TRUE(iconHeaders.contains(QStringLiteral("content-length=0"))) << iconHeaders.join(' ').toStdString();
    // One manager per owner, shared by its requests.
    EXPECT_EQ(m_owner.findChildren<QNetworkAccessManager*>().size(), 1);
}

TEST_F(WarrowTransfersTest, AddAccountSendsTheFittedIcon)
{
    WarrowStandIn standIn(StandInScript(QStringLiteral("/adminrequest.php"), {StandInReply("ACCOUNT_ADD&SUCCESS&42")}));
    ka::WarrowDataRequester requester(&m_owner);
    requester.account.name = QStringLiteral("My_Shop");
    // Twice 142 by 128 in both directions, so the icon has to be scaled down. The decoded PNG must
    // measure 142 by 128: the height is halved from 256 to 128 and the width follows in
    // proportion, from 284 to 142.
    QPixmap pixmap(284, 256);
    pixmap.fill(Qt::blue);
    requester.account.icon = QIcon(pixmap);
    requester.account.storageAllowed = 100000;
    const QStringList replies = Send(standIn.Url(QStringLiteral("/adminrequest.php")), 8, &requester);
    ASSERT_EQ(replies, QStringList{"ACCOUNT_ADD&SUCCESS&42"});
    // The reply's third field is the id of the new account: "ACCOUNT_ADD&SUCCESS&42" yields "42".
    EXPECT_EQ(ka::WarrowProtocol::ParseChange(8, replies[0]).newId, QStringLiteral("42"));
    const QJsonArray parts = WarrowStandIn::Form(standIn.Requests()[0])[QStringLiteral("parts")].toArray();
    ASSERT_EQ(parts.size(), 19);
    const QJsonObject icon = parts[17].toObject();
    EXPECT_EQ(icon[QStringLiteral("filename")].toString(), QStringLiteral("My_Shop.png"));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(QByteArray::fromHex(icon[QStringLiteral("body_hex")].toString().toLatin1()), "PNG"));
    EXPECT_EQ(decoded.size(), QSize(142, 128));
    EXPECT_EQ(PartText(parts[13].toObject()), QStringLiteral("100000"));
    EXPECT_EQ(PartText(parts[18].toObject()), QStringLiteral("getAddAccount"));
}

// Sends the same body once whole and once in delayed pieces and expects equal deliveries. A client
// that decoded or delivered piece by piece would fail on the split letter or on the number of
// deliveries.
TEST_F(WarrowTransfersTest, RepliesInTimedChunksArriveWhole)
{
    // Builds 120 records after the leading word, about 4000 bytes in total. Each is "&" followed
    // by seven fields joined by "?", for example "&user0?pw?0?René 0?r@x?0?user", so each record
    // holds one two-byte letter.
    const QByteArray users = [] {
        QByteArray text = "USER_DATA_FOUND";
        for (int i = 0; i < 120; ++i)
            text += "&user" + QByteArray::number(i) + "?pw?" + QByteArray::number(i) + "?Ren\xc3\xa9 " +
                    QByteArray::number(i) + "?r@x?0?user";
        return text;
    }();
    const struct {
        int kind;
        QByteArray body;
    } cases[] = {
        {4, "JOB_FOUND&JOB_START@caf\xc3\xa9@812@2048@Brand%SKU@JOB_END&JOB_START@lid@813@10@m@JOB_END\n"},
        {2, "ACCOUNT_FOUND?Caf\xc3\xa9@17@administrator?Shop@18@user&x"},
        {3, "VARIANTS_FOUND&Mod\xc3\xa9ls@3&Lighting@9"},
        {6, users},
    };
    for (const auto& c : cases) {
        // Three chunks: the first ends inside the two bytes of an "é", the second starts with "&".
        const int accent = c.body.indexOf("\xc3\xa9");
        // The search starts behind the accent because a body may hold an "&" before it:
        // "VARIANTS_FOUND&Modéls@3&Lighting@9" has its first one at index 14. An earlier match
        // would make the second chunk's length negative.
        const int amp = c.body.indexOf('&', accent + 2);
        // indexOf gives -1 when nothing is found. These two checks stop the test before such a
        // value is turned into a chunk length.
        ASSERT_GT(accent, 0);
        ASSERT_GT(amp, accent);
        QJsonObject chunked = StandInReply(c.body);
        // For the body of kind 2 the accent is at 17 and the "&" at 49. The chunks are then 18
        // bytes, ending after the first byte of "é", and 49 - 17 - 1 = 31 bytes, ending just
        // before the "&"; the remaining bytes follow as the last chunk.
        chunked[QStringLiteral("chunks")] = QJsonArray{accent + 1, amp - accent - 1};
        chunked[QStringLiteral("delay_ms")] = 150;
        const QString script = ka::WarrowProtocol::ScriptFor(c.kind);
        // Both replies belong to the same path and are handed out in order, so the first Send
        // below gets the whole body and the second the chunked one.
        WarrowStandIn standIn(StandInScript(script, {StandInReply(c.body), chunked}));
        const QStringList whole = Send(standIn.Url(script), c.kind);
        const QStringList pieces = Send(standIn.Url(script), c.kind);
        ASSERT_EQ(whole.size(), 1) << c.body.left(20).constData();
        EXPECT_EQ(pieces, whole) << c.body.left(20).constData();
        EXPECT_EQ(whole[0], QString::fromUtf8(c.body));
        // A half "é" decoded by itself would become U+FFFD, the replacement character, so finding
        // one means that text was decoded before its bytes were complete.
        EXPECT_FALSE(whole[0].contains(QChar::ReplacementCharacter));
    }
    // Started with an empty script that is replaced while the server runs, so the reply shows that
    // a script set later takes effect without a restart.
    WarrowStandIn standIn;
    QJsonObject chunked = StandInReply(users);
    // The three sizes add up to 1601 bytes; the remaining 2400 or so come as a last chunk. The
    // cuts fall at arbitrary places in the records, and the single byte tests a very small piece.
    chunked[QStringLiteral("chunks")] = QJsonArray{700, 900, 1};
    chunked[QStringLiteral("delay_ms")] = 100;
    standIn.SetScript(StandInScript(QStringLiteral("/adminrequest.php"), {chunked}));
    const QStringList delivered = Send(standIn.Url(QStringLiteral("/adminrequest.php")), 6);
    ASSERT_EQ(delivered.size(), 1);
    bool ok = false;
    const auto parsed = ka::WarrowProtocol::ParseUsers(delivered[0], &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(parsed.size(), 120);
    EXPECT_EQ(parsed[119].fullName, QStringLiteral("René 119"));
}

TEST_F(WarrowTransfersTest, StalledFailedAndRefusedRequestsEndWithAnError)
{
    QJsonObject stall = StandInReply("USER_FOUND&1&0");
    // The server would hold the reply back for 20 seconds, but the client's time-out is cut to 1.5
    // seconds below. An end within 8 seconds therefore shows that the client gave up by itself,
    // with slack for a slow machine.
    stall[QStringLiteral("stall")] = true;
    stall[QStringLiteral("stall_s")] = 20;
    WarrowStandIn standIn(StandInScript(QStringLiteral("/datarequest.php"), {stall, StandInReply("Internal", 500)}));
    ka::WarrowNetwork::SetTransferTimeoutMs(1500);
    QElapsedTimer timer;
    timer.start();
    QString error;
    EXPECT_EQ(Send(standIn.Url(QStringLiteral("/datarequest.php")), 1, nullptr, &error), QStringList{QString()});
    EXPECT_LT(timer.elapsed(), 8000);
    EXPECT_FALSE(error.isEmpty());
    // The second request gets the scripted status 500. It too ends in one empty delivery, so the
    // body "Internal" is not passed on as an answer, and the status is found in the error text.
    EXPECT_EQ(Send(standIn.Url(QStringLiteral("/datarequest.php")), 1, nullptr, &error), QStringList{QString()});
    EXPECT_TRUE(error.contains(QStringLiteral("500"))) << error.toStdString();

    const int before = standIn.Requests().size();
    ka::WarrowDataRequester requester(&m_owner);
    // Plain http to a host that is not loopback is refused although the loopback permission is on.
    // SendRequest returns false and still leaves a text for the user in ErrorText.
    EXPECT_FALSE(requester.SendRequest(QUrl(QStringLiteral("http://192.0.2.1/datarequest.php")), QStringLiteral("ann"),
                                       QStringLiteral("pw"), {}, {}, {}, 1));
    EXPECT_FALSE(requester.ErrorText().isEmpty());
    // The same URL that was accepted above is now refused, so the permission alone makes the
    // difference. The unchanged count of recorded requests shows that the refusal came before
    // sending.
    ka::WarrowNetwork::AllowPlainLoopback(false);
    EXPECT_EQ(Send(standIn.Url(QStringLiteral("/datarequest.php")), 1), QStringList{"<refused>"});
    EXPECT_EQ(standIn.Requests().size(), before);
}

TEST_F(WarrowTransfersTest, SelfSignedHttpsIsRefused)
{
    QTemporaryDir dir;
    QString cert;
    QString key;
    // An ASSERT inside a helper function returns from the helper alone. This wrapper also stops
    // the test, which would otherwise go on with a certificate file that may not exist.
    ASSERT_NO_FATAL_FAILURE(MakeUntrustedCertificate(dir.path(), &cert, &key));
    WarrowStandIn standIn(StandInScript(QStringLiteral("/datarequest.php"), {StandInReply("USER_FOUND&1&0")}), cert, key);
    ASSERT_GT(standIn.Port(), 0);
    QString error;
    EXPECT_EQ(Send(standIn.Url(QStringLiteral("/datarequest.php")), 1, nullptr, &error), QStringList{QString()});
    // The user reads which server it was and why, not only that a handshake failed.
    EXPECT_TRUE(error.contains(QLatin1String("the certificate of the server 127.0.0.1 is not trusted")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("self-signed"), Qt::CaseInsensitive)) << error.toStdString();
    // A self-signed server is explained as such; the message must not point the user to the
    // SSL_CERT_FILE environment variable in this case.
    EXPECT_FALSE(error.contains(QLatin1String("SSL_CERT_FILE"))) << error.toStdString();
    // The connection ends during the TLS handshake, before the form with the name and password is
    // sent, so the server has no request to record.
    EXPECT_TRUE(standIn.Requests().isEmpty());
}

TEST_F(WarrowTransfersTest, UploadStreamsTheFilesAndRemovesTheFolder)
{
    WarrowStandIn standIn(StandInScript(QStringLiteral("/dataupload.php"), {StandInReply("Success Uploading&x&812\n")}));
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("upload"));
    QDir().mkpath(folder);
    // Two dots on purpose: the job name sent is "lid", cut at the first dot, while the uploaded
    // file keeps its full name "lid.final.mdl". Both are checked at the end.
    const QString itemFile = folder + QStringLiteral("/lid.final.mdl");
    const QString iconFile = folder + QStringLiteral("/lid.png");
    QByteArray itemBytes(300000, 'm');
    itemBytes[0] = '!';
    { QFile f(itemFile); f.open(QIODevice::WriteOnly); f.write(itemBytes); }
    { QFile f(iconFile); f.open(QIODevice::WriteOnly); f.write("icon"); }

    ka::WebLibraryItem item;
    item.accountId = QStringLiteral("17");
    item.variantId = QStringLiteral("3");
    item.dataSize = quint64(itemBytes.size());
    item.metadata = QStringLiteral("Brand%SKU");
    const QUrl url = standIn.Url(QStringLiteral("/dataupload.php"));
    {
        // Each call has one thing missing, in turn the folder, the icon and the item file.
        // PrepareUpload must return false for each, and the folder must survive, since the real
        // upload below uses it.
        ka::WarrowUploader refused(item, &m_owner);
        EXPECT_FALSE(refused.PrepareUpload(url, "ann", "pw", dir.filePath("none"), itemFile, iconFile));
        EXPECT_FALSE(refused.PrepareUpload(url, "ann", "pw", folder, itemFile, folder + "/none.png"));
        EXPECT_FALSE(refused.PrepareUpload(url, "ann", "pw", folder, folder + "/none.mdl", iconFile));
    }
    auto* uploader = new ka::WarrowUploader(item, &m_owner);
    QProgressBar bar;
    ka::SectionalProgressBar sections(1, &bar, nullptr, nullptr);
    // The fractions of the upload drive a bar with a single section, so the bar has to stand at
    // its maximum once the upload has ended.
    QObject::connect(uploader, &ka::WarrowUploader::uploadFraction, &sections,
                     [&sections, uploader](float f) { sections.SetProgress(f, uploader); });
    QSignalSpy uploaded(uploader, &ka::WarrowUploader::fileUploaded);
    QSignalSpy removalError(uploader, &ka::WarrowUploader::fileRemovalError);
    // PrepareUpload checks and sets up, StartUpload sends. The spies are connected before either
    // call, so no signal can pass unseen.
    ASSERT_TRUE(uploader->PrepareUpload(url, "ann", "pw", folder, itemFile, iconFile));
    uploader->StartUpload();
    ASSERT_TRUE(uploaded.wait(20000));
    EXPECT_EQ(uploaded[0][1].toString(), folder);
    // The reply ends in "&812" and a newline, and the id must come out as "812" without that
    // newline.
    EXPECT_EQ(ka::WarrowProtocol::UploadedObjectId(uploaded[0][2].toString()), QStringLiteral("812"));
    EXPECT_EQ(bar.value(), bar.maximum());
    // The folder may still exist when fileUploaded arrives, so the loop gives the event loop up to
    // five rounds of at most 50 ms and leaves as soon as the folder is gone.
    for (int i = 0; i < 5 && QDir(folder).exists(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(removalError.size(), 0);
    delete uploader;

    const QJsonArray parts = WarrowStandIn::Form(standIn.Requests()[0])[QStringLiteral("parts")].toArray();
    const QStringList names{"username", "passname", "jobname",      "accountid", "variantid",
                            "datasize", "metadata", "uploadedfile", "iconfile"};
    ASSERT_EQ(parts.size(), names.size());
    for (int i = 0; i < parts.size(); ++i)
        EXPECT_EQ(parts[i].toObject()[QStringLiteral("name")].toString(), names[i]);
    EXPECT_EQ(PartText(parts[2].toObject()), QStringLiteral("lid"));
    EXPECT_EQ(PartText(parts[5].toObject()), QStringLiteral("300000"));
    EXPECT_EQ(parts[7].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("lid.final.mdl"));
    // The full 300000 bytes are compared, so a truncated or altered stream fails even where
    // datasize, which is sent as its own field, is right.
    EXPECT_EQ(QByteArray::fromHex(parts[7].toObject()[QStringLiteral("body_hex")].toString().toLatin1()), itemBytes);
    EXPECT_EQ(parts[8].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("lid.png"));
}

TEST_F(WarrowTransfersTest, AnUnremovableUploadFolderIsReported)
{
    WarrowStandIn standIn(StandInScript(QStringLiteral("/dataupload.php"), {StandInReply("Success Uploading")}));
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("upload"));
    // The item and icon can be deleted, but the file inside the subfolder cannot. The server
    // answers with success, so the removal of the folder is the one thing left to fail.
    QDir().mkpath(folder + QStringLiteral("/locked"));
    const QString pinned = folder + QStringLiteral("/locked/pinned");
    for (const QString& path : {folder + "/a.mdl", folder + "/a.png", pinned}) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    // Root ignores folder permissions; an immutable file stops even root.
    const bool root = geteuid() == 0;
    ASSERT_EQ(root ? ka::testing::RunProgram("chattr", {"+i", pinned})
                   : (QFile::setPermissions(folder + "/locked", QFile::ReadOwner | QFile::ExeOwner) ? 0 : 1),
              0);
    ka::WarrowUploader uploader(ka::WebLibraryItem(), &m_owner);
    QSignalSpy removalError(&uploader, &ka::WarrowUploader::fileRemovalError);
    ASSERT_TRUE(uploader.PrepareUpload(standIn.Url("/dataupload.php"), "ann", "pw", folder, folder + "/a.mdl",
                                       folder + "/a.png"));
    uploader.StartUpload();
    // The result is kept and asserted only after the lock is undone. An ASSERT here would return
    // at once and leave behind a file that the temporary folder could not delete either.
    const bool reported = removalError.wait(20000);
    if (root)
        ka::testing::RunProgram("chattr", {"-i", pinned});
    else
        QFile::setPermissions(folder + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(reported);
    EXPECT_EQ(removalError[0][0].toString(), folder);
}

// One good download is followed by three bad ones onto the same target: status 404, a page with
// status 200 that is not an item, and a connection cut after 100000 bytes. The first file must
// survive them all.
TEST_F(WarrowTransfersTest, DownloadsReplaceAFileOnlyWithAGoodOne)
{
    const QByteArray good = QByteArray("!PAK") + QByteArray(200000, 'g');
    QJsonObject pieces = StandInReply(good);
    // The body has 200004 bytes: these chunks take 140003 and the last 60001 follow. The first
    // chunk holds just "!PA", so the leading "!PAK" cannot be judged from the first piece alone.
    pieces[QStringLiteral("chunks")] = QJsonArray{3, 70000, 70000};
    pieces[QStringLiteral("delay_ms")] = 80;
    QJsonObject cut = StandInReply(good);
    cut[QStringLiteral("cut_after")] = 100000;
    const QString path = QStringLiteral("/data/17/3/812/lid.mdl");
    WarrowStandIn standIn(StandInScript(path, {pieces, StandInReply("not here", 404),
                                               StandInReply("<html>Server busy</html>"), cut}));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("lid.mdl"));
    // Runs one download with a new downloader. It waits for either outcome and then demands
    // exactly one signal in total, so reporting both success and failure is an error too.
    const auto download = [&](bool* ok) {
        ka::WarrowDownloader downloader(ka::WebLibraryItem(), &m_owner);
        QSignalSpy done(&downloader, &ka::WarrowDownloader::downloadedFileToDisk);
        QSignalSpy failed(&downloader, &ka::WarrowDownloader::downloadFailed);
        bool closedBeforeSignal = false;
        // The file is read inside the signal's handler. It must already be complete under its
        // final name there, since a receiver may open it right away.
        QObject::connect(&downloader, &ka::WarrowDownloader::downloadedFileToDisk, &downloader,
                         [&](ka::WarrowDownloader*, const QString& p) {
                             QFile f(p);
                             closedBeforeSignal = f.open(QIODevice::ReadOnly) && f.readAll() == good;
                         });
        EXPECT_TRUE(downloader.PrepareDownloadToFile(standIn.Url(path), target));
        downloader.StartDownloadToFile();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.size() + failed.size() > 0; }, 20000));
        *ok = done.size() == 1 && closedBeforeSignal;
        EXPECT_EQ(done.size() + failed.size(), 1);
    };
    bool ok = false;
    download(&ok);
    EXPECT_TRUE(ok);
    for (int i = 0; i < 3; ++i) {
        download(&ok);
        EXPECT_FALSE(ok) << i;
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file is read again after each failure, so the failing case shows up by its index: 0
        // for the 404, 1 for the page, 2 for the cut.
        EXPECT_EQ(f.readAll(), good) << i;
    }
    // Hidden files are listed as well, so a temporary file left by one of the failed attempts
    // would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lid.mdl"});

    // Icons into memory: an empty body gives an empty buffer.
    standIn.SetScript(QJsonObject{{"files", QJsonObject{{"/accounts/Shop.png", StandInReply("PNGDATA")},
                                                        {"/accounts/Empty.png", StandInReply("")}}}});
    // An empty body counts as a finished download and emits downloadedBuffer, just as a full one
    // does; a receiver learns of it by the empty buffer.
    for (const auto& [name, expected] : {std::pair{"Shop", QByteArray("PNGDATA")}, std::pair{"Empty", QByteArray()}}) {
        ka::WarrowDownloader downloader(ka::WebLibraryItem(), &m_owner);
        QSignalSpy done(&downloader, &ka::WarrowDownloader::downloadedBuffer);
        const QUrl url = ka::WarrowNetwork::FileUrl(standIn.Base(), "accounts", {QLatin1String(name)}, ".png");
        downloader.DownloadToBuffer(url);
        ASSERT_TRUE(done.wait(20000));
        EXPECT_EQ(downloader.Buffer(), expected);
        EXPECT_EQ(downloader.UrlText(), url.toString());
    }
}

// A connection the service closes part way through a transfer says so, with how far it got, on
// every road through the online code: the three services' uploads (cut once the service has read
// 64 KB of the form, no answer), and the online library's downloads and answers (cut after part of
// the promised body). None says that the service could not be reached.
TEST_F(WarrowTransfersTest, CutTransfersSayTheyWereCutOffAndHowFar)
{
    const qint64 cut = 64 * 1024;
    QJsonObject script{{QStringLiteral("cut_uploads"), QJsonObject{{QStringLiteral("/dataupload.php"), cut},
                                                                    {QStringLiteral("/v2/model3ds"), cut}}}};
    const QByteArray good = QByteArray("!PAK") + QByteArray(200000, 'g');
    QJsonObject cutFile = StandInReply(good);
    cutFile[QStringLiteral("cut_after")] = 100000;
    script[QStringLiteral("files")] =
        QJsonObject{{QStringLiteral("/data/lid.mdl"), cutFile}, {QStringLiteral("/accounts/Shop.png"), cutFile}};
    script[QStringLiteral("replies")] =
        QJsonObject{{QStringLiteral("/datarequest.php"), QJsonArray{CutReply(QByteArray("USER_FOUND&1&0") + QByteArray(200, ' '))}}};
    WarrowStandIn standIn(script);
    ASSERT_GT(standIn.Port(), 0);

    QTemporaryDir dir;
    // Two megabytes is far more than the 64 KB after which the server cuts, so the connection
    // closes while a large part of the form is still outstanding.
    QByteArray itemBytes(2 * 1024 * 1024, 'm');
    itemBytes[0] = '!';
    const UploadFolder upload(dir, itemBytes);
    const QString& folder = upload.folder;
    const QString& itemFile = upload.itemFile;
    const QString& iconFile = upload.iconFile;

    // The failure of a reply of the manager's, once it has finished.
    QNetworkAccessManager manager;
    // Waits for a reply and lets judge turn it and its body into a failure text. The bracketed
    // markers stand for a reply that was not made or did not end; they are no client message, so
    // ReadCutUpload should reject them and the test then prints them.
    const auto finished = [](QNetworkReply* reply, const std::function<QString(const QNetworkReply&, const QByteArray&)>& judge) {
        if (reply == nullptr)
            return QStringLiteral("<not posted>");
        QSignalSpy done(reply, &QNetworkReply::finished);
        // A reply that has already finished will not emit the signal again, so waiting for it
        // would run the full 30 seconds.
        if (!reply->isFinished() && !done.wait(30000))
            return QStringLiteral("<no end>");
        const QString failure = judge(*reply, reply->readAll());
        reply->deleteLater();
        return failure;
    };
    const struct
    {
        const char* service;
        std::function<QString()> upload;
    } uploads[] = {
        {"Warrow",
         [&] {
             ka::WebLibraryItem item;
             item.dataSize = quint64(itemBytes.size());
             ka::WarrowUploader uploader(item, &m_owner);
             QSignalSpy uploaded(&uploader, &ka::WarrowUploader::fileUploaded);
             if (!uploader.PrepareUpload(standIn.Url(QStringLiteral("/dataupload.php")), "ann", "pw", folder, itemFile,
                                         iconFile))
                 return QStringLiteral("<not posted>");
             uploader.StartUpload();
             if (!uploaded.wait(30000))
                 return QStringLiteral("<no end>");
             // A failed upload still emits fileUploaded, with an empty reply. The reason is in
             // ErrorText, so a receiver has to look at more than the signal.
             EXPECT_TRUE(uploaded[0][2].toString().isEmpty());
             return uploader.ErrorText();
         }},
        {"Vantry",
         [&] {
             ka::VantryProtocol::Job job{QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Box"), {}, {}};
             return finished(ka::VantryProtocol::PostUpload(manager, standIn.Base(), job, itemFile),
                             &ka::VantryProtocol::ReplyFailure);
         }},
        {"Augment",
         [&] {
             return finished(ka::AugmentProtocol::PostUpload(manager, standIn.Base(), QStringLiteral("k1"), itemFile),
                             &ka::AugmentProtocol::ReplyFailure);
         }},
    };
    for (const auto& upload : uploads) {
        SCOPED_TRACE(upload.service);
        const QString text = upload.upload();
        // Reads the two byte counts out of the message; no value means that the wording did not
        // fit. The loop then records the failure and goes on, so the remaining services are still
        // checked.
        const std::optional<ka::testing::CutUpload> said = ka::testing::ReadCutUpload(QLatin1String(upload.service), text);
        if (!said) {
            ADD_FAILURE() << text.toStdString();
            continue;
        }
        EXPECT_GT(said->sent, 0) << text.toStdString();
        EXPECT_LE(said->sent, said->total) << text.toStdString();
        // The total covers the whole form, with its other fields and boundaries, and so must
        // exceed the 2097152 bytes of the item. The amount sent varies with buffering and is only
        // bounded from both sides.
        EXPECT_GT(said->total, itemBytes.size()) << text.toStdString();
    }

    // Downloads, to a file and into memory, and an answer: the bytes that came of those promised.
    {
        ka::WarrowDownloader downloader(ka::WebLibraryItem(), &m_owner);
        QSignalSpy failed(&downloader, &ka::WarrowDownloader::downloadFailed);
        ASSERT_TRUE(downloader.PrepareDownloadToFile(standIn.Url(QStringLiteral("/data/lid.mdl")), dir.filePath("lid.mdl")));
        downloader.StartDownloadToFile();
        ASSERT_TRUE(failed.wait(30000));
        EXPECT_EQ(failed[0][1].toString().toStdString(),
                  QStringLiteral("The download of %1 was cut off after 100000 of its 200004 bytes.")
                      .arg(standIn.Url(QStringLiteral("/data/lid.mdl")).toString())
                      .toStdString());
    }
    {
        ka::WarrowDownloader downloader(ka::WebLibraryItem(), &m_owner);
        QSignalSpy done(&downloader, &ka::WarrowDownloader::downloadedBuffer);
        downloader.DownloadToBuffer(standIn.Url(QStringLiteral("/accounts/Shop.png")));
        ASSERT_TRUE(done.wait(30000));
        // The 100000 bytes that did arrive are dropped: a cut download must not pass for a small
        // but complete picture.
        EXPECT_TRUE(downloader.Buffer().isEmpty());
        EXPECT_EQ(downloader.ErrorText().toStdString(),
                  QStringLiteral("The download of %1 was cut off after 100000 of its 200004 bytes.")
                      .arg(standIn.Url(QStringLiteral("/accounts/Shop.png")).toString())
                      .toStdString());
    }
    QString error;
    EXPECT_EQ(Send(standIn.Url(QStringLiteral("/datarequest.php")), 1, nullptr, &error), QStringList{QString()});
    // The promised length is 14 bytes of "USER_FOUND&1&0" plus 200 blanks, 214 in total, and
    // CutReply closes the connection after 3.
    EXPECT_TRUE(error.startsWith(QStringLiteral("The connection to the Warrow service broke off before its reply was "
                                                "complete, after 3 of its 214 bytes: ")))
        << error.toStdString();
}

// A reply far past the cap, all of it announced, to an upload and to a delete: each says the reply
// was too long, not that a connection broke off (the program itself stopped reading it).
TEST_F(WarrowTransfersTest, OverlongUploadAndDeleteRepliesSaySo)
{
    // Ten megabytes, well above the reply cap of 4194304 bytes. A xorshift generator fills them
    // from a fixed start, so the bytes are the same in each run. The start must not be zero,
    // because shifts and exclusive-ors of zero stay zero.
    QByteArray garbage(10 * 1024 * 1024, '\0');
    quint32 state = 2463534242u;
    for (char& byte : garbage) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state);
    }
    WarrowStandIn standIn(QJsonObject{{"replies", QJsonObject{{"/dataupload.php", QJsonArray{StandInReply(garbage)}},
                                                              {"/dataremove.php", QJsonArray{StandInReply(garbage)}}}}});
    ASSERT_GT(standIn.Port(), 0);
    QTemporaryDir dir;
    const UploadFolder upload(dir, "!PAK item");
    const QString overlong = QStringLiteral("The Warrow service sent a reply longer than %1 bytes, which is no answer of "
                                            "it; the reply was dropped.")
                                 .arg(ka::WarrowNetwork::kMaxReplyBytes);

    ka::WarrowUploader uploader(ka::WebLibraryItem(), &m_owner);
    QSignalSpy uploaded(&uploader, &ka::WarrowUploader::fileUploaded);
    QSignalSpy uploadError(&uploader, &ka::WarrowUploader::fileUploadedError);
    ASSERT_TRUE(uploader.PrepareUpload(standIn.Url(QStringLiteral("/dataupload.php")), "ann", "pw", upload.folder,
                                       upload.itemFile, upload.iconFile));
    uploader.StartUpload();
    // Waits for fileUploaded, the signal that marks the end even of a failed upload. The error
    // signal must have come exactly once by then, and the reply text must be empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !uploaded.isEmpty(); }, 30000));
    ASSERT_EQ(uploadError.size(), 1);
    EXPECT_EQ(uploadError[0][1].toString().toStdString(), overlong.toStdString());
    EXPECT_EQ(uploader.ErrorText().toStdString(), overlong.toStdString());
    EXPECT_TRUE(uploaded[0][2].toString().isEmpty());

    ka::WarrowDeleter deleter(ka::WebLibraryItem(), &m_owner);
    QSignalSpy deleted(&deleter, &ka::WarrowDeleter::deleterFinished);
    ASSERT_TRUE(deleter.PrepareDelete(standIn.Url(QStringLiteral("/dataremove.php")), "ann", "pw", "17", "3", "812"));
    deleter.StartDelete();
    ASSERT_TRUE(deleted.wait(30000));
    // The deleter has to end with the same sentence as the uploader, and its finishing signal
    // likewise carries an empty text.
    EXPECT_EQ(deleter.ErrorText().toStdString(), overlong.toStdString());
    EXPECT_TRUE(deleted[0][1].toString().isEmpty());
}

TEST_F(WarrowTransfersTest, NamesAreEncodedPerSegment)
{
    WarrowStandIn standIn(QJsonObject{{"files", QJsonObject{{"/accounts/a%20%231%25.png", StandInReply("P")}}}});
    ka::WarrowDownloader downloader(ka::WebLibraryItem(), &m_owner);
    QSignalSpy done(&downloader, &ka::WarrowDownloader::downloadedBuffer);
    // The name "a #1%" becomes "a%20%231%25". Left as it is, the "#" would start the URL's
    // fragment and cut the path short, and the "%" would read as the start of an escape.
    downloader.DownloadToBuffer(ka::WarrowNetwork::FileUrl(standIn.Base(), "accounts", {"a #1%"}, ".png"));
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(downloader.Buffer(), QByteArray("P"));
    // value(0) gives an empty name when nothing was recorded, and opening that fails the next
    // assertion where an index would crash. The record starts with the request line as it was
    // received, which shows the escapes as sent.
    QFile request(standIn.Requests().value(0));
    ASSERT_TRUE(request.open(QIODevice::ReadOnly));
    EXPECT_TRUE(request.readLine().startsWith("GET /accounts/a%20%231%25.png ")) ;
}

TEST_F(WarrowTransfersTest, DeleteReplyReachesTheReceiverUnchanged)
{
    WarrowStandIn standIn(StandInScript(QStringLiteral("/dataremove.php"), {StandInReply("Succes Removing Job&x&812")}));
    ka::WebLibraryItem item;
    item.objectId = QStringLiteral("812");
    ka::WarrowDeleter deleter(item, &m_owner);
    QSignalSpy finished(&deleter, &ka::WarrowDeleter::deleterFinished);
    ASSERT_TRUE(deleter.PrepareDelete(standIn.Url("/dataremove.php"), "ann", "pw", "17", "3", "812"));
    deleter.StartDelete();
    ASSERT_TRUE(finished.wait(20000));
    // The text is compared letter for letter, spelling included, so the client may neither trim
    // nor rewrite the service's answer.
    EXPECT_EQ(finished[0][1].toString(), QStringLiteral("Succes Removing Job&x&812"));
    // The signal's first argument is the deleter itself, and its item must still have the serial
    // of the one passed in, so a receiver can match the answer to its item.
    EXPECT_EQ(finished[0][0].value<ka::WarrowDeleter*>()->Item().serial, item.serial);
    const QJsonArray parts = WarrowStandIn::Form(standIn.Requests()[0])[QStringLiteral("parts")].toArray();
    QStringList names;
    for (const auto& p : parts)
        names << p.toObject()[QStringLiteral("name")].toString();
    EXPECT_EQ(names, (QStringList{"username", "passname", "accountid", "variantid", "objectid"}));
    EXPECT_EQ(PartText(parts[4].toObject()), QStringLiteral("812"));
}

// Checks the test tools themselves: curl builds the form, so an error in the recorder or the form
// reader cannot be hidden by a matching one in the program's own uploader.
TEST_F(WarrowTransfersTest, StandInReadsAFormMadeByCurl)
{
    WarrowStandIn standIn(StandInScript(QStringLiteral("/dataupload.php"), {StandInReply("ok")}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.bin"));
    { QFile f(file); f.open(QIODevice::WriteOnly); f.write(QByteArray("\x00\x01zz", 4)); }
    QString out;
    ASSERT_EQ(ka::testing::RunProgram("curl", {"-s", "-F", "jobname=lid", "-F", "uploadedfile=@" + file,
                                               standIn.Url("/dataupload.php").toString()}, &out), 0);
    const QJsonArray parts = WarrowStandIn::Form(standIn.Requests()[0])[QStringLiteral("parts")].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(PartText(parts[0].toObject()), QStringLiteral("lid"));
    EXPECT_EQ(parts[1].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("x.bin"));
    // The file holds the four bytes 0, 1, "z" and "z". The leading zero byte would end a C string
    // at once, so this shows that binary content passes through the recorder and reader whole.
    EXPECT_EQ(parts[1].toObject()[QStringLiteral("body_hex")].toString(), QStringLiteral("00017a7a"));
}


/// Bytes the heap holds for live allocations (under AddressSanitizer its own count: what it keeps
/// of freed blocks in quarantine is no memory in use).
qint64 HeapBytesInUse()
{
#if ZUNO_TEST_HAS_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}


TEST_F(WarrowTransfersTest, SlowAndOversizedRepliesEndAndSayWhatHappened)
{
    // Short limits; the transfer time-out stays long: a byte every 700 ms never trips it.
    ka::WarrowNetwork::SetRequestDeadlineMs(2500);
    // At least 200 bytes a second, measured over 1.5 seconds. A byte every 700 ms is fewer than
    // two a second, so trickled downloads fall far below it.
    ka::WarrowNetwork::SetMinimumRate(200, 1500);
    ka::WarrowNetwork::SetMaxFileBytes(1024 * 1024);
    // Undoes the limits in its destructor, which also runs when an ASSERT leaves the test early.
    // Otherwise later tests in this process would run under these short limits.
    struct Restore
    {
        ~Restore()
        {
            ka::WarrowNetwork::SetRequestDeadlineMs(0);
            ka::WarrowNetwork::SetMinimumRate(0, 0);
            ka::WarrowNetwork::SetMaxFileBytes(0);
        }
    } restore;

    // 74 bytes at 700 ms each would take about 51 seconds, far past the 2.5 second deadline,
    // although bytes keep coming and no pause is long enough for the transfer time-out.
    const QByteArray signIn = QByteArray("USER_FOUND&1&0") + QByteArray(60, ' ');
    const QByteArray file = QByteArray("!PAK") + QByteArray(300, 'g');
    const QString path = QStringLiteral("/data/17/3/812/lid.mdl");
    WarrowStandIn standIn(QJsonObject{
        {"replies", QJsonObject{{"/datarequest.php", QJsonArray{TrickleReply(signIn, 700)}},
                                {"/dataremove.php", QJsonArray{TrickleReply("Succes Removing Job&x&812      ", 700)}}}},
        {"files", QJsonObject{{path, TrickleReply(file, 700)},
                              {"/accounts/Slow.png", TrickleReply(QByteArray(80, 'p'), 700)},
                              {"/big/announced.mdl", EndlessReply("!PAKbig")},
                              {"/big/chunked.mdl", EndlessReply("!PAKbig", true)}}}});
    QTemporaryDir dir;

    // Each request, through its client: the error it ends with.
    const auto download = [&](const QString& from) {
        ka::WarrowDownloader downloader(ka::WebLibraryItem(), &m_owner);
        QSignalSpy failed(&downloader, &ka::WarrowDownloader::downloadFailed);
        QSignalSpy done(&downloader, &ka::WarrowDownloader::downloadedFileToDisk);
        EXPECT_TRUE(downloader.PrepareDownloadToFile(standIn.Url(from), dir.filePath(QStringLiteral("item.mdl"))));
        downloader.StartDownloadToFile();
        EXPECT_TRUE(QTest::qWaitFor([&] { return failed.size() + done.size() > 0; }, 30000));
        EXPECT_EQ(done.size(), 0);
        return failed.isEmpty() ? QString() : failed[0][1].toString();
    };
    struct Case
    {
        const char* name;
        std::function<QString()> run;
        const char* says;
        // The rate's window: the cases past the cap send as fast as the stand-in can, and on a
        // machine loaded past its cores its first bytes may take longer than the short window.
        int rateWindowMs = 1500;
    };
    // Short exchanges, meaning sign-in, delete and icon, are expected to fail by the deadline for
    // the whole reply. Item downloads, which may rightly take long, are expected to fail by the
    // rate or by the size cap.
    const std::vector<Case> cases{
        {"sign-in trickled",
         [&] {
             QString error;
             EXPECT_EQ(Send(standIn.Url(QStringLiteral("/datarequest.php")), 1, nullptr, &error), QStringList{QString()});
             return error;
         },
         "did not complete its reply within 2.5 seconds"},
        {"delete trickled",
         [&] {
             ka::WarrowDeleter deleter(ka::WebLibraryItem(), &m_owner);
             QSignalSpy finished(&deleter, &ka::WarrowDeleter::deleterFinished);
             EXPECT_TRUE(deleter.PrepareDelete(standIn.Url("/dataremove.php"), "ann", "pw", "17", "3", "812"));
             deleter.StartDelete();
             EXPECT_TRUE(finished.wait(30000));
             // value() gives an empty default where an index would be out of range, so a signal
             // that did not come shows as a failed expectation and not as a crash.
             EXPECT_EQ(finished.value(0).value(1).toString(), QString());
             return deleter.ErrorText();
         },
         "did not complete its reply within 2.5 seconds"},
        {"icon trickled",
         [&] {
             ka::WarrowDownloader downloader(ka::WebLibraryItem(), &m_owner);
             QSignalSpy done(&downloader, &ka::WarrowDownloader::downloadedBuffer);
             downloader.DownloadToBuffer(standIn.Url(QStringLiteral("/accounts/Slow.png")));
             EXPECT_TRUE(done.wait(30000));
             EXPECT_TRUE(downloader.Buffer().isEmpty());
             return downloader.ErrorText();
         },
         "did not complete its reply within 2.5 seconds"},
        {"download trickled", [&] { return download(path); }, "slower than 200 bytes a second for 1.5 seconds"},
        {"download announced past the cap", [&] { return download(QStringLiteral("/big/announced.mdl")); },
         "larger than 1 MB", 20000},
        {"download sent past the cap", [&] { return download(QStringLiteral("/big/chunked.mdl")); }, "larger than 1 MB",
         20000},
    };
    for (const Case& c : cases) {
        // Set anew for each case, before its client starts, so the 20 second window of the last
        // two cases does not carry over to others.
        ka::WarrowNetwork::SetMinimumRate(200, c.rateWindowMs);
        const QString error = c.run();
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.name << ": " << error.toStdString();
        // Qt describes a reply that the program aborts as "Operation canceled". The limits end
        // requests that way, and the user must read the actual reason in its place.
        EXPECT_FALSE(error.contains(QLatin1String("canceled"))) << c.name;
    }
    // A failed download leaves nothing where the file would be.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

// Run only inside RepliesWithoutEndCostAFewTimesTheReplyCap's child, where the sanitizer keeps no
// freed blocks: its quarantine would count every buffer a reply ever passed through.
TEST_F(WarrowTransfersTest, DISABLED_ReplyWithoutEndCost)
{
    // Senders without end, with and without an announced length, as fast as loopback goes, and at a
    // pace the network thread keeps up with (64 KB a millisecond): the request fails as too long,
    // and what it held on the way stays within a few times the cap.
    const QStringList hows{QStringLiteral("announced"), QStringLiteral("chunked"), QStringLiteral("unannounced")};
    // Six replies in the order the loop below asks for them: the three ways without a pause, then
    // the same three with 1 ms after each 64 KB.
    QJsonArray replies;
    for (const int paceMs : {0, 1}) {
        for (const QString& how : hows)
            replies.append(PacedEndlessReply("USER_FOUND&1&0", how, paceMs));
    }
    WarrowStandIn standIn(StandInScript(QStringLiteral("/datarequest.php"), replies));
    // Four times the cap of 4194304 bytes, which comes to 16384 KB.
    const qint64 boundKb = 4 * ka::WarrowNetwork::kMaxReplyBytes / 1024;
    for (int i = 0; i < 2 * hows.size(); ++i) {
        // Names the case from its index, in step with the order of replies: 4 gives 4 % 3 = 1,
        // "chunked", and lies in the second half, so "paced".
        const QString how =
            hows[i % hows.size()] + (i < hows.size() ? QStringLiteral(", unpaced") : QStringLiteral(", paced"));
        QString error;
        QStringList deliveries;
        const ka::testing::Cost cost = ka::testing::Measure(
            [&] { deliveries = Send(standIn.Url(QStringLiteral("/datarequest.php")), 1, nullptr, &error); });
        EXPECT_EQ(deliveries, QStringList{QString()}) << how.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("longer than 4194304 bytes")))
            << how.toStdString() << ": " << error.toStdString();
        // A negative peak stands for a failed measurement. Without this check it would pass the
        // upper bound below and the test would prove nothing.
        EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
        EXPECT_LT(cost.peakKb, boundKb) << how.toStdString();
        std::cout << how.toStdString() << ": +" << cost.peakKb << " KB" << std::endl;
    }
}

TEST_F(WarrowTransfersTest, RepliesWithoutEndCostAFewTimesTheReplyCap)
{
    // The name has to match the disabled test exactly. The helper looks for one passed test in the
    // child's output, so a filter that matches none fails here and does not pass silently.
    ExpectPassesWithoutQuarantine(QStringLiteral("WarrowTransfersTest.DISABLED_ReplyWithoutEndCost"));
}

TEST_F(WarrowTransfersTest, ADownloadGoesToItsFileAsItArrives)
{
    // 192 MB from a sender that never waits: the network layer may hold no more than its read
    // buffer ahead of the file.
    ka::WarrowNetwork::SetMaxFileBytes(192 * 1024 * 1024);
    // Resets the cap however the test ends, since the setting is static and would otherwise reach
    // the tests that follow.
    struct Restore
    {
        ~Restore() { ka::WarrowNetwork::SetMaxFileBytes(0); }
    } restore;
    WarrowStandIn standIn(QJsonObject{{"files", QJsonObject{{"/big/chunked.mdl", EndlessReply("!PAKbig", true)}}}});
    QTemporaryDir dir;
    ka::WarrowDownloader downloader(ka::WebLibraryItem(), &m_owner);
    QSignalSpy failed(&downloader, &ka::WarrowDownloader::downloadFailed);
    ASSERT_TRUE(downloader.PrepareDownloadToFile(standIn.Url(QStringLiteral("/big/chunked.mdl")),
                                                 dir.filePath(QStringLiteral("item.mdl"))));
    // The baseline is taken after the server process and the downloader are set up, so peak -
    // before shows the growth during the transfer alone.
    const qint64 before = HeapBytesInUse();
    qint64 peak = before;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] { peak = std::max(peak, HeapBytesInUse()); });
    sample.start(20);
    // The main thread is slow to take what arrives, as it is while the program draws.
    QTimer busy;
    // With an interval of 0 the timer fires on each pass of the event loop and blocks it for 30
    // ms, so data arrives faster than this thread takes it.
    QObject::connect(&busy, &QTimer::timeout, [] { QThread::msleep(30); });
    busy.start(0);
    downloader.StartDownloadToFile();
    // The sender does not stop, so the download can end only by failing at the cap, after the full
    // 192 MB have been let through.
    ASSERT_TRUE(failed.wait(120000));
    EXPECT_TRUE(failed[0][1].toString().contains(QLatin1String("larger than 192 MB"))) << failed[0][1].toString().toStdString();
    // A third of the amount transferred. A download collected in memory before being written would
    // grow to about 192 MB and exceed it, while a bounded read buffer stays well below.
    EXPECT_LT(peak - before, qint64(64) * 1024 * 1024);
}

// Run only inside ADownloadOntoAFullDiskSaysSo's child, where the folder is a small disk of its own.
TEST_F(WarrowTransfersTest, DISABLED_OnAFullDisk_DownloadSaysSo)
{
    // An empty name means that no small disk was set up, as when this test is run directly; it
    // then stops before FillDisk is called.
    const QString folder = ka::testing::FullDiskFolder();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(ka::testing::FillDisk(folder));
    const QString path = QStringLiteral("/data/17/3/812/lid.mdl");
    WarrowStandIn standIn(StandInScript(path, {StandInReply(QByteArray("!PAK") + QByteArray(200000, 'g'))}));
    const QString target = folder + QStringLiteral("/lid.mdl");
    ka::WarrowDownloader downloader(ka::WebLibraryItem(), &m_owner);
    QSignalSpy failed(&downloader, &ka::WarrowDownloader::downloadFailed);
    ASSERT_TRUE(downloader.PrepareDownloadToFile(standIn.Url(path), target));
    downloader.StartDownloadToFile();
    ASSERT_TRUE(failed.wait(20000));
    const QString message = failed[0][1].toString();
    EXPECT_TRUE(message.startsWith(QLatin1String("The disk is full"))) << message.toStdString();
    // The message must name the file the user asked for, not some temporary name used while
    // writing.
    EXPECT_TRUE(message.contains(target)) << message.toStdString();
    // "filler" is what FillDisk left behind. Nothing else may remain, hidden files included, so
    // the failed download has cleaned up its partial file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
}

TEST_F(WarrowTransfersTest, ADownloadOntoAFullDiskSaysSo)
{
    const ka::testing::FullDiskRun run =
        ka::testing::RunWithFullDisk(QStringLiteral("WarrowTransfersTest.DISABLED_OnAFullDisk_DownloadSaysSo"));
    // Making a private mount needs rights that some machines do not grant. The test is then
    // skipped with the reason and does not count as a failure of the download code.
    if (!run.started)
        GTEST_SKIP() << "no mount namespace can be made here: " << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

} // namespace
