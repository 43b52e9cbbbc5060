/*
 * Runs the background selector against real files in the shared backgrounds folder and checks its
 * list, its preview and its effect on a document. Tests empty that folder first, write records
 * into it, then open the selector, which lists what it finds. Answers to name dialogs and message
 * boxes are queued in ScriptedPrompts before the click that needs them. The last test applies a
 * background and follows it through the application-wide undo stack, which it clears at both ends
 * because the stack outlives the test.
 */
#include "lighting/editors/BackgroundSelector.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "lighting/editors/BackgroundEditor.h"
#include "lighting/editors/DynamicBackgroundApply.h"
#include "model/SingleObjectFile.h"
#include "scene/DynamicBackground.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QUndoStack>

namespace {

using ka::BackgroundSelector;
using ka::DynamicBackground;
using ka::PromptButton;
using ka::testing::ScriptedPrompts;

QString BsFolder()
{
    return ka::SharedDataFolder() + QStringLiteral("/Backgrounds");
}

// An empty backgrounds folder for each test.
void BsClearFolder()
{
    // The folder is deleted with its contents and then made again, because the tests write into it
    // directly and a missing folder would make those writes fail.
    QDir(BsFolder()).removeRecursively();
    QDir().mkpath(BsFolder());
}

QImage BsPicture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Picture and preview get the same colour, so a test can tell from one preview pixel which record
// it is looking at. Camera and environment are left unset and are added by the tests that need
// them.
DynamicBackground BsRecord(const QSize& picture, QColor colour)
{
    DynamicBackground record;
    record.backgroundImage = BsPicture(picture.width(), picture.height(), colour);
    record.hasBackground = true;
    record.preview = BsPicture(120, 70, colour);
    record.haspreview = true;
    return record;
}

void BsWrite(const QString& name, const DynamicBackground& record)
{
    ka::SaveSingleObject(BsFolder() + QLatin1Char('/') + name + QStringLiteral(".bkg"), record);
}

template <typename T>
T* BsChild(const QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The names are sorted before they are returned, so comparisons cover which files are listed and
// not the order in which the widget shows them.
QStringList BsListed(const BackgroundSelector& selector)
{
    QStringList names;
    auto* list = BsChild<QListWidget>(selector, "backgroundListWidget");
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    names.sort();
    return names;
}

// Requires exactly one row with this name, so a missing or doubled entry is reported here. The
// assertion leaves only this helper; the calling test goes on.
void BsSelect(BackgroundSelector& selector, const QString& name)
{
    auto* list = BsChild<QListWidget>(selector, "backgroundListWidget");
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    list->setCurrentItem(found.first());
}

QString BsCurrent(const BackgroundSelector& selector)
{
    auto* list = BsChild<QListWidget>(selector, "backgroundListWidget");
    // With no current row the index is -1 and there is no current item to read, so an empty string
    // is returned instead.
    return list->currentRow() >= 0 ? list->currentItem()->text() : QString();
}

// The lambda keeps its own copy of the name, because it runs only when the name dialog opens.
void BsAnswerName(const QString& name)
{
    ScriptedPrompts::Instance().AnswerDialog([name](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(name);
        dialog.accept();
        return dialog.result();
    });
}

bool BsExists(const QString& name)
{
    return QFileInfo::exists(BsFolder() + QLatin1Char('/') + name + QStringLiteral(".bkg"));
}

TEST(BackgroundSelectorTest, ListsManagesAndPreviewsTheLibrary)
{
    BsClearFolder();
    BsWrite(QStringLiteral("street"), BsRecord(QSize(40, 20), Qt::red));
    BsWrite(QStringLiteral("shop"), BsRecord(QSize(40, 20), Qt::green));
    DynamicBackground bare = BsRecord(QSize(40, 20), Qt::blue);
    // The preview image stays in the record and only the flag is cleared, so the "No Preview" text
    // expected below depends on the flag.
    bare.haspreview = false;
    BsWrite(QStringLiteral("studio"), bare);
    // Written in capitals: not one of ours.
    BsWrite(QStringLiteral("LOUD"), BsRecord(QSize(40, 20), Qt::red));
    ASSERT_TRUE(QFile::rename(BsFolder() + "/LOUD.bkg", BsFolder() + "/LOUD.BKG"));

    BackgroundSelector selector({}, QRect(0, 0, 800, 600));
    selector.show();
    EXPECT_EQ(selector.windowTitle(), "Dynamic Background Selector");
    EXPECT_EQ(BsListed(selector), (QStringList{"shop", "street", "studio"}));
    auto* list = BsChild<QListWidget>(selector, "backgroundListWidget");
    EXPECT_EQ(list->currentRow(), 0);
    auto* preview = BsChild<QLabel>(selector, "previewLabel");
    BsSelect(selector, QStringLiteral("street"));
    ASSERT_FALSE(preview->pixmap(Qt::ReturnByValue).isNull());
    // (60, 35) is the centre of the 120 x 70 preview, clear of any edge.
    EXPECT_EQ(preview->pixmap(Qt::ReturnByValue).toImage().pixel(60, 35), QColor(Qt::red).rgb());
    ka::testing::KeepScreenshot(selector, QStringLiteral("selector.png"));
    BsSelect(selector, QStringLiteral("studio"));
    EXPECT_EQ(preview->text(), "No Preview");

    // Delete answered No keeps the file; Yes removes it and the first row becomes current.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    BsChild<QPushButton>(selector, "deleteButton")->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, "File Deletion Warning");
    EXPECT_TRUE(BsExists("studio"));
    // A declined deletion leaves the selection in place, and the second click below relies on that
    // to remove the same file.
    EXPECT_EQ(BsCurrent(selector), "studio");
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    BsChild<QPushButton>(selector, "deleteButton")->click();
    EXPECT_FALSE(BsExists("studio"));
    EXPECT_EQ(BsListed(selector), (QStringList{"shop", "street"}));
    EXPECT_EQ(list->currentRow(), 0);

    // Rename onto an existing name warns and changes nothing.
    BsSelect(selector, QStringLiteral("street"));
    // Renaming asks for the name first and then warns, but the two answers come from separate
    // queues, so one is queued for each.
    BsAnswerName(QStringLiteral("shop"));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    BsChild<QPushButton>(selector, "renameButton")->click();
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "File Rename Warning");
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().last().text.contains("already exists"));
    ka::DynamicBackground shop;
    ka::LoadSingleObject(BsFolder() + "/shop.bkg", shop);
    // Still green: had the rename replaced the file, shop would carry the red preview of street.
    EXPECT_EQ(shop.preview.pixel(0, 0), QColor(Qt::green).rgb());
    EXPECT_TRUE(BsExists("street"));

