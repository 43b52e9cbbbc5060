#include "docks/online/WarrowStandIn.h"

#include "docks/online/AugmentProtocol.h"
#include "docks/online/VantryProtocol.h"
#include "docks/online/WarrowNetwork.h"
#include "support/ResourceCost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <iostream>
#include <vector>

namespace {

using ka::AugmentProtocol;
using ka::VantryProtocol;

// Holds the network manager that a test's requests go through and sets the process-wide switches
// they depend on.
class SharingProtocolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RefusalFor accepts plain http to loopback only while this is on. Tests that want it
        // refused turn it off themselves after SetUp.
        ka::WarrowNetwork::AllowPlainLoopback(true);
        // Shorter than the 30 seconds Finish waits, so a stalled transfer ends with an error on
        // the reply before the wait gives up.
        ka::WarrowNetwork::SetTransferTimeoutMs(20000);
    }
    // Withdraws the permission, so that whatever runs later in the process gets plain http refused
    // unless it asks for it.
    void TearDown() override { ka::WarrowNetwork::AllowPlainLoopback(false); }

    // Waits for reply and returns its body.
    static QByteArray Finish(QNetworkReply* reply)
    {
        // A post that cannot start gives nullptr, as an upload of a missing file does. ASSERT
        // macros need a void function, so the failure is recorded here and the null case leaves by
        // hand.
        EXPECT_NE(reply, nullptr);
        if (reply == nullptr)
            return {};
        // The spy is attached before the state is read, and the signal then comes from the event
        // loop that wait() runs, so it is not missed. A reply that has already finished emits no
        // second signal, and waiting for it would use up the whole 30 seconds.
        QSignalSpy spy(reply, &QNetworkReply::finished);
        if (!reply->isFinished()) {
            EXPECT_TRUE(spy.wait(30000));
        }
        // Reading empties the reply's buffer, so the returned bytes are what a caller must hand on
        // to ReplyFailure along with the reply.
        const QByteArray body = reply->readAll();
        // Deletion waits until an event loop runs again. A caller may therefore still read the
        // reply's error or pass it to ReplyFailure after Finish, but has to do so before its next
        // wait.
        reply->deleteLater();
        return body;
    }

    // Replies are children of the manager, so one that is left undeleted goes with it when the
    // test ends.
    QNetworkAccessManager manager;
};

// A job archive of 100,000 bytes in dir, as the job export leaves one.
QString WriteJobArchive(const QTemporaryDir& dir)
{
    const QString archive = dir.filePath(QStringLiteral("sdfupload.zip"));
    QFile file(archive);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The destructor closes the file as the function returns, so the bytes are written out before
    // an upload opens the path.
    file.write(QByteArray(100000, 'z'));
    return archive;
}

QString SharingPartText(const QJsonObject& part)
{
    return QString::fromUtf8(QByteArray::fromHex(part[QStringLiteral("body_hex")].toString().toLatin1()));
}

// Keeps the order in which the parts were sent, so comparing the list checks order as well as
// presence, and tests can then address parts by index. A part without a name adds an empty string.
QStringList SharingNames(const QJsonArray& parts)
{
    QStringList names;
    for (const QJsonValue& part : parts)
        names << part.toObject()[QStringLiteral("name")].toString();
    return names;
}

// Headers are recorded as pairs of name and value; the first whose name matches in any case wins.
// An absent header and one with an empty value both give an empty string.
QString SharingHeader(const QJsonObject& part, const QString& key)
{
    for (const QJsonValue& pair : part[QStringLiteral("headers")].toArray()) {
        if (pair.toArray()[0].toString().compare(key, Qt::CaseInsensitive) == 0)
            return pair.toArray()[1].toString();
    }
    return QString();
}

