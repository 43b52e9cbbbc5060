/*
 * Drives the background editor dialog as a user would: it finds buttons by object name, clicks
 * them, and checks the enabled states, the recorded messages and the files written. Prompts open
 * inside a click or a show, so their answers are queued in the ScriptedPrompts singleton before
 * the action that raises them. Files, name dialogs and message boxes are answered from separate
 * queues, so only the order within one kind matters. Several tests compare exact message counts
 * and so rely on the record being empty when a test begins. Zoom and calibration are checked both
 * by direct calls and through clicks on the scene.
 */
#include "lighting/editors/BackgroundEditor.h"

#include "common/SharedDataFolder.h"
#include "dialogs/Measure.h"
#include "dialogs/SaveAsNoCat.h"
#include "lighting/editors/BackCameraCalib.h"
#include "lighting/editors/BackgroundEditorScene.h"
#include "lighting/editors/ZoomMeasurement.h"
#include "lighting/image/ImageFiles.h"
#include "model/SingleObjectFile.h"
#include "scene/DynamicBackground.h"
#include "support/HostileInput.h"
#include "support/ResourceCost.h"
#include "support/ScriptedPrompts.h"
#include "support/ShownMessageBoxes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstring>

namespace {

using ka::BackgroundEditor;
using ka::DynamicBackground;
using ka::PromptButton;
using ka::testing::ScriptedPrompts;

// Paints a filled rectangle on a plain ground and saves it under the given name, whose extension
// selects the file format. For 1000 x 500 the rectangle starts at (250, 166) and measures 500 x
// 250, by integer division.
QString Picture(const QString& name, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(200, 190, 170));
    painter.setBrush(QColor(120, 80, 40));
    painter.drawRect(width / 4, height / 3, width / 2, height / 2);
    // The painter is closed before the image is saved, so the drawing is complete and no painter
    // is left active on an image about to be destroyed.
    painter.end();
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("pictures")) + "/" + name;
    EXPECT_TRUE(picture.save(path));
    return path;
}

// The folder is created on demand, and mkpath also succeeds when it already exists. Tests share
// this folder, so they use different file names to keep out of each other's way.
QString BackgroundsFolder()
{
    const QString folder = ka::SharedDataFolder() + QStringLiteral("/Backgrounds");
    QDir().mkpath(folder);
    return folder;
}

// The name is matched at run time against the widget's object name, so a renamed widget shows up
// here as a failed expectation that prints the name, not as a build error.
template <typename T>
T* Child(const BackgroundEditor& editor, const char* name)
{
    T* child = editor.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Queues the answer to one name dialog. The name is captured by value because the lambda runs
// later, when the dialog opens, and by then this function has returned.
void AnswerName(const QString& name)
{
    ScriptedPrompts::Instance().AnswerDialog([name](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(name);
        dialog.accept();
        return dialog.result();
    });
}

void AddBackground(BackgroundEditor& editor, const QString& path)
{
    // The path has to be queued first: the click does not return until the file prompt has been
    // answered and the picture handled.
    ScriptedPrompts::Instance().AnswerFiles({path});
    Child<QToolButton>(editor, "addBackgroundButton")->click();
}

// Sends a mouse event straight to the scene, past the view, so positions are scene coordinates and
// do not depend on window size or scaling. The scene rectangle has the size of the picture, so one
// unit is one picture pixel.
void SendToScene(BackgroundEditor& editor, QEvent::Type type, const QPointF& pos)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(pos);
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    QCoreApplication::sendEvent(editor.Scene(), &event);
}

