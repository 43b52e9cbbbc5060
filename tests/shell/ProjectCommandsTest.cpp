#include "shell/MainWin.h"

#include "ui_MainWin.h"

#include "common/AppGlobals.h"
#include "dialogs/DuplicateModelOptions.h"
#include "dialogs/ExtendedQProgressDialog.h"
#include "dialogs/ProgressEvents.h"
#include "dialogs/ModelUnits.h"
#include "dialogs/SaveOptions.h"
#include "dialogs/WidgetPrompt.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/core/Hash.h"
#include "shell/Startup.h"
#include "view/RenderView.h"

#include "support/FileSizeLimit.h"
#include "support/FullDisk.h"
#include "support/HostileInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

using ka::testing::ScriptedPrompts;

// Answers the next modal dialog of class Dialog once it runs: the test never waits inside exec().
template <class Dialog>
void WhenShown(std::function<void(Dialog&)> answer)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer]() {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        }
    });
    timer->start();
}

// How each field of a nest holds the next: alone (a record of one field), after a count (a list
// of one record), or with one byte after it (no record the reader can enter).
enum class Nest { Whole, Counted, TailByte, Mixed };

QByteArray ArchiveHeader(const char* key, qint64 length)
{
    char bytes[8];
    qToBigEndian<quint32>(ka::HashString(QLatin1String(key)), bytes);
    qToBigEndian<quint32>(quint32(length), bytes + 4);
    return QByteArray(bytes, 8);
}

// The archive of the stream form around payload.
QByteArray StreamArchive(const QByteArray& payload)
{
    QByteArray packed(int(compressBound(uLong(payload.size()))), '\0');
    uLongf size = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(payload.constData()),
              uLong(payload.size()), 9);
    packed.resize(int(size));
    return QByteArray("!PAK\0\0\0\4", 8) + packed;
}

// A project of the stream form whose "single" holds depth fields nested one in the other, the
// innermost empty (a million of them: 8 MB and more before compression), after fields beside
// (whole fields of the project record, or none). Mixed alternates counted and whole levels.
QByteArray NestedProject(int depth, Nest shape = Nest::Whole, const QByteArray& beside = {})
{
    const auto lead = [shape](int level) {
        return shape == Nest::Counted || (shape == Nest::Mixed && level % 2 == 1) ? 4 : 0;
    };
    const auto tail = [shape](int level) { return shape == Nest::TailByte ? 1 : 0; };
    // From the inside out: the length of each level's field, the innermost holding nothing.
    std::vector<qint64> lengths(size_t(depth), 0);
    for (int i = depth - 2; i >= 0; --i)
        lengths[size_t(i)] = lead(i) + 8 + lengths[size_t(i) + 1] + tail(i);
    const qint64 nest = 8 + lengths[0];
    QByteArray payload = ArchiveHeader("labelEdge", 8 + beside.size() + nest) +
                         ArchiveHeader("single", beside.size() + nest) + beside;
    payload.reserve(int(payload.size() + nest));
    for (int i = 0; i < depth; ++i) {
        payload += ArchiveHeader("field", lengths[size_t(i)]);
        if (i < depth - 1 && lead(i))
            payload += QByteArray("\0\0\0\1", 4);
    }
    for (int i = depth - 2; i >= 0; --i)
        payload += QByteArray(tail(i), '\x7f');
    return StreamArchive(payload);
}

template <class Widget>
Widget* ProjectChild(QWidget& parent, const char* name)
{
    return parent.findChild<Widget*>(QLatin1String(name));
}

// Runs a python3 checker of tests/shell/scripts on a file and returns its output line.
QStringList RunChecker(const QString& script, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("python3"),
                  QStringList{ka::testing::SourceDir() + QStringLiteral("/tests/shell/scripts/") + script} + arguments);
    EXPECT_TRUE(process.waitForFinished(300000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
}

// What the progress window shows while it is open: its texts and bar when it appears, then every
// title, label and position the driver sends it.
class ProgressWindowRecorder : public QObject
{
public:
    ProgressWindowRecorder() { qApp->installEventFilter(this); }
    ~ProgressWindowRecorder() override { qApp->removeEventFilter(this); }

    QStringList titles;
    QStringList labels;
    QVector<int> positions;
    int maximum = -1;
    bool shown = false;
    QPointer<ka::ExtendedQProgressDialog> window; // while it is open

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* dialog = qobject_cast<ka::ExtendedQProgressDialog*>(object);
        if (!dialog)
            return false;
        const int type = int(event->type());
        if (event->type() == QEvent::Show && !shown) {
            window = dialog;
            shown = true;
            titles.append(dialog->windowTitle());
            labels.append(dialog->labelText());
            positions.append(dialog->value());
            maximum = dialog->maximum();
        } else if (type == ka::SetTitleEvent::Type()) {
            titles.append(static_cast<ka::SetTitleEvent*>(event)->text);
        } else if (type == ka::SetLabelEvent::Type()) {
            labels.append(static_cast<ka::SetLabelEvent*>(event)->text);
        } else if (type == ka::SetPositionEvent::Type()) {
            positions.append(static_cast<ka::SetPositionEvent*>(event)->value);
        } else if (type == ka::SetRangeEvent::Type()) {
            maximum = static_cast<ka::SetRangeEvent*>(event)->maximum;
        }
        return false;
    }
};

class ProjectCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clear();
        folder = ka::testing::MakeTempFolder(QStringLiteral("project"));
    }
    void TearDown() override
    {
        Clear();
        if (QUndoStack* stack = ka::AppGlobals::UndoStack())
            stack->clear();
    }
    static void Clear()
    {
        for (const char* group : {"MainWin", "Preferences", "TextureLoader", "duplicatemodel"})
            ka::AppGlobals::Settings()->remove(QLatin1String(group));
    }

    static std::unique_ptr<ka::MainWin> ShownWindow()
    {
        auto window = std::make_unique<ka::MainWin>();
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    static ka::Model Box(const QString& name, float size = 100.0f)
    {
        ka::Model model = ka::testing::BoxModel(QVector3D(size, size, size), QVector3D(), Qt::red, Qt::white);
        model.metadata.name = name;
        return model;
    }

    // A project of the named box models, saved by the document itself.
    QString SavedProject(const QString& file, const QStringList& names, ka::Document* saved = nullptr)
    {
        ka::Document document(false);
        document.SetCameraZoom(600.0f);
        for (const QString& name : names) {
            int index = -1;
            document.AddModel(Box(name), &index);
        }
        const QString path = folder + QLatin1Char('/') + file;
        document.Save(path, true, 4);
        if (saved) {
            for (const ka::Model& model : document.models)
                saved->models.append(model);
        }
        return path;
    }

    static void AddBoxTo(ka::MainWin& window)
    {
        int index = -1;
        window.CurrentDocument()->AddModel(Box(QStringLiteral("Added")), &index);
    }

    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList RecentFiles()
    {
        return ka::AppGlobals::Settings()->value(QStringLiteral("MainWin/recentFileList")).toStringList();
    }

    // File > Save As to path, with the save options' compatibility choice.
    static void SaveAs(ka::MainWin& window, const QString& path, int compatibility = 0)
    {
        WhenShown<ka::SaveOptions>([compatibility](ka::SaveOptions& dialog) {
            ProjectChild<QComboBox>(dialog, "compatibilityCombo")->setCurrentIndex(compatibility);
            ProjectChild<QPushButton>(dialog, "saveButton")->click();
        });
        ScriptedPrompts::Instance().AnswerFiles({path});
        window.Form().actionSaveAs->trigger();
    }

    // A box carrying count more points, each coordinate drawn by next: added to the window's
    // project as the user's own model would be.
    static void AddPointCloud(ka::MainWin& window, int count, const std::function<float()>& next)
    {
        ka::Model model = Box(QStringLiteral("Cloud"));
        ka::Mesh& mesh = model.meshes[0];
        for (int i = 0; i < count; ++i) {
            mesh.vertices.append(QVector3D(next(), next(), next()));
            mesh.normals.append(QVector3D(next(), next(), next()));
        }
        int index = -1;
        window.CurrentDocument()->AddModel(model, &index);
    }

    // The box of the window's project, saved by File > Save As as folder/name; its path.
    static QString SavedBox(ka::MainWin& window, const QString& folder, const QString& name)
    {
        AddBoxTo(window);
        const QString path = folder + QLatin1Char('/') + name;
        SaveAs(window, path);
        EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
        EXPECT_EQ(window.windowFilePath(), path);
        return path;
    }

    // The test of this suite named, run in a child on a small disk of its own; skipped where this
    // machine makes no mount namespace.
    static void RunOnADiskOfItsOwn(const char* test, int sizeKb = 256)
    {
        const ka::testing::FullDiskRun run =
            ka::testing::RunWithFullDisk(QStringLiteral("ProjectCommandsTest.") + QLatin1String(test), sizeKb);
        if (!run.started)
            GTEST_SKIP() << "no mount namespace can be made here: " << run.output.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    }

    // The last message the window showed, which has title (an empty one when none was shown).
    static ka::MessageRequest LastMessage(const QString& title)
    {
        const QList<ka::MessageRequest>& messages = ScriptedPrompts::Instance().Messages();
        EXPECT_FALSE(messages.isEmpty()) << "no message";
        if (messages.isEmpty())
            return {};
        EXPECT_EQ(messages.last().title, title);
        return messages.last();
    }

    // The message as the user sees it: the program's own message box with what the prompt was
    // asked to say, kept as a screenshot and closed. Returns the text the box showed.
    static QString ShownToTheUser(const ka::MessageRequest& request, const QString& screenshot)
    {
        QString shown;
        WhenShown<QMessageBox>([&shown, &screenshot](QMessageBox& box) {
            shown = box.text();
            ka::testing::KeepScreenshot(box, screenshot);
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        ka::WidgetPrompt().Message(request);
        return shown;
    }

    QString folder;
};

TEST_F(ProjectCommandsTest, OpenedProjectBecomesTheWindowsDocument)
{
    ka::Document saved(false);
    const QString path = SavedProject(QStringLiteral("two boxes.zun"), {QStringLiteral("Left"), QStringLiteral("Right")},
                                      &saved);
    auto window = ShownWindow();
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerFiles({path});
    window->Form().actionOpen->trigger();

    ASSERT_EQ(prompts.FileRequests().size(), 1);
    EXPECT_EQ(prompts.FileRequests()[0].caption, QStringLiteral("Open File"));
    EXPECT_TRUE(prompts.FileRequests()[0].filter.startsWith(QStringLiteral("All Files (")));
    EXPECT_TRUE(prompts.Messages().isEmpty()) << "nothing to lose, nothing asked";
    const QSharedPointer<ka::Document>& document = window->CurrentDocument();
    EXPECT_EQ(window->View()->GetDocument(), document);
    ASSERT_EQ(document->models.size(), 2);
    // Identifiers are the process's own (a file stores none): each model is found by its own.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(document->models[i].metadata.name, saved.models[i].metadata.name);
        EXPECT_EQ(document->ModelById(uint(document->models[i].Id())), &document->models[i]);
        EXPECT_EQ(window->View()->GetDocument()->ModelById(uint(document->models[i].Id())), &document->models[i]);
    }
    EXPECT_NE(document->models[0].Id(), document->models[1].Id());
    EXPECT_EQ(window->windowFilePath(), path);
    EXPECT_TRUE(window->windowTitle().contains(path));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(RecentFiles().value(0), path);
    EXPECT_TRUE(window->DocumentLoadedFromDisk());
    EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("MainWin/lastopenfolder")).toString(), folder);
    ka::testing::KeepScreenshot(*window, QStringLiteral("main-window-opened.png"));

    // The desktop's request (and the command line's, which takes the same road through the
    // application object) asks whenever the window is modified; Cancel changes nothing.
    const QString other = SavedProject(QStringLiteral("other.zun"), {QStringLiteral("Only")});
    window->setWindowModified(true);
    prompts.AnswerMessage(ka::PromptButton::Cancel);
    QCoreApplication::postEvent(qApp, new QFileOpenEvent(other));
    QTest::qWait(50);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Open Project"));
    EXPECT_EQ(window->CurrentDocument(), document);
    window->setWindowModified(false);
    for (const QString& argument : ka::PathArguments({QStringLiteral("zuno"), QStringLiteral("-style"), other}))
        QCoreApplication::postEvent(qApp, new QFileOpenEvent(argument));
    QTest::qWait(50);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->CurrentDocument()->models.size(), 1);
    EXPECT_EQ(window->windowFilePath(), other);
    EXPECT_EQ(RecentFiles(), (QStringList{other, path}));

    // A failed load keeps the document and lists nothing.
    prompts.AnswerMessage(ka::PromptButton::Ok);
    window->LoadFile(folder + QStringLiteral("/missing.zun"), false);
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Unable to Open"));
    EXPECT_TRUE(prompts.Messages().last().text.startsWith(
        QStringLiteral("Unable to open file %1.\n").arg(folder + QStringLiteral("/missing.zun"))));

    // A project cut short: the path once, that the file is damaged, the reader's words below.
    const QString cut = folder + QStringLiteral("/cut.zun");
    {
        QFile whole(other), part(cut);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(whole.readAll().left(int(whole.size() / 2)));
    }
    prompts.AnswerMessage(ka::PromptButton::Ok);
    window->LoadFile(cut, false);
    const QString text = prompts.Messages().last().text;
    EXPECT_EQ(text.count(cut), 1) << qPrintable(text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to open file %1. The file is damaged or incomplete.\n").arg(cut)))
        << qPrintable(text);
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1) << qPrintable(text);
    EXPECT_EQ(window->windowFilePath(), other);

    // Refusals that name the file themselves: still named once.
    const QString notProject = folder + QStringLiteral("/not a project.zun");
    {
        QFile file(notProject);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("This is plain text, not a project.");
    }
    const QString unknown = folder + QStringLiteral("/drawing.xyz");
    QFile::copy(other, unknown);
    for (const auto& [file, words] : {std::pair{notProject, QStringLiteral("Not a valid file")},
                                      std::pair{unknown, QStringLiteral("Unable to handle this file format")}}) {
        prompts.AnswerMessage(ka::PromptButton::Ok);
        window->LoadFile(file, false);
        const QString refusal = prompts.Messages().last().text;
        EXPECT_EQ(refusal.count(file), 1) << qPrintable(refusal);
        EXPECT_TRUE(refusal.endsWith(QLatin1Char('\n') + words)) << qPrintable(refusal);
    }

    // Fields nested a million deep, in every shape the reader could enter, and a project record
    // that holds nothing a project reads (a nest it cannot enter, or no project record at all):
    // refused with the reason, nothing shown as opened.
    const QString deep = QStringLiteral("its fields nest more than 64 deep");
    const QString none = QStringLiteral("it holds none of the keys of a project");
    const QByteArray hidden = ArchiveHeader("hideRearFacingRTElements", 1) + QByteArray("\1", 1);
    const QByteArray noRecord =
        StreamArchive(ArchiveHeader("labelEdge", 16) + ArchiveHeader("other", 8) + QByteArray(8, '\0'));
    const struct
    {
        const char* file;
        QByteArray bytes;
        QString reason;
    } refused[] = {
        {"nested.zun", NestedProject(1000000), deep},
        {"counted.zun", NestedProject(1000000, Nest::Counted), deep},
        {"mixed.zun", NestedProject(1000000, Nest::Mixed), deep},
        {"counted-beside.zun", NestedProject(1000000, Nest::Counted, hidden), deep},
        {"tail-byte.zun", NestedProject(1000000, Nest::TailByte), none},
        {"no-record.zun", noRecord, none},
    };
    const auto shown = window->CurrentDocument();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.file);
        const QString nested = folder + QLatin1Char('/') + QLatin1String(c.file);
        {
            QFile file(nested);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        prompts.AnswerMessage(ka::PromptButton::Ok);
        const ka::testing::Cost cost = ka::testing::Measure([&] { window->LoadFile(nested, false); });
        ka::testing::ExpectHostileInputBounds(cost, QLatin1String(c.file));
        EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Unable to Open"));
        EXPECT_EQ(prompts.Messages().last().text,
                  QStringLiteral("Unable to open file %1. The file is damaged or incomplete.\nRead corrupt data: %2")
                      .arg(nested, c.reason));
        EXPECT_EQ(window->CurrentDocument(), shown);
        EXPECT_EQ(window->CurrentDocument()->models.size(), 1);
        EXPECT_EQ(window->windowFilePath(), other);
        EXPECT_EQ(RecentFiles().size(), 2);
    }
    // A project that holds a key of its own beside a nest the reader cannot enter opens, read as
    // it reads any key it does not know: skipped at no cost.
    const QString beside = folder + QStringLiteral("/tail-byte-beside.zun");
    {
        QFile file(beside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(NestedProject(1000000, Nest::TailByte, hidden));
    }
    const int messages = prompts.Messages().size();
    const ka::testing::Cost cost = ka::testing::Measure([&] { window->LoadFile(beside, false); });
    ka::testing::ExpectHostileInputBounds(cost, QStringLiteral("a key beside the tail-byte nest"));
    EXPECT_EQ(prompts.Messages().size(), messages) << qPrintable(prompts.Messages().last().text);
    EXPECT_NE(window->CurrentDocument(), shown);
    EXPECT_TRUE(window->CurrentDocument()->hideRearFacingRTElements);
    EXPECT_EQ(window->windowFilePath(), beside);
    EXPECT_TRUE(window->Form().actionOpen->isEnabled());
    EXPECT_TRUE(window->Form().actionNew->isEnabled());
}

