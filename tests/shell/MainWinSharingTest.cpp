#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "common/CredentialStore.h"
#include "common/MemoryCredentialStore.h"
#include "docks/Augment.h"
#include "docks/OffscreenVantryRenderer.h"
#include "docks/Vantry.h"
#include "docks/VantryKeyedRenderer.h"
#include "docks/VantryLink.h"
#include "docks/online/WarrowNetwork.h"
#include "docks/online/WarrowStandIn.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "raytrace/RendermanInfo.h"
#include "view/RenderView.h"

#include "support/CutUpload.h"
#include "support/ResourceCost.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

using ka::PromptButton;
using ka::testing::ScriptedPrompts;

QSettings& SharingSettings()
{
    return *ka::AppGlobals::Settings();
}

QByteArray SharingPartBytes(const QJsonObject& part)
{
    return QByteArray::fromHex(part[QStringLiteral("body_hex")].toString().toLatin1());
}

// The part of that name in a recorded form.
QJsonObject SharingPart(const QString& request, const QString& name)
{
    // The first part of the name wins; a second one with the same name would go unnoticed.
    for (const QJsonValue& part : WarrowStandIn::Form(request)[QStringLiteral("parts")].toArray()) {
        if (part.toObject()[QStringLiteral("name")].toString() == name)
            return part.toObject();
    }
    // ADD_FAILURE, since a fatal assertion cannot be used in a function that returns a value. The
    // caller goes on with an empty object and compares empty bytes.
    ADD_FAILURE() << "no part " << name.toStdString();
    return {};
}

// Gives each test a small visible window, a temporary folder, a credential store in memory and a
// Vantry renderer that makes its large views tiny. TearDown undoes the process-wide hooks in an
// order that keeps them valid while the window still lives.
class MainWinSharingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Passwords that a test asks to be remembered land in this object. It must be installed
        // before the window is built and taken out before the fixture is destroyed.
        ka::CredentialStore::Install(&credentials);
        ka::WarrowNetwork::AllowPlainLoopback(true);
        ka::WarrowNetwork::SetTransferTimeoutMs(20000);
        // Clears what an earlier dialog remembered. Preferences/VantryURL lies outside both
        // groups, so each test that runs Vantry sets it itself.
        for (const char* group : {"Vantry", "Augment"})
            SharingSettings().remove(QLatin1String(group));
        folder = ka::testing::MakeTempFolder(QStringLiteral("sharing"));
        // Ray-traced jobs are written below the test's own folder, so their numbering starts at 0
        // in each test.
        SharingSettings().setValue(QStringLiteral("Renderman/lasthotfolder"), folder + QStringLiteral("/hot"));
        window = std::make_unique<ka::MainWin>();
        // Small: every progress step of a job repaints the window.
        window->resize(480, 360);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // A job renders hundreds of views, so the 1800 pixel ones are made at 24 pixels. With
        // failAt = 40 a request for 1800 becomes a renderer of size 24 that fails at view 40; any
        // other size is kept and gets -1. The lambda reads failAt when it is called, so a test may
        // still set it after SetUp.
        ka::MainWin::SetVantryRendererFactory([this](int size) -> std::unique_ptr<ka::VantryViewRenderer> {
            return std::make_unique<VantryKeyedRenderer>(*window->CurrentDocument(), size == 1800 ? 24 : size,
                                                         size == 1800 ? failAt : -1);
        });
    }
    void TearDown() override
    {
        // The factory captures this fixture and its window, so it is removed before either goes
        // away.
        ka::MainWin::SetVantryRendererFactory({});
        // The window is destroyed while the credential store and the network switches are still in
        // place, in case closing it uses them.
        window.reset();
        if (QUndoStack* stack = ka::AppGlobals::UndoStack())
            stack->clear();
        ka::WarrowNetwork::AllowPlainLoopback(false);
        ka::WarrowNetwork::SetTransferTimeoutMs(0);
        // Must come before the fixture's members are destroyed, or the process would keep a
        // pointer to a dead store.
        ka::CredentialStore::Install(nullptr);
    }

    // Both sharing actions refuse an empty scene, so a test that exports calls this first.
    // AddModel needs somewhere to write the index, which is not used here.
    void AddBox()
    {
        int index = -1;
        window->CurrentDocument()->AddModel(
            ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white), &index);
    }

    // Runs "Zuno Vantry" with the dialog filled in by setup and sent; later answers the dialogs
    // after it (the link dialog).
    void RunVantry(const std::function<void(const Ui_vantryClass&)>& setup = {}, const std::function<void()>& later = {})
    {
        // Only queues the answer; it runs when the action opens the dialog. setup is copied into
        // the lambda, so the answer does not depend on the caller's argument staying alive.
        ScriptedPrompts::Instance().AnswerDialog([setup](QDialog& d) {
            auto& dialog = static_cast<ka::Vantry&>(d);
            const Ui_vantryClass& ui = dialog.Form();
            ui.usernameLineEdit->setText(QStringLiteral("ann"));
            ui.passwordLineEdit->setText(QStringLiteral("s3cret-pw"));
            // The surplus blanks are deliberate: upload and job file must both carry the name as
            // "Gift box".
            ui.modelLineEdit->setText(QStringLiteral("  Gift   box "));
            ui.rememberCheckBox->setChecked(false);
            // Runs after the defaults and before sending, so a test can override any field above.
            if (setup)
                setup(ui);
            ui.sendButton->click();
            return dialog.result();
        });
        // Queued after the sharing dialog's own answer, because answers are used in the order they
        // were given.
        if (later)
            later();
        // An upload goes on after this returns, so callers wait for a message, a dialog or the
        // removal of the export folder.
        window->Form().actionZUNOVantry->trigger();
    }

    // Waits until count messages were shown.
    static bool WaitForMessages(int count, int timeoutMs = 30000)
    {
        // The wait keeps the event loop turning, which the transfers need. It compares with >=, so
        // a surplus message ends the wait and is caught by a caller's check of the exact count.
        return QTest::qWaitFor([count]() { return ScriptedPrompts::Instance().Messages().size() >= count; }, timeoutMs);
    }
    // The index is not checked; callers first assert that enough messages were shown.
    static const ka::MessageRequest& Message(int index) { return ScriptedPrompts::Instance().Messages()[index]; }

    // An upload reply that sends its headers and then nothing for 10 s.
    static QJsonObject StalledReply()
    {
        // The link would count as a success if it ever arrived; a test using this reply has to end
        // the upload before the 10 s are over.
        QJsonObject stall = StandInReply("http://late.example/j");
        stall[QStringLiteral("stall")] = true;
        stall[QStringLiteral("stall_s")] = 10;
        return stall;
    }

    // Runs "Augment" with the dialog filled in and sent.
    void RunAugment()
    {
        ScriptedPrompts::Instance().AnswerDialog([](QDialog& d) {
            auto& dialog = static_cast<ka::Augment&>(d);
            dialog.usernameLineEdit->setText(QStringLiteral("ann"));
            dialog.passwordLineEdit->setText(QStringLiteral("pw"));
            // The dot matters: the exported file keeps the whole name as "Carton.final.zae", while
            // the service is given the name "Carton".
            dialog.modelLineEdit->setText(QStringLiteral("Carton.final"));
            dialog.rememberCheckBox->setChecked(false);
            dialog.sendButton->click();
            return dialog.result();
        });
        window->Form().actionAugment->trigger();
    }

    // Builds a script for the two Vantry addresses. The replies of one address are used in order,
    // so they must stand in the order of the runs.
    static QJsonObject Replies(const QJsonArray& verify, const QJsonArray& upload)
    {
        return QJsonObject{{QStringLiteral("replies"), QJsonObject{{QStringLiteral("/verify.php"), verify},
                                                                   {QStringLiteral("/dataupload.php"), upload}}}};
    }

    // Declared before the window and therefore destroyed after it.
    ka::MemoryCredentialStore credentials;
    QString folder;
    // Number of the view that the 1800 pixel renderer fails at; -1 lets all views succeed.
    int failAt = -1;
    std::unique_ptr<ka::MainWin> window;
};