TEST(BackgroundEditorTest, NewBackgroundWithForegroundRules)
{
    BackgroundEditor editor({}, QString(), true, QRect(0, 0, 800, 600));
    editor.show();
    EXPECT_FALSE(Child<QPushButton>(editor, "saveButton")->isEnabled());
    EXPECT_FALSE(Child<QToolButton>(editor, "addForegroundButton")->isEnabled());
    EXPECT_FALSE(Child<QToolButton>(editor, "createEnvMapButton")->isEnabled());
    AddBackground(editor, Picture("back.png", 1000, 500));
    EXPECT_TRUE(Child<QToolButton>(editor, "addForegroundButton")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(editor, "saveButton")->isEnabled()) << "a new background is saved with Save As";

    // 900 x 400 is smaller than the 1000 x 500 background in both directions, so the foreground is
    // refused and the message quotes the size it has to cover.
    ScriptedPrompts::Instance().AnswerFiles({Picture("small.png", 900, 400)});
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    Child<QToolButton>(editor, "addForegroundButton")->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, "Load Foreground Failed");
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages()[0].text.contains("1000 x 500"));
    // The button that removes the foreground stays disabled, which shows that the refused picture
    // was not kept.
    EXPECT_FALSE(Child<QToolButton>(editor, "delMaskButton")->isEnabled());

    // 1000 x 800 matches the width and exceeds the height, so a foreground may be larger than the
    // background. The message count staying at 1 shows that it was taken without a warning.
    ScriptedPrompts::Instance().AnswerFiles({Picture("tall.png", 1000, 800)});
    Child<QToolButton>(editor, "addForegroundButton")->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_TRUE(Child<QToolButton>(editor, "delMaskButton")->isEnabled());

    // A file no image reader knows is reported.
    const QString broken = ka::testing::WriteTempFile("broken.png", "not a picture");
    ScriptedPrompts::Instance().AnswerFiles({broken});
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    Child<QToolButton>(editor, "addBackgroundButton")->click();
    // The second message is the only new one: the first came from the small foreground, and the
    // accepted picture added none.
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[1].title, "Load Background Warning");
    EXPECT_EQ(ScriptedPrompts::Instance().FileRequests()[0].filter, "Images(*.jpg *.png *.psd)");
}

// Add Background Image and Add Foreground Image ask for their picture alike: a picture that costs a
// decoder minutes is refused with the warning, ordinary photos of every kind are taken.
TEST(BackgroundEditorTest, PicturesOfBothButtonsTakeTheImageChecks)
{
    BackgroundEditor editor({}, QString(), true, QRect(0, 0, 800, 600));
    editor.show();
    // The picture the scene shows at the top (foreground) or bottom (background), after the click.
    const auto road = [](BackgroundEditor& editor, const char* button, bool top) {
        return [&editor, button, top](const QString& path, bool refused) {
            // The record grows over the whole test, so a new warning is recognised by comparing
            // with the count before the click.
            const int before = ScriptedPrompts::Instance().Messages().size();
            // An answer is queued only when a refusal is expected, so that no spare answer is left
            // behind to be used up by a later, unexpected message.
            if (refused)
                ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
            ScriptedPrompts::Instance().AnswerFiles({path});
            Child<QToolButton>(editor, button)->click();
            const QList<ka::MessageRequest>& messages = ScriptedPrompts::Instance().Messages();
            // The outcome is read from the message count and not from the refused flag, so the
            // caller learns what really happened and can compare it with what it expected.
            if (messages.size() > before) {
                EXPECT_EQ(messages.last().title, "Load Background Warning");
                return QImage();
            }
            // Walks the scene's pixmap items and keeps the one with the highest z value for a
            // foreground or the lowest for a background. Items of other kinds fail the cast and
            // are skipped, and a scene without pixmaps gives a null image.
            QGraphicsPixmapItem* shown = nullptr;
            for (QGraphicsItem* item : editor.Scene()->items())
                if (auto* pixmap = dynamic_cast<QGraphicsPixmapItem*>(item))
                    if (!shown || (top ? pixmap->zValue() > shown->zValue() : pixmap->zValue() < shown->zValue()))
                        shown = pixmap;
            return shown ? shown->pixmap().toImage() : QImage();
        };
    };
    const QString filter = QStringLiteral("Images(*.jpg *.png *.psd)");
    // This run has to come before the foreground one, because a foreground can be added only once
    // the editor holds a background.
    ka::testing::ExpectPictureRoad(QStringLiteral("background"), road(editor, "addBackgroundButton", false),
                                   QSize(640, 480), filter);
    // Over a background of the photos' size, so each foreground fits it.
    ka::testing::ExpectPictureRoad(QStringLiteral("foreground"), road(editor, "addForegroundButton", true),
                                   QSize(640, 480), filter);
    EXPECT_TRUE(Child<QToolButton>(editor, "delMaskButton")->isEnabled());
    // A PSD whose runs end long before its picture does, beside a whole one, in an editor of its own.
    BackgroundEditor photoshop({}, QString(), true, QRect(0, 0, 800, 600));
    photoshop.show();
    QString failure;
    const QString psds = ka::testing::MakeScriptFixtures(
        ka::testing::SourceDir() + QStringLiteral("/tests/lighting/image/structural_images.py"),
        QStringLiteral("psds"), &failure);
    ASSERT_FALSE(psds.isEmpty()) << failure.toStdString();
    // Declared outside the measured lambda so the result can be examined after the measurement
    // ends.
    QImage cut;
    // Only the load itself is measured. Generating the fixtures is done beforehand, so the cost of
    // running the script does not count against the limits.
    const ka::testing::Cost cost =
        ka::testing::Measure([&] { cut = road(photoshop, "addBackgroundButton", false)(psds + "/hostile-runs-cut-short.psd", true); });
    EXPECT_TRUE(cut.isNull());
    ka::testing::ExpectHostileInputBounds(cost, QStringLiteral("background hostile-runs-cut-short.psd"));
    // The control case: an intact PSD loads through the same editor and button, so the null image
    // above comes from the cut file and not from PSD files failing in general.
    EXPECT_FALSE(road(photoshop, "addBackgroundButton", false)(psds + "/whole-magick-rle.psd", false).isNull());
}

