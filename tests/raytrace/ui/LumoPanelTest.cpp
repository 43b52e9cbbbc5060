#include "raytrace/ui/LumoConfig.h"
#include "raytrace/ui/LumoRenderWidget.h"
#include "raytrace/ui/RaytraceView.h"
#include "raytrace/ui/RenderNodeSecret.h"
#include "common/CredentialStore.h"
#include "common/MemoryCredentialStore.h"
#include "raytrace/ui/SheepWidget.h"

#include "raytrace/RendererPlugins.h"
#include "raytrace/loader/Messages.h"
#include "raytrace/loader/TestPlugins.h"
#include "support/NodeProcess.h"

#include "common/AppGlobals.h"
#include "dialogs/Preferences.h"
#include "document/Document.h"
#include "support/HangBound.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QThread>


#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

using namespace ka::testing;
using ka::SheepNode;

QSettings& Store()
{
    return *ka::AppGlobals::Settings();
}

class LumoPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadRendererPluginsOnce();
        ResetRecordingRender();
        for (const char* key : {"Preferences/lumoLocal", "LumoRenderer/SamplesIndex", "Preferences/Sheep"})
            Store().remove(QLatin1String(key));
        ScriptedPrompts::Instance().Reset();
    }
    void TearDown() override { ScriptedPrompts::Instance().Reset(); }

    QStringList MessageTitles() const
    {
        QStringList titles;
        for (const auto& m : ScriptedPrompts::Instance().Messages())
            titles << m.title;
        return titles;
    }
};

QStringList Editors(const ka::SheepWidget& row)
{
    return {row.ipAddress0LineEdit->text(), row.ipAddress1LineEdit->text(), row.ipAddress2LineEdit->text(),
            row.ipAddress3LineEdit->text()};
}

// Types the four parts of address into the row's fields, as a user does.
void TypeAddress(ka::SheepWidget& row, const QString& address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    QLineEdit* editors[] = {row.ipAddress0LineEdit, row.ipAddress1LineEdit, row.ipAddress2LineEdit,
                            row.ipAddress3LineEdit};
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        editors[i]->selectAll();
        QTest::keyClicks(editors[i], parts[i]);
    }
}