// After the word come a count and a maximum, parted by '&'. A count below the maximum is accepted,
// so 3 of 5 passes while 5 of 5 and 6 of 5 have reached the limit. Without any fields the verdict
// is LimitReached with a maximum of 10; two empty fields give a maximum of 0, which is reached at
// once.
TEST_F(SharingProtocolTest, VerificationRepliesAreRead)
{
    const struct
    {
        // A QByteArray and not a C string, because one row has a zero byte in its middle. Its
        // length of 19 is given explicitly to keep the "&junk" after that byte, and the maximum
        // must still read as 4.
        QByteArray body;
        VantryProtocol::Verdict verdict;
        // Refused rows carry 10, the value that stands when the reply supplies none.
        int maximum;
    } cases[] = {
        {"VERIFY_OK&3&5", VantryProtocol::Verdict::Accepted, 5},
        {"VERIFY_OK&5&5", VantryProtocol::Verdict::LimitReached, 5},
        {"VERIFY_OK&6&5", VantryProtocol::Verdict::LimitReached, 5},
        {"VERIFY_OK", VantryProtocol::Verdict::LimitReached, 10},
        {"VERIFY_OK&&", VantryProtocol::Verdict::LimitReached, 0},
        {"VERIFY_OK&x&2", VantryProtocol::Verdict::Accepted, 2},
        {QByteArray("VERIFY_OK&1&4\0&junk", 19), VantryProtocol::Verdict::Accepted, 4},
        {"verify_ok&3&5", VantryProtocol::Verdict::Refused, 10},
        {"", VantryProtocol::Verdict::Refused, 10},
    };
    for (const auto& c : cases) {
        const VantryProtocol::Verification v = VantryProtocol::ReadVerification(c.body);
        EXPECT_EQ(v.verdict, c.verdict) << c.body.constData();
        EXPECT_EQ(v.maximum, c.maximum) << c.body.constData();
    }
}

// A link counts only as http or https with a host, and a newline after it is ignored. Anything
// else gives an empty QUrl, which is how a caller tells that there is no link.
TEST_F(SharingProtocolTest, ShareLinksAndUploadPercent)
{
    EXPECT_EQ(VantryProtocol::ReadShareLink("http://share.example/j/1"), QUrl("http://share.example/j/1"));
    EXPECT_EQ(VantryProtocol::ReadShareLink("https://share.example/j/2\n"), QUrl("https://share.example/j/2"));
    // The rows fail for different reasons: a status word without a scheme, a scheme other than
    // http or https, an empty body, a scheme without a host, and a script address.
    for (const QByteArray& error : {QByteArray("UPLOAD_FAILED"), QByteArray("ftp://x.example/a"), QByteArray(),
                                    QByteArray("http://"), QByteArray("javascript:alert(1)")})
        EXPECT_TRUE(VantryProtocol::ReadShareLink(error).isEmpty()) << error.constData();

    // Percentages are rounded down, so 199 of 200, which is 99.5, shows as 99 and 100 is kept for
    // an upload that is fully sent.
    EXPECT_EQ(VantryProtocol::UploadPercent(0, 200), 0);
    EXPECT_EQ(VantryProtocol::UploadPercent(199, 200), 99);
    EXPECT_EQ(VantryProtocol::UploadPercent(200, 200), 100);
    // A total of 0 counts as complete, which also avoids a division by zero. Qt reports -1 while
    // the size is unknown, and that stays at 0 percent.
    EXPECT_EQ(VantryProtocol::UploadPercent(0, 0), 100);
    EXPECT_EQ(VantryProtocol::UploadPercent(10, -1), 0);
}

// RefusalFor returns the reason for turning an address down, so an empty string means that it may
// be used.
TEST_F(SharingProtocolTest, CredentialsGoOnlyOverHttps)
{
    EXPECT_TRUE(VantryProtocol::RefusalFor(QStringLiteral("https://vantry.example")).isEmpty());
    EXPECT_TRUE(VantryProtocol::RefusalFor(QStringLiteral("http://127.0.0.1:8080")).isEmpty());
    EXPECT_FALSE(VantryProtocol::RefusalFor(QStringLiteral("http://vantry.example")).isEmpty());
    EXPECT_FALSE(AugmentProtocol::RefusalFor(QStringLiteral("http://augment.example")).isEmpty());
    // With the exception withdrawn, the loopback address accepted above is refused, so the switch
    // is consulted at each call. The built-in service address has to pass without the exception.
    ka::WarrowNetwork::AllowPlainLoopback(false);
    EXPECT_FALSE(VantryProtocol::RefusalFor(QStringLiteral("http://127.0.0.1:8080")).isEmpty());
    EXPECT_TRUE(AugmentProtocol::RefusalFor(QLatin1String(AugmentProtocol::kDefaultServiceUrl)).isEmpty());
}

