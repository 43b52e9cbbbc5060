#include "shell/ExportWindowFixture.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "model/Label.h"
#include "model/Layer.h"
#include "support/LayerRasters.h"
#include "model/Model.h"
#include "raytrace/ui/HiRes.h"

#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QPushButton>
#include <QToolButton>
#include <QUndoStack>

#include <functional>
#include <utility>
#include <memory>

namespace {

using ka::testing::ScriptedPrompts;

// Runs a program of the machine on a file and returns what it printed; fails the test when it fails.
QString ExportCheckerOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(300000)) << program.toStdString();
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << output.toStdString();
    return output;
}

// The number after "label" on the line of assimp's or admesh's report that holds it.
int ExportReportCount(const QString& report, const QString& label)
{
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(label);
        if (at < 0)
            continue;
        const QString rest = line.mid(at + label.size()).trimmed();
        bool ok = false;
        const int value = rest.section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (ok)
            return value;
    }
    return -1;
}

class MainWinExportsTest : public ka::testing::ExportWindowTest
{
protected:
    MainWinExportsTest()
        : ExportWindowTest({QStringLiteral("MainWin/lastcolladafolder"), QStringLiteral("MainWin/lastwavefrontfolder"),
                            QStringLiteral("MainWin/lastSTLfolder")},
                           QStringLiteral("exports"))
    {
    }

    // Two boxes of 12 triangles each.
    void AddBoxes()
    {
        for (int i = 0; i < 2; ++i) {
            ka::Model box = ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(150.0f * i, 0, 0), Qt::red,
                                                  Qt::white);
            box.metadata.name = QStringLiteral("Box %1").arg(i);
            int index = -1;
            window->CurrentDocument()->AddModel(box, &index);
        }
    }

    // Chooses path in the export's save dialog and triggers the action; returns the message shown.
    ka::MessageRequest Export(QAction* action, const QString& path)
    {
        auto& prompts = ScriptedPrompts::Instance();
        prompts.AnswerFiles({path});
        prompts.AnswerMessage(ka::PromptButton::Ok);
        action->trigger();
        EXPECT_FALSE(prompts.Messages().isEmpty());
        return prompts.Messages().isEmpty() ? ka::MessageRequest() : prompts.Messages().last();
    }

};

TEST_F(MainWinExportsTest, EntriesAreEnabledAndAskForTheirFiles)
{
    const Ui::MainWinClass& form = window->Form();
    struct Case
    {
        QAction* action;
        const char* title;
        const char* filter;
        const char* key;
    };
    const Case cases[] = {
        {form.actionCollada, "Collada Export", "Collada File (*.dae);;Compressed Collada File (*.zae)",
         "MainWin/lastcolladafolder"},
        {form.actionWavefront, "Wavefront OBJ Export", "Wavefront File (*.obj)", "MainWin/lastwavefrontfolder"},
        {form.actionSTL, "StereoLithography Export", "StereoLithography File (*.stl)", "MainWin/lastSTLfolder"},
    };
    auto& prompts = ScriptedPrompts::Instance();
    for (const Case& c : cases) {
        EXPECT_TRUE(c.action->isEnabled()) << c.title;
        prompts.AnswerFiles({});
        c.action->trigger();
        ASSERT_FALSE(prompts.FileRequests().isEmpty()) << c.title;
        const ka::FileRequest& request = prompts.FileRequests().last();
        EXPECT_EQ(request.kind, ka::FileRequest::SaveFile) << c.title;
        EXPECT_EQ(request.caption, QLatin1String(c.title));
        EXPECT_EQ(request.filter, QLatin1String(c.filter));
        EXPECT_EQ(request.directory, QDir::homePath()) << c.title;
        // Cancelled: no message, and the folder is not remembered.
        EXPECT_TRUE(prompts.Messages().isEmpty()) << c.title;
        EXPECT_FALSE(ka::AppGlobals::Settings()->contains(QLatin1String(c.key))) << c.title;
    }
}