// No sharing dialog is queued, because both actions must stop at their message before opening one.
TEST_F(MainWinSharingTest, EmptySceneIsRefused)
{
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    window->Form().actionZUNOVantry->trigger();
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    window->Form().actionAugment->trigger();
    // Checked without waiting: the refusal is shown while trigger() is still running.
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(Message(0).title, QStringLiteral("Vantry Export Error"));
    EXPECT_EQ(Message(0).text, QStringLiteral("Cannot export an empty scene."));
    EXPECT_EQ(Message(1).title, QStringLiteral("Augment Upload Error"));
    EXPECT_TRUE(ScriptedPrompts::Instance().Dialogs().isEmpty());
}

// Each reply here must stop the job at verification. The upload reply is scripted only so that a
// wrongly started upload would be recorded.
TEST_F(MainWinSharingTest, VerificationRepliesDecideTheUpload)
{
    AddBox();
    // The numbers are the jobs in use and the jobs allowed. "VERIFY_OK&5&5" is full and names the
    // limit 5, while 3&5 and 0&5 pass in other tests. Without numbers the job is refused with a
    // limit of 10. The word is case-sensitive: "verify_ok&3&5" has room but counts as a failed
    // sign-in.
    const struct
    {
        QByteArray reply;
        QString title;
        QString inText;
    } cases[] = {
        {"VERIFY_OK&5&5", "Vantry Server Max Jobs Exceeded", "maximum number of jobs (5)"},
        {"VERIFY_OK", "Vantry Server Max Jobs Exceeded", "maximum number of jobs (10)"},
        {"verify_ok&3&5", "Vantry Server Verification Failed", "are incorrect"},
    };
    // One verification reply per run, in the order of the cases.
    QJsonArray verify;
    for (const auto& c : cases)
        verify.append(StandInReply(c.reply));
    WarrowStandIn standIn(Replies(verify, {StandInReply("never")}));
    ASSERT_GT(standIn.Port(), 0);
    SharingSettings().setValue(QStringLiteral("Preferences/VantryURL"), standIn.Base());
    int shown = 0;
    for (const auto& c : cases) {
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        RunVantry();
        // The run must be finished before the next begins, or its message would be taken for the
        // next case's.
        ASSERT_TRUE(WaitForMessages(++shown)) << c.reply.constData();
        EXPECT_EQ(Message(shown - 1).title, c.title);
        EXPECT_TRUE(Message(shown - 1).text.contains(c.inText)) << Message(shown - 1).text.toStdString();
    }
    // The message also names the service, so the user can tell which address refused.
    EXPECT_TRUE(Message(0).text.contains(standIn.Base()));
    // Checked after all the runs: a single upload among the requests would show up here by its
    // path.
    for (const QString& request : standIn.Requests())
        EXPECT_EQ(WarrowStandIn::Form(request)[QStringLiteral("path")].toString(), QStringLiteral("/verify.php"));
}