TEST_F(LumoPanelTest, RowsShowOnlyAddressesAndRefuseToTestWhatIsNone)
{
    ka::SheepWidget five(SheepNode(QStringLiteral("1.2.3.4.5"), 6789, QString()));
    EXPECT_EQ(Editors(five), (QStringList{"", "", "", ""}));
    EXPECT_FALSE(five.IsValid());
    EXPECT_FALSE(five.testButton->isEnabled());

    ka::SheepWidget gap(SheepNode(QStringLiteral("1..3"), 6789, QStringLiteral("old")));
    EXPECT_EQ(Editors(gap), (QStringList{"1", "", "3", ""}));
    EXPECT_FALSE(gap.IsValid());
    EXPECT_EQ(gap.statusLabel->text(), QStringLiteral("old"));

    // Added and never edited: no address, so no test.
    ka::SheepWidget fresh(SheepNode(QString(), 6789, QString()));
    EXPECT_EQ(Editors(fresh), (QStringList{"", "", "", ""}));
    EXPECT_FALSE(fresh.testButton->isEnabled());
    QSignalSpy typed(&fresh, &ka::SheepWidget::sheepIPChanged);
    QSignalSpy tests(&fresh, &ka::SheepWidget::sheepCheckConnection);
    TypeAddress(fresh, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(typed.last().value(1).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(fresh.testButton->isEnabled());
    QTest::mouseClick(fresh.testButton, Qt::LeftButton);
    EXPECT_EQ(tests.count(), 1);
    fresh.portLineEdit->selectAll();
    QTest::keyClicks(fresh.portLineEdit, QStringLiteral("70000"));
    EXPECT_FALSE(fresh.testButton->isEnabled());
    EXPECT_TRUE(fresh.portLineEdit->styleSheet().contains(QStringLiteral("red")));
}

TEST_F(LumoPanelTest, ANewRemoteRowStartsBlankWithRoomForAnyPort)
{
    ka::LumoConfig dialog(kLumoDistributedId, 4096, 80, {}, 2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.addRendererButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.Rows().size(), 1);
    ka::SheepWidget* row = dialog.Rows().first();
    EXPECT_EQ(Editors(*row), (QStringList{"", "", "", ""}));
    EXPECT_TRUE(dialog.Nodes()[0].ipAddress.isEmpty());
    EXPECT_FALSE(row->testButton->isEnabled());
    ka::testing::KeepScreenshot(dialog, QStringLiteral("rtview-lumoconfig-added-row.png"));
    // Nothing typed is nothing wrong: no red until a part is typed wrong.
    EXPECT_FALSE(row->ipLabel->styleSheet().contains(QStringLiteral("red")));
    EXPECT_FALSE(row->portLineEdit->styleSheet().contains(QStringLiteral("red")));
    row->ipAddress0LineEdit->setFocus();
    QTest::keyClicks(row->ipAddress0LineEdit, QStringLiteral("300"));
    EXPECT_TRUE(row->ipLabel->styleSheet().contains(QStringLiteral("red")));

    // The whole of the largest port shows: with the cursor at its end, the field has not scrolled
    // its first digit out of sight.
    row->portLineEdit->selectAll();
    QTest::keyClicks(row->portLineEdit, QStringLiteral("65535"));
    row->portLineEdit->end(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(row->portLineEdit->text(), QStringLiteral("65535"));
    for (const bool red : {true, false}) {
        QLineEdit* port = row->portLineEdit;
        EXPECT_EQ(port->styleSheet().contains(QStringLiteral("red")), red);
        // The text area as the line edit's style lays it out, less the line edit's own margins.
        QStyleOptionFrame option;
        option.initFrom(port);
        option.rect = port->rect();
        option.lineWidth = port->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, port);
        const QRect area = port->style()->subElementRect(QStyle::SE_LineEditContents, &option, port);
        const int room = area.width() - 4 - port->textMargins().left() - port->textMargins().right();
        EXPECT_GT(room, port->fontMetrics().horizontalAdvance(QStringLiteral("65535")))
            << "port field " << port->width() << " px wide";
        EXPECT_EQ(port->cursorPositionAt(QPoint(area.left() + 3, area.center().y())), 0);
        // Mended address, plain texts.
        TypeAddress(*row, QStringLiteral("127.0.0.1"));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(row->testButton->isEnabled());
    EXPECT_EQ(dialog.Nodes()[0].ipAddress, QStringLiteral("127.0.0.1"));
    QTest::qWait(50);
    ka::testing::KeepScreenshot(dialog, QStringLiteral("rtview-lumoconfig-new-row.png"));
}

TEST_F(LumoPanelTest, ConnectionTestsReachARealNodeAndMissAClosedPort)
{
    NodeProcess alpha(QStringLiteral("alpha"));
    ASSERT_GT(alpha.Port(), 0) << alpha.Log().toStdString();
    const QVector<SheepNode> nodes{SheepNode(QStringLiteral("127.0.0.1"), alpha.Port(), QString()),
                                   SheepNode(QStringLiteral("127.0.0.1"), ClosedPort(), QStringLiteral("beta"))};
    ka::LumoConfig dialog(kLumoDistributedId, 4096, 80, nodes, 2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.Rows().size(), 2);
    EXPECT_TRUE(dialog.distributedGroup->isEnabled());
    QTest::mouseClick(dialog.testAllButton, Qt::LeftButton);
    EXPECT_EQ(dialog.Rows()[0]->statusLabel->text(), QStringLiteral("alpha detected"));
    EXPECT_EQ(dialog.Nodes()[0].status, SheepNode::Detected);
    EXPECT_EQ(dialog.Nodes()[0].name, QStringLiteral("alpha"));
    EXPECT_EQ(dialog.Rows()[1]->statusLabel->text(), QStringLiteral("beta not detected"));
    EXPECT_EQ(dialog.Nodes()[1].status, SheepNode::NotDetected);
    const auto icon = [&](int row) {
        return dialog.Rows()[row]->activeIconLabel->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(icon(0), QPixmap(QStringLiteral(":/resource/tick-on.png")).toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(icon(1), QPixmap(QStringLiteral(":/resource/cross-on.png")).toImage().convertToFormat(QImage::Format_ARGB32));
    QTest::qWait(50);
    ka::testing::KeepScreenshot(dialog, QStringLiteral("rtview-lumoconfig.png"));
    ka::testing::KeepScreenshot(*dialog.Rows()[0], QStringLiteral("rtview-sheeprow.png"));

    // A name that fills the whole answer buffer comes back cut to 511 bytes.
    NodeProcess longName(QString(511, QLatin1Char('n')));
    ASSERT_GT(longName.Port(), 0) << longName.Log().toStdString();
    QString name;
    ASSERT_TRUE(ka::QuerySheepName("127.0.0.1", quint16(longName.Port()), name));
    EXPECT_EQ(name.size(), 511);
}

TEST_F(LumoPanelTest, TheNodeSecretIsTypedInTheSetUpDialogAndKeptPrivate)
{
    QTemporaryDir folder;
    const QString secretFile = folder.filePath(QStringLiteral("node-secret"));
    QFile file(secretFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("carton\n");
    file.close();
    ka::MemoryCredentialStore keyring;
    ka::CredentialStore::Install(&keyring);
    struct Uninstall {
        ~Uninstall() { ka::CredentialStore::Install(nullptr); }
    } uninstall;
    NodeProcess locked(QStringLiteral("locked"), {QStringLiteral("--secret-file"), secretFile});
    ASSERT_GT(locked.Port(), 0) << locked.Log().toStdString();
    ASSERT_TRUE(ka::RenderNodeSecret::Write(QString()));
    const QVector<SheepNode> nodes{SheepNode(QStringLiteral("127.0.0.1"), locked.Port(), QString())};
    {
        ka::LumoConfig dialog(kLumoDistributedId, 4096, 80, nodes, 2);
        EXPECT_TRUE(dialog.nodeSecretLineEdit->text().isEmpty());
        EXPECT_EQ(dialog.nodeSecretLineEdit->echoMode(), QLineEdit::Password);
        QTest::mouseClick(dialog.testAllButton, Qt::LeftButton);
        EXPECT_EQ(dialog.Nodes()[0].status, SheepNode::NotDetected) << "no secret, no answer";
        QTest::keyClicks(dialog.nodeSecretLineEdit, QStringLiteral("carton"));
        QTest::mouseClick(dialog.testAllButton, Qt::LeftButton);
        EXPECT_EQ(dialog.Nodes()[0].status, SheepNode::Detected) << "the typed secret is used at once";
    }
    // Kept in the keyring, never in the settings, and handed to the renderer with the nodes.
    ASSERT_TRUE(ka::RenderNodeSecret::Write(QStringLiteral("carton")));
    EXPECT_EQ(ka::RenderNodeSecret::Read(), QStringLiteral("carton"));
    QString kept;
    EXPECT_EQ(ka::CredentialStore::Current().Read(ka::RenderNodeSecret::Item(), &kept), ka::CredentialStore::Result::Done);
    EXPECT_EQ(kept, QStringLiteral("carton"));
    EXPECT_FALSE(Store().allKeys().join(QLatin1Char(' ')).contains(QStringLiteral("carton")));
    ka::SendSheepToRenderer(nodes);
    ka::SendSheepSecret(ka::RenderNodeSecret::Read());
    QString name;
    EXPECT_TRUE(ka::QuerySheepName("127.0.0.1", quint16(locked.Port()), name));
    EXPECT_EQ(name, QStringLiteral("locked"));
    ASSERT_TRUE(ka::RenderNodeSecret::Write(QString()));
    EXPECT_EQ(ka::CredentialStore::Current().Read(ka::RenderNodeSecret::Item(), &kept),
              ka::CredentialStore::Result::NotFound);
    ka::SendSheepSecret(QString());
}

TEST_F(LumoPanelTest, TheSetUpDialogHandsBackWhatItShowsAndRefusesWhatCannotRender)
{
    {
        ka::LumoConfig dialog(kLumoId, 2048, 10, {}, 5);
        EXPECT_EQ(dialog.raytraceTextureSizeCombo->currentText(), QStringLiteral("4096"));
        EXPECT_EQ(dialog.maxRTResourcesSpinBox->value(), 20);
        EXPECT_EQ(dialog.adaptiveSamplingCombo->currentText(), QStringLiteral("Fastest"));
        EXPECT_FALSE(dialog.distributedGroup->isEnabled());
        EXPECT_TRUE(dialog.applyButton->isEnabled());
        QTest::mouseClick(dialog.applyButton, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.TextureSize(), 4096);
        EXPECT_EQ(dialog.MaxResources(), 20);
        EXPECT_EQ(dialog.SamplingStrategy(), 2);
        EXPECT_EQ(dialog.RendererId(), kLumoId);
    }
    {
        ka::LumoConfig dialog(kLumoDistributedId, 4096, 80, {}, 2);
        EXPECT_TRUE(dialog.distributedGroup->isEnabled());
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        QTest::mouseClick(dialog.applyButton, Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(MessageTitles(), QStringList{QStringLiteral("Setup Error")});

        // A row that is no address is named, and nothing is handed back.
        QTest::mouseClick(dialog.addRendererButton, Qt::LeftButton);
        ASSERT_EQ(dialog.Nodes().size(), 1);
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        QTest::mouseClick(dialog.applyButton, Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages()[1].text.contains(QStringLiteral("Render node 1")));
        QCoreApplication::processEvents();
        ka::SheepWidget* row = dialog.Rows().first();
        TypeAddress(*row, QStringLiteral("10.10.10.10"));
        // Switching to the local renderer disables the nodes but keeps them.
        dialog.rendererTypeCombo->setCurrentIndex(dialog.rendererTypeCombo->findData(uint(kLumoId)));
        EXPECT_FALSE(dialog.distributedGroup->isEnabled());
        QTest::mouseClick(dialog.applyButton, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.RendererId(), kLumoId);
        ASSERT_EQ(dialog.Nodes().size(), 1);
        EXPECT_EQ(dialog.Nodes()[0].ipAddress, QStringLiteral("10.10.10.10"));
    }
}

TEST_F(LumoPanelTest, ThePreferencesKeepTheNodeListAsEdited)
{
    ka::LumoConfig::RegisterWithPreferences();
    ka::WriteSheepSettings({SheepNode(QStringLiteral("10.0.0.1"), 7000, QString()),
                            SheepNode(QStringLiteral("10.0.0.2"), 7000, QString())},
                           Store());
    Store().setValue(QStringLiteral("Preferences/lumoLocal"), kLumoDistributedId);
    ka::Preferences preferences(nullptr);
    // The user removes the second node and types the first one's address into a new row.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        auto& setup = static_cast<ka::LumoConfig&>(dialog);
        setup.Rows()[1]->removeButton->click();
        QCoreApplication::processEvents();
        setup.addRendererButton->click();
        QCoreApplication::processEvents();
        ka::SheepWidget* row = setup.Rows()[1];
        TypeAddress(*row, QStringLiteral("10.0.0.1"));
        row->portLineEdit->selectAll();
        QTest::keyClicks(row->portLineEdit, QStringLiteral("7000"));
        setup.applyButton->click();
        return setup.result();
    });
    preferences.findChild<QPushButton*>(QStringLiteral("configureRaytracerButton"))->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Dialogs(), QStringList{QStringLiteral("Lumo Raytracer Setup")});
    preferences.show();
    preferences.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    EXPECT_EQ(preferences.result(), QDialog::Accepted);
    EXPECT_TRUE(preferences.RaytracerSettingsChanged());
    const QVector<SheepNode> stored = ka::ReadSheepSettings(Store());
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].ipAddress, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(stored[1].ipAddress, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(stored[1].port, 7000);
    ka::Preferences::SetRaytracerSetup(nullptr);
    ka::Preferences::SetRaytracerNodeStore({});
}

TEST_F(LumoPanelTest, ThePanelChoosesItsRendererFromTheSettings)
{
    auto document = QSharedPointer<ka::Document>::create(false);
    {
        ka::LumoRenderWidget panel(document);
        ASSERT_NE(panel.View(), nullptr);
        EXPECT_EQ(panel.previewGroup->title(), QStringLiteral("Preview - Intel CPU"));
        EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        EXPECT_TRUE(panel.statusLabel->text().isEmpty());
        EXPECT_TRUE(panel.lumoMessagesEdit->isHidden());
        // The loader's lines reach the hidden message box.
        lu::LogMessage("%s", "a line for the panel");
        QCoreApplication::processEvents();
        EXPECT_TRUE(panel.lumoMessagesEdit->toPlainText().contains(QStringLiteral(" : a line for the panel")));
        // The options menu's first entry sets the document's flag and tells the view.
        QSignalSpy hide(document.data(), &ka::Document::hideRearFacingRTElementsChanged);
        panel.HideRearFacingAction()->trigger();
        EXPECT_TRUE(document->hideRearFacingRTElements);
        ASSERT_EQ(hide.count(), 1);
        EXPECT_TRUE(hide.first().value(0).toBool());
        document->hideRearFacingRTElements = false;
    }
    Store().setValue(QStringLiteral("Preferences/lumoLocal"), 0);
    {
        ka::LumoRenderWidget panel(document);
        EXPECT_EQ(panel.previewGroup->title(), QStringLiteral("Preview - Intel CPU Distributed"));
    }
    // An identifier no library reports: no view, and the controls do nothing.
    Store().setValue(QStringLiteral("Preferences/lumoLocal"), 4242);
    {
        ka::LumoRenderWidget panel(document);
        EXPECT_EQ(panel.View(), nullptr);
        QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
        EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        EXPECT_EQ(panel.RenderSize(), panel.size());
    }
}

// The sample counts the panel's view handed to the recording plug-in, in order.
QStringList SampleCounts()
{
    QStringList counts;
    for (const QString& line : RecordingLines(QStringLiteral("luDeviceSetNumSamples ")))
        counts << line.section(QLatin1Char(' '), 1, 1);
    return counts;
}

TEST_F(LumoPanelTest, TheSampleListFollowsItsStoredPosition)
{
    auto document = QSharedPointer<ka::Document>::create(false);
    Store().setValue(QStringLiteral("Preferences/lumoLocal"), kRecordingId);
    for (int stored : {3, 9}) {
        Store().setValue(QStringLiteral("LumoRenderer/SamplesIndex"), stored);
        ClearRecording();
        ka::LumoRenderWidget panel(document);
        ASSERT_NE(panel.View(), nullptr);
        panel.resize(200, 160);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy finals(panel.View(), &ka::RaytraceView::finalRenderAvailable);
        QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
        EXPECT_EQ(panel.statusLabel->text(), QStringLiteral("Initializing..."));
        EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Pause"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return finals.count() > 0; }, kHangMs));
        // The finished image says so, and Start renders again.
        EXPECT_EQ(panel.statusLabel->text(), QStringLiteral("Finished"));
        EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        EXPECT_FALSE(panel.IsRunning());
        const QStringList counts = SampleCounts();
        ASSERT_GE(counts.size(), 2);
        if (stored == 3) {
            EXPECT_EQ(panel.samplesComboBox->currentText(), QStringLiteral("256"));
            EXPECT_EQ(counts.mid(counts.size() - 2), (QStringList{"32", "256"}));
            EXPECT_EQ(Store().value(QStringLiteral("LumoRenderer/SamplesIndex")).toInt(), 3);
            // A renderer made again keeps the chosen count.
            panel.RecreateRenderer();
            ASSERT_NE(panel.View(), nullptr);
            EXPECT_EQ(panel.samplesComboBox->currentText(), QStringLiteral("256"));
            EXPECT_EQ(Store().value(QStringLiteral("LumoRenderer/SamplesIndex")).toInt(), 3);
            finals.clear();
            QSignalSpy again(panel.View(), &ka::RaytraceView::finalRenderAvailable);
            ClearRecording();
            QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return again.count() > 0; }, kHangMs));
            EXPECT_EQ(SampleCounts().mid(SampleCounts().size() - 1), QStringList{"256"});
        } else {
            EXPECT_EQ(panel.samplesComboBox->currentIndex(), -1);
            EXPECT_EQ(counts.filter(QStringLiteral("32")).size(), counts.size());
            EXPECT_EQ(Store().value(QStringLiteral("LumoRenderer/SamplesIndex")).toInt(), -1);
        }
        panel.on_intermediateRenderAvailable(0.999f);
        EXPECT_EQ(panel.statusLabel->text(), QStringLiteral("Rendering 99%"));
        panel.hide();
        panel.on_intermediateRenderAvailable(0.5f);
        EXPECT_EQ(panel.statusLabel->text(), QStringLiteral("Rendering 99%"));
        panel.on_visibilityChanged(false);
        EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        EXPECT_FALSE(panel.IsRunning());
    }
}

// A red box in front of the camera: quick to ray-trace.
QSharedPointer<ka::Document> RedBoxScene()
{
    auto document = QSharedPointer<ka::Document>::create(false);
    int index = -1;
    document->AddModel(BoxModel(QVector3D(40, 40, 40), QVector3D(), Qt::red, Qt::white), &index);
    document->cameraPosition = QVector3D(0, 0, 200);
    return document;
}

// What the panel's view reported of one render, from a Start to its final frame.
struct RenderRound
{
    bool finished = false;
    QString status;
    QVector<float> progress;
};

// Waits (up to the limit) for the final frame the view reports, keeping its progress on the way.
RenderRound WaitForFinal(ka::LumoRenderWidget& panel, QSignalSpy& progress, QSignalSpy& finals, int limitMs)
{
    RenderRound round;
    round.finished = QTest::qWaitFor([&] { return !finals.isEmpty(); }, limitMs);
    QCoreApplication::processEvents();
    for (const QList<QVariant>& report : qAsConst(progress))
        round.progress << report.value(0).toFloat();
    round.status = panel.statusLabel->text();
    progress.clear();
    finals.clear();
    return round;
}

// Clicks Start on a stopped panel and waits for the final frame: a round takes a few seconds here
// and a minute or more on a machine loaded past its cores, so the wait is a hang's only.
RenderRound StartAndWait(ka::LumoRenderWidget& panel, QSignalSpy& progress, QSignalSpy& finals)
{
    if (panel.pauseButton->text() != QStringLiteral("Start")) {
        ADD_FAILURE() << "the panel shows " << panel.pauseButton->text().toStdString() << ", not Start";
        return {};
    }
    progress.clear();
    finals.clear();
    QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
    EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Pause"));
    return WaitForFinal(panel, progress, finals, 480000);
}

// The progress of the render's last start passes every pass of samples / 4 and ends at 1.
void ExpectEveryStep(const RenderRound& round, int samples)
{
    const int passes = samples / 4;
    QVector<float> expected;
    for (int k = 1; k < passes; ++k)
        expected << float(k * 4) / float(samples);
    expected << 1.0f;
    const int start = round.progress.lastIndexOf(expected.first());
    ASSERT_GE(start, 0) << "no progress reported";
    const QVector<float> last = round.progress.mid(start);
    ASSERT_EQ(last.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(last[i], expected[i], 1e-6) << "step " << i;
}

TEST_F(LumoPanelTest, EveryStartRendersToTheEnd)
{
    const QSharedPointer<ka::Document> document = RedBoxScene();
    ka::LumoRenderWidget panel(document);
    ASSERT_NE(panel.View(), nullptr);
    panel.resize(420, 120);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy progress(panel.View(), &ka::RaytraceView::intermediateRenderAvailable);
    QSignalSpy finals(panel.View(), &ka::RaytraceView::finalRenderAvailable);

    // Start, Finished, and Start again: each renders its 32 samples to the end.
    for (int round = 0; round < 3; ++round) {
        const RenderRound r = StartAndWait(panel, progress, finals);
        ASSERT_TRUE(r.finished) << "round " << round << " stayed at \"" << panel.statusLabel->text().toStdString()
                                << "\"";
        EXPECT_EQ(r.status, QStringLiteral("Finished"));
        ExpectEveryStep(r, 32);
        if (round == 0)
            ka::testing::KeepScreenshot(panel, QStringLiteral("rtview-panel-finished.png"));
    }

    // 512 samples chosen after a finished picture, then Start.
    panel.samplesComboBox->setCurrentIndex(4);
    RenderRound large;
    if (panel.pauseButton->text() == QStringLiteral("Start")) {
        large = StartAndWait(panel, progress, finals);
    } else {
        // The finished view follows the change by itself, as it follows the scene.
        large = WaitForFinal(panel, progress, finals, 240000);
    }
    ASSERT_TRUE(large.finished) << "512 samples stayed at \"" << panel.statusLabel->text().toStdString() << "\"";
    EXPECT_EQ(large.status, QStringLiteral("Finished"));
    ExpectEveryStep(large, 512);

    // Pause part way, then Start: the render goes on to the end.
    progress.clear();
    finals.clear();
    QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty(); }, kHangMs));
    ka::testing::KeepScreenshot(panel, QStringLiteral("rtview-panel-rendering.png"));
    ASSERT_EQ(panel.pauseButton->text(), QStringLiteral("Pause"));
    QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
    EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
    EXPECT_TRUE(panel.statusLabel->text().isEmpty());
    ka::testing::KeepScreenshot(panel, QStringLiteral("rtview-panel-paused.png"));
    const RenderRound resumed = StartAndWait(panel, progress, finals);
    ASSERT_TRUE(resumed.finished) << "Start after Pause stayed at \"" << panel.statusLabel->text().toStdString()
                                  << "\"";
    EXPECT_EQ(resumed.status, QStringLiteral("Finished"));
    ExpectEveryStep(resumed, 512);
}

