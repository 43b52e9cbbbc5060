#include "dialogs/MeshSplitOptions.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using Sections = QVector<QVector<QPointF>>;

// Where the red (chosen section) and the dark (other sections) pixels of a preview lie.
struct PreviewInk
{
    int red = 0, dark = 0;
    QRect redBounds, darkBounds, inkBounds;
};

PreviewInk InkOf(const QImage& image)
{
    PreviewInk ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const QRect pixel(x, y, 1, 1);
            if (c.red() < 250 || c.green() < 250 || c.blue() < 250)
                ink.inkBounds |= pixel;
            if (c.red() - c.green() > 40 && qAbs(c.green() - c.blue()) < 16) {
                ++ink.red;
                ink.redBounds |= pixel;
            } else if (c.red() < 200 && qAbs(c.red() - c.green()) < 16 && qAbs(c.green() - c.blue()) < 16) {
                ++ink.dark;
                ink.darkBounds |= pixel;
            }
        }
    }
    return ink;
}

template <typename T>
T* SplitChild(QDialog& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(child) << name;
    return child;
}

QImage ShownPreview(QDialog& dialog)
{
    return SplitChild<QLabel>(dialog, "previewLabel")->pixmap(Qt::ReturnByValue).toImage();
}

TEST(MeshSplitOptionsTest, SectionsAreListedAndTheChosenOneIsRed)
{
    // Two upright sections side by side, the first on the left.
    const Sections sections = {{{0, 0}, {0, 5}, {0, 10}}, {{10, 0}, {10, 10}}};
    QVector<bool> addLabel(2, false), compensate(2, false);
    ka::MeshSplitOptions dialog(sections, &addLabel, &compensate);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mesh Split Options"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(dialog.windowIcon().isNull());

    QComboBox* combo = SplitChild<QComboBox>(dialog, "meshComboBox");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Mesh Section #1"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Mesh Section #2"));
    EXPECT_EQ(combo->currentIndex(), 0);
    ASSERT_EQ(dialog.Previews().size(), 2);

    for (int chosen : {0, 1}) {
        combo->setCurrentIndex(chosen);
        const QImage shown = ShownPreview(dialog);
        ASSERT_EQ(shown.size(), QSize(150, 150));
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), dialog.Previews()[chosen]);
        const PreviewInk ink = InkOf(shown);
        ASSERT_GT(ink.red, 50) << "section " << chosen;
        ASSERT_GT(ink.dark, 50) << "section " << chosen;
        const QRect& left = chosen == 0 ? ink.redBounds : ink.darkBounds;
        const QRect& right = chosen == 0 ? ink.darkBounds : ink.redBounds;
        EXPECT_LT(left.right(), 75) << "section " << chosen;
        EXPECT_GT(right.left(), 75) << "section " << chosen;
        // The drawing is fitted to 144 pixels and centred.
        EXPECT_LE(ink.inkBounds.left(), 6);
        EXPECT_GE(ink.inkBounds.right(), 143);
        EXPECT_LE(ink.inkBounds.top(), 6);
        EXPECT_GE(ink.inkBounds.bottom(), 143);
    }
}

TEST(MeshSplitOptionsTest, WideFlatSectionsAreCentredWithLargerYHigher)
{
    // The first section runs below the second; after the flip it must appear lower in the picture.
    const Sections sections = {{{0, 0}, {20, 0}}, {{0, 1}, {20, 1}}};
    QVector<bool> addLabel(2, false), compensate(2, false);
    ka::MeshSplitOptions dialog(sections, &addLabel, &compensate);
    const PreviewInk ink = InkOf(dialog.Previews()[0]);
    ASSERT_GT(ink.red, 50);
    ASSERT_GT(ink.dark, 50);
    EXPECT_GT(ink.redBounds.top(), ink.darkBounds.bottom()) << "larger y appears higher";
    // 206 x 16 pixels fitted to 144 wide become 11 high, drawn from row 69.
    EXPECT_LE(ink.inkBounds.left(), 6);
    EXPECT_GE(ink.inkBounds.right(), 143);
    EXPECT_GE(ink.inkBounds.top(), 69);
    EXPECT_LE(ink.inkBounds.bottom(), 80);
}

