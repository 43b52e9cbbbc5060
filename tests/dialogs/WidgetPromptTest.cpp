#include "dialogs/WidgetPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

/// Waits for the modal file dialog, then does what the user does in it.
void InTheFileDialog(const std::function<void(QFileDialog&)>& act)
{
    QTimer::singleShot(0, [act] {
        QFileDialog* dialog = nullptr;
        QTest::qWaitFor([&] {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr && dialog->isVisible();
        });
        if (dialog == nullptr) {
            ADD_FAILURE() << "no file dialog was shown";
            return;
        }
        act(*dialog);
    });
}

TEST(WidgetPromptFiles, ANameSavedWithoutASuffixGetsTheChosenKinds)
{
    const QString collada = QStringLiteral("Collada File (*.dae);;Compressed Collada File (*.zae)");
    const struct
    {
        QString filter;
        int chosen; ///< the kind the user picks in the dialog, -1 for the one it opens with
        QString typed;
        QString saved;
    } cases[] = {
        {QStringLiteral("Wavefront File (*.obj)"), -1, QStringLiteral("bottle"), QStringLiteral("bottle.obj")},
        {QStringLiteral("Wavefront File (*.obj)"), -1, QStringLiteral("bottle.obj"), QStringLiteral("bottle.obj")},
        {QStringLiteral("Wavefront File (*.obj)"), -1, QStringLiteral("bottle.v2"), QStringLiteral("bottle.v2")},
        {collada, -1, QStringLiteral("pack"), QStringLiteral("pack.dae")},
        {collada, 1, QStringLiteral("pack"), QStringLiteral("pack.zae")},
        {QStringLiteral("All Files (*)"), -1, QStringLiteral("notes"), QStringLiteral("notes")},
    };
    QTemporaryDir dir;
    ka::WidgetPrompt prompt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " under " + c.filter.toStdString());
        InTheFileDialog([&](QFileDialog& dialog) {
            if (c.chosen >= 0) {
                auto* kinds = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                ASSERT_NE(kinds, nullptr);
                // As the user picks it: down the list from the first kind.
                kinds->setFocus();
                for (int i = kinds->currentIndex(); i < c.chosen; ++i)
                    QTest::keyClick(kinds, Qt::Key_Down);
            }
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(c.typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        ka::FileRequest request;
        request.kind = ka::FileRequest::SaveFile;
        request.caption = QStringLiteral("Export");
        request.directory = dir.path();
        request.filter = c.filter;
        request.options = ka::PromptFileOption::DontUseNativeDialog;
        QString selected;
        const QStringList files = prompt.Files(request, &selected);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(QFileInfo(files[0]).fileName().toStdString(), c.saved.toStdString());
        EXPECT_EQ(QFileInfo(files[0]).absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_EQ(selected.toStdString(), c.filter.split(QStringLiteral(";;")).value(std::max(0, c.chosen)).toStdString());
    }

    // The name with its suffix is the one whose replacement is asked about; a cancel saves nothing.
    QFile existing(QDir(dir.path()).filePath(QStringLiteral("bottle.obj")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QString asked;
    InTheFileDialog([&](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QStringLiteral("bottle"));
        QTimer::singleShot(0, [&] {
            QTest::qWaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; });
            if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = question->text();
                question->reject();
            }
            dialog.reject();
        });
        QTest::keyClick(name, Qt::Key_Return);
    });
    ka::FileRequest request;
    request.kind = ka::FileRequest::SaveFile;
    request.directory = dir.path();
    request.filter = QStringLiteral("Wavefront File (*.obj)");
    request.options = ka::PromptFileOption::DontUseNativeDialog;
    EXPECT_TRUE(prompt.Files(request, nullptr).isEmpty());
    EXPECT_TRUE(asked.contains(QLatin1String("bottle.obj"))) << asked.toStdString();
}

} // namespace