// Keeps the GUI thread from its event loop until condition holds (or a hang's time has gone):
// what the renderer thread sends meanwhile stays queued.
bool HoldEventsUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer limit(kHangMs);
    while (!condition() && !limit.hasExpired())
        QThread::msleep(1);
    return condition();
}

// The panel on the red box with the sample count chosen from its list, shown at the size of a
// narrow dock, counting the frames its view shows and its final frames.
struct RedBoxPanel
{
    explicit RedBoxPanel(int samplesIndex)
        : panel(document), view(panel.View()), shown(view, &ka::RaytraceView::intermediateRenderAvailable),
          finals(view, &ka::RaytraceView::finalRenderAvailable)
    {
        panel.samplesComboBox->setCurrentIndex(samplesIndex);
        panel.resize(200, 140);
        panel.show();
    }
    bool Shown() { return view && QTest::qWaitForWindowExposed(&panel); }

    const QSharedPointer<ka::Document> document = RedBoxScene();
    ka::LumoRenderWidget panel;
    ka::RaytraceView* const view;
    QSignalSpy shown;
    QSignalSpy finals;
};

TEST_F(LumoPanelTest, APauseStaysPausedWhateverTheStoppedRenderStillSends)
{
    // 64 samples: 16 frames a render, more than a round lets by before its Pause.
    RedBoxPanel box(1);
    ASSERT_TRUE(box.Shown());
    ka::LumoRenderWidget& panel = box.panel;
    ka::RaytraceView& view = *box.view;
    ka::LumoRenderer& renderer = view.Renderer();
    // The reports the renderer thread sends, counted as it sends them, before they wait in the
    // GUI thread's queue.
    std::atomic<int> sent{0};
    std::atomic<int> ended{0};
    QObject::connect(&renderer, &ka::LumoRenderer::intermediateRenderAvailable, &renderer,
                     [&sent](float, quint64) { ++sent; }, Qt::DirectConnection);
    QObject::connect(&renderer, &ka::LumoRenderer::finalRenderAvailable, &renderer,
                     [&sent, &ended](quint64) {
                         ++sent;
                         ++ended;
                     },
                     Qt::DirectConnection);
    QSignalSpy& shown = box.shown;
    QSignalSpy& finals = box.finals;

    int reruns = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        shown.clear();
        finals.clear();
        ASSERT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        const int endedBefore = ended;
        QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
        // A few frames shown, and up to three more sent but not yet delivered, at the click.
        const int seen = 1 + round % 5;
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() >= seen || !finals.isEmpty(); }, kHangMs));
        if (!finals.isEmpty()) {
            // The picture was done before the round came to its Pause (the GUI thread had little
            // of the machine): there is nothing to pause, so the round runs again.
            ASSERT_LT(++reruns, 50) << "every render ended before its Pause";
            --round;
            continue;
        }
        // The final frame may be among those sent and not yet delivered: a stopped render's last
        // word is one more thing a Pause has to outlast.
        const int queued = sent + round % 4;
        ASSERT_TRUE(HoldEventsUntil([&] { return sent >= queued || ended > endedBefore; }));
        ASSERT_EQ(panel.pauseButton->text(), QStringLiteral("Pause"));
        QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
        // Before the event loop runs again, the renderer sends one more report or stops.
        const int atClick = sent;
        ASSERT_TRUE(HoldEventsUntil([&] { return sent > atClick || !renderer.isRunning(); }));
        for (int turn = 0; turn <= round % 3; ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !renderer.isRunning(); }, kHangMs)) << "still rendering";
        QCoreApplication::processEvents();
        ASSERT_EQ(panel.pauseButton->text().toStdString(), "Start") << "a late frame undid the Pause";
        EXPECT_FALSE(panel.IsRunning());
        EXPECT_FALSE(view.IsRunning());
        EXPECT_TRUE(panel.statusLabel->text().isEmpty()) << panel.statusLabel->text().toStdString();

        finals.clear();
        QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finals.isEmpty(); }, kHangMs))
            << "the Start after the Pause stayed at \"" << panel.statusLabel->text().toStdString() << "\"";
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.statusLabel->text(), QStringLiteral("Finished"));
    }
}