// Every way the services can fail over TLS gives its own message: the HTTP status, a cut connection,
// a service nobody answers for, a reply without end (cut off, memory bounded), a redirect that is
// not followed. Only a whole 2xx answer can say that the name or password is wrong.
TEST_F(MainWinSharingTest, FailedRepliesSayWhatWentWrong)
{
    AddBox();
    // From here on only https is accepted, so the failures below come over TLS and not from a
    // fallback to http.
    ka::WarrowNetwork::AllowPlainLoopback(false);
    // Short, since some of the failures end only by running into this limit.
    ka::WarrowNetwork::SetTransferTimeoutMs(4000);
    TlsStandIn standIn;
    ASSERT_GT(standIn.Port(), 0);
    // A loopback port on which nothing listens stands for a service that does not answer.
    const QString closed = QStringLiteral("https://127.0.0.1:%1").arg(ClosedLoopbackPort());
    // Lets the upload cases get past the sign-in, so that the failure meets the upload itself.
    const QJsonArray signedIn{StandInReply(R"({"user":{"api_key":"k1"}})")};
    // One request of the program that can fail. good is a body this request would accept as a
    // success, and the failures are built from it, so a bad status or a cut must count even when
    // the body looks right.
    struct Client
    {
        const char* name;
        const char* title;
        QByteArray good;
    };
    const Client clients[] = {{"vantry verify", "Vantry Server Verification Failed", "VERIFY_OK&0&5"},
                              {"augment sign-in", "Augment Login Error", R"({"api_key":"k1"})"},
                              {"augment upload", "Augment Upload Error", R"({"model3d":{"name":"Carton"}})"}};
    int shown = 0;
    for (const Client& client : clients) {
        for (const ServiceFailure& failure : ServiceFailures(client.good)) {
            // All combinations run through the same checks, so the trace is what tells which
            // client and which failure broke.
            SCOPED_TRACE(std::string(client.name) + ", " + failure.name);
            // Nothing listening fails the sign-in before any upload.
            if (failure.reply.isEmpty() && client.name == std::string("augment upload"))
                continue;
            const QJsonArray replies{failure.reply};
            // The script is replaced for each case. All three addresses give the failing reply,
            // except that the sign-in succeeds when the upload is being tested.
            standIn.SetScript(QJsonObject{{QStringLiteral("replies"),
                                           QJsonObject{{QStringLiteral("/verify.php"), replies},
                                                       {QStringLiteral("/v2/users/authenticate"),
                                                        client.name == std::string("augment upload") ? signedIn : replies},
                                                       {QStringLiteral("/v2/model3ds"), replies}}}});
            const QString base = failure.reply.isEmpty() ? closed : standIn.Base();
            SharingSettings().setValue(QStringLiteral("Preferences/VantryURL"), base);
            SharingSettings().setValue(QStringLiteral("Augment/serviceURL"), base);
            ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
            // The measurement covers the wait as well as the run, because the reply is read while
            // waiting.
            const ka::testing::Cost cost = ka::testing::Measure([&]() {
                // The std::string makes this a comparison of text; two const char pointers would
                // compare addresses. Both Augment clients take the same run and differ only in the
                // script.
                if (client.name == std::string("vantry verify"))
                    RunVantry();
                else
                    RunAugment();
                // A fatal failure here leaves only the lambda; the exact count after the
                // measurement then stops the test.
                ASSERT_TRUE(WaitForMessages(++shown));
            });
            // Exactly one message per failure: a second one for the same cause would fail here.
            ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), shown);
            EXPECT_EQ(Message(shown - 1).title, QLatin1String(client.title));
            EXPECT_TRUE(Message(shown - 1).text.contains(QLatin1String(failure.says)))
                << Message(shown - 1).text.toStdString();
            // A reply without end must be dropped, not collected. The limit is 64 * 1024 KB, that
            // is 64 MB; a negative peak means no measurement and must not pass as a small one.
            if (failure.endless) {
                EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
                EXPECT_LT(cost.peakKb, 64 * 1024);
            }
        }
    }
    // The successes over the same TLS: a verified account goes on to render; a model is uploaded.
    standIn.SetScript(QJsonObject{{QStringLiteral("replies"),
                                   QJsonObject{{QStringLiteral("/v2/users/authenticate"), signedIn},
                                               {QStringLiteral("/v2/model3ds"),
                                                QJsonArray{StandInReply(R"({"model3d":{"name":"Carton"}})", 201)}}}}});
    SharingSettings().setValue(QStringLiteral("Augment/serviceURL"), standIn.Base());
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    // With this run 21 dialogs have been opened: 3 clients times 7 failures, less the skipped
    // pair, plus this success.
    RunAugment();
    ASSERT_TRUE(WaitForMessages(++shown));
    EXPECT_EQ(Message(shown - 1).title, QStringLiteral("Augment Upload Success"));
    // One sharing dialog per run and nothing else.
    EXPECT_EQ(ScriptedPrompts::Instance().Dialogs().size(), 3 * 7 - 1 + 1);
}