    // A name reaching outside the folder is refused and asked again; the second name is taken.
    const int before = ScriptedPrompts::Instance().Messages().size();
    // The expected sequence is name, warning, name. The two names are used in the order they are
    // queued, and the warning takes the message answer between them.
    BsAnswerName(QStringLiteral("../x"));
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    BsAnswerName(QStringLiteral("avenue"));
    BsSelect(selector, QStringLiteral("street"));
    BsChild<QPushButton>(selector, "renameButton")->click();
    // One message for the refused name only; the second name is accepted without a word.
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().size(), before + 1);
    EXPECT_FALSE(QFileInfo::exists(BsFolder() + "/../x.bkg"));
    EXPECT_FALSE(BsExists("street"));
    EXPECT_TRUE(BsExists("avenue"));
    EXPECT_EQ(BsListed(selector), (QStringList{"avenue", "shop"}));
    EXPECT_EQ(list->currentRow(), 0);

    // An empty folder: only New and Cancel are usable.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    BsChild<QPushButton>(selector, "deleteButton")->click();
    BsChild<QPushButton>(selector, "deleteButton")->click();
    EXPECT_TRUE(BsListed(selector).isEmpty());
    EXPECT_EQ(preview->text(), "No Preview");
    for (const char* name : {"editButton", "deleteButton", "renameButton", "applyButton"})
        EXPECT_FALSE(BsChild<QPushButton>(selector, name)->isEnabled()) << name;
    EXPECT_TRUE(BsChild<QPushButton>(selector, "newButton")->isEnabled());
    // Confirms that no prompt appeared during the whole test for which nothing had been queued.
    EXPECT_EQ(ScriptedPrompts::Instance().Unexpected(), 0);
}

TEST(BackgroundSelectorTest, NewOpensTheBackgroundEditorAndListsWhatItSaved)
{
    BsClearFolder();
    BackgroundSelector selector({}, QRect(0, 0, 800, 600));
    selector.show();
    QString title;
    // Stands in for the user's work in the editor: it checks that the right dialog opened, writes
    // a file into the folder and accepts. The selector therefore has to look at the folder again
    // after the dialog to find the new entry.
    ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
        title = dialog.windowTitle();
        EXPECT_NE(qobject_cast<ka::BackgroundEditor*>(&dialog), nullptr);
        BsWrite(QStringLiteral("made"), BsRecord(QSize(40, 20), Qt::red));
        dialog.accept();
        return dialog.result();
    });
    BsChild<QPushButton>(selector, "newButton")->click();
    // The title is filled in only when the dialog opens, so this also fails if the button opened
    // nothing.
    EXPECT_EQ(title, "Background Editor");
    EXPECT_EQ(BsListed(selector), QStringList{"made"});
    EXPECT_TRUE(BsChild<QPushButton>(selector, "editButton")->isEnabled());
}