// The panel's own delay between a Start click and the start it posts to the view.
constexpr int kPanelStartDelayMs = 500;

// Pauses at moments between a Start and the view's start, and once after a frame: no render
// follows the Pause. Up to its Pause the GUI thread is kept from its event loop, as a busy machine
// keeps it, so the delayed start cannot reach the view first however fast or slow the machine is.
TEST_F(LumoPanelTest, APauseAtAnyMomentAfterItsStartStopsTheRender)
{
    // 1024 samples: a render that lasts far longer than a Pause takes to come.
    RedBoxPanel box(5);
    ASSERT_TRUE(box.Shown());
    ka::LumoRenderWidget& panel = box.panel;
    ka::RaytraceView& view = *box.view;
    QSignalSpy& shown = box.shown;
    QSignalSpy& finals = box.finals;

    for (const int atMs : {0, 100, 250, 400, -1}) {
        SCOPED_TRACE(atMs < 0 ? std::string("after a frame") : std::to_string(atMs) + " ms after Start");
        ASSERT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        shown.clear();
        finals.clear();
        QElapsedTimer sinceStart;
        sinceStart.start();
        QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
        ASSERT_EQ(panel.pauseButton->text(), QStringLiteral("Pause"));
        if (atMs >= 0) {
            QThread::msleep(ulong(atMs));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() || !finals.isEmpty(); }, kHangMs));
            ASSERT_TRUE(finals.isEmpty()) << "1024 samples rendered before the Pause";
        }
        QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
        const int atPause = shown.count();
        EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        // On past the moment the delayed start was due, and whatever it posted handled.
        QTest::qWait(int(std::max<qint64>(0, kPanelStartDelayMs + 100 - sinceStart.elapsed())));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        ASSERT_FALSE(view.IsRunning()) << "the view started rendering after the Pause";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Renderer().isRunning(); }, kHangMs)) << "still rendering";
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.count(), atPause) << "frames shown after the Pause";
        EXPECT_TRUE(finals.isEmpty());
        EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        EXPECT_FALSE(panel.IsRunning());
        EXPECT_TRUE(panel.statusLabel->text().isEmpty()) << panel.statusLabel->text().toStdString();
    }
}