// The scripted answers, noting which other windows are on screen while each prompt shows.
class WindowsAtPrompts : public ka::PromptHandler
{
public:
    explicit WindowsAtPrompts(QWidget* main) : m_main(main) { ka::Prompt::SetHandler(this); }
    ~WindowsAtPrompts() override { ka::Prompt::SetHandler(&ScriptedPrompts::Instance()); }
    int Message(const ka::MessageRequest& request) override
    {
        Note(nullptr);
        return ScriptedPrompts::Instance().Message(request);
    }
    QStringList Files(const ka::FileRequest& request, QString* selectedFilter) override
    {
        return ScriptedPrompts::Instance().Files(request, selectedFilter);
    }
    int Dialog(QDialog& dialog) override
    {
        Note(&dialog);
        return ScriptedPrompts::Instance().Dialog(dialog);
    }
    /// Titles of the windows seen since the last call.
    QStringList Take() { return std::exchange(m_seen, {}); }

private:
    void Note(QWidget* asking)
    {
        QCoreApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != m_main && top != asking && top->isVisible() && !qobject_cast<QMenu*>(top))
                m_seen.append(top->windowTitle());
    }
    QWidget* m_main;
    QStringList m_seen;
};

// Every export entry: one information message at the end that names the file, no window of the
// export left on screen, and the next export of the same kind asks in the folder of the last one.
TEST_F(MainWinExportsTest, EveryExportEndsWithOneInformationAndRemembersItsFolder)
{
    for (const char* key : {"MainWin/lastU3Dfolder", "MainWin/last3dpdffolder", "MainWin/lastpdffolder",
                            "MainWin/last3DPrinterfolder", "HiRes"})
        ka::AppGlobals::Settings()->remove(QLatin1String(key));
    AddBoxes();
    window->Form().actionFitToScreen->trigger();
    const Ui::MainWinClass& form = window->Form();
    const auto accept = [](QDialog& d) {
        if (auto* ok = d.findChild<QPushButton*>(QStringLiteral("okButton")))
            ok->click();
        else
            d.accept();
        return d.result();
    };
    const auto hiRes = [](QDialog& d) {
        auto& dialog = static_cast<ka::HiRes&>(d);
        dialog.dimWidthCombo->setCurrentIndex(2);
        dialog.dimWidthSpinBox->setValue(120);
        dialog.exportButton->click();
        return dialog.result();
    };
    struct Case
    {
        QAction* action;
        const char* suffix;
        const char* title;           // of the closing message, or of the closing dialog
        bool closingDialog;          // the PDF kinds close with their offer to view the file
        std::function<int(QDialog&)> options;
    };
    const Case cases[] = {
        {form.actionCollada, "dae", "File Export", false, {}},
        {form.actionCollada, "zae", "File Export", false, {}},
        {form.actionWavefront, "obj", "File Export", false, {}},
        {form.actionSTL, "stl", "STL Export", false, {}},
        {form.actionPrinter3D, "wrl", "3D Printer Export", false, accept},
        {form.actionU3D, "u3d", "U3D Export Success", false, {}},
        {form.action3D_PDF, "pdf", "3D PDF File Export", true, accept},
        {form.actionPDF, "pdf", "PDF File Export", true, accept},
        {form.actionHi_Res_Image, "png", "Hi-Res Image Export", false, hiRes},
    };
    auto& prompts = ScriptedPrompts::Instance();
    WindowsAtPrompts windows(window.get());
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("%1 .%2").arg(c.action->objectName(), QLatin1String(c.suffix));
        QString previous;
        for (int run = 0; run < 2; ++run) {
            prompts.Reset();
            const QString where = folder + QStringLiteral("/%1").arg(++n);
            QDir().mkpath(where);
            const QString path = where + QStringLiteral("/export.") + QLatin1String(c.suffix);
            if (c.options)
                prompts.AnswerDialog(c.options);
            prompts.AnswerFiles({path});
            if (c.closingDialog)
                prompts.AnswerDialog([](QDialog&) { return int(QDialog::Rejected); }); // not viewed
            else
                prompts.AnswerMessage(ka::PromptButton::Ok);
            windows.Take();
            c.action->trigger();
            QCoreApplication::processEvents();
            ASSERT_TRUE(QFileInfo(path).size() > 0) << name.toStdString();
            ASSERT_FALSE(prompts.FileRequests().isEmpty()) << name.toStdString();
            if (!previous.isEmpty())
                EXPECT_TRUE(prompts.FileRequests().last().directory.startsWith(previous))
                    << name.toStdString() << ": asked in " << prompts.FileRequests().last().directory.toStdString();
            previous = where;
            if (c.closingDialog) {
                EXPECT_TRUE(prompts.Messages().isEmpty()) << name.toStdString();
                ASSERT_FALSE(prompts.Dialogs().isEmpty()) << name.toStdString();
                EXPECT_EQ(prompts.Dialogs().last(), QLatin1String(c.title)) << name.toStdString();
            } else {
                ASSERT_EQ(prompts.Messages().size(), 1) << name.toStdString();
                const ka::MessageRequest& m = prompts.Messages().first();
                EXPECT_EQ(m.icon, ka::PromptIcon::Information) << name.toStdString();
                EXPECT_EQ(m.title, QLatin1String(c.title)) << name.toStdString();
                EXPECT_EQ(m.informativeText, QDir::toNativeSeparators(path)) << name.toStdString();
            }
            // The options dialog asks before any work: only the closing prompt may see no other window.
            const QStringList seen = windows.Take();
            EXPECT_TRUE(seen.isEmpty()) << name.toStdString() << ": open beside a prompt: "
                                        << seen.join(QStringLiteral(", ")).toStdString();
            for (QWidget* top : QApplication::topLevelWidgets())
                EXPECT_FALSE(top != window.get() && top->isVisible() && !qobject_cast<QMenu*>(top))
                    << name.toStdString() << ": \"" << top->windowTitle().toStdString() << "\" left open";
        }
    }
}