TEST(BackgroundSelectorTest, ApplyIsOneUndoStepWithTheZoomFittedToTheView)
{
    // The numbers fit a picture scaled to the view's width, with the factor being the view height
    // over the scaled height, at most 1. A 1000 x 1000 picture becomes 800 x 800 and gives 600 /
    // 800 = 0.75; an 800 x 400 one already fits and gives 1.
    EXPECT_FLOAT_EQ(ka::DynamicBackgroundZoomFactor(QSize(1000, 1000), QSize(800, 600)), 0.75f);
    EXPECT_FLOAT_EQ(ka::DynamicBackgroundZoomFactor(QSize(800, 400), QSize(800, 600)), 1.0f);
    // A photograph three times as tall as wide is fitted by its height, never a factor at or below 0.
    EXPECT_FLOAT_EQ(ka::DynamicBackgroundZoomFactor(QSize(100, 300), QSize(800, 600)), 0.25f);

    BsClearFolder();
    QUndoStack& stack = *ka::AppGlobals::UndoStack();
    // The stack is shared by the whole application, so it is emptied to make the counts below
    // start at zero.
    stack.clear();
    auto document = QSharedPointer<ka::Document>::create(false);
    document->SetEnvironment(QStringLiteral("studio"), ka::Environment::PlainEnvironment());
    // The document starts with a foreground that the applied records lack, so the test can see it
    // removed by the apply and restored by the undo.
    document->background.foreimage = BsPicture(10, 10, Qt::white);
    document->background.hasForeground = true;
    // Kept from before the apply, to be compared with the values after the undo.
    const float fov = document->CameraFov();
    const float zoom = document->CameraZoom();

    DynamicBackground square = BsRecord(QSize(1000, 1000), Qt::red);
    square.hasCameraFOV = true;
    square.cameraFOV = 35.0f;
    square.hasEnvironment = true;
    square.environment = ka::Environment::PlainEnvironment();
    square.hasCameraZoom = true;
    square.cameraZoom = 100.0f;
    BsWrite(QStringLiteral("square"), square);
    DynamicBackground tall = BsRecord(QSize(100, 300), Qt::blue);
    tall.hasCameraZoom = true;
    tall.cameraZoom = 100.0f;
    BsWrite(QStringLiteral("tall"), tall);
    // A damaged file: a message, and nothing pushed.
    QFile broken(BsFolder() + "/broken.bkg");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a background");
    // Closed here so the bytes are on disk before the selector reads the file.
    broken.close();

    // Its preview (when it is listed first, already at opening) and its apply each tell the user.
    for (int i = 0; i < 3; ++i)
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Ok);
    BackgroundSelector selector(document, QRect(0, 0, 800, 600));
    selector.show();
    BsSelect(selector, QStringLiteral("broken"));
    BsChild<QPushButton>(selector, "applyButton")->click();
    // The lower bound is deliberate: the preview and the apply each report the file, and the
    // preview may report it more than once, depending on which row is current at opening.
    EXPECT_GE(ScriptedPrompts::Instance().Messages().size(), 2);
    EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, "Apply Dynamic Background");
    EXPECT_EQ(stack.count(), 0);
    // After a failed apply the selector stays open, so another background can be chosen in the
    // same dialog, as the next step does.
    EXPECT_TRUE(selector.isVisible());

    BsSelect(selector, QStringLiteral("square"));
    BsChild<QPushButton>(selector, "applyButton")->click();
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Apply Dynamic Background");
    EXPECT_EQ(selector.result(), QDialog::Accepted);
    EXPECT_EQ(document->background.image.size(), QSize(1000, 1000));
    EXPECT_TRUE(document->background.foreimage.isNull());
    EXPECT_FLOAT_EQ(document->CameraFov(), 35.0f);
    EXPECT_EQ(document->environmentName, "Dynamic-square");
    // The stored zoom of 100 is multiplied by the 0.75 that a square picture gets in an 800 x 600
    // view.
    EXPECT_FLOAT_EQ(document->CameraZoom(), 75.0f);

    // One undo takes all of it back.
    stack.undo();
    EXPECT_TRUE(document->background.image.isNull());
    EXPECT_EQ(document->background.foreimage.size(), QSize(10, 10));
    EXPECT_FLOAT_EQ(document->CameraFov(), fov);
    EXPECT_EQ(document->environmentName, "studio");
    EXPECT_FLOAT_EQ(document->CameraZoom(), zoom);

    // Opened on the restored document and never shown: selecting and applying work without a
    // visible window.
    BackgroundSelector again(document, QRect(0, 0, 800, 600));
    BsSelect(again, QStringLiteral("tall"));
    BsChild<QPushButton>(again, "applyButton")->click();
    // 100 * 0.25 = 25, the factor of a 100 x 300 picture in this view. It is taken from the stored
    // zoom, not from the document's current one.
    EXPECT_FLOAT_EQ(document->CameraZoom(), 25.0f);
    // Drops the remaining apply step, so nothing from this document stays on the shared stack
    // after the test.
    stack.clear();
}

} // namespace
