#include "dialogs/SplitProgressDialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

TEST(SplitProgressDialogTest, ShowsTheFractionInThousandths)
{
    QDialog owner;
    ka::SplitProgressDialog progress(QStringLiteral("Shrink Wrap"), QStringLiteral("Generating Shrink model"), true,
                                     false, &owner);
    QProgressDialog& window = progress.Window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Shrink Wrap"));
    EXPECT_EQ(window.labelText(), QStringLiteral("Generating Shrink model"));
    EXPECT_EQ(window.maximum(), 1000);
    EXPECT_EQ(window.parentWidget(), &owner);
    const struct
    {
        float fraction;
        int shown;
    } cases[] = {{0.4999f, 499}, {1.0f, 1000}, {0.0f, 0}};
    for (const auto& c : cases) {
        progress.setProgress(c.fraction);
        EXPECT_EQ(window.value(), c.shown) << c.fraction;
    }
    progress.finished();
    EXPECT_EQ(window.value(), 1000);
    // Sections report through the same window.
    progress.BeginSection(4, QString());
    progress.Step();
    EXPECT_EQ(window.value(), 250);
    // Without a Cancel button there is none to press, and no close button either.
    EXPECT_FALSE(window.findChild<QPushButton*>());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(progress.cancelled());
}

TEST(SplitProgressDialogTest, CancelAndDefaults)
{
    ka::SplitProgressDialog progress(QString(), QString(), false, true, nullptr);
    QProgressDialog& window = progress.Window();
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(window.labelText().isEmpty());
    QPushButton* cancel = window.findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(progress.cancelled());
    // A click reaches the window while the operation reports.
    QTimer::singleShot(0, cancel, &QPushButton::click);
    EXPECT_TRUE(progress.cancelled());
    progress.finished();
    EXPECT_TRUE(progress.cancelled());
}

} // namespace