// A project whose environment picture holds more comment, Exif or colour profile segments than a
// picture is read with (Qt's reader keeps each one, and 60,000 of them held the window for
// seconds) opens within the bounds of a hostile input, without that picture.
TEST_F(ProjectCommandsTest, AnEnvironmentPictureOfTooManySegmentsIsLeftOutWithinBounds)
{
    auto window = ShownWindow();
    auto& prompts = ScriptedPrompts::Instance();
    // What the window's first projects cost (its first document replaced, and the first one read
    // from a file) is not the picture's.
    const QString plain = SavedProject(QStringLiteral("plain.zun"), {QStringLiteral("Box")});
    for (int i = 0; i < 2; ++i)
        window->LoadFile(plain, false);
    const struct
    {
        const char* file;
        int marker;
        int count;
    } rows[] = {
        {"60000 comments.zun", 0xfe, 60000},        {"200000 comments.zun", 0xfe, 200000},
        {"60000 Exif segments.zun", 0xe1, 60000},   {"200000 Exif segments.zun", 0xe1, 200000},
        {"60000 profile chunks.zun", 0xe2, 60000},  {"200000 profile chunks.zun", 0xe2, 200000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const QByteArray picture = ka::testing::JpegOfSegments(row.marker, row.count);
        const QString path = folder + QLatin1Char('/') + QLatin1String(row.file);
        {
            ka::Document document(false);
            int index = -1;
            document.AddModel(Box(QStringLiteral("Box")), &index);
            document.environment.background.StoreEncoded(picture);
            ASSERT_EQ(document.environment.background.Encoded(), picture);
            document.Save(path, true, 4);
        }
        const int messages = prompts.Messages().size();
        const ka::testing::Cost cost = ka::testing::Measure([&] { window->LoadFile(path, false); });
        ka::testing::ExpectHostileInputBounds(cost, QLatin1String(row.file));
        EXPECT_EQ(prompts.Messages().size(), messages);
        EXPECT_EQ(window->windowFilePath(), path);
        ASSERT_EQ(window->CurrentDocument()->models.size(), 1);
        EXPECT_TRUE(window->CurrentDocument()->environment.BackgroundImage().isNull());
    }
}

TEST_F(ProjectCommandsTest, LoadAndSaveShowTheDocumentsProgress)
{
    const QString path = folder + QStringLiteral("/torus.zun");
    {
        ka::Document document(false);
        document.models.append(ka::testing::TorusModel(QStringLiteral("Torus"), 400, 250));
        document.Save(path, true, 4);
    }
    ASSERT_GT(QFileInfo(path).size(), 3000000);
    auto window = ShownWindow();
    auto& prompts = ScriptedPrompts::Instance();

    struct Case
    {
        const char* what;
        QString title;
        QString label;
    };
    for (const Case& c : {Case{"open", QStringLiteral("Loading..."), QStringLiteral("Loading Project File : torus.zun")},
                          Case{"save", QStringLiteral("Saving..."), QStringLiteral("Saving Project File : torus.zun")}}) {
        SCOPED_TRACE(c.what);
        ProgressWindowRecorder recorder;
        bool kept = false;
        QTimer grab;
        QObject::connect(&grab, &QTimer::timeout, &grab, [&]() {
            if (!kept && recorder.window && recorder.window->isVisible() && recorder.window->labelText() == c.label) {
                ka::testing::KeepScreenshot(*recorder.window, QStringLiteral("project-%1-progress.png").arg(c.what));
                kept = true;
            }
        });
        grab.start(5);
        if (QLatin1String(c.what) == QLatin1String("open")) {
            prompts.AnswerFiles({path});
            window->Form().actionOpen->trigger();
        } else {
            window->Form().actionSave->trigger();
        }
        ASSERT_TRUE(recorder.shown) << "a progress window was shown";
        EXPECT_EQ(recorder.titles.value(recorder.titles.size() - 1), c.title) << recorder.titles.join(QLatin1String(" | ")).toStdString();
        EXPECT_EQ(recorder.labels.value(recorder.labels.size() - 1), c.label) << recorder.labels.join(QLatin1String(" | ")).toStdString();
        EXPECT_EQ(recorder.maximum, 1000);
        ASSERT_FALSE(recorder.positions.isEmpty());
        for (int i = 1; i < recorder.positions.size(); ++i)
            EXPECT_GE(recorder.positions[i], recorder.positions[i - 1]);
        EXPECT_EQ(recorder.positions.last(), recorder.maximum) << "the bar is full at the end";
        EXPECT_TRUE(prompts.Messages().isEmpty());
    }
    ASSERT_EQ(window->CurrentDocument()->models.size(), 1);
    EXPECT_EQ(window->CurrentDocument()->models[0].meshes[0].vertices.size(), 100000);
    EXPECT_EQ(window->windowFilePath(), path);
}

// Cancel pressed in the progress window of File > Open while the project is read: the reader's
// own words, and not that the file is damaged. The reader opens its payload file in the temporary
// folder once it runs, so the press waits for that file (a cancel before the reader starts finds
// no reader to stop); the file has no name there, only the process's list of open files shows it.
TEST_F(ProjectCommandsTest, ACancelledOpenIsNotCalledDamaged)
{
    const QString path = folder + QStringLiteral("/torus.zun");
    {
        ka::Document document(false);
        document.models.append(ka::testing::TorusModel(QStringLiteral("Torus"), 400, 250));
        document.Save(path, true, 4);
    }
    auto window = ShownWindow();
    const QSharedPointer<ka::Document> shown = window->CurrentDocument();
    const QString shownPath = window->windowFilePath();
    auto& prompts = ScriptedPrompts::Instance();
    const ka::testing::PrivateTemporaryFolder temporary;
    const auto readerRuns = [&temporary]() {
        const QFileInfoList open =
            QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        return std::any_of(open.begin(), open.end(), [&temporary](const QFileInfo& file) {
            return file.symLinkTarget().startsWith(temporary.Path() + QLatin1Char('/'));
        });
    };
    ProgressWindowRecorder recorder;
    bool pressed = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, &press, [&]() {
        if (pressed || !recorder.window || !recorder.window->isVisible() || !readerRuns())
            return;
        QPushButton* cancel = recorder.window->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        ASSERT_EQ(cancel->text(), QStringLiteral("Cancel"));
        pressed = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    press.start(2);
    prompts.AnswerFiles({path});
    prompts.AnswerMessage(ka::PromptButton::Ok);
    window->Form().actionOpen->trigger();
    press.stop();

    ASSERT_TRUE(pressed) << "the progress window was shown while the reader ran";
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Unable to Open"));
    const QString text = prompts.Messages()[0].text;
    EXPECT_EQ(text.toStdString(), QStringLiteral("Unable to open file %1.\nWrite aborted").arg(path).toStdString());
    EXPECT_FALSE(text.contains(QStringLiteral("The file is damaged or incomplete."))) << qPrintable(text);
    EXPECT_EQ(window->CurrentDocument(), shown);
    EXPECT_EQ(window->windowFilePath(), shownPath);
    EXPECT_TRUE(RecentFiles().isEmpty());
    EXPECT_TRUE(window->Form().actionOpen->isEnabled());
}

TEST_F(ProjectCommandsTest, SaveAsAppendsThePreviewTrailer)
{
    auto window = ShownWindow();
    AddBoxTo(*window);
    auto& prompts = ScriptedPrompts::Instance();
    struct Case
    {
        const char* file;
        int compatibility;
        int version;
    };
    for (const Case& c : {Case{"current.zun", 0, 4}, Case{"compatible.zun", 1, 2}}) {
        SCOPED_TRACE(c.file);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.file);
        WhenShown<ka::SaveOptions>([&c](ka::SaveOptions& dialog) {
            if (c.version == 4)
                ka::testing::KeepScreenshot(dialog, QStringLiteral("save-options.png"));
            ProjectChild<QComboBox>(dialog, "compatibilityCombo")->setCurrentIndex(c.compatibility);
            ProjectChild<QPushButton>(dialog, "saveButton")->click();
        });
        prompts.AnswerFiles({path});
        window->Form().actionSaveAs->trigger();
        ASSERT_EQ(prompts.FileRequests().last().caption, QStringLiteral("Save Project"));
        const QStringList trailer = RunChecker(QStringLiteral("preview_trailer.py"), {path});
        ASSERT_EQ(trailer.size(), 6) << trailer.join(' ').toStdString();
        EXPECT_EQ(trailer[0], QStringLiteral("ZUNOPREV"));
        EXPECT_EQ(trailer[2], QStringLiteral("256"));
        EXPECT_EQ(trailer[3], QStringLiteral("256"));
        EXPECT_EQ(trailer[4].toInt(), c.version);
        EXPECT_EQ(window->windowFilePath(), path);
        EXPECT_FALSE(window->isWindowModified());
        EXPECT_EQ(RecentFiles().value(0), path);

        // The archive in front of the trailer still loads; the trailer gives the picture back.
        ka::Document back(false);
        back.Load(path, false);
        EXPECT_EQ(back.models.size(), 1);
        const QString jpeg = folder + QStringLiteral("/preview.jpg");
        ASSERT_TRUE(ka::MainWin::ExtractProjectPreview(path, jpeg));
        EXPECT_EQ(QImage(jpeg).size(), QSize(256, 256));
        EXPECT_EQ(QFileInfo(jpeg).size(), trailer[1].toLongLong());
    }

    // A name typed without an extension is saved with the project's, so that it opens again.
    WhenShown<ka::SaveOptions>([](ka::SaveOptions& dialog) { ProjectChild<QPushButton>(dialog, "saveButton")->click(); });
    prompts.AnswerFiles({folder + QStringLiteral("/minty")});
    window->Form().actionSaveAs->trigger();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/minty")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/minty.zun")));
    EXPECT_EQ(window->windowFilePath(), folder + QStringLiteral("/minty.zun"));
    EXPECT_EQ(RecentFiles().value(0), folder + QStringLiteral("/minty.zun"));

    // Damaged trailers give no picture.
    const QByteArray saved = Bytes(folder + QStringLiteral("/current.zun"));
    QByteArray wrongLetter = saved;
    wrongLetter[wrongLetter.size() - 1] = 'X';
    QByteArray tooLong = saved;
    const qint64 huge = saved.size();
    memcpy(tooLong.data() + tooLong.size() - 16, &huge, 8);
    QByteArray zero = saved;
    memset(zero.data() + zero.size() - 16, 0, 8);
    for (const QByteArray& bytes : {QByteArray("ZUNOPREV", 8), wrongLetter, tooLong, zero}) {
        const QString damaged = folder + QStringLiteral("/damaged.zun");
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const QString image = folder + QStringLiteral("/none.jpg");
        EXPECT_FALSE(ka::MainWin::ExtractProjectPreview(damaged, image));
        EXPECT_FALSE(QFile::exists(image));
    }

    // Cancelled options or file dialog: no file, no recent entry.
    const QStringList recent = RecentFiles();
    WhenShown<ka::SaveOptions>([](ka::SaveOptions& dialog) { ProjectChild<QPushButton>(dialog, "cancelButton")->click(); });
    const int fileRequests = prompts.FileRequests().size();
    window->Form().actionSaveAs->trigger();
    EXPECT_EQ(prompts.FileRequests().size(), fileRequests);
    WhenShown<ka::SaveOptions>([](ka::SaveOptions& dialog) { ProjectChild<QPushButton>(dialog, "saveButton")->click(); });
    prompts.AnswerFiles({});
    window->Form().actionSaveAs->trigger();
    EXPECT_EQ(RecentFiles(), recent);
    EXPECT_TRUE(window->Form().actionSave->isEnabled());
    EXPECT_TRUE(window->Form().actionSaveAs->isEnabled());
}