// A refused picture as the user sees it: the toolkit's own box over the editor, naming the file and
// saying why, in the program's words: a kind the dialog does not offer, and a photo of more
// comments than a picture is read with, whose count the reason gives.
TEST(BackgroundEditorTest, ARefusedPictureIsExplainedInTheWarning)
{
    BackgroundEditor editor({}, QString(), true, QRect(0, 0, 800, 600));
    editor.show();
    // One row per refused file: the file to offer, the sentence the warning has to contain, and
    // the name under which its screenshot is kept.
    const struct
    {
        QString path;
        QString reason;
        QString screenshot;
    } refused[] = {
        {ka::testing::WriteTempFile(QStringLiteral("drawing.svg"), ka::testing::SvgOfCircles().left(4000) + "</svg>"),
         QStringLiteral("the pictures offered are *.jpg *.png *.psd"), QStringLiteral("refused-drawing.png")},
        {ka::testing::WriteTempFile(QStringLiteral("comments.jpg"), ka::testing::JpegOfSegments(0xfe, 200000)),
         QStringLiteral("The picture holds 200000 comment and metadata segments; a picture is read with at most 4096."),
         QStringLiteral("refused-comments.png")},
    };
    // Both files go through the same editor, so the second round also shows that the first refusal
    // left it usable and still without a background.
    for (const auto& r : refused) {
        // Filled by the callback while the box is open and checked after the click, when the box
        // itself is gone.
        QString text;
        {
            // The callback has to close the box, here with the Return key. The box is modal, so
            // without that the click below would not come back.
            ka::testing::ShownMessageBoxes shown([&](QMessageBox& box) {
                text = box.text();
                ka::testing::KeepScreenshot(box, r.screenshot);
                QTest::keyClick(&box, Qt::Key_Return);
            });
            ScriptedPrompts::Instance().AnswerFiles({r.path});
            Child<QToolButton>(editor, "addBackgroundButton")->click();
            // Comparing the whole list of titles also fails if a second box appears for the same
            // file.
            EXPECT_EQ(shown.Titles(), QStringList{QStringLiteral("Load Background Warning")});
        }
        // The box shows the path in the platform's own notation, so the expected path is converted
        // too; on Windows its slashes become backslashes.
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(r.path))) << text.toStdString();
        EXPECT_TRUE(text.contains(r.reason)) << text.toStdString();
        EXPECT_FALSE(Child<QToolButton>(editor, "addForegroundButton")->isEnabled()) << "no background was taken";
    }
}