// The model upload cannot start when its exported file is gone by the time the sign-in answers: the
// user is told so, and nothing is posted.
TEST_F(MainWinSharingTest, AugmentUploadThatCannotStartSaysSo)
{
    AddBox();
    QJsonObject slow = StandInReply(R"({"api_key":"k1"})");
    slow[QStringLiteral("chunks")] = QJsonArray{2};
    // Holds the reply back for 1.5 s, which leaves time to delete the exported file between the
    // sign-in request and its answer.
    slow[QStringLiteral("delay_ms")] = 1500;
    TlsStandIn standIn(StandInScript(QStringLiteral("/v2/users/authenticate"), {slow}));
    ASSERT_GT(standIn.Port(), 0);
    SharingSettings().setValue(QStringLiteral("Augment/serviceURL"), standIn.Base());
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    RunAugment();
    // The recorded request shows that the sign-in is under way and its answer still pending.
    ASSERT_TRUE(QTest::qWaitFor([&standIn]() { return standIn.Requests().size() == 1; }, 20000));
    // remove() fails for a missing file, so this also proves that the export was written before
    // the sign-in was answered.
    ASSERT_TRUE(QFile::remove(window->AugmentExportFile()));
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(Message(0).title, QStringLiteral("Augment Upload Error"));
    EXPECT_TRUE(Message(0).text.contains(QStringLiteral("could not start"))) << Message(0).text.toStdString();
    // Gives a wrongly started upload time to arrive; the one request allowed is the sign-in.
    QTest::qWait(200);
    EXPECT_EQ(standIn.Requests().size(), 1);
}

// A job upload is done only when a 2xx reply brings a share link: an error page whose body is a
// link, and every other failure, give their message and never the link dialog.
TEST_F(MainWinSharingTest, FailedUploadNeverOpensTheLinkDialog)
{
    AddBox();
    ka::WarrowNetwork::AllowPlainLoopback(false);
    ka::WarrowNetwork::SetTransferTimeoutMs(4000);
    // The upload reply has a perfectly good link as its body, so only the status 500 sets it apart
    // from a success.
    TlsStandIn standIn(Replies({StandInReply("VERIFY_OK&0&5")}, {StandInReply("https://share.example/job/9", 500)}));
    ASSERT_GT(standIn.Port(), 0);
    SharingSettings().setValue(QStringLiteral("Preferences/VantryURL"), standIn.Base());
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    bool linkShown = false;
    RunVantry({}, [&linkShown]() {
        // Were the link dialog opened, it would be recorded here and closed.
        ScriptedPrompts::Instance().AnswerDialog([&linkShown](QDialog&) {
            linkShown = true;
            return int(QDialog::Rejected);
        });
    });
    // Ends with whichever comes first, so a wrong link dialog is reported at once and not after
    // the full time. The limit is long because the views are rendered before the upload.
    ASSERT_TRUE(QTest::qWaitFor([&linkShown]() { return linkShown || !ScriptedPrompts::Instance().Messages().isEmpty(); },
                                300000));
    EXPECT_FALSE(linkShown);
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(Message(0).title, QStringLiteral("Error Uploading to Vantry"));
    EXPECT_TRUE(Message(0).text.contains(QStringLiteral("HTTP status 500"))) << Message(0).text.toStdString();
    // The folder may outlast the message for a moment, so its removal is waited for.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !QFileInfo::exists(window->VantryExportFolder()); }, 10000));
    // One verification and one upload: an upload answered with 500 is not sent again.
    EXPECT_EQ(standIn.Requests().size(), 2);
    // The answer queued for the link dialog was not used; left in the queue it would answer some
    // later dialog.
    ScriptedPrompts::Instance().Reset();
}

// Runs two jobs in one window. The first succeeds, the second is refused by the service, so the
// second also shows that the first left nothing behind that blocks a new job.
TEST_F(MainWinSharingTest, UploadedJobOpensTheLinkDialogAndCleansUp)
{
    AddBox();
    // The single verification reply serves both runs, with 3 of 5 jobs in use; the upload list has
    // one reply for each run. The second upload reply has a good status, so its text alone makes
    // it an error.
    WarrowStandIn standIn(Replies({StandInReply("VERIFY_OK&3&5")},
                                  {StandInReply("https://share.example/job/42"), StandInReply("UPLOAD_ERROR: disk full")}));
    ASSERT_GT(standIn.Port(), 0);
    SharingSettings().setValue(QStringLiteral("Preferences/VantryURL"), standIn.Base());

    QStringList links;
    RunVantry(
        [](const Ui_vantryClass& ui) {
            // Blanks are tidied here too: the service must receive "J 1".
            ui.jobIDLineEdit->setText(QStringLiteral(" J  1 "));
            ui.spinAnimCheckBox->setChecked(true);
        },
        [&links]() {
            ScriptedPrompts::Instance().AnswerDialog([&links](QDialog& d) {
                // The cast gives null for any other dialog. That is noted as text, so the
                // comparison below says what went wrong instead of crashing.
                auto* link = qobject_cast<ka::VantryLink*>(&d);
                links << (link ? link->Form().linkLineEdit->text() : QStringLiteral("<not the link dialog>"));
                return int(QDialog::Accepted);
            });
        });
    // The job renders a few hundred views on the processor first: minutes on a busy machine.
    ASSERT_TRUE(QTest::qWaitFor([&links]() { return !links.isEmpty(); }, 300000));
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !QFileInfo::exists(window->VantryExportFolder()); }, 10000));
    // An https link is a link (the unit tests read the http ones).
    EXPECT_EQ(links, (QStringList{"https://share.example/job/42"}));

    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    // No dialog is queued beyond the sharing dialog, since a refused upload must go straight to
    // its message.
    RunVantry();
    ASSERT_TRUE(WaitForMessages(1, 300000));
    EXPECT_EQ(Message(0).title, QStringLiteral("Error Uploading to Vantry"));
    // The service's own words are shown unchanged, hence the comparison of the whole text.
    EXPECT_EQ(Message(0).text, QStringLiteral("UPLOAD_ERROR: disk full"));
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !QFileInfo::exists(window->VantryExportFolder()); }, 10000));
    // Both jobs have ended, and each must have taken its abort button out of the status bar.
    EXPECT_TRUE(window->statusBar()->findChildren<QPushButton*>(QStringLiteral("vantryAbortButton")).isEmpty());

    // The first job, as the service received it: simplified metadata, the archive with its spin.
    const QStringList requests = standIn.Requests();
    // The order is verification, upload, verification, upload, so index 1 is the upload of the
    // first job.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(SharingPartBytes(SharingPart(requests[1], QStringLiteral("modelname"))), QByteArray("Gift box"));
    EXPECT_EQ(SharingPartBytes(SharingPart(requests[1], QStringLiteral("jobid"))), QByteArray("J 1"));
    const QJsonObject file = SharingPart(requests[1], QStringLiteral("uploadedfile"));
    EXPECT_EQ(file[QStringLiteral("filename")].toString(), QStringLiteral("sdfupload.zip"));
    const QString archive = folder + QStringLiteral("/received.zip");
    {
        // The inner block closes the file, which writes out buffered bytes before unzip reads it.
        QFile out(archive);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(SharingPartBytes(file));
    }
    QString listing;
    // -Z1 prints bare entry names, one to a line, which can be split without parsing a table.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &listing), 0);
    const QStringList names = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 375 entries: the folder images/, 272 and 100 files, and 2 more. The spin is numbered from 0,
    // so its hundredth picture is wvanim99.jpg.
    EXPECT_EQ(names.size(), 1 + 272 + 100 + 2);
    // value() gives an empty string for an empty list, so a broken archive fails the check and
    // does not abort the program.
    EXPECT_EQ(names.value(0), QStringLiteral("images/"));
    EXPECT_TRUE(names.contains(QStringLiteral("images/wvanim99.jpg")));
    // The archive is named sdfupload.zip itself and must not have been packed into itself.
    EXPECT_FALSE(names.contains(QStringLiteral("sdfupload.zip")));
}