TEST(MeshSplitOptionsTest, SinglePointSectionDrawsNothing)
{
    const Sections sections = {{{0, 0}, {10, 10}}, {{50, 50}}};
    QVector<bool> addLabel(2, false), compensate(2, false);
    ka::MeshSplitOptions dialog(sections, &addLabel, &compensate);
    const PreviewInk lineChosen = InkOf(dialog.Previews()[0]);
    const PreviewInk pointChosen = InkOf(dialog.Previews()[1]);
    EXPECT_GT(lineChosen.red, 50);
    EXPECT_EQ(lineChosen.dark, 0);
    EXPECT_EQ(pointChosen.red, 0);
    EXPECT_GT(pointChosen.dark, 50);
    // The point is not part of the drawing's extent: the line still fills the picture.
    EXPECT_LE(pointChosen.inkBounds.left(), 6);
    EXPECT_GE(pointChosen.inkBounds.right(), 143);
}

TEST(MeshSplitOptionsTest, ChecksFollowTheChosenSection)
{
    const Sections sections = {{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{2, 0}, {2, 1}}};
    QVector<bool> addLabel(3, false), compensate(3, false);
    ka::MeshSplitOptions dialog(sections, &addLabel, &compensate);
    QComboBox* combo = SplitChild<QComboBox>(dialog, "meshComboBox");
    QCheckBox* label = SplitChild<QCheckBox>(dialog, "labelCheckBox");
    QCheckBox* distortion = SplitChild<QCheckBox>(dialog, "distortionCheckBox");

    label->click();
    combo->setCurrentIndex(2);
    distortion->click();
    EXPECT_EQ(addLabel, (QVector<bool>{true, false, false}));
    EXPECT_EQ(compensate, (QVector<bool>{false, false, true}));
    EXPECT_FALSE(label->isChecked());
    EXPECT_TRUE(distortion->isChecked());

    combo->setCurrentIndex(0);
    EXPECT_TRUE(label->isChecked());
    EXPECT_FALSE(distortion->isChecked());
    combo->setCurrentIndex(1);
    EXPECT_FALSE(label->isChecked());
    EXPECT_FALSE(distortion->isChecked());
    EXPECT_EQ(addLabel, (QVector<bool>{true, false, false})) << "showing a section writes nothing new";
    EXPECT_EQ(compensate, (QVector<bool>{false, false, true}));
}

TEST(MeshSplitOptionsTest, OnlyOkKeepsTheChoices)
{
    struct Case
    {
        const char* what;
        const char* button; // null: the window is closed
        int result;
        QVector<bool> addLabel, compensate;
    };
    const Case cases[] = {
        {"Ok", "okButton", QDialog::Accepted, {true, false}, {false, true}},
        {"Cancel", "cancelButton", QDialog::Rejected, {false, true}, {false, false}},
        {"window closed", nullptr, QDialog::Rejected, {false, true}, {false, false}},
    };
    for (const Case& c : cases) {
        // The second section was already chosen for a label before the dialog opened.
        QVector<bool> addLabel{false, true}, compensate{false, false};
        ka::MeshSplitOptions dialog({{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}}, &addLabel, &compensate);
        QTimer::singleShot(0, &dialog, [&] {
            SplitChild<QCheckBox>(dialog, "labelCheckBox")->click();
            SplitChild<QComboBox>(dialog, "meshComboBox")->setCurrentIndex(1);
            SplitChild<QCheckBox>(dialog, "labelCheckBox")->click();
            SplitChild<QCheckBox>(dialog, "distortionCheckBox")->click();
            if (c.button)
                QTest::mouseClick(SplitChild<QPushButton>(dialog, c.button), Qt::LeftButton);
            else
                dialog.close();
        });
        QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(-1); });
        EXPECT_EQ(dialog.exec(), c.result) << c.what;
        EXPECT_EQ(addLabel, c.addLabel) << c.what;
        EXPECT_EQ(compensate, c.compensate) << c.what;
    }
}

TEST(MeshSplitOptionsTest, NoSectionsOffersNothingToChange)
{
    QVector<bool> addLabel, compensate;
    ka::MeshSplitOptions dialog({}, &addLabel, &compensate);
    EXPECT_EQ(SplitChild<QComboBox>(dialog, "meshComboBox")->count(), 0);
    EXPECT_TRUE(dialog.Previews().isEmpty());
    SplitChild<QCheckBox>(dialog, "labelCheckBox")->click();
    SplitChild<QCheckBox>(dialog, "distortionCheckBox")->click();
    EXPECT_TRUE(addLabel.isEmpty());
    EXPECT_TRUE(compensate.isEmpty());
}

} // namespace