TEST_F(ProjectCommandsTest, SavePlusTakesTheNextNumberAndAFailedSaveKeepsTheOldFile)
{
    const QString pack9 = SavedProject(QStringLiteral("pack9.zun"), {QStringLiteral("Pack")});
    SavedProject(QStringLiteral("pack10.zun"), {QStringLiteral("Pack")});
    auto window = ShownWindow();
    window->LoadFile(pack9, false);
    ASSERT_EQ(window->windowFilePath(), pack9);
    window->Form().actionSavePlus->trigger();
    const QString pack11 = folder + QStringLiteral("/pack11.zun");
    EXPECT_TRUE(QFile::exists(pack11));
    EXPECT_EQ(window->windowFilePath(), pack11);
    EXPECT_EQ(RecentFiles().value(0), pack11);

    // A folder nobody may write into (immutable, so that it holds for root too).
    const QString locked = ka::testing::MakeTempFolder(QStringLiteral("locked"));
    const QString target = locked + QStringLiteral("/kept.zun");
    ASSERT_TRUE(QFile::copy(pack11, target));
    const QByteArray before = Bytes(target);
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    window->LoadFile(target, false);
    window->setWindowModified(true);
    const QStringList recent = RecentFiles();
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    window->Form().actionSave->trigger();
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
    ASSERT_FALSE(prompts.Messages().isEmpty());
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Unable to Save"));
    EXPECT_TRUE(prompts.Messages().last().text.startsWith(QStringLiteral("Unable to save file %1.  ").arg(target)));
    EXPECT_EQ(Bytes(target), before);
    EXPECT_EQ(RecentFiles(), recent);
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(QDir(locked).entryList(QDir::Files), QStringList{QStringLiteral("kept.zun")});
}