// A drag on the view that turns the camera, as the user orbits.
void DragOnView(ka::RaytraceView& view)
{
    const QPoint from = view.rect().center();
    const QPoint to = from + QPoint(QApplication::startDragDistance() + 8, 4);
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
}

// After a finished picture the view renders again by itself when the camera turns or the sample
// count changes: while it does, the button offers the Pause, and one click stops the render.
TEST_F(LumoPanelTest, AFinishedPictureRenderingAgainPausesWithOneClick)
{
    RedBoxPanel box(0);
    ASSERT_TRUE(box.Shown());
    ka::LumoRenderWidget& panel = box.panel;
    ka::RaytraceView& view = *box.view;

    for (const bool camera : {true, false}) {
        SCOPED_TRACE(camera ? "the camera turned" : "No. Samples changed");
        // A finished picture, then a change that renders 1024 samples: a turned camera renders
        // with the count of the picture, a new count with itself.
        panel.samplesComboBox->setCurrentIndex(camera ? 5 : 0);
        ASSERT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box.finals.isEmpty(); }, kHangMs));
        QCoreApplication::processEvents();
        ASSERT_EQ(panel.statusLabel->text(), QStringLiteral("Finished"));
        ASSERT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        box.shown.clear();
        box.finals.clear();
        if (camera)
            DragOnView(view);
        else
            panel.samplesComboBox->setCurrentIndex(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box.shown.isEmpty() || !box.finals.isEmpty(); }, kHangMs));
        ASSERT_TRUE(box.finals.isEmpty()) << "1024 samples rendered before a frame was shown";
        EXPECT_TRUE(panel.statusLabel->text().startsWith(QStringLiteral("Rendering ")))
            << panel.statusLabel->text().toStdString();
        EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Pause")) << "the view renders under Start";
        EXPECT_TRUE(panel.IsRunning());
        if (camera)
            ka::testing::KeepScreenshot(panel, QStringLiteral("rtview-panel-rendering-again.png"));

        QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
        EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        ASSERT_FALSE(view.IsRunning()) << "one click did not stop the render";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Renderer().isRunning(); }, kHangMs)) << "still rendering";
        const int atPause = box.shown.count();
        QTest::qWait(1000);
        EXPECT_EQ(box.shown.count(), atPause) << "frames shown after the Pause";
        EXPECT_TRUE(box.finals.isEmpty());
        EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
        EXPECT_TRUE(panel.statusLabel->text().isEmpty()) << panel.statusLabel->text().toStdString();
    }
}