// A service that takes the first 64 KB of an upload and then closes the connection was reached:
// the message says that the upload was cut off and how much of it had gone, never that the
// service could not be reached. Both uploads of the window, over TLS as the services speak.
TEST_F(MainWinSharingTest, UploadCutOffPartWaySaysHowFarItGot)
{
    AddBox();
    // A ring of many faces: the scene's zipped Collada file is about 2 MB, far beyond the 64 KB.
    int index = -1;
    window->CurrentDocument()->AddModel(ka::testing::TorusModel(QStringLiteral("Ring"), 360, 180), &index);
    const qint64 cut = 64 * 1024;
    QJsonObject script{{QStringLiteral("replies"),
                        QJsonObject{{QStringLiteral("/verify.php"), QJsonArray{StandInReply("VERIFY_OK&0&5")}},
                                    {QStringLiteral("/v2/users/authenticate"),
                                     QJsonArray{StandInReply(R"({"user":{"api_key":"k1"}})")}}}}};
    script[QStringLiteral("cut_uploads")] =
        QJsonObject{{QStringLiteral("/v2/model3ds"), cut}, {QStringLiteral("/dataupload.php"), cut}};
    TlsStandIn standIn(script);
    ASSERT_GT(standIn.Port(), 0);
    ka::WarrowNetwork::AllowPlainLoopback(false);
    SharingSettings().setValue(QStringLiteral("Augment/serviceURL"), standIn.Base());
    SharingSettings().setValue(QStringLiteral("Preferences/VantryURL"), standIn.Base());
    const struct
    {
        const char* service;
        const char* path;
        const char* title;
    } uploads[] = {{"Augment", "/v2/model3ds", "Augment Upload Error"},
                   {"Vantry", "/dataupload.php", "Error Uploading to Vantry"}};
    // Runs over both services, because their messages land in the same list.
    int shown = 0;
    for (const auto& upload : uploads) {
        SCOPED_TRACE(upload.service);
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        if (upload.service == std::string("Augment"))
            RunAugment();
        else
            RunVantry();
        ASSERT_TRUE(WaitForMessages(++shown, 120000));
        const QString text = Message(shown - 1).text;
        EXPECT_EQ(Message(shown - 1).title, QLatin1String(upload.title));
        EXPECT_FALSE(text.contains(QLatin1String("cannot reach"))) << text.toStdString();
        // The service took the first 64 KB of each try and no more; the message counts the bytes
        // sent against the upload's whole length.
        qint64 length = 0;
        // The client may try again after the connection closes, so every recorded attempt is
        // checked and at least one is required.
        int tries = 0;
        for (const QString& request : standIn.Requests()) {
            QFile file(request);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The recording is the raw request. The space after the path ends it, so sign-ins,
            // verifications and the other service's upload are passed over.
            if (!bytes.startsWith(QByteArray("POST ") + upload.path + ' '))
                continue;
            ++tries;
            // Headers and body are separated by this blank line, 4 bytes long. With it at offset
            // 300, a recording of 65840 bytes holds 65840 - 300 - 4 = 65536 bytes of body, the 64
            // KB.
            const int end = bytes.indexOf("\r\n\r\n");
            EXPECT_EQ(bytes.size() - end - 4, cut);
            const QRegularExpression header(QStringLiteral("\r\nContent-Length: (\\d+)\r\n"),
                                            QRegularExpression::CaseInsensitiveOption);
            // end + 2 keeps the line break of the last header, which the pattern needs if
            // Content-Length comes last. Without a match the length is 0 and the check after the
            // loop fails.
            length = header.match(QString::fromLatin1(bytes.left(end + 2))).captured(1).toLongLong();
        }
        ASSERT_GE(tries, 1);
        // The upload has to be well beyond the cut; a body that nearly fits might be sent whole
        // before the close is noticed.
        ASSERT_GT(length, 2 * cut);
        const std::optional<ka::testing::CutUpload> said = ka::testing::ReadCutUpload(QLatin1String(upload.service), text);
        // Notes the failure and goes on, so that the second service is still tested when the first
        // one's message cannot be read.
        if (!said) {
            ADD_FAILURE() << text.toStdString();
            continue;
        }
        // The count is what the program has sent, which buffering can put above the 64 KB the
        // service read. So any value from 1 up to the total is accepted, but the total must be
        // exact.
        EXPECT_GT(said->sent, 0) << text.toStdString();
        EXPECT_LE(said->sent, said->total) << text.toStdString();
        EXPECT_EQ(said->total, length) << text.toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !QFileInfo::exists(window->VantryExportFolder()); }, 10000));
}

