#pragma once

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "dialogs/SaveAs.h"
#include "document/Document.h"
#include "model/Model.h"
#include "templates/SealedShrinkTemplate.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSharedPointer>
#include <QTimer>
#include <QUndoStack>

#include <memory>

namespace ka::testing {

/// A project holding one box model per entry (size, centre).
inline QSharedPointer<Document> BoxDocument(const QVector<QPair<QVector3D, QVector3D>>& boxes)
{
    auto document = QSharedPointer<Document>::create(false);
    for (const auto& box : boxes)
        document->models.append(BoxModel(box.first, box.second, QColor(200, 120, 60), QColor(40, 40, 40)));
    return document;
}

/// Answers the next Save As dialog with a name, once it is shown.
inline void AnswerSaveAsWith(const QString& name)
{
    QTimer::singleShot(0, [name]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<SaveAs*>(w); dialog && dialog->isVisible()) {
                dialog->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(name);
                dialog->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
                return;
            }
        }
        ADD_FAILURE() << "no Save As dialog";
    });
}

/// Answers the question a bag smaller than the pack asks before the pack goes in with "Yes", when
/// the dialog's bag is smaller (the suites' small boxes go in the default bags, which are shorter
/// than the loop round a box), and forgets it; true when there was a question to answer.
inline bool AnswerBagTooSmall(const SealedShrinkTemplate& dialog)
{
    if (!dialog.BagSmallerThanContents())
        return false;
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    return true;
}

/// "Place Item In Bag", going on when the bag is smaller than the pack.
inline void PlaceInBag(SealedShrinkTemplate& dialog)
{
    const bool asked = AnswerBagTooSmall(dialog);
    dialog.on_placeItemButton_clicked();
    if (asked)
        ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Bag Too Small"));
}

/// The user's steps in the order the dialog enables them: place the pack in the bag, vacuum and
/// shrink for a number of passes of the event loop each (or, untilSettled, leave the shrink to stop
/// by itself), then add the film to the project. False, with the dialog left open, when a step's
/// button is not enabled in its turn or the shrink does not stop by itself within three minutes.
inline bool ShrinkIntoTheProject(SealedShrinkTemplate& dialog, int passes = 200, bool untilSettled = false)
{
    const auto button = [&dialog](const char* name) { return dialog.findChild<QPushButton*>(QLatin1String(name)); };
    const auto run = [](int n) {
        for (int i = 0; i < n; ++i)
            QCoreApplication::processEvents();
    };
    PlaceInBag(dialog);
    QPushButton* vacuum = button("deflateButton");
    if (!vacuum->isEnabled())
        return false;
    vacuum->setChecked(true);
    run(passes);
    vacuum->setChecked(false);
    run(2);
    QPushButton* shrink = button("startShrinkButton");
    if (!shrink->isEnabled())
        return false;
    shrink->click();
    if (untilSettled) {
        QElapsedTimer clock;
        clock.start();
        while (shrink->isChecked() && clock.elapsed() < 180000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (shrink->isChecked())
            return false;
    } else {
        run(passes);
        shrink->click();
    }
    run(3);
    QPushButton* add = button("addModelButton");
    if (!add->isEnabled())
        return false;
    add->click();
    return dialog.result() == QDialog::Accepted;
}

/// Every suite that opens the sealed shrink template: a user's seam outline ("Deep", its seal at
/// least 5 deep) is in the bag folder before the process first lists the seam curves; each case
/// starts with empty preset and substrate folders, no remembered substrate and an empty project
/// undo stack.
class SealedShrinkSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_fixtures = MakeScriptFixtures(SourceDir() + QStringLiteral("/tests/templates/seam_fixtures.py"),
                                        QStringLiteral("seam-fixtures"), &s_failure);
        if (s_fixtures.isEmpty())
            return;
        const QString bags = SharedDataFolder() + QStringLiteral("/SealedBags");
        QDir().mkpath(bags);
        QFile::remove(bags + QStringLiteral("/Deep.ssc"));
        QFile::copy(s_fixtures + QStringLiteral("/Deep.ssc"), bags + QStringLiteral("/Deep.ssc"));
    }

    void SetUp() override
    {
        if (s_fixtures.isEmpty())
            GTEST_SKIP() << "Debian's python3 with ezdxf (python3-ezdxf) is needed: " << s_failure.toStdString();
        for (const char* sub : {"/SealedBags", "/Substrates"}) {
            const QString folder = SharedDataFolder() + QLatin1String(sub);
            for (const QFileInfo& entry :
                 QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (entry.fileName() == QLatin1String("Deep.ssc"))
                    continue;
                if (entry.isDir())
                    QDir(entry.filePath()).removeRecursively();
                else
                    QFile::remove(entry.filePath());
            }
        }
        AppGlobals::Settings()->remove(QStringLiteral("ShrinkSubstrate/lastSelected"));
        AppGlobals::UndoStack()->clear();
    }

    void TearDown() override { AppGlobals::UndoStack()->clear(); }

    static QString BagFolder() { return SharedDataFolder() + QStringLiteral("/SealedBags"); }
    static QString SubstrateFolder() { return SharedDataFolder() + QStringLiteral("/Substrates"); }

    static inline QString s_fixtures;
    static inline QString s_failure;
};

} // namespace ka::testing