TEST(BackgroundEditorTest, PhotoshopBackground)
{
    // The PSD is made by ImageMagick's convert, so a machine without that tool skips the test
    // instead of failing it.
    if (!ka::testing::HaveTool(QStringLiteral("convert")))
        GTEST_SKIP() << "ImageMagick is missing";
    const QString psd = ka::testing::MakeTempFolder(QStringLiteral("psd")) + "/photo.psd";
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("convert"), {Picture("photo.png", 300, 200), psd}), 0);
    BackgroundEditor editor({}, QString(), true, QRect());
    editor.show();
    AddBackground(editor, psd);
    // A file that cannot be read raises a message, so an empty record shows that the PSD was
    // decoded. The check after it confirms that the editor then works with the picture.
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << "the PSD image plug-in is missing";
    EXPECT_TRUE(Child<QToolButton>(editor, "setZoomButton")->isEnabled());
}

// The expected rectangles fit a usable area of 1000 x 1000, two pixels less than the view in each
// direction. A 2000 x 1000 image fills it by height, so 1000 of its 2000 columns show. They start
// at (2000 - 1000) / 2 = 500 when centred, at 0 on the left and at 2000 - 1000 = 1000 on the
// right.
TEST(BackgroundEditorTest, VisibleImageRectByAlignment)
{
    const QSize image(2000, 1000), view(1002, 1002);
    EXPECT_EQ(BackgroundEditor::VisibleImageRect(image, view, BackgroundEditor::Centered), QRectF(500, 0, 1000, 1000));
    EXPECT_EQ(BackgroundEditor::VisibleImageRect(image, view, BackgroundEditor::TopLeft), QRectF(0, 0, 1000, 1000));
    EXPECT_EQ(BackgroundEditor::VisibleImageRect(image, view, BackgroundEditor::TopRight), QRectF(1000, 0, 1000, 1000));
    // The upright image is cut vertically instead: it fits by width, and bottom alignment shows
    // the rows from 2000 - 1000 = 1000 on.
    EXPECT_EQ(BackgroundEditor::VisibleImageRect(QSize(1000, 2000), view, BackgroundEditor::BottomRight),
              QRectF(0, 1000, 1000, 1000));
    // A value that is none of the known alignments yields the whole image, without cropping.
    EXPECT_EQ(BackgroundEditor::VisibleImageRect(image, view, 9), QRectF(0, 0, 2000, 1000));
}

TEST(BackgroundEditorTest, SaveAsNamesAndOverwrites)
{
    // A file with recognisable content takes the name in advance, so a declined overwrite can be
    // proved by reading the same bytes back.
    const QString existing = BackgroundsFolder() + "/Taken.bkg";
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    BackgroundEditor editor({}, QString(), true, QRect());
    editor.show();
    AddBackground(editor, Picture("back.png", 1000, 500));

    // The name dialog is answered first and the question whether to replace the file comes after
    // it. Answering No has to leave both the file and the editor as they were.
    AnswerName("Taken");
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    Child<QPushButton>(editor, "saveAsButton")->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "Overwrite Warning");
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Declining the overwrite keeps the editor open with no saved name, unlike a cancelled name
    // dialog, which closes it at the end of this test.
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(editor.SavedName().isEmpty());

    // Names that would leave the folder are refused and asked again; then the user cancels.
    AnswerName("../x");
    AnswerName("a/b");
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    // One click is expected to raise name, warning, name, warning, name: each bad name adds one
    // message, which makes two, and the third dialog is rejected without a message.
    const int before = ScriptedPrompts::Instance().Messages().size();
    Child<QPushButton>(editor, "saveAsButton")->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), before + 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "Shape Name Error");
    EXPECT_FALSE(QFileInfo::exists(BackgroundsFolder() + "/../x.bkg"));
    EXPECT_FALSE(QFileInfo::exists(BackgroundsFolder() + "/a/b.bkg"));
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_FALSE(editor.isVisible()) << "a cancelled name closes the editor";
}