TEST_F(MainWinExportsTest, EmptyProjectIsReported)
{
    const Ui::MainWinClass& form = window->Form();
    for (QAction* action : {form.actionCollada, form.actionSTL}) {
        const QString path = folder + QStringLiteral("/empty.") + (action == form.actionSTL ? "stl" : "dae");
        const ka::MessageRequest message = Export(action, path);
        EXPECT_EQ(message.icon, ka::PromptIcon::Critical);
        EXPECT_EQ(message.text, QStringLiteral("Unable to export empty file"));
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(MainWinExportsTest, ScenesReadBackByOutsideTools)
{
    AddBoxes();
    const Ui::MainWinClass& form = window->Form();

    const QString dae = folder + QStringLiteral("/scene.dae");
    ka::MessageRequest message = Export(form.actionCollada, dae);
    EXPECT_EQ(message.title, QStringLiteral("File Export"));
    EXPECT_EQ(message.text, QStringLiteral("File exported successfully"));
    EXPECT_EQ(message.icon, ka::PromptIcon::Information);
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("MainWin/lastcolladafolder")).toString(), folder);
    const QString daeInfo = ExportCheckerOutput(QStringLiteral("assimp"), {QStringLiteral("info"), dae});
    EXPECT_EQ(ExportReportCount(daeInfo, QStringLiteral("Faces:")), 24) << daeInfo.toStdString();
    // One mesh a box; the two boxes share one material.
    EXPECT_EQ(ExportReportCount(daeInfo, QStringLiteral("Meshes:")), 2) << daeInfo.toStdString();
    EXPECT_EQ(ExportReportCount(daeInfo, QStringLiteral("Materials:")), 1) << daeInfo.toStdString();

    // The zipped form: a zip whose manifest names its Collada file.
    const QString zae = folder + QStringLiteral("/scene.zae");
    message = Export(form.actionCollada, zae);
    EXPECT_EQ(message.text, QStringLiteral("File exported successfully"));
    const QString manifest = ExportCheckerOutput(QStringLiteral("python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                                 "print(z.read('manifest.xml').decode())"),
                                  zae});
    EXPECT_TRUE(manifest.contains(QStringLiteral("<dae_root>scene.dae</dae_root>"))) << manifest.toStdString();
    const QString zaeInfo = ExportCheckerOutput(QStringLiteral("assimp"), {QStringLiteral("info"), zae});
    for (const char* count : {"Faces:", "Meshes:", "Materials:"})
        EXPECT_EQ(ExportReportCount(zaeInfo, QLatin1String(count)), ExportReportCount(daeInfo, QLatin1String(count)))
            << count << zaeInfo.toStdString();

    const QString obj = folder + QStringLiteral("/scene.obj");
    message = Export(form.actionWavefront, obj);
    EXPECT_EQ(message.text, QStringLiteral("File exported successfully"));
    const QString objInfo = ExportCheckerOutput(QStringLiteral("assimp"), {QStringLiteral("info"), obj});
    EXPECT_EQ(ExportReportCount(objInfo, QStringLiteral("Faces:")), 24) << objInfo.toStdString();
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("MainWin/lastwavefrontfolder")).toString(), folder);

    const QString stl = folder + QStringLiteral("/scene.stl");
    message = Export(form.actionSTL, stl);
    EXPECT_EQ(message.title, QStringLiteral("STL Export"));
    EXPECT_EQ(message.text, QStringLiteral("STL file exported successfully"));
    EXPECT_EQ(message.icon, ka::PromptIcon::Information);
    const QString admesh = ExportCheckerOutput(QStringLiteral("admesh"), {stl});
    EXPECT_EQ(ExportReportCount(admesh, QStringLiteral("Number of facets                 :")), 24) << admesh.toStdString();
}