TEST_F(MainWinSharingTest, StalledUploadTimesOutWhileTheProgramTakesInput)
{
    AddBox();
    WarrowStandIn standIn(Replies({StandInReply("VERIFY_OK&0&5")}, {StalledReply()}));
    ASSERT_GT(standIn.Port(), 0);
    SharingSettings().setValue(QStringLiteral("Preferences/VantryURL"), standIn.Base());
    // Well below the 10 s of the stalled reply, so the program's own limit ends the upload and not
    // the service.
    ka::WarrowNetwork::SetTransferTimeoutMs(2500);

    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    RunVantry();
    // The abort button appears when the upload starts, after the views are rendered; from then on
    // the window must be usable.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !window->statusBar()->findChildren<QPushButton*>(QStringLiteral("vantryAbortButton")).isEmpty(); }, 30000));
    // The upload runs in the background: the progress window has closed, nothing modal blocks the window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(QStringLiteral("Upload to Vantry"))) << window->statusBar()->currentMessage().toStdString();

    // The time limit is reached while this wait runs; the message must not come from the reply,
    // which would bring a link.
    ASSERT_TRUE(WaitForMessages(1, 20000));
    EXPECT_EQ(Message(0).title, QStringLiteral("Error Uploading to Vantry"));
    EXPECT_TRUE(Message(0).text.contains(QStringLiteral("did not answer within"))) << Message(0).text.toStdString();
    // A timed-out job cleans up its files just as a finished one does.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !QFileInfo::exists(window->VantryExportFolder()); }, 10000));
}

// The transfer limit stays at the fixture's 20 s, longer than the 10 s stall, so only the click
// can end the upload this early.
TEST_F(MainWinSharingTest, AbortInTheStatusBarStopsTheUpload)
{
    AddBox();
    WarrowStandIn standIn(Replies({StandInReply("VERIFY_OK&0&5")}, {StalledReply()}));
    ASSERT_GT(standIn.Port(), 0);
    SharingSettings().setValue(QStringLiteral("Preferences/VantryURL"), standIn.Base());
    // No answer for a message is queued: the user's own abort is reported in the status bar and
    // not in a box.
    RunVantry();
    QPushButton* abort = nullptr;
    // The button exists only during the upload, so the wait looks for it anew each time and keeps
    // the one it finds.
    ASSERT_TRUE(QTest::qWaitFor([this, &abort]() {
        abort = window->statusBar()->findChild<QPushButton*>(QStringLiteral("vantryAbortButton"));
        return abort != nullptr;
    }, 30000));
    QTest::mouseClick(abort, Qt::LeftButton);
    // The removed folder shows that the abort is complete; message list and status text are read
    // only after it.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !QFileInfo::exists(window->VantryExportFolder()); }, 10000));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("The upload to Vantry was aborted."));
}

TEST_F(MainWinSharingTest, FailedViewUploadsNothing)
{
    AddBox();
    // Must be set before the run, as the factory hands it on when the job creates its renderer.
    failAt = 40;
    WarrowStandIn standIn(Replies({StandInReply("VERIFY_OK&0&5")}, {StandInReply("http://never.example/j")}));
    ASSERT_GT(standIn.Port(), 0);
    SharingSettings().setValue(QStringLiteral("Preferences/VantryURL"), standIn.Base());
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    RunVantry();
    ASSERT_TRUE(WaitForMessages(1, 60000));
    EXPECT_EQ(Message(0).title, QStringLiteral("Vantry Export Error"));
    // The message names the view that failed, here the 40 handed to the renderer.
    EXPECT_TRUE(Message(0).text.contains(QStringLiteral("View 40"))) << Message(0).text.toStdString();
    // Leaves time for an upload that should not come. The one request counted next is the
    // verification, which precedes the rendering.
    QTest::qWait(200);
    EXPECT_EQ(standIn.Requests().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(window->VantryExportFolder()));
}

TEST_F(MainWinSharingTest, PlainHttpServiceGetsNoPassword)
{
    AddBox();
    ka::WarrowNetwork::AllowPlainLoopback(false);
    // The address is loopback but the exception for it is off, so the refusal must come from the
    // scheme alone.
    SharingSettings().setValue(QStringLiteral("Preferences/VantryURL"), QStringLiteral("http://127.0.0.1:9"));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    RunVantry();
    // Read without waiting: the address is refused within the action, before any transfer.
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_TRUE(Message(0).text.contains(QStringLiteral("not an https address")));
}