TEST(BackgroundEditorTest, ReopenedFileKeepsItsFlags)
{
    // The record is written without a preview, camera field of view or zoom, so what the editor
    // adds or leaves out when saving can be told apart later.
    DynamicBackground lit;
    lit.backgroundImage = QImage(Picture("lit.png", 640, 480));
    lit.hasBackground = true;
    lit.hasEnvironment = true;
    lit.environment = ka::Environment::DefaultEnvironment();
    const QString path = BackgroundsFolder() + "/Lit.bkg";
    ka::SaveSingleObject(path, lit, {}, 4);

    {
        // The editor sits in its own block, so it is closed and destroyed before the file is read
        // back and opened a second time.
        BackgroundEditor editor({}, path, false, QRect());
        editor.show();
        EXPECT_TRUE(Child<QToolButton>(editor, "delEnvButton")->isEnabled());
        EXPECT_FALSE(Child<QToolButton>(editor, "delCamerFOVButton")->isEnabled());
        Child<QToolButton>(editor, "delEnvButton")->click();
        EXPECT_FALSE(Child<QToolButton>(editor, "delEnvButton")->isEnabled());
        // Save is offered here because the editor was opened on an existing file; a new background
        // can only use Save As.
        ASSERT_TRUE(Child<QPushButton>(editor, "saveButton")->isEnabled());
        Child<QPushButton>(editor, "saveButton")->click();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_EQ(editor.SavedName(), "Lit");
    }
    DynamicBackground back;
    ka::LoadSingleObject(path, back);
    EXPECT_TRUE(back.hasBackground);
    EXPECT_FALSE(back.hasEnvironment) << "Remove lighting map holds in the file";
    EXPECT_FALSE(back.hasForegound);
    EXPECT_FALSE(back.hasCameraFOV);
    EXPECT_FALSE(back.hasCameraZoom);
    // The record had no preview when it was written, so this one was made by the editor's save, at
    // the fixed size of 120 x 70.
    EXPECT_TRUE(back.haspreview);
    EXPECT_EQ(back.preview.size(), QSize(120, 70));
    EXPECT_EQ(back.backgroundImage.size(), QSize(640, 480));

    // A second editor on the same file shows that the removal was stored and not just held in the
    // first dialog.
    BackgroundEditor again({}, path, false, QRect());
    again.show();
    EXPECT_FALSE(Child<QToolButton>(again, "delEnvButton")->isEnabled());
    EXPECT_TRUE(Child<QToolButton>(again, "setZoomButton")->isEnabled());
}