// A carton as the carton template makes it (curved panels on folds, the die-line artwork label
// double-sided with nothing printed on its back) with red ink over the whole front, exported as
// Collada and OBJ from the File menu and as the 3D printer's VRML. An outside reader samples each
// material's texture where its faces use it: only the print's material shows ink, the inside's
// (the board's back) plain board, as the view of the opened box shows it.
TEST_F(MainWinExportsTest, TheCartonsInsideShowsPlainBoardInEveryExport)
{
    QSharedPointer<ka::Document> document = window->CurrentDocument();
    ka::Model carton = ka::testing::ThreePanelCurvedCarton(20, 21);
    ka::Label label(QStringLiteral("Carton Artwork"), ka::Label::BaseArtwork | ka::Label::DoubleSided, 190, 50);
    QImage red(190, 50, QImage::Format_ARGB32);
    red.fill(QColor(220, 20, 20));
    ASSERT_NE(label.ArtworkLayer(), nullptr);
    label.ArtworkLayer()->frontLayerArt.append(ka::testing::ArgbArtwork(red, QRectF(0, 0, 190, 50), 2));
    carton.labels = {label};
    int inside = 0;
    for (ka::Node& node : carton.nodes)
        if (!node.meshes.isEmpty()) {
            node.baseArtworkIndex = 0;
            inside += carton.meshes[int(node.meshes[0])].flags & 0x8 ? 1 : 0;
        }
    ASSERT_GT(inside, 0) << "the carton has inside faces";
    int index = -1;
    document->AddModel(carton, &index);

    const Ui::MainWinClass& form = window->Form();
    const QString obj = folder + QStringLiteral("/carton.obj");
    const QString dae = folder + QStringLiteral("/carton.dae");
    const QString wrl = folder + QStringLiteral("/printer/carton.wrl");
    EXPECT_EQ(Export(form.actionWavefront, obj).text, QStringLiteral("File exported successfully"));
    EXPECT_EQ(Export(form.actionCollada, dae).text, QStringLiteral("File exported successfully"));
    QDir().mkpath(QFileInfo(wrl).path());
    // The 3D printer's VRML with its labels merged into the textures.
    ASSERT_EQ(document->Export3DPrint(wrl, QIcon(), -1, -1, -1, 0.5f, -1, 1, false, false, false, false, false, false,
                                      true, false, 256, ka::DefaultProgress(), nullptr),
              ka::Document::ExportDone);
    // Collada through assimp's own reader, written out again as OBJ to be sampled the same way.
    const QString daeAsObj = folder + QStringLiteral("/carton-dae.obj");
    ExportCheckerOutput(QStringLiteral("assimp"), {QStringLiteral("export"), dae, daeAsObj});
    const QString script = ka::testing::SourceDir() + QStringLiteral("/tests/shell/export_texels.py");
    for (const QString& file : {obj, daeAsObj, wrl}) {
        SCOPED_TRACE(file.toStdString());
        ka::testing::KeepArtifact(file);
        const QStringList lines =
            ExportCheckerOutput(QStringLiteral("python3"), {script, file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Samples by material (a VRML texture may serve several shapes).
        QMap<QString, QPair<int, int>> materials;
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char(' '));
            ASSERT_EQ(f.size(), 3) << line.toStdString();
            materials[f[0]].first += f[1].toInt();
            materials[f[0]].second += f[2].toInt();
        }
        int inked = 0, sampled = 0;
        for (const QPair<int, int>& m : qAsConst(materials)) {
            inked += m.first > 0 ? 1 : 0;
            sampled += m.second > 0 ? 1 : 0;
        }
        const std::string report = lines.join(QLatin1String("; ")).toStdString();
        EXPECT_GE(materials.size(), 2) << "the print's and the inside's materials: " << report;
        EXPECT_GE(sampled, 1) << "the print's texture is found: " << report;
        EXPECT_EQ(inked, 1) << "materials showing ink: " << report;
    }
}