TEST_F(ProjectCommandsTest, UnsavedChangesAreAskedAboutBeforeAnythingChanges)
{
    auto window = ShownWindow();
    auto& prompts = ScriptedPrompts::Instance();
    const ka::PromptButtons offered = ka::PromptButton::Save | ka::PromptButton::Discard | ka::PromptButton::Cancel;
    // Modified without a model (a background, say) asks all the same; Discard starts anew.
    window->setWindowModified(true);
    QSharedPointer<ka::Document> document = window->CurrentDocument();
    prompts.AnswerMessage(ka::PromptButton::Discard);
    window->Form().actionNew->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("New Project"));
    EXPECT_EQ(prompts.Messages()[0].buttons, offered);
    EXPECT_NE(window->CurrentDocument(), document);
    EXPECT_FALSE(window->isWindowModified());

    AddBoxTo(*window);
    EXPECT_TRUE(window->isWindowModified()) << "an edit outside the undo stack marks the project too";
    window->Form().actionTransform->setEnabled(true);
    document = window->CurrentDocument();
    struct Case
    {
        QAction* action;
        const char* title;
    };
    for (const Case& c : {Case{window->Form().actionNew, "New Project"}, Case{window->Form().actionOpen, "Open Project"}}) {
        SCOPED_TRACE(c.title);
        prompts.AnswerMessage(ka::PromptButton::Cancel);
        c.action->trigger();
        EXPECT_EQ(prompts.Messages().last().title, QLatin1String(c.title));
        EXPECT_EQ(prompts.Messages().last().buttons, offered);
        EXPECT_EQ(window->CurrentDocument(), document);
        EXPECT_EQ(document->models.size(), 1);
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_TRUE(window->Form().actionTransform->isEnabled()) << "the tools are left as they were";
        EXPECT_TRUE(prompts.FileRequests().isEmpty());
    }
    // Discard, then a cancelled file dialog: still nothing changes.
    prompts.AnswerMessage(ka::PromptButton::Discard);
    prompts.AnswerFiles({});
    window->Form().actionOpen->trigger();
    EXPECT_EQ(window->CurrentDocument(), document);

    // Closing asks the same three ways; Cancel keeps the window open.
    prompts.AnswerMessage(ka::PromptButton::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Exit Zuno"));
    EXPECT_TRUE(prompts.Messages().last().text.startsWith(QStringLiteral("The document has been modified")));
    EXPECT_EQ(prompts.Messages().last().buttons, offered);
    EXPECT_TRUE(window->isVisible());

    prompts.AnswerMessage(ka::PromptButton::Discard);
    window->Form().actionNew->trigger();
    EXPECT_NE(window->CurrentDocument(), document);
    EXPECT_TRUE(window->CurrentDocument()->models.isEmpty());
    EXPECT_EQ(window->windowFilePath(), window->UntitledFileName());
    EXPECT_EQ(window->View()->GetDocument(), window->CurrentDocument());
    const int asked = prompts.Messages().size();
    EXPECT_TRUE(window->close()) << "nothing to lose: closing asks nothing";
    EXPECT_EQ(prompts.Messages().size(), asked);
}

// Save in the question saves the project where it lies, then goes on; a save that fails keeps
// the project and goes no further.
TEST_F(ProjectCommandsTest, SaveInTheQuestionSavesFirst)
{
    const QString path = SavedProject(QStringLiteral("kept.zun"), {QStringLiteral("Kept")});
    auto window = ShownWindow();
    auto& prompts = ScriptedPrompts::Instance();
    window->LoadFile(path, false);
    ASSERT_FALSE(window->isWindowModified());
    AddBoxTo(*window);
    const QByteArray before = Bytes(path);
    prompts.AnswerMessage(ka::PromptButton::Save);
    window->Form().actionNew->trigger();
    EXPECT_NE(Bytes(path), before) << "saved before the new project";
    EXPECT_TRUE(window->CurrentDocument()->models.isEmpty());
    {
        ka::Document reread(false);
        reread.Load(path, false);
        EXPECT_EQ(reread.models.size(), 2);
    }

    // The file cannot be written any more (a folder in its place): the save fails, nothing else happens.
    window->LoadFile(path, false);
    AddBoxTo(*window);
    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/blocked")));
    prompts.AnswerMessage(ka::PromptButton::Save);
    prompts.AnswerMessage(ka::PromptButton::Ok); // "Unable to Save"
    window->Form().actionNew->trigger();
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Unable to Save"));
    EXPECT_EQ(window->CurrentDocument(), document);
    EXPECT_TRUE(window->isWindowModified());
    window->setWindowModified(false);
}