// Save As of a background holding the largest picture Add Background Image takes (16384 pixels a
// side) writes a file that opens again as it was: in the editor without a warning, Save offered,
// and the picture pixel for pixel.
TEST(BackgroundEditorLargestPicture, SaveAsReopensAsItWas)
{
    constexpr int side = ka::kMaxImageSide;
    // Gives a pixel the low byte of x + 3y, so (1, 0) holds 1 and (0, 1) holds 3. A row repeats
    // after 256 columns and each next row is shifted by three, so neighbouring rows differ and a
    // displaced or skipped row is noticed.
    const auto fill = [](int y, uchar* row) {
        for (int x = 0; x < side; ++x)
            row[x] = uchar((x + 3 * y) & 0xff);
    };
    const QString picture = ka::testing::MakeTempFolder(QStringLiteral("largest")) + QStringLiteral("/largest.png");
    {
        QFile file(picture);
        // One grey byte per pixel keeps the picture at 16384 x 16384 = 268435456 bytes when
        // decoded; four bytes per pixel would take a gigabyte.
        const QByteArray png = ka::testing::GreyPng(side, side, fill);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
    }
    const QString path = BackgroundsFolder() + "/Largest.bkg";
    // A file left from an earlier run would raise the overwrite question, for which no answer is
    // queued.
    QFile::remove(path);
    auto& prompts = ScriptedPrompts::Instance();
    {
        BackgroundEditor editor({}, QString(), true, QRect(0, 0, 800, 600));
        editor.show();
        AddBackground(editor, picture);
        ASSERT_TRUE(prompts.Messages().isEmpty()) << prompts.Messages().value(0).text.toStdString();
        // Checked before saving, so that a picture scaled down on loading is not mistaken for a
        // loss in the file.
        ASSERT_EQ(editor.Scene()->sceneRect().size(), QSizeF(side, side));
        AnswerName("Largest");
        Child<QPushButton>(editor, "saveAsButton")->click();
        EXPECT_TRUE(prompts.Messages().isEmpty()) << prompts.Messages().value(0).text.toStdString();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    {
        BackgroundEditor again({}, path, false, QRect(0, 0, 800, 600));
        again.show();
        EXPECT_TRUE(prompts.Messages().isEmpty()) << prompts.Messages().value(0).text.toStdString();
        EXPECT_EQ(again.Scene()->sceneRect().size(), QSizeF(side, side));
        EXPECT_TRUE(Child<QPushButton>(again, "saveButton")->isEnabled());
    }
    DynamicBackground back;
    ka::LoadSingleObject(path, back);
    ASSERT_EQ(back.backgroundImage.size(), QSize(side, side));
    // The comparison below reads exactly one byte per pixel, so size and format are asserted
    // first. With another format the row bytes would not line up with the pattern.
    ASSERT_EQ(back.backgroundImage.format(), QImage::Format_Grayscale8);
    QByteArray row(side, '\0');
    int differing = 0;
    for (int y = 0; y < side; ++y) {
        fill(y, reinterpret_cast<uchar*>(row.data()));
        // Adds one for a row that differs anywhere, so the final number counts rows and a failure
        // prints one line instead of millions.
        differing += std::memcmp(back.backgroundImage.constScanLine(y), row.constData(), side) != 0;
    }
    EXPECT_EQ(differing, 0) << "rows unlike the picture added";
}

// The file is read when the dialog first shows; hidden and shown again (or its window restored)
// it keeps the edits the user has not saved yet.
TEST(BackgroundEditorTest, HiddenAndShownAgainKeepsUnsavedEdits)
{
    DynamicBackground lit;
    lit.backgroundImage = QImage(Picture("kept.png", 640, 480));
    lit.hasBackground = true;
    lit.hasEnvironment = true;
    lit.environment = ka::Environment::DefaultEnvironment();
    const QString path = BackgroundsFolder() + "/Kept.bkg";
    ka::SaveSingleObject(path, lit, {}, 4);

    BackgroundEditor editor({}, path, false, QRect());
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // Asserted first, because the later checks mean something only if the lighting map was loaded
    // and then removed by the click.
    ASSERT_TRUE(editor.HasEnvironment());
    Child<QToolButton>(editor, "delEnvButton")->click();
    ASSERT_FALSE(editor.HasEnvironment());
    editor.hide();
    // If showing the dialog read the file again, the lighting map would be back, since the file on
    // disk still contains it.
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_FALSE(editor.HasEnvironment()) << "the removed lighting map stays removed";
    EXPECT_FALSE(Child<QToolButton>(editor, "delEnvButton")->isEnabled());
    editor.showMinimized();
    editor.showNormal();
    // Runs the event loop briefly so the window state changes are delivered before the check.
    QTest::qWait(20);
    EXPECT_FALSE(editor.HasEnvironment());
}

TEST(BackgroundEditorTest, DamagedFileOffersOnlySaveAs)
{
    const QString path = BackgroundsFolder() + "/Damaged.bkg";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(200, '\x7f'));
    }
    BackgroundEditor editor({}, path, false, QRect());
    // Queued before show, since the file is read when the dialog first appears and the warning
    // opens during that call.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    editor.show();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, "Load Dynamic Background Failed");
    // With Save disabled, the unreadable file cannot be overwritten in place, while Save As still
    // lets the user store work under a new name.
    EXPECT_FALSE(Child<QPushButton>(editor, "saveButton")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(editor, "saveAsButton")->isEnabled());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Opening has to leave the damaged file byte for byte as it was.
    EXPECT_EQ(file.readAll(), QByteArray(200, '\x7f'));
}

