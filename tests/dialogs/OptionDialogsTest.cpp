/*
 * Exercises four small dialogs by finding their widgets by object name and pressing them. Where a
 * test only needs the outcome, the dialog is shown without a modal loop: click() runs its slots
 * before returning, so result() can be read at once. The static export calls open their dialog
 * themselves, so their answers are queued on ScriptedPrompts beforehand and run inside exec(). A
 * URL handler installed for the file scheme stands in for the desktop's viewer and records what
 * would have been opened.
 */
#include "dialogs/ExportSuccessful.h"
#include "dialogs/MovieSelector.h"
#include "dialogs/SplitEdge.h"
#include "dialogs/SplitOptions.h"

#include "common/AppGlobals.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>

namespace {

using ka::testing::ScriptedPrompts;

// Reports a missing widget by name and still returns null, so the failure message comes before any
// use of the pointer.
template <class Widget>
Widget* Find(QWidget& dialog, const char* name)
{
    Widget* widget = dialog.findChild<Widget*>(QLatin1String(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

TEST(OptionDialogsTest, SplitEdgeRemembersTheAcceptedNumberOnly)
{
    QSettings* settings = ka::AppGlobals::Settings();
    // The blocks below hand one setting on to the next: 2 is offered on first use, 7 is accepted
    // and stored, 40 is typed but cancelled, and 7 is still there. Removing the group first is
    // what makes the 2 appear.
    settings->remove(QStringLiteral("SplitEdge"));
    {
        ka::SplitEdge dialog(nullptr);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Specify Number of Splits"));
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_FALSE(dialog.windowIcon().isNull());
        auto* spin = Find<QSpinBox>(dialog, "numSplitsSpinBox");
        EXPECT_EQ(spin->value(), 2) << "first use";
        spin->setValue(7);
        ka::testing::KeepScreenshot(dialog, QStringLiteral("split-edge.png"));
        Find<QPushButton>(dialog, "saveButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.NumSplits(), 7);
    }
    EXPECT_EQ(settings->value(QStringLiteral("SplitEdge/NumSplits")).toInt(), 7);
    {
        ka::SplitEdge dialog(nullptr);
        dialog.show();
        auto* spin = Find<QSpinBox>(dialog, "numSplitsSpinBox");
        EXPECT_EQ(spin->value(), 7) << "the last answer";
        spin->setValue(40);
        // Here "pushButton" is the button that cancels, as the Rejected result shows.
        Find<QPushButton>(dialog, "pushButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(settings->value(QStringLiteral("SplitEdge/NumSplits")).toInt(), 7) << "Cancel stores nothing";
    // Writes a number the dialog would not have stored itself. The spin box holds it to its upper
    // limit, so 9000 opens as 500.
    settings->setValue(QStringLiteral("SplitEdge/NumSplits"), 9000);
    {
        ka::SplitEdge dialog(nullptr);
        EXPECT_EQ(Find<QSpinBox>(dialog, "numSplitsSpinBox")->value(), 500) << "held to the range";
    }
    settings->remove(QStringLiteral("SplitEdge"));
}

TEST(OptionDialogsTest, SplitOptionsOpenOnAnAllowedDirection)
{
    // The first two columns say which directions are allowed; the others give the expected start
    // of the vertical button and the value of Direction(), 0 for vertical and 1 for horizontal.
    // Vertical wins when both are allowed. With neither allowed, the horizontal button is checked
    // although disabled, and OK still gives 1.
    const struct
    {
        bool vertical;
        bool horizontal;
        bool vertChecked;
        int direction;
    } cases[] = {{true, true, true, 0}, {false, true, false, 1}, {false, false, false, 1}, {true, false, true, 0}};
    for (const auto& c : cases) {
        ka::SplitOptions dialog(c.vertical, c.horizontal, nullptr);
        dialog.show();
        auto* vert = Find<QRadioButton>(dialog, "vertRadioButton");
        auto* horiz = Find<QRadioButton>(dialog, "horizRadioButton");
        EXPECT_EQ(vert->isEnabled(), c.vertical);
        EXPECT_EQ(horiz->isEnabled(), c.horizontal);
        EXPECT_EQ(vert->isChecked(), c.vertChecked);
        // Exactly one of the two buttons is checked in each case, so Direction() has a definite
        // answer without any click.
        EXPECT_EQ(horiz->isChecked(), !c.vertChecked);
        Find<QPushButton>(dialog, "okButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Direction(), c.direction);
        // The number of splits and the fold option start from the same defaults whichever
        // directions are allowed.
        EXPECT_EQ(dialog.NumSplits(), 10);
        EXPECT_FALSE(dialog.ParallelWithFolds());
    }
}

// QDesktopServices calls its handler by slot name through the meta-object, hence Q_OBJECT and a
// slot taking one QUrl. A class with Q_OBJECT inside a .cpp file also needs the .moc include at
// the end of the file.
class UrlCatcher : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

TEST(OptionDialogsTest, ExportConfirmationNamesTheKindAndOpensTheFile)
{
    {
        ka::ExportSuccessful dialog(QStringLiteral("3D PDF"), nullptr);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("3D PDF File Export"));
        EXPECT_EQ(Find<QLabel>(dialog, "successLabel")->text(), QStringLiteral("3D PDF file exported successfully"));
        EXPECT_EQ(Find<QLabel>(dialog, "viewLabel")->text(), QStringLiteral("Would you like to view your 3D PDF file?"));
        ka::testing::KeepScreenshot(dialog, QStringLiteral("export-successful.png"));
    }
    auto& prompts = ScriptedPrompts::Instance();
    // The answers go through the dialog's own modal loop: closing the window, No, then Yes.
    prompts.AnswerDialog([](QDialog& d) {
        // The zero timer fires inside exec(), so close() reaches a dialog that is already in its
        // modal loop.
        QTimer::singleShot(0, &d, &QDialog::close);
        return d.exec();
    });
    EXPECT_TRUE(ka::ExportSuccessful::ViewDeclined(QStringLiteral("PDF"), nullptr)) << "closing declines";
    // Makes an answer that presses one standard button. The button is captured by value because
    // the answer runs after press has returned; the dialog can be captured by reference because
    // exec() keeps it alive while the timer fires.
    const auto press = [](QDialogButtonBox::StandardButton which) {
        return [which](QDialog& d) {
            QTimer::singleShot(0, &d, [&d, which] { d.findChild<QDialogButtonBox*>()->button(which)->click(); });
            return d.exec();
        };
    };
    prompts.AnswerDialog(press(QDialogButtonBox::No));
    EXPECT_TRUE(ka::ExportSuccessful::ViewDeclined(QStringLiteral("PDF"), nullptr));
    prompts.AnswerDialog(press(QDialogButtonBox::Yes));
    // The result says whether viewing was declined, so Yes gives false, while No and closing the
    // window give true.
    EXPECT_FALSE(ka::ExportSuccessful::ViewDeclined(QStringLiteral("PDF"), nullptr));

    UrlCatcher catcher;
    // The handler is registered for the whole process and points at a local object, so it has to
    // be removed before catcher goes out of scope.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // Space, "#" and "%" are special in URLs: read as URL text, everything after "#" would become
    // a fragment. The comparison with toLocalFile() below shows that the path survives the
    // conversion whole.
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("export")) + QStringLiteral("/a #1%.pdf");
    prompts.AnswerDialog(press(QDialogButtonBox::No));
    ka::ExportSuccessful::OfferToView(QStringLiteral("3D PDF"), path, nullptr);
    EXPECT_TRUE(catcher.urls.isEmpty()) << "declined";
    prompts.AnswerDialog(press(QDialogButtonBox::Yes));
    ka::ExportSuccessful::OfferToView(QStringLiteral("3D PDF"), path, nullptr);
    // Comes before the ASSERT, which leaves the test on failure and would otherwise skip this and
    // leave the handler registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // One entry in total: the declined offer added nothing and the accepted one opened the file
    // once. It has to be fatal because the next lines index the list.
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_TRUE(catcher.urls[0].isLocalFile());
    EXPECT_EQ(catcher.urls[0].toLocalFile(), path);
    EXPECT_EQ(prompts.Dialogs().last(), QStringLiteral("3D PDF File Export"));
}

TEST(OptionDialogsTest, MovieSelectorGivesTheChosenKind)
{
    {
        ka::MovieSelector dialog;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create a movie"));
        // The spaces at both ends belong to the button's text and are compared exactly.
        EXPECT_EQ(Find<QPushButton>(dialog, "freehandButton")->text(), QStringLiteral("  Record a Freehand Movie  "));
        EXPECT_TRUE(Find<QLabel>(dialog, "label_4")->wordWrap());
        EXPECT_TRUE(Find<QLabel>(dialog, "label")->font().bold());
        ka::testing::KeepScreenshot(dialog, QStringLiteral("movie-selector.png"));
        Find<QPushButton>(dialog, "cancelButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // Type() is 0 after Cancel and also for a freehand movie below, so a caller has to look at
        // result() before using it.
        EXPECT_EQ(dialog.Type(), 0);
    }
    // In the freehand row the 0 equals the value seen after Cancel, so there it is the Accepted
    // result that shows the button worked.
    const struct
    {
        const char* button;
        int type;
    } cases[] = {{"timelineButton", 1}, {"freehandButton", 0}};
    for (const auto& c : cases) {
        ka::MovieSelector dialog;
        dialog.show();
        Find<QPushButton>(dialog, c.button)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.button;
        EXPECT_EQ(dialog.Type(), c.type) << c.button;
    }
}

} // namespace

#include "OptionDialogsTest.moc"