TEST_F(ProjectCommandsTest, ImportAddsOneUndoableModel)
{
    const QString three = SavedProject(QStringLiteral("shelf set.zun"),
                                       {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto window = ShownWindow();
    AddBoxTo(*window);
    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerFiles({three});
    window->Form().actionImport->trigger();
    ASSERT_EQ(document->models.size(), 2);
    EXPECT_EQ(document->models[1].metadata.name, QStringLiteral("shelf set"));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Import finished."));
    ka::AppGlobals::UndoStack()->undo();
    EXPECT_EQ(document->models.size(), 1);

    // An OBJ declares no units: inches scale it by 25.4.
    const QString obj = folder + QStringLiteral("/tri.obj");
    {
        QFile file(obj);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("v 0 0 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n");
    }
    WhenShown<ka::ModelUnits>([](ka::ModelUnits& dialog) {
        ka::testing::KeepScreenshot(dialog, QStringLiteral("model-units.png"));
        ProjectChild<QComboBox>(dialog, "unitComboBox")->setCurrentIndex(5);
        ProjectChild<QPushButton>(dialog, "okButton")->click();
    });
    prompts.AnswerFiles({obj});
    window->Form().actionImport->trigger();
    ASSERT_EQ(document->models.size(), 2);
    const ka::AABoundingBox box = document->models[1].BoundingBox();
    EXPECT_NEAR(box.Size().x(), 25.4, 1e-3);
    EXPECT_NEAR(box.Size().y(), 50.8, 1e-3);

    // Closed without Continue: unscaled.
    WhenShown<ka::ModelUnits>([](ka::ModelUnits& dialog) { dialog.reject(); });
    prompts.AnswerFiles({obj});
    window->Form().actionImport->trigger();
    ASSERT_EQ(document->models.size(), 3);
    EXPECT_NEAR(document->models[2].BoundingBox().Size().y(), 2.0, 1e-4);

    // A broken STL: the reader's error, shown on this thread, and nothing added.
    const QString stl = folder + QStringLiteral("/broken.stl");
    {
        QFile file(stl);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no stereolithography file at all, not even a binary one of the right length");
    }
    prompts.AnswerMessage(ka::PromptButton::Yes); // smoothing
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerFiles({stl});
    window->Form().actionImport->trigger();
    EXPECT_EQ(document->models.size(), 3);
    EXPECT_EQ(prompts.Messages().value(prompts.Messages().size() - 2).title, QStringLiteral("STL Smoothing"));
    EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Unable to Open"));

    // Ignore All on the first missing texture empties every list and asks once.
    for (ka::Model& model : document->models)
        model.missingTextures = {ka::MissingTexture{0, 0, 0, QStringLiteral("gone.png")},
                                 ka::MissingTexture{0, 1, 0, QStringLiteral("lost.png")}};
    const int asked = prompts.Messages().size();
    prompts.AnswerMessage(2);
    window->ResolveMissingTextures(document);
    EXPECT_EQ(prompts.Messages().size(), asked + 1);
    EXPECT_EQ(prompts.Messages().last().customButtons.value(2), QStringLiteral("  Ignore All Errors  "));
    for (const ka::Model& model : document->models)
        EXPECT_TRUE(model.missingTextures.isEmpty());
}

// Locate Missing Texture reads the chosen file with the picture loader: each TIFF every road must
// refuse leaves the material as it was, within the hostile inputs' bounds; a whole TIFF is taken.
TEST_F(ProjectCommandsTest, LocateMissingTextureTakesThePictureChecks)
{
    auto window = ShownWindow();
    AddBoxTo(*window);
    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    ka::Model& model = document->models.last();
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    QList<std::pair<QByteArray, QByteArray>> rows = ka::testing::HostileTiffs();
    rows.append({"whole-jpeg", ka::testing::JpegTiff(ka::testing::PhotoLikePicture(64, 48))});
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name.constData());
        ASSERT_FALSE(bytes.isEmpty()) << "tiffcp";
        const QString chosen = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".tif");
        {
            QFile file(chosen);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        ka::Material::ColourSource plain = model.materials[0].Source(ka::Material::Diffuse);
        plain.textureenabled = false;
        plain.texturevector.clear();
        model.materials[0].SetSource(ka::Material::Diffuse, plain);
        model.missingTextures = {ka::MissingTexture{0, int(ka::Material::Diffuse), 0, QStringLiteral("gone.tif")}};
        prompts.AnswerMessage(0); // Browse for Texture
        prompts.AnswerFiles({chosen});
        const ka::testing::Cost cost = ka::testing::Measure([&] { window->ResolveMissingTextures(document); });
        EXPECT_TRUE(model.missingTextures.isEmpty());
        const ka::Material::ColourSource& diffuse = model.materials[0].Source(ka::Material::Diffuse);
        if (name == "whole-jpeg") {
            EXPECT_TRUE(diffuse.textureenabled);
            ASSERT_EQ(diffuse.texturevector.size(), 1);
            EXPECT_EQ(diffuse.texturevector[0].size(), QSize(64, 48));
            continue;
        }
        ka::testing::ExpectHostileInputBounds(cost, QStringLiteral("Locate Missing Texture ") + QFileInfo(chosen).fileName());
        EXPECT_FALSE(diffuse.textureenabled);
        EXPECT_TRUE(diffuse.texturevector.isEmpty());
    }
}