TEST(BackgroundEditorTest, ZoomMeasurement)
{
    // The arguments are the line length in pixels, the measured length, the picture size and then
    // the focal length and zoom. A focal length of 0 is replaced by 29; one already set is used.
    // The zoom follows it: 29 gives 2900 and 23.3 gives 2330 for the same line.
    float focal = 0.0f, zoom = 0.0f;
    ASSERT_TRUE(ka::MeasuredZoom(100.0, 350.0f, 1000, focal, zoom));
    EXPECT_FLOAT_EQ(zoom, 2900.0f);
    EXPECT_FLOAT_EQ(focal, 29.0f);
    focal = 23.3f;
    ASSERT_TRUE(ka::MeasuredZoom(100.0, 350.0f, 1000, focal, zoom));
    EXPECT_NEAR(zoom, 2330.0f, 0.01f);
    // Scaling the previous case to a line ten times as long and a length 35 times as short would
    // give about 6.7, so the expected 200 acts as a lower limit.
    ASSERT_TRUE(ka::MeasuredZoom(1000.0, 10.0f, 1000, focal, zoom));
    EXPECT_FLOAT_EQ(zoom, 200.0f);
    focal = 0.0f;
    // A line shorter than one pixel is refused, and the focal length stays 0, so a failed call
    // does not fill in the default.
    EXPECT_FALSE(ka::MeasuredZoom(0.5, 350.0f, 1000, focal, zoom));
    EXPECT_EQ(focal, 0.0f);

    // Through the editor: a measured line, a cancelled length, a line under one pixel.
    BackgroundEditor editor({}, QString(), true, QRect());
    editor.show();
    AddBackground(editor, Picture("back.png", 1000, 500));
    // Plays one measurement: answer the explanation with its first button, then press at both ends
    // of the line. Two presses are enough, with no move or release. A refused line needs a further
    // answer for the error box.
    auto measure = [&](QPointF a, QPointF b, bool refused = false) {
        ScriptedPrompts::Instance().AnswerMessage(0);
        if (refused)
            ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
        Child<QToolButton>(editor, "setZoomButton")->click();
        // Saving is blocked while the line is being drawn, and it is available again once the
        // measurement is finished.
        EXPECT_FALSE(Child<QPushButton>(editor, "saveAsButton")->isEnabled());
        SendToScene(editor, QEvent::GraphicsSceneMousePress, a);
        SendToScene(editor, QEvent::GraphicsSceneMousePress, b);
    };
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        // The length is put directly into the dialog object, as if typed. The cast to a reference
        // throws if some other dialog opens, so a wrong prompt cannot pass unnoticed.
        dynamic_cast<ka::Measure&>(dialog).length = 350.0f;
        return int(QDialog::Accepted);
    });
    // The line is 100 pixels long on a picture 1000 wide, the same numbers as the first direct
    // call, so 2900 and 29 are expected again.
    measure(QPointF(100, 100), QPointF(200, 100));
    EXPECT_TRUE(editor.HasZoom());
    EXPECT_FLOAT_EQ(editor.Zoom(), 2900.0f);
    EXPECT_FLOAT_EQ(editor.Camera().focalLengthMM, 29.0f);
    EXPECT_EQ(Child<QLabel>(editor, "cameraZoomLabel")->text(), "Has Zoom Measurement ( 2900 )");
    EXPECT_TRUE(Child<QPushButton>(editor, "saveAsButton")->isEnabled());

    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    measure(QPointF(100, 100), QPointF(150, 100));
    EXPECT_FLOAT_EQ(editor.Zoom(), 2900.0f) << "a cancelled length keeps the zoom";

    const int before = ScriptedPrompts::Instance().Messages().size();
    measure(QPointF(100, 100), QPointF(100.5, 100), true);
    EXPECT_FLOAT_EQ(editor.Zoom(), 2900.0f);
    // Two new messages: the explanation and the error. No length answer is queued, because a
    // half-pixel line is turned down before the length is asked for.
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), before + 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "Zoom Measurement Error");

    // Cancelling the explanation gives the buttons back at once.
    ScriptedPrompts::Instance().AnswerMessage(1);
    Child<QToolButton>(editor, "setZoomButton")->click();
    EXPECT_TRUE(Child<QToolButton>(editor, "setZoomButton")->isEnabled());
}