TEST_F(SharingProtocolTest, VerifyAndUploadFormsReadBackByEmail)
{
    // Replies are scripted by path, so the verify and upload posts each meet their own answer from
    // one server.
    WarrowStandIn standIn(QJsonObject{{QStringLiteral("replies"),
                                       QJsonObject{{QStringLiteral("/verify.php"), QJsonArray{StandInReply("VERIFY_OK&1&5")}},
                                                   {QStringLiteral("/dataupload.php"),
                                                    QJsonArray{StandInReply("https://share.example/j/7")}}}}});
    ASSERT_GT(standIn.Port(), 0);
    // The password holds an ampersand, a space and a letter outside ASCII, and the customer
    // another such letter. Reading them back unchanged shows that values travel as UTF-8 without
    // form escaping.
    VantryProtocol::Job job{QStringLiteral("ann"), QStringLiteral("p&ss w\u00f6rd"), QStringLiteral("Box A"),
                            QStringLiteral("J-1"), QStringLiteral("Caf\u00e9")};
    EXPECT_EQ(Finish(VantryProtocol::PostVerify(manager, standIn.Base(), job)), QByteArray("VERIFY_OK&1&5"));

    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("sdfupload.zip"));
    // The length 4 is explicit because the ending starts with a zero byte. A body handled as a C
    // string would stop there, and the byte comparison at the end would fail.
    const QByteArray bytes = QByteArray(70000, 'z') + QByteArray("\0end", 4);
    {
        // The enclosing block closes the file, so its bytes are on disk before PostUpload opens
        // it.
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Gives nullptr at once; the count of two requests below shows that nothing was sent for it.
    EXPECT_EQ(VantryProtocol::PostUpload(manager, standIn.Base(), job, folder.filePath(QStringLiteral("missing.zip"))), nullptr);
    EXPECT_EQ(Finish(VantryProtocol::PostUpload(manager, standIn.Base(), job, archive)),
              QByteArray("https://share.example/j/7"));

    // The entries are paths of files, one for each recorded request in order of arrival. The size
    // is asserted because the checks below index the list.
    const QStringList requests = standIn.Requests();
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject verify = WarrowStandIn::Form(requests[0]);
    EXPECT_EQ(verify[QStringLiteral("path")].toString(), QStringLiteral("/verify.php"));
    const QJsonArray verifyParts = verify[QStringLiteral("parts")].toArray();
    EXPECT_EQ(SharingNames(verifyParts), (QStringList{"username", "passname"}));
    EXPECT_EQ(SharingPartText(verifyParts[1].toObject()), job.password);
    // The header is compared whole, so a filename or any other parameter added to a plain field
    // would fail here.
    EXPECT_EQ(SharingHeader(verifyParts[0].toObject(), QStringLiteral("Content-Disposition")),
              QStringLiteral("form-data; name=\"username\""));

    const QJsonObject upload = WarrowStandIn::Form(requests[1]);
    EXPECT_EQ(upload[QStringLiteral("path")].toString(), QStringLiteral("/dataupload.php"));
    const QJsonArray parts = upload[QStringLiteral("parts")].toArray();
    ASSERT_EQ(SharingNames(parts), (QStringList{"username", "passname", "modelname", "jobid", "customer", "uploadedfile"}));
    EXPECT_EQ(SharingPartText(parts[2].toObject()), job.modelName);
    EXPECT_EQ(SharingPartText(parts[4].toObject()), job.customer);
    const QJsonObject file = parts[5].toObject();
    // Only the archive's own name leaves the machine, not its folder.
    EXPECT_EQ(file[QStringLiteral("filename")].toString(), QStringLiteral("sdfupload.zip"));
    EXPECT_EQ(SharingHeader(file, QStringLiteral("Content-Type")), QStringLiteral("application/octet-stream"));
    // The file part states its own length, here 70004: the 70,000 filler bytes and the 4 of the
    // ending.
    EXPECT_EQ(SharingHeader(file, QStringLiteral("Content-Length")), QString::number(bytes.size()));
    EXPECT_EQ(QByteArray::fromHex(file[QStringLiteral("body_hex")].toString().toLatin1()), bytes);
}