TEST_F(LumoPanelTest, ANodeKilledMidRenderIsNamedAndTheOtherFinishesThePicture)
{
    NodeProcess alpha(QStringLiteral("alpha")), beta(QStringLiteral("beta"));
    ASSERT_GT(alpha.Port(), 0) << alpha.Log().toStdString();
    ASSERT_GT(beta.Port(), 0) << beta.Log().toStdString();
    ka::WriteSheepSettings({SheepNode(QStringLiteral("127.0.0.1"), alpha.Port(), QString()),
                            SheepNode(QStringLiteral("127.0.0.1"), beta.Port(), QString())},
                           Store());
    Store().setValue(QStringLiteral("Preferences/lumoLocal"), kLumoDistributedId);
    Store().setValue(QStringLiteral("LumoRenderer/SamplesIndex"), 3);
    const QSharedPointer<ka::Document> document = RedBoxScene();
    ka::LumoRenderWidget panel(document);
    ASSERT_NE(panel.View(), nullptr);
    panel.resize(518, 260);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy progress(panel.View(), &ka::RaytraceView::intermediateRenderAvailable);
    QSignalSpy finals(panel.View(), &ka::RaytraceView::finalRenderAvailable);
    // Beta dies once the first of the passes is back: the rest of its share is still out.
    QObject::connect(panel.View(), &ka::RaytraceView::intermediateRenderAvailable, &panel,
                     [&beta](float) { beta.KillNow(); });

    const RenderRound round = StartAndWait(panel, progress, finals);
    ASSERT_TRUE(round.finished) << "stayed at \"" << panel.statusLabel->text().toStdString() << "\"";
    ASSERT_FALSE(round.progress.isEmpty());
    EXPECT_EQ(round.progress.last(), 1.0f);
    EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
    EXPECT_TRUE(alpha.Running());
    const QString status = panel.statusLabel->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Finished (render node 127.0.0.1:%1 dropped out").arg(beta.Port())))
        << status.toStdString();
    EXPECT_TRUE(status.endsWith(QStringLiteral("its share went to the other nodes)"))) << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral(":%1").arg(alpha.Port()))) << status.toStdString();
    EXPECT_EQ(panel.statusLabel->toolTip(), status);
    // The whole picture: the red box in the middle of the grey backplate.
    const QImage picture = panel.View()->GrabFrame();
    ASSERT_FALSE(picture.isNull());
    const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(qRed(middle), 2 * qGreen(middle) + 20) << std::hex << middle;
    QTest::qWait(50);
    ka::testing::KeepScreenshot(panel, QStringLiteral("rtview-panel-node-lost.png"));

    // The next picture goes without beta from the start and says so too.
    finals.clear();
    progress.clear();
    const RenderRound again = StartAndWait(panel, progress, finals);
    ASSERT_TRUE(again.finished) << "stayed at \"" << panel.statusLabel->text().toStdString() << "\"";
    EXPECT_TRUE(panel.statusLabel->text().startsWith(
        QStringLiteral("Finished (render node 127.0.0.1:%1 does not answer").arg(beta.Port())))
        << panel.statusLabel->text().toStdString();
}