TEST(BackgroundEditorTest, CalibrationFromTheCameraButton)
{
    BackgroundEditor editor({}, QString(), true, QRect());
    editor.resize(1100, 800);
    editor.show();
    AddBackground(editor, Picture("square.png", 1000, 1000));
    // The button is a toggle: the first click opens the choice of method and starts editing the
    // lines, the second one evaluates them.
    QToolButton* camera = Child<QToolButton>(editor, "perspecitiveButton");
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("twoAxisButton"))->click();
        return dialog.result();
    });
    camera->click();
    ASSERT_TRUE(camera->isChecked());
    // Two lines for each of the two chosen axes, since a vanishing point is where two lines meet.
    EXPECT_EQ(editor.Scene()->LineCount(), 4);
    EXPECT_FALSE(Child<QToolButton>(editor, "setZoomButton")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(editor, "saveAsButton")->isEnabled());

    // The user lays the lines along the picture's edges (vanishing points (-500, 500) and (1500, 500)).
    const QVector<ka::VanishingPointLine> lines = {
        {QLineF(100, 320, 400, 230), 0}, {QLineF(100, 620, 400, 680), 0},
        {QLineF(900, 350, 500, 250), 2}, {QLineF(900, 740, 500, 900), 2}};
    editor.Scene()->SetLines(lines);
    ka::testing::KeepScreenshot(editor, QStringLiteral("background-editor-calibration.png"));
    camera->click();
    EXPECT_FALSE(camera->isChecked());
    ASSERT_TRUE(editor.HasCameraCalibration());
    // Both vanishing points lie 1000 pixels from the centre (500, 500), on opposite sides. The
    // focal length in pixels is sqrt(1000 * 1000) = 1000, and the angle is 2 * atan(500 / 1000) =
    // 53.1301 degrees. Equal distances put the camera at 45 degrees between the axes, here
    // expressed as 360 - 45 = 315.
    EXPECT_NEAR(editor.Camera().fov, 53.1301, 1e-3);
    EXPECT_NEAR(editor.Camera().yaw, 315.0, 1e-3);
    EXPECT_EQ(editor.CameraLines(), lines);
    EXPECT_EQ(Child<QLabel>(editor, "cameraCalibLabel")->text(), "Has Camera Calibration ( 53.1301 )");
    EXPECT_TRUE(Child<QToolButton>(editor, "delCamerFOVButton")->isEnabled());

    // Editing again with parallel lines is refused and the camera stays.
    ScriptedPrompts::Instance().AnswerMessage(0);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    camera->click();
    QVector<ka::VanishingPointLine> parallel = lines;
    // The first line moved down by 100: both have a slope of -90 / 300 = -0.3, so they never meet
    // and this axis has no vanishing point.
    parallel[1] = {QLineF(100, 420, 400, 330), 0};
    editor.Scene()->SetLines(parallel);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    camera->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "Camera Calibration Error");
    EXPECT_NEAR(editor.Camera().fov, 53.1301, 1e-3);
    EXPECT_TRUE(editor.HasCameraCalibration());

    Child<QToolButton>(editor, "delCamerFOVButton")->click();
    EXPECT_FALSE(editor.HasCameraCalibration());
    // Removing the calibration also clears its lines from the scene, and the label goes back to
    // its text without a number.
    EXPECT_EQ(editor.Scene()->LineCount(), 0);
    EXPECT_EQ(Child<QLabel>(editor, "cameraCalibLabel")->text(), "Has Camera Calibration");
}

TEST(BackgroundEditorTest, CalibrationChoice)
{
    const struct
    {
        const char* button;
        int method;
        int result;
    } cases[] = {{"twoAxisButton", 1, QDialog::Accepted},
                 {"threeAxisButton", 2, QDialog::Accepted},
                 {"cancelButton", 0, QDialog::Rejected}};
    for (const auto& c : cases) {
        // A new dialog for each case, so that a method chosen in one round cannot show up in the
        // next.
        ka::BackCameraCalib dialog;
        dialog.show();
        if (c.method == 1)
            ka::testing::KeepScreenshot(dialog, QStringLiteral("background-camera-calibrator.png"));
        EXPECT_EQ(dialog.windowTitle(), "Camera Calibrator");
        dialog.findChild<QPushButton*>(QLatin1String(c.button))->click();
        EXPECT_EQ(dialog.method, c.method) << c.button;
        EXPECT_EQ(dialog.result(), c.result) << c.button;
        EXPECT_FALSE(dialog.isVisible()) << c.button;
    }
}

} // namespace