// Sends two jobs to the hot folder, a plain image and then a turning view with spin, and reads the
// job files back. The password may reach the credential store but not the files.
TEST_F(MainWinSharingTest, RenderManagerGetsTheJobWithoutThePassword)
{
    AddBox();
    SharingSettings().setValue(QStringLiteral("Preferences/VantryURL"), QStringLiteral("https://vantry.example"));
    const QString hot = folder + QStringLiteral("/hot");
    const struct
    {
        // A pointer to member names the radio button before any dialog exists; it is applied to
        // the form of each run.
        QRadioButton* Ui_vantryClass::*option;
        bool rotation;
        // What the job file must say, not what is ticked: spin is ticked in both runs, but the
        // image job must drop it.
        bool spin;
    } cases[] = {{&Ui_vantryClass::rtImageRadio, false, false}, {&Ui_vantryClass::rtStandardRadio, true, true}};
    int shown = 0;
    // n is also the number in the job's file name, since the hot folder starts out empty.
    for (int n = 0; n < 2; ++n) {
        // The two boxes come in this order: the question titled "Raytraced Output", then the
        // report "Output Success".
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        RunVantry([&cases, n](const Ui_vantryClass& ui) {
            ui.rendererComboBox->setCurrentIndex(1);
            (ui.*(cases[n].option))->setChecked(true);
            ui.spinAnimCheckBox->setChecked(true);
            ui.renderHighRadio->setChecked(n == 1);
            // Only the second run asks for the password to be remembered. In the other order the
            // first run's password would still be stored when the second is checked.
            ui.rememberCheckBox->setChecked(n == 1);
        });
        shown += 2;
        // Checked at once, because writing the job to the folder is finished when the action
        // returns.
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), shown);
        EXPECT_EQ(Message(shown - 2).title, QStringLiteral("Raytraced Output"));
        EXPECT_EQ(Message(shown - 1).title, QStringLiteral("Output Success"));

        const QString base = hot + QStringLiteral("/RenderManagerJob%1").arg(n);
        ASSERT_TRUE(QFileInfo::exists(base + QStringLiteral(".zun")));
        QFile raw(base + QStringLiteral(".nfo"));
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        // Searches the raw bytes, so the password is found in whatever field it might have been
        // written to.
        EXPECT_FALSE(raw.readAll().contains("s3cret-pw"));
        ka::RendermanInfo info;
        ka::LoadSingleObject(base + QStringLiteral(".nfo"), info);
        EXPECT_EQ(info.doRotation, cases[n].rotation) << n;
        EXPECT_FALSE(info.doAnim);
        EXPECT_EQ(info.doSpin, cases[n].spin) << n;
        // The field exists in the format but stays empty; user, model and server are filled in.
        EXPECT_TRUE(info.vantryPass.isEmpty());
        EXPECT_EQ(info.vantryUser, QStringLiteral("ann"));
        EXPECT_EQ(info.vantryModelname, QStringLiteral("Gift box"));
        EXPECT_EQ(info.vantryServer, QStringLiteral("https://vantry.example"));
        EXPECT_EQ(info.type, 1);
        // The high quality choice, ticked only in the second run, gives the larger width.
        EXPECT_EQ(info.renderWidth, n == 0 ? 1200 : 1800);
        EXPECT_EQ(info.rendermanFilename, QStringLiteral("RenderManagerJob%1.nfo").arg(n));
        EXPECT_EQ(info.cameraPreset.name, QStringLiteral("Temp"));
        EXPECT_TRUE(info.jobname.endsWith(QStringLiteral("(Gift box using 128 samples)"))) << info.jobname.toStdString();
        // The manager finds the password under the account's item, only where the user asked
        // for it to be remembered.
        QString kept;
        const ka::CredentialStore::Result found =
            credentials.Read(ka::RendermanInfo::SharingPasswordItem(info.vantryServer, info.vantryUser), &kept);
        EXPECT_EQ(found, n == 1 ? ka::CredentialStore::Result::Done : ka::CredentialStore::Result::NotFound) << n;
        // kept starts empty and must stay so when nothing is found.
        EXPECT_EQ(kept, n == 1 ? QStringLiteral("s3cret-pw") : QString()) << n;
    }
}