TEST_F(LumoPanelTest, ARenderErrorOfADistributedRendererReportsTheLostNodes)
{
    auto document = QSharedPointer<ka::Document>::create(false);
    int index = -1;
    document->AddModel(BoxModel(QVector3D(40, 40, 40), QVector3D(), Qt::red, Qt::white), &index);
    // A local renderer's error stops the panel and says nothing.
    {
        ka::LumoRenderWidget panel(document);
        panel.on_renderError(3);
        QCoreApplication::processEvents();
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    }
    const int closed = ClosedPort();
    ka::WriteSheepSettings({SheepNode(QStringLiteral("127.0.0.1"), closed, QString())}, Store());
    Store().setValue(QStringLiteral("Preferences/lumoLocal"), kLumoDistributedId);
    QWidget window;
    ka::LumoRenderWidget panel(document, &window);
    window.resize(240, 200);
    panel.resize(240, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    QTest::mouseClick(panel.pauseButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ScriptedPrompts::Instance().Messages().isEmpty(); }, kHangMs));
    EXPECT_EQ(MessageTitles(), QStringList{QStringLiteral("Connection Error")});
    // The headline, then what happened at the node.
    const QString text = ScriptedPrompts::Instance().Messages().first().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to connect to any Remote Render Nodes.\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1:%1: connect: Connection refused").arg(closed))) << text.toStdString();
    EXPECT_EQ(panel.pauseButton->text(), QStringLiteral("Start"));
}

} // namespace