// Writes that fail: into a folder that does not exist, and over an older file while the disk takes
// no more (the process's file size limit, which holds for root too): the message says so, no
// success box, and the older file keeps every byte.
TEST_F(MainWinExportsTest, FailedWritesAreReportedAndKeepTheOlderFile)
{
    AddBoxes();
    auto& form = window->Form();
    struct Case
    {
        QAction* action;
        const char* name;
        bool diskFull;
    };
    const Case cases[] = {
        {form.actionSTL, "missing-folder/scene.stl", false},  {form.actionCollada, "missing-folder/scene.dae", false},
        {form.actionSTL, "older.stl", true},                  {form.actionCollada, "older.dae", true},
        {form.actionCollada, "older.zae", true},              {form.actionWavefront, "older.obj", true},
    };
    const QByteArray olderBytes("older file, kept byte for byte\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        if (c.diskFull) {
            QFile older(path);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write(olderBytes);
        }
        ka::MessageRequest message;
        {
            std::unique_ptr<ka::testing::FileSizeLimit> full;
            if (c.diskFull)
                full = std::make_unique<ka::testing::FileSizeLimit>(olderBytes.size());
            message = Export(c.action, path);
        }
        EXPECT_EQ(message.icon, ka::PromptIcon::Critical);
        EXPECT_EQ(message.text, QStringLiteral("Unable to write to file %1").arg(path));
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1) << "no success box";
        ExpectOlderKept(path, c.diskFull ? olderBytes : QByteArray());
        ScriptedPrompts::Instance().Reset();
    }
}