// Five sign-in replies of different shapes run in turn. Four hold a key and lead to an upload; the
// last has none and must end at the login error.
TEST_F(MainWinSharingTest, AugmentUploadFindsTheKeyAndJudgesTheReply)
{
    AddBox();
    const QByteArray created = R"({"model3d":{"id":3,"name":"Carton"}})";
    // The key sits under user, first or between other fields, at the top level, or three levels
    // deep, and must be found in each place. The third upload is refused with 422. An empty upload
    // means that none may follow the sign-in.
    const struct
    {
        QByteArray signIn;
        QByteArray upload;
        int status;
        QString title;
    } cases[] = {
        {R"({"user":{"api_key":"k-first","id":1}})", created, 201, "Augment Upload Success"},
        {R"({"user":{"id":1,"api_key":"k-mid","email":"e"}})", created, 201, "Augment Upload Success"},
        {R"({"api_key":"k-only"})", R"({"errors":{"name":["is taken"]}})", 422, "Augment Upload Error"},
        {R"({"session":{"user":{"profile":{"api_key":"k-nested"}}}})", created, 201, "Augment Upload Success"},
        {R"({"error":"bad login"})", "", 200, "Augment Login Error"},
    };
    QJsonArray signIns;
    QJsonArray uploads;
    for (const auto& c : cases) {
        signIns.append(StandInReply(c.signIn));
        // Cases without an upload add no reply, which leaves 5 sign-ins and 4 uploads and keeps
        // each upload reply with its own case.
        if (!c.upload.isEmpty())
            uploads.append(StandInReply(c.upload, c.status));
    }
    WarrowStandIn standIn(QJsonObject{{QStringLiteral("replies"), QJsonObject{{QStringLiteral("/v2/users/authenticate"), signIns},
                                                                              {QStringLiteral("/v2/model3ds"), uploads}}}});
    ASSERT_GT(standIn.Port(), 0);
    SharingSettings().setValue(QStringLiteral("Augment/serviceURL"), standIn.Base());

    int shown = 0;
    for (const auto& c : cases) {
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        RunAugment();
        ASSERT_TRUE(WaitForMessages(++shown)) << c.signIn.constData();
        EXPECT_EQ(Message(shown - 1).title, c.title) << c.signIn.constData() << Message(shown - 1).text.toStdString();
        // The window still knows the path after the file is deleted. It is checked first, because
        // an empty path would make the two checks below pass without meaning.
        EXPECT_FALSE(window->AugmentExportFile().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(window->AugmentExportFile()));
        // The export has a folder of its own, which must go as well, after failures too.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(window->AugmentExportFile()).absolutePath()));
    }
    // With one message per case the index of the message is that of the case: 4 is the refused
    // login, 2 the refused name.
    EXPECT_TRUE(Message(4).text.startsWith(QStringLiteral("Login details incorrect. Augment returned: ")));
    EXPECT_TRUE(Message(2).text.contains(QStringLiteral("is taken")));
    EXPECT_EQ(QFileInfo(window->AugmentExportFile()).fileName(), QStringLiteral("Carton.final.zae"));

    // Collected in the order of arrival, so the list also shows that each upload used the key of
    // its own sign-in.
    QStringList keys;
    QString lastUpload;
    for (const QString& request : standIn.Requests()) {
        if (WarrowStandIn::Form(request)[QStringLiteral("path")].toString() == QStringLiteral("/v2/model3ds")) {
            keys << QString::fromUtf8(SharingPartBytes(SharingPart(request, QStringLiteral("api_key"))));
            lastUpload = request;
        }
    }
    EXPECT_EQ(keys, (QStringList{"k-first", "k-mid", "k-only", "k-nested"}));
    // The name "Carton.final" is cut at its dot for the service, while the file name below keeps
    // it whole.
    EXPECT_EQ(SharingPartBytes(SharingPart(lastUpload, QStringLiteral("model3d[name]"))), QByteArray("Carton"));
    const QJsonObject file = SharingPart(lastUpload, QStringLiteral("model3d[model_file]"));
    EXPECT_EQ(file[QStringLiteral("filename")].toString(), QStringLiteral("Carton.final.zae"));

    // The uploaded file is a zipped Collada scene that assimp reads.
    const QString zae = folder + QStringLiteral("/received.zae");
    {
        // The block closes the file before unzip opens it.
        QFile out(zae);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(SharingPartBytes(file));
    }
    const QString unpacked = folder + QStringLiteral("/zae");
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("unzip"), {QStringLiteral("-q"), zae, QStringLiteral("-d"), unpacked}), 0);
    // The scene's name inside the archive is left open; there just has to be exactly one.
    const QStringList daes = QDir(unpacked).entryList({QStringLiteral("*.dae")}, QDir::Files);
    ASSERT_EQ(daes.size(), 1);
    QString info;
    // An independent reader must accept the file and list its meshes; a well-formed zip alone
    // would not show that.
    EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("assimp"), {QStringLiteral("info"), unpacked + QLatin1Char('/') + daes[0]}, &info), 0)
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Meshes:"))) << info.toStdString();
}

// Uses the real off-screen renderer directly, since the fixture's factory would replace the 1800
// pixel views with tiny ones.
TEST_F(MainWinSharingTest, OffscreenViewsAreFullSizeAndDiffer)
{
    AddBox();
    window->Form().actionFitToScreen->trigger();
    ka::Document& document = *window->CurrentDocument();
    // One renderer serves both views, so a picture left over from the first would show up as two
    // equal ones.
    ka::OffscreenVantryRenderer renderer(1800, window->View());
    QStringList files;
    for (float yaw : {0.0f, 67.5f}) {
        // The frame is taken after the turn, so each picture has its own camera.
        document.SetCameraYaw(yaw);
        const QImage picture = renderer.Render(document.CurrentFrame());
        ASSERT_FALSE(picture.isNull());
        // The list still has its old length when the name is formed, giving view0.jpg and
        // view1.jpg.
        files << folder + QStringLiteral("/view%1.jpg").arg(files.size());
        ASSERT_TRUE(QImageWriter(files.last(), "jpg").write(picture));
        ka::testing::KeepArtifact(files.last());
    }
    QString out;
    // Prints format, width, height and %#, ImageMagick's hash of the pixels, on one line per file.
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h %#\n"), files[0], files[1]}, &out), 0);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("JPEG 1800 1800 "))) << line.toStdString();
    // Field 3, counted from 0, is the hash; equal hashes would mean that turning the camera
    // changed nothing.
    EXPECT_NE(lines[0].section(QLatin1Char(' '), 3), lines[1].section(QLatin1Char(' '), 3));
}

} // namespace