TEST_F(ProjectCommandsTest, KeysViewPresetsDuplicateAndPrint)
{
    auto window = ShownWindow();
    AddBoxTo(*window);
    const QSharedPointer<ka::Document> document = window->CurrentDocument();
    document->SetCameraZoom(9990.0f);
    QTest::keyClick(window.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(document->CameraZoom(), 10000.0f);
    QTest::keyClick(window.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(document->CameraZoom(), 9950.0f);

    struct Preset
    {
        QAction* action;
        float pitch;
        float yaw;
    };
    const Preset presets[] = {{window->Form().actionBack, 0, 180},  {window->Form().actionLeft, 0, 90},
                              {window->Form().actionRight, 0, 270}, {window->Form().actionTop, 90, 0},
                              {window->Form().actionBottom, -90, 0}, {window->Form().actionFront, 0, 0}};
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.action->text().toStdString());
        p.action->trigger();
        EXPECT_FLOAT_EQ(document->CurrentFrame().camera.pitch, p.pitch);
        EXPECT_FLOAT_EQ(document->CurrentFrame().camera.yaw, p.yaw);
    }

    // Delete with an empty selection asks nothing.
    document->selection.clear();
    QTest::keyClick(window.get(), Qt::Key_Delete);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());

    // Duplicating: the options dialog, then one undoable command.
    WhenShown<ka::DuplicateModelOptions>([](ka::DuplicateModelOptions& dialog) {
        ka::testing::KeepScreenshot(dialog, QStringLiteral("duplicate-model.png"));
        ProjectChild<QSpinBox>(dialog, "wideSpinBox")->setValue(3);
        ProjectChild<QPushButton>(dialog, "pushButton")->click();
    });
    Q_EMIT document->duplicateModelsAndLabels(QVector<uint>{uint(document->models[0].Id())});
    EXPECT_EQ(document->models.size(), 3);
    ka::AppGlobals::UndoStack()->undo();
    EXPECT_EQ(document->models.size(), 1);

    // Requests of the document: a size change of a label that is gone changes nothing; a pasted
    // label goes on at once, since no outside editor has to save first.
    const int commands = ka::AppGlobals::UndoStack()->count();
    Q_EMIT document->labelSizeChanged(987654u, 10.0f, 20.0f);
    Q_EMIT document->labelRotationChanged(987654u, 5.0f);
    EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), commands);
    QSignalSpy pasted(document.data(), &ka::Document::copyPasteLabelSaveFinished);
    Q_EMIT document->copyPasteLabel(1u);
    EXPECT_EQ(pasted.count(), 1);

    // A wide view on a portrait PDF page: the picture is turned and centred, rendered at 300 dpi.
    // Fixed, so the window's own layout (its docks' tab bars) cannot give the view another shape.
    window->View()->setFixedSize(600, 300);
    QCoreApplication::processEvents();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = folder + QStringLiteral("/print.pdf");
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Portrait);
    ASSERT_TRUE(window->PrintView(printer));
    window->View()->setMinimumSize(0, 0);
    window->View()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    EXPECT_EQ(printer.docName(), QStringLiteral("Zuno - ") + window->windowFilePath());
    EXPECT_EQ(printer.outputFileName(), pdf) << "the job goes where the user sent it";
    const QStringList page = RunChecker(QStringLiteral("print_page.py"), {pdf});
    ASSERT_EQ(page.size(), 8) << page.join(' ').toStdString();
    const int pageW = page[0].toInt(), pageH = page[1].toInt();
    const int left = page[2].toInt(), top = page[3].toInt(), right = page[4].toInt(), bottom = page[5].toInt();
    EXPECT_LT(pageW, pageH);
    EXPECT_GT(bottom - top, 2 * (right - left) - 8) << "turned: the wide picture stands on the page";
    EXPECT_NEAR(left + right, pageW, 4) << "centred across";
    EXPECT_NEAR(top + bottom, pageH, 4) << "centred down";
    // The picture spans the page's height, yet at 300 dpi, not the printer's 1200.
    EXPECT_EQ(printer.resolution(), 1200);
    const double pageInches = printer.pageRect(QPrinter::Inch).height();
    EXPECT_GT(page[7].toInt(), 0);
    EXPECT_LE(qMax(page[6].toInt(), page[7].toInt()), int(pageInches * 300) + 2);
    EXPECT_GE(qMax(page[6].toInt(), page[7].toInt()), int(pageInches * 300) - 4);
}

// Receives the URLs the program hands to the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

TEST_F(ProjectCommandsTest, TutorialsOpenTheProductsHelpPage)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    ka::MainWin window;
    EXPECT_TRUE(window.Form().actionTutorials->isEnabled());
    window.Form().actionTutorials->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("https://www.trelmark.example/tutorials")));
}


// ---- Saves that fail: what the window says, and that the project and the old file survive ----

// Run only inside ASaveAsOntoAFullDiskSaysTheDiskIsFull's child, where the folder is a disk of 512 KB.
TEST_F(ProjectCommandsTest, DISABLED_OnAFullDisk_SaveAsSaysTheDiskIsFull)
{
    const QString disk = ka::testing::FullDiskFolder();
    ASSERT_FALSE(disk.isEmpty());
    auto window = ShownWindow();
    auto& prompts = ScriptedPrompts::Instance();
    const QString old = SavedBox(*window, disk, QStringLiteral("old.zun"));
    const QByteArray before = Bytes(old);
    // Points on the corners of a cube: some 30 MB of data whose blocks deflate to less than a file's
    // write buffer holds, so the write that meets the full disk is the buffer's own flush.
    quint32 seed = 12345;
    AddPointCloud(*window, 600000, [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 31);
    });
    ASSERT_TRUE(window->isWindowModified());

    struct Case
    {
        const char* what;
        const char* file;
        int compatibility;
    };
    for (const Case& c : {Case{"a new file", "new.zun", 0}, Case{"over the small old one", "old.zun", 0},
                          Case{"a new file for older releases", "older.zun", 1}}) {
        SCOPED_TRACE(c.what);
        const QString path = disk + QLatin1Char('/') + QLatin1String(c.file);
        prompts.AnswerMessage(ka::PromptButton::Ok);
        SaveAs(*window, path, c.compatibility);
        const ka::MessageRequest message = LastMessage(QStringLiteral("Unable to Save"));
        EXPECT_EQ(message.text, QStringLiteral("Unable to save file %1.  The disk is full: there is no room left for %1. "
                                               "Free some space on it and try again.")
                                    .arg(path)) << message.text.toStdString();
        if (c.compatibility == 0 && QLatin1String(c.file) == QLatin1String("new.zun")) {
            EXPECT_EQ(ShownToTheUser(message, QStringLiteral("save-full-disk.png")), message.text);
        }
        EXPECT_EQ(window->windowFilePath(), old);
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_EQ(Bytes(old), before);
        EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.zun")});
    }
    window->setWindowModified(false);
}

TEST_F(ProjectCommandsTest, ASaveAsOntoAFullDiskSaysTheDiskIsFull)
{
    RunOnADiskOfItsOwn("DISABLED_OnAFullDisk_SaveAsSaysTheDiskIsFull", 512);
}

// Run only inside ASaveAsOntoAReadOnlyDiskSaysWhy's child, where the folder is a disk of its own.
TEST_F(ProjectCommandsTest, DISABLED_OnAReadOnlyDisk_SaveAsSaysWhy)
{
    const QString disk = ka::testing::FullDiskFolder();
    ASSERT_FALSE(disk.isEmpty());
    auto window = ShownWindow();
    auto& prompts = ScriptedPrompts::Instance();
    const QString kept = SavedBox(*window, disk, QStringLiteral("kept.zun"));
    const QByteArray before = Bytes(kept);
    ASSERT_TRUE(ka::testing::RemountReadOnly(disk)) << qt_error_string(errno).toStdString();
    AddBoxTo(*window);

    struct Case
    {
        const char* what;
        QString path;
        int error;
    };
    const QString missing = ka::testing::MakeTempFolder(QStringLiteral("missing")) + QStringLiteral("/gone/box.zun");
    for (const Case& c : {Case{"over the old file", kept, EROFS}, Case{"a new file", disk + QStringLiteral("/new.zun"), EROFS},
                          Case{"in a missing folder", missing, ENOENT}}) {
        SCOPED_TRACE(c.what);
        prompts.AnswerMessage(ka::PromptButton::Ok);
        SaveAs(*window, c.path);
        const ka::MessageRequest message = LastMessage(QStringLiteral("Unable to Save"));
        EXPECT_EQ(message.text,
                  QStringLiteral("Unable to save file %1.  Unable to write to %1: %2").arg(c.path, qt_error_string(c.error))) << message.text.toStdString();
        if (c.error == EROFS && c.path == kept) {
            EXPECT_EQ(ShownToTheUser(message, QStringLiteral("save-read-only-disk.png")), message.text);
        }
        EXPECT_EQ(window->windowFilePath(), kept);
        EXPECT_TRUE(window->isWindowModified());
    }
    EXPECT_EQ(Bytes(kept), before);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.zun")});
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(missing).absolutePath()));
    window->setWindowModified(false);
}