// The movie type chooser and the movie export dialog answered as a user would: one button, and
// 320 x 240 at 10 frames a second with the standard renderer.
void AnswerMovieDialogs(const char* typeButton)
{
    auto& prompts = ScriptedPrompts::Instance();
    if (typeButton) {
        prompts.AnswerDialog([typeButton](QDialog& d) {
            d.findChild<QPushButton*>(QLatin1String(typeButton))->click();
            return d.result();
        });
    }
    prompts.AnswerDialog([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("qualityComboBox"))->setCurrentIndex(2);
        d.findChild<QComboBox*>(QStringLiteral("fpsComboBox"))->setCurrentIndex(0);
        d.findChild<QComboBox*>(QStringLiteral("rendererComboBox"))->setCurrentIndex(0);
        d.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        return d.result();
    });
}

// Frames, width and height of the movie's video stream as ffprobe decodes them.
QStringList MovieStream(const QString& path)
{
    const QString report = ExportCheckerOutput(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                    QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                    QStringLiteral("stream=codec_name,width,height,nb_read_frames"), QStringLiteral("-of"),
                                    QStringLiteral("csv=p=0"), path});
    return report.trimmed().split(QLatin1Char(','));
}

TEST_F(MainWinExportsTest, RecordButtonMakesTimelineAndFreehandMovies)
{
    AddBoxes();
    auto* record = window->findChild<QToolButton*>(QStringLiteral("recordButton"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isEnabled());
    auto& prompts = ScriptedPrompts::Instance();

    // Cancel in the chooser: nothing starts.
    prompts.AnswerDialog([](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        return d.result();
    });
    record->click();
    EXPECT_EQ(prompts.Dialogs(), QStringList{QStringLiteral("Create a movie")});
    EXPECT_EQ(record->toolTip(), QStringLiteral("Record a movie"));

    // A time-line movie is exported at once: a time line to frame 39 gives 40 movie frames at 10 fps.
    window->CurrentDocument()->timeLine.SetNumFrames(39);
    const QString timeline = folder + QStringLiteral("/timeline.mov");
    AnswerMovieDialogs("timelineButton");
    prompts.AnswerFiles({timeline});
    prompts.AnswerMessage(1); // "  Ok  " of the completion box
    record->click();
    ASSERT_FALSE(prompts.FileRequests().isEmpty());
    EXPECT_EQ(prompts.FileRequests().last().caption, QStringLiteral("Save Movie"));
    EXPECT_EQ(prompts.FileRequests().last().filter, QStringLiteral("Quicktime Movie Files (*.mov)"));
    ASSERT_TRUE(QFileInfo::exists(timeline));
    EXPECT_EQ(MovieStream(timeline), (QStringList{QStringLiteral("h264"), QStringLiteral("320"), QStringLiteral("240"),
                                                  QStringLiteral("40")}));
    EXPECT_EQ(ExportCheckerOutput(QStringLiteral("ffprobe"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                   QStringLiteral("format=nb_streams"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                                   timeline})
                  .trimmed(),
              QStringLiteral("1"))
        << "one stream, the video";
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("Movie/lastsavefolder")).toString(), folder);

    // Freehand: the camera is sampled ten times a second until the button is pressed again.
    prompts.AnswerDialog([](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("freehandButton"))->click();
        return d.result();
    });
    record->click();
    EXPECT_EQ(record->toolTip(), QStringLiteral("Press to stop recording a movie"));
    // A busy machine may skip ticks of the 10 Hz timer, so the test waits for samples, not time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->RecordedCameraSamples() >= 4; }, 5000));
    const QString freehand = folder + QStringLiteral("/freehand.mov");
    AnswerMovieDialogs(nullptr);
    prompts.AnswerFiles({freehand});
    prompts.AnswerMessage(1);
    const int recorded = window->RecordedCameraSamples();
    record->click();
    EXPECT_EQ(record->toolTip(), QStringLiteral("Record a movie"));
    ASSERT_TRUE(QFileInfo::exists(freehand));
    const QStringList stream = MovieStream(freehand);
    ASSERT_EQ(stream.size(), 4);
    // One frame a sample, at 10 fps.
    EXPECT_EQ(stream[3].toInt(), recorded);
}

} // namespace