// The key is found by its name at any depth, through objects and arrays. Only a string value
// counts: the number 42 gives an empty key, as do a reply without the name, an empty body and text
// that holds the name but is not a JSON object.
TEST_F(SharingProtocolTest, ApiKeyIsFoundAnywhereInTheJson)
{
    const struct
    {
        // The row whose key has a comma and an escaped quote would fail if the key were cut out of
        // the text at the next comma or quote instead of being taken from parsed JSON.
        QByteArray body;
        QString key;
    } cases[] = {
        {R"({"user":{"id":4,"api_key":"k-mid","email":"a@b"}})", "k-mid"},
        {R"({"user":{"api_key":"k-first","id":4}})", "k-first"},
        {R"({"user":{"id":4,"api_key":"k-last"}})", "k-last"},
        {R"({"api_key":"k-only"})", "k-only"},
        {R"({"data":[{"session":{"user":{"api_key":"k,with\"quote"}}}]})", "k,with\"quote"},
        {R"({"user":{"api_key":42}})", ""},
        {R"({"error":"Invalid login"})", ""},
        {"", ""},
        {R"("api_key":"not json")", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AugmentProtocol::FindApiKey(c.body), c.key) << c.body.constData();
}

// Both conditions are needed. The 422 and 500 rows have a name in their body and fail on the
// status; the 201 rows without a name fail on the body. The name may stand at the top level or
// inside "model3d".
TEST_F(SharingProtocolTest, UploadSuccessNeedsStatusAndModel)
{
    const struct
    {
        int status;
        QByteArray body;
        bool success;
    } cases[] = {
        {201, R"({"model3d":{"id":9,"name":"Carton"}})", true},
        {200, R"({"id":9,"name":"Carton"})", true},
        {422, R"({"errors":{"name":["can't be blank"]},"name":"invalid"})", false},
        {500, R"({"name":"Carton"})", false},
        {201, R"({"model3d":{"id":9}})", false},
        {201, "created", false},
        {0, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AugmentProtocol::UploadSucceeded(c.status, c.body), c.success) << c.status << c.body.constData();
}

TEST_F(SharingProtocolTest, ModelNamesBecomeSafeFileNames)
{
    // Dots inside a name stay, leading dots are dropped, and slashes, backslashes and colons
    // become underscores. So "../../etc/passwd" loses its first two dots and becomes
    // "_.._etc_passwd", while "..." has nothing left and falls back to "model". The length is
    // capped at 100.
    EXPECT_EQ(AugmentProtocol::SafeFileName(QStringLiteral("Carton.final")), QStringLiteral("Carton.final"));
    EXPECT_EQ(AugmentProtocol::SafeFileName(QStringLiteral("../../etc/passwd")), QStringLiteral("_.._etc_passwd"));
    EXPECT_EQ(AugmentProtocol::SafeFileName(QStringLiteral("a/b\\c:d")), QStringLiteral("a_b_c_d"));
    EXPECT_EQ(AugmentProtocol::SafeFileName(QStringLiteral("...")), QStringLiteral("model"));
    EXPECT_EQ(AugmentProtocol::SafeFileName(QString(300, QLatin1Char('x'))).size(), 100);
    // Cut at the first dot after the folder, not at the last, so "Carton.final.zae" gives "Carton"
    // and not "Carton.final".
    EXPECT_EQ(AugmentProtocol::ModelName(QStringLiteral("/tmp/x/Carton.final.zae")), QStringLiteral("Carton"));
}

TEST_F(SharingProtocolTest, SignInAndModelFormsReadBackByEmail)
{
    WarrowStandIn standIn(QJsonObject{
        {QStringLiteral("replies"),
         QJsonObject{{QStringLiteral("/v2/users/authenticate"), QJsonArray{StandInReply(R"({"api_key":"k1"})")}},
                     {QStringLiteral("/v2/model3ds"), QJsonArray{StandInReply(R"({"name":"Carton"})", 201)}}}}});
    ASSERT_GT(standIn.Port(), 0);
    EXPECT_EQ(Finish(AugmentProtocol::PostSignIn(manager, standIn.Base(), QStringLiteral("ann"), QStringLiteral("pw"))),
              QByteArray(R"({"api_key":"k1"})"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Carton.final.zae"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK-bytes");
    }
    EXPECT_EQ(Finish(AugmentProtocol::PostUpload(manager, standIn.Base(), QStringLiteral("k1"), path)),
              QByteArray(R"({"name":"Carton"})"));

    const QStringList requests = standIn.Requests();
    ASSERT_EQ(requests.size(), 2);
    // Form is used for the parts; the outer header is looked for in the raw request, where the
    // multipart subtype has to be "mixed".
    QFile raw(requests[0]);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("Content-Type: multipart/mixed; boundary="));
    const QJsonArray signIn = WarrowStandIn::Form(requests[0])[QStringLiteral("parts")].toArray();
    EXPECT_EQ(SharingNames(signIn), (QStringList{"login", "password", "from"}));
    EXPECT_EQ(SharingPartText(signIn[2].toObject()), QStringLiteral("Zuno Packaging Software"));

    const QJsonArray parts = WarrowStandIn::Form(requests[1])[QStringLiteral("parts")].toArray();
    ASSERT_EQ(SharingNames(parts), (QStringList{"api_key", "model3d[name]", "model3d[category]", "model3d[is_public]", "from",
                                         "model3d[author]", "model3d[model_file]"}));
    // In the order of the names above, but one entry shorter, because the seventh part is the file
    // and is checked on its own. The name sent is ModelName's "Carton", while the file part keeps
    // the full "Carton.final.zae".
    const QStringList texts{"k1", "Carton", "Packaging & Display", "False", "Zuno Packaging Software", "Trelmark LLP"};
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(SharingPartText(parts[i].toObject()), texts[i]) << i;
    const QJsonObject file = parts[6].toObject();
    EXPECT_EQ(file[QStringLiteral("filename")].toString(), QStringLiteral("Carton.final.zae"));
    EXPECT_EQ(SharingHeader(file, QStringLiteral("Content-Type")), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(SharingPartText(file), QStringLiteral("PK-bytes"));
}

// A service that spaces its bytes never trips the transfer time-out: the question's deadline and
// the transfer's minimum rate end the request, and the failure says which.
TEST_F(SharingProtocolTest, TrickledRepliesEndWithWhatHappened)
{
    // These figures come back in the failure texts below as "2 seconds" and "200 bytes a second",
    // so changing one here means changing the table too.
    ka::WarrowNetwork::SetRequestDeadlineMs(2000);
    ka::WarrowNetwork::SetMinimumRate(200, 1500);
    // SetUp does not touch these two limits and they are process-wide, so a guard puts them to 0
    // however the test is left.
    struct Restore
    {
        ~Restore()
        {
            ka::WarrowNetwork::SetRequestDeadlineMs(0);
            ka::WarrowNetwork::SetMinimumRate(0, 0);
        }
    } restore;
    const auto trickle = [](const QByteArray& body) { return TrickleReply(body, 700); };
    // The answers begin as good ones and are padded with 40 spaces, so they are still running when
    // a limit strikes, and a reader that judged by the first bytes would wrongly report success.
    WarrowStandIn standIn(QJsonObject{
        {"replies", QJsonObject{{"/verify.php", QJsonArray{trickle("VERIFY_OK&1&5" + QByteArray(40, ' '))}},
                                {"/dataupload.php", QJsonArray{trickle("https://share.example/job/9" + QByteArray(40, ' '))}},
                                {"/v2/users/authenticate", QJsonArray{trickle(R"({"api_key": "k"})" + QByteArray(40, ' '))}}}}});
    QTemporaryDir dir;
    const QString archive = WriteJobArchive(dir);
    const VantryProtocol::Job job{QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Box"), {}, {}};
    struct Case
    {
        const char* name;
        // A function, so that the request starts inside the loop after its timer and not while the
        // table is built. The lambdas capture by reference and must not outlive the server, the
        // job and the archive path.
        std::function<QNetworkReply*()> post;
        // Selects the protocol whose ReplyFailure words the message.
        bool augment;
        const char* says;
    };
    // Verify and sign-in are ended by the deadline, the upload by the minimum rate, so its message
    // names the rate and not the two seconds.
    const std::vector<Case> cases{
        {"verify", [&] { return VantryProtocol::PostVerify(manager, standIn.Base(), job); }, false,
         "did not complete its reply within 2 seconds"},
        {"upload", [&] { return VantryProtocol::PostUpload(manager, standIn.Base(), job, archive); }, false,
         "slower than 200 bytes a second"},
        {"sign-in", [&] { return AugmentProtocol::PostSignIn(manager, standIn.Base(), "ann", "pw"); }, true,
         "did not complete its reply within 2 seconds"},
    };
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        QNetworkReply* reply = c.post();
        const QByteArray body = Finish(reply);
        const QString failure = c.augment ? AugmentProtocol::ReplyFailure(*reply, body)
                                          : VantryProtocol::ReplyFailure(*reply, body);
        EXPECT_TRUE(failure.contains(QLatin1String(c.says))) << c.name << ": " << failure.toStdString();
        // Well below the 20-second transfer time-out and the 30 seconds of Finish, so neither of
        // those can have ended the request.
        EXPECT_LT(timer.elapsed(), 8000) << c.name;
    }
}

// Run only inside RepliesWithoutEndCostAFewTimesTheirCap's child, where the sanitizer keeps no freed
// blocks: its quarantine would count every buffer a reply ever passed through.
TEST_F(SharingProtocolTest, DISABLED_ReplyWithoutEndCost)
{
    // Posted forms with answers without end, as fast as loopback goes: each is refused as too long
    // (not left waiting for its time-out), and what it held on the way stays within a few times the
    // larger cap and its read-ahead.
    const QStringList hows{QStringLiteral("announced"), QStringLiteral("chunked"), QStringLiteral("unannounced")};
    const VantryProtocol::Job job{QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Box"), {}, {}};
    // Cap and margin are in bytes; dividing by 1024 turns the bound into the KB of the measured
    // peak.
    const qint64 boundKb = 4 * (AugmentProtocol::kMaxReplyBytes + VantryProtocol::kReadAheadMargin) / 1024;
    for (const QString& how : hows) {
        WarrowStandIn standIn(QJsonObject{
            {"replies", QJsonObject{{"/verify.php", QJsonArray{PacedEndlessReply("VERIFY_OK&1&5", how, 0)}},
                                    {"/v2/users/authenticate", QJsonArray{PacedEndlessReply("{", how, 0)}}}}});
        ASSERT_GT(standIn.Port(), 0);
        for (const bool augment : {false, true}) {
            const std::string name = (augment ? "sign-in, " : "verify, ") + how.toStdString();
            QString failure;
            // The whole exchange runs inside the measured call, because it is the peak along the
            // way that is bounded and not what remains afterwards.
            const ka::testing::Cost cost = ka::testing::Measure([&] {
                QNetworkReply* reply = augment ? AugmentProtocol::PostSignIn(manager, standIn.Base(), "ann", "pw")
                                               : VantryProtocol::PostVerify(manager, standIn.Base(), job);
                const QByteArray body = Finish(reply);
                failure = augment ? AugmentProtocol::ReplyFailure(*reply, body)
                                  : VantryProtocol::ReplyFailure(*reply, body);
            });
            EXPECT_TRUE(failure.contains(QLatin1String("longer than"))) << name << ": " << failure.toStdString();
            // A negative reading would slip under the upper bound below, so it is ruled out first.
            EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
            EXPECT_LT(cost.peakKb, boundKb) << name;
            std::cout << name << ": +" << cost.peakKb << " KB" << std::endl;
        }
    }
}

// Names the disabled test in full, so renaming the suite or that test means changing this string.
// GoogleTest skips the DISABLED_ prefix in an ordinary run.
TEST_F(SharingProtocolTest, RepliesWithoutEndCostAFewTimesTheirCap)
{
    ExpectPassesWithoutQuarantine(QStringLiteral("SharingProtocolTest.DISABLED_ReplyWithoutEndCost"));
}

TEST_F(SharingProtocolTest, LongRepliesAreCutOff)
{
    // A good answer of 13 bytes followed by 200,000 spaces, so only its length can be the ground
    // for ending it.
    WarrowStandIn standIn(StandInScript(QStringLiteral("/verify.php"),
                                        {StandInReply("VERIFY_OK&1&5" + QByteArray(200000, ' '))}));
    ASSERT_GT(standIn.Port(), 0);
    QNetworkReply* reply = VantryProtocol::PostVerify(manager, standIn.Base(), {QStringLiteral("a"), QStringLiteral("b"), {}, {}, {}});
    Finish(reply);
    // Qt sets this error when a reply is aborted on the client's side, so it shows that reading
    // was stopped here and not by the server closing.
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
}

} // namespace

namespace {

// The job upload over TLS, judged as the main window judges it: only a whole 2xx reply counts, and
// its link only then; every failure says what went wrong, and a reply without end costs no memory.
TEST_F(SharingProtocolTest, UploadRepliesCountOnlyWhenWhole)
{
    // SetUp allowed plain http; with that withdrawn the upload has to go over TLS even on
    // loopback.
    ka::WarrowNetwork::AllowPlainLoopback(false);
    // Below the 10-second wait further down, so a stalled row ends by its own time-out first.
    ka::WarrowNetwork::SetTransferTimeoutMs(4000);
    TlsStandIn standIn;
    ASSERT_GT(standIn.Port(), 0);
    QTemporaryDir dir;
    const QString archive = WriteJobArchive(dir);
    const VantryProtocol::Job job{QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Box"), {}, {}};
    // Nothing listens here. A row with an empty reply is posted to this address and meets a failed
    // connection.
    const QString closed = QStringLiteral("https://127.0.0.1:%1").arg(ClosedLoopbackPort());
    QVector<ServiceFailure> cases = ServiceFailures("https://share.example/job/9");
    // The row that must succeed: its expected text is empty, and its status is 201, so success is
    // not tied to 200.
    cases.prepend({"created", StandInReply("https://share.example/job/9", 201), ""});
    for (const ServiceFailure& row : cases) {
        SCOPED_TRACE(row.name);
        // One server serves the whole table; its script has to be replaced before the row's
        // request is posted.
        standIn.SetScript(StandInScript(QStringLiteral("/dataupload.php"), QJsonArray{row.reply}));
        QNetworkReply* reply = nullptr;
        QString failure;
        QByteArray body;
        const ka::testing::Cost cost = ka::testing::Measure([&]() {
            reply = VantryProtocol::PostUpload(manager, row.reply.isEmpty() ? closed : standIn.Base(), job, archive);
            // A failed ASSERT inside the lambda leaves the lambda only, and the checks after
            // Measure still run for this row.
            ASSERT_NE(reply, nullptr);
            QSignalSpy spy(reply, &QNetworkReply::finished);
            if (!reply->isFinished())
                ASSERT_TRUE(spy.wait(10000));
            body = reply->readAll();
            failure = VantryProtocol::ReplyFailure(*reply, body);
            reply->deleteLater();
        });
        // ReplyFailure is the gate: the body is read as a link only once it has reported no
        // failure.
        if (*row.says == '\0') {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            EXPECT_EQ(VantryProtocol::ReadShareLink(body), QUrl(QStringLiteral("https://share.example/job/9")));
        } else {
            EXPECT_TRUE(failure.contains(QLatin1String(row.says))) << failure.toStdString();
        }
        // The bound applies to rows marked endless and is 64 MB, written in KB.
        if (row.endless) {
            EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
            EXPECT_LT(cost.peakKb, 64 * 1024);
        }
    }
    // An upload that cannot start posts nothing.
    const int sent = standIn.Requests().size();
    EXPECT_EQ(VantryProtocol::PostUpload(manager, standIn.Base(), job, dir.filePath(QStringLiteral("none.zip"))), nullptr);
    EXPECT_EQ(AugmentProtocol::PostUpload(manager, standIn.Base(), QStringLiteral("k"), dir.filePath(QStringLiteral("none.zae"))),
              nullptr);
    EXPECT_EQ(standIn.Requests().size(), sent);
}

} // namespace
