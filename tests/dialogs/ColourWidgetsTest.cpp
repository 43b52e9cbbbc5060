#include "dialogs/CollapsibleGroupBox.h"
#include "dialogs/ColorSet.h"
#include "dialogs/ColorWidget.h"

#include "model/core/DocumentWriter.h"
#include "model/SingleObjectFile.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

struct SignalCounts
{
    explicit SignalCounts(QGroupBox& box) : toggled(&box, &QGroupBox::toggled), clicked(&box, &QGroupBox::clicked) {}
    QSignalSpy toggled;
    QSignalSpy clicked;
};

TEST(ColourWidgetsTest, CollapsibleBoxFoldsToItsTitle)
{
    ka::CollapsibleGroupBox box(QStringLiteral("Options"));
    auto* child = new QLabel(QStringLiteral("inside"), &box);
    box.setMaximumHeight(400);
    ka::CollapsibleGroupBox fresh;
    EXPECT_TRUE(fresh.isCheckable());
    EXPECT_TRUE(fresh.isChecked());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const int expandedMax = ka::CollapsibleGroupBox(QStringLiteral("x")).maximumHeight();

    SignalCounts counts(box);
    box.setChecked(false);
    EXPECT_EQ(counts.toggled.count(), 2);
    EXPECT_EQ(counts.clicked.count(), 2);
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(box.maximumHeight(), box.fontMetrics().height() + 2);
    EXPECT_TRUE(box.styleSheet().contains(QStringLiteral("#E1E1E1")));
    box.setChecked(true);
    EXPECT_EQ(counts.toggled.count(), 4);
    EXPECT_EQ(counts.clicked.count(), 4);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(box.maximumHeight(), expandedMax) << "the height the box had when it was made";
    EXPECT_FALSE(box.styleSheet().contains(QStringLiteral("#E1E1E1")));

    box.blockSignals(true);
    box.setChecked(false);
    box.blockSignals(false);
    EXPECT_TRUE(child->isVisible());
    SignalCounts after(box);
    box.UpdateCollapsed();
    ASSERT_EQ(after.toggled.count(), 1);
    ASSERT_EQ(after.clicked.count(), 1);
    EXPECT_FALSE(after.toggled.front().front().toBool());
    EXPECT_FALSE(after.clicked.front().front().toBool());
    EXPECT_FALSE(child->isVisible());
}

TEST(ColourWidgetsTest, SwatchPaintsFrameAndFaceAndGreysWhenDisabled)
{
    ka::ColorWidget swatch;
    EXPECT_EQ(swatch.Color(), QColor(128, 128, 128, 255));
    swatch.resize(40, 20);
    swatch.SetColor(QColor(200, 30, 40));
    struct Case
    {
        bool enabled;
        QColor frame;
        QColor face;
    };
    for (const Case& c : {Case{true, QColor(0, 0, 0), QColor(200, 30, 40)},
                          Case{false, QColor(200, 200, 200), QColor(208, 208, 208)}}) {
        swatch.setEnabled(c.enabled);
        const QImage image = swatch.grab().toImage();
        // The outlines are the widget's default pen; the frame colour shows where the face does not
        // cover the first rectangle, at the right and bottom.
        EXPECT_EQ(QColor(image.pixel(39, 19)), c.frame) << c.enabled;
        EXPECT_EQ(QColor(image.pixel(20, 10)), c.face) << c.enabled;
    }
}

TEST(ColourWidgetsTest, DoubleClickTakesTheChosenColourAndSignalsEvenOnCancel)
{
    ka::ColorWidget swatch;
    swatch.resize(40, 20);
    swatch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&swatch));
    QSignalSpy changed(&swatch, &ka::ColorWidget::colorChanged);
    struct Case
    {
        bool accept;
        QColor expected;
    };
    for (const Case& c : {Case{false, QColor(128, 128, 128)}, Case{true, QColor(10, 200, 30)}}) {
        QTimer::singleShot(200, [&c] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (c.accept) {
                dialog->setCurrentColor(QColor(10, 200, 30));
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        QTest::mouseDClick(&swatch, Qt::LeftButton);
        EXPECT_EQ(swatch.Color(), c.expected);
    }
    EXPECT_EQ(changed.count(), 2);
}

TEST(ColourWidgetsTest, ColorSetReadsThroughTheArchive)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString full = folder.filePath(QStringLiteral("full.bcs"));
    ka::ColorSet written;
    written.topColor = QColor(10, 20, 30, 40);
    written.bottomColor = QColor(250, 240, 230);
    ka::SaveSingleObject(full, written);
    ka::ColorSet read;
    ka::LoadSingleObject(full, read);
    EXPECT_EQ(read.topColor, written.topColor);
    EXPECT_EQ(read.bottomColor, written.bottomColor);

    // A file without "bottomColor", written through the archive as an older program would.
    struct TopOnly : ka::Serialise
    {
        void Read(ka::DocumentReader&) override {}
        void Write(ka::DocumentWriter& writer) const override
        {
            writer.WriteValue(QStringLiteral("topColor"), QColor(1, 2, 3));
        }
    };
    const QString partial = folder.filePath(QStringLiteral("top.bcs"));
    ka::SaveSingleObject(partial, TopOnly());
    ka::ColorSet loaded;
    loaded.bottomColor = QColor(128, 128, 128);
    ka::LoadSingleObject(partial, loaded);
    EXPECT_EQ(loaded.topColor, QColor(1, 2, 3));
    EXPECT_EQ(loaded.bottomColor, QColor(128, 128, 128, 255));
}

} // namespace