TEST_F(ProjectCommandsTest, ASaveAsOntoAReadOnlyDiskSaysWhy)
{
    RunOnADiskOfItsOwn("DISABLED_OnAReadOnlyDisk_SaveAsSaysWhy");
}

constexpr qint64 kFileSizeLimit = 2 << 20;

// Run only inside ASaveAsPastTheFileSizeLimitSaysSoAndTheProgramLives's child: no file may grow past
// 2 MB there, and SIGXFSZ has its default action unless the program's own code ignores it.
TEST_F(ProjectCommandsTest, DISABLED_UnderAFileSizeLimit_SaveAsSaysTheFileIsTooLarge)
{
    rlimit limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    ASSERT_EQ(qint64(limit.rlim_cur), kFileSizeLimit);
    auto window = ShownWindow();
    auto& prompts = ScriptedPrompts::Instance();
    // About 7 MB of data that compresses to some 4 MB: the payload stays in memory, the file cannot hold it.
    quint32 seed = 99;
    AddPointCloud(*window, 145000, [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    });
    const QString path = folder + QStringLiteral("/large.zun");
    prompts.AnswerMessage(ka::PromptButton::Ok);
    SaveAs(*window, path);
    const ka::MessageRequest message = LastMessage(QStringLiteral("Unable to Save"));
    EXPECT_EQ(message.text, QStringLiteral("Unable to save file %1.  %1 cannot be written: it would grow past the "
                                           "largest file this system allows.")
                                .arg(path)) << message.text.toStdString();
    EXPECT_EQ(ShownToTheUser(message, QStringLiteral("save-file-size-limit.png")), message.text);
    // The program lives on with the project unsaved, and nothing is left behind.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(window->windowFilePath(), window->UntitledFileName());
    EXPECT_EQ(window->CurrentDocument()->models.size(), 1);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    window->setWindowModified(false);
}

TEST_F(ProjectCommandsTest, ASaveAsPastTheFileSizeLimitSaysSoAndTheProgramLives)
{
    const ka::testing::FullDiskRun run = ka::testing::RunWithFileSizeLimit(
        QStringLiteral("ProjectCommandsTest.DISABLED_UnderAFileSizeLimit_SaveAsSaysTheFileIsTooLarge"), kFileSizeLimit);
    ASSERT_TRUE(run.started) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

// The project is saved, but the picture behind it does not fit (a file-size limit just above the
// archive): the window says so, and the file stays the archive the save wrote, which loads.
TEST_F(ProjectCommandsTest, APreviewThatCannotBeAddedIsSaidAndTheProjectStaysAsSaved)
{
    auto window = ShownWindow();
    auto& prompts = ScriptedPrompts::Instance();
    const QString path = SavedBox(*window, folder, QStringLiteral("pictured.zun"));
    const QString jpeg = folder + QStringLiteral("/preview.jpg");
    ASSERT_TRUE(ka::MainWin::ExtractProjectPreview(path, jpeg));
    const QByteArray archive = Bytes(path).chopped(int(QFileInfo(jpeg).size()) + 16);

    window->setWindowModified(true);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    {
        const ka::testing::FileSizeLimit limit(archive.size() + 8);
        window->Form().actionSave->trigger();
    }
    EXPECT_EQ(prompts.Messages().size(), 1);
    const ka::MessageRequest message = LastMessage(QStringLiteral("Project Preview"));
    EXPECT_EQ(message.text, QStringLiteral("%1 was saved, but its preview picture could not be added to it.  %1 cannot "
                                           "be written: it would grow past the largest file this system allows.")
                                .arg(path)) << message.text.toStdString();
    EXPECT_EQ(ShownToTheUser(message, QStringLiteral("preview-not-added.png")), message.text);
    EXPECT_EQ(Bytes(path), archive);
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(RecentFiles().value(0), path);
    ka::Document back(false);
    back.Load(path, false);
    EXPECT_EQ(back.models.size(), 1);
}

// Run only inside OpeningWithoutRoomForTheTemporaryFileSaysSo's child, where the folder is a disk of
// its own.
TEST_F(ProjectCommandsTest, DISABLED_OnAFullDisk_OpenSaysTheTemporaryFileCouldNotBeWritten)
{
    const QString disk = ka::testing::FullDiskFolder();
    ASSERT_FALSE(disk.isEmpty());
    const QString project = SavedProject(QStringLiteral("good.zun"), {QStringLiteral("Good"), QStringLiteral("Fine")});
    auto window = ShownWindow();
    auto& prompts = ScriptedPrompts::Instance();
    ASSERT_TRUE(ka::testing::FillDisk(disk));
    const QString temporary = qEnvironmentVariable("TMPDIR");
    struct Case
    {
        const char* what;
        std::function<bool()> prepare;
        QString said; // a pattern of the reader's words
    };
    const QString where = QRegularExpression::escape(disk);
    for (const Case& c :
         {Case{"a full disk", [] { return true; },
               QStringLiteral("The temporary file %1/zuno-payload-\\w+ for its content could not be written: %2\\.")
                   .arg(where, QRegularExpression::escape(qt_error_string(ENOSPC)))},
          Case{"a read-only disk", [&disk] { return ka::testing::RemountReadOnly(disk); },
               QStringLiteral("A temporary file for its content could not be written in %1: %2\\.")
                   .arg(where, QRegularExpression::escape(qt_error_string(EROFS)))}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.prepare());
        qputenv("TMPDIR", QFile::encodeName(disk));
        prompts.AnswerFiles({project});
        prompts.AnswerMessage(ka::PromptButton::Ok);
        window->Form().actionOpen->trigger();
        qputenv("TMPDIR", QFile::encodeName(temporary));
        const ka::MessageRequest message = LastMessage(QStringLiteral("Unable to Open"));
        const QString opening = QRegularExpression::escape(QStringLiteral("Unable to open file %1.").arg(project));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1\\n%2$").arg(opening, c.said)).match(message.text).hasMatch())
            << message.text.toStdString();
        if (QLatin1String(c.what) == QLatin1String("a full disk")) {
            EXPECT_EQ(ShownToTheUser(message, QStringLiteral("open-temporary-file.png")), message.text);
        }
        EXPECT_EQ(window->windowFilePath(), window->UntitledFileName());
    }
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("filler")});
    // With its temporary file where there is room, the same project opens.
    window->LoadFile(project, false);
    EXPECT_EQ(window->windowFilePath(), project);
    EXPECT_EQ(window->CurrentDocument()->models.size(), 2);
}

TEST_F(ProjectCommandsTest, OpeningWithoutRoomForTheTemporaryFileSaysSo)
{
    RunOnADiskOfItsOwn("DISABLED_OnAFullDisk_OpenSaysTheTemporaryFileCouldNotBeWritten");
}

} // namespace

#include "ProjectCommandsTest.moc"
