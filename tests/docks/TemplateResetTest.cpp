// Every template dialog the library opens, as the user meets it: "Reset To Defaults" asks before it
// throws typed values away (No keeps them, Yes gives back the values the dialog opened with) and
// asks nothing at the defaults; Enter in a field keeps what was typed there and the dialog open.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "docks/TemplateDialogTable.h"
#include "document/Document.h"
#include "templates/TemplateBase.h"
#include "view/TemplateFactory.h"

#include "support/ScriptedPrompts.h"
#include "support/ShownMessageBoxes.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QLocale>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace {

using ka::PromptButton;
using ka::TemplateBase;
using ka::testing::ScriptedPrompts;

// How a dialog's Reset treats typed values.
enum class Reset
{
    Asks,          // asks when the form differs from its defaults
    AsksAlways,    // asks every time: it throws away a drawing the fields do not show
    IsAnUndoStep,  // asks nothing: the dialog's own Undo brings the values back
    AsksForADieline,  // its fields open only with a die-line, whose loss it asks about (its own test)
};

Reset ResetOf(const QString& kind)
{
    if (kind == QLatin1String("2D Spinner"))
        return Reset::AsksAlways;
    if (kind == QLatin1String("Shrink Film") || kind == QLatin1String("Sealed Shrink"))
        return Reset::IsAnUndoStep;
    if (kind == QLatin1String("Carton Fold Up"))
        return Reset::AsksForADieline;
    return Reset::Asks;
}

// The fields a user types into, shown and enabled.
QList<QWidget*> TypedFields(QDialog& dialog)
{
    QList<QWidget*> fields;
    for (QWidget* field : dialog.findChildren<QWidget*>()) {
        const bool typed = qobject_cast<QAbstractSpinBox*>(field) ||
                           (qobject_cast<QLineEdit*>(field) && !qobject_cast<QAbstractSpinBox*>(field->parentWidget()) &&
                            !field->parentWidget()->inherits("QComboBox") && !static_cast<QLineEdit*>(field)->isReadOnly());
        if (typed && field->isVisibleTo(&dialog) && field->isEnabled())
            fields.append(field);
    }
    return fields;
}

// How a user types numbers into the field: its locale's digits, without group separators.
QLocale Typing(const QWidget* field)
{
    QLocale locale = field->locale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Another value the field takes, as the user would type it; empty when the field has none.
QString OtherValue(QWidget* field)
{
    if (auto* box = qobject_cast<QSpinBox*>(field)) {
        const int value = box->value() + box->singleStep() <= box->maximum() ? box->value() + box->singleStep()
                                                                            : box->value() - box->singleStep();
        return value >= box->minimum() && value != box->value() ? Typing(box).toString(value) : QString();
    }
    if (auto* box = qobject_cast<QDoubleSpinBox*>(field)) {
        const double step = std::max(box->singleStep(), 1.0);
        const double value = box->value() + step <= box->maximum() ? box->value() + step : box->value() - step;
        const QString text = Typing(box).toString(value, 'f', box->decimals());
        return value >= box->minimum() && text != box->cleanText() ? text : QString();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text() + QStringLiteral("7");
    return QString();
}

// The value as the field shows it, without prefix and suffix.
QString Shown(QWidget* field)
{
    if (auto* box = qobject_cast<QSpinBox*>(field))
        return box->cleanText();
    if (auto* box = qobject_cast<QDoubleSpinBox*>(field))
        return box->cleanText();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text();
    return static_cast<QAbstractSpinBox*>(field)->text();
}

const QString kLines = QStringLiteral("\n");

// The form's values, a line each, for messages a person can read.
std::string Joined(const QDialog& dialog)
{
    return TemplateBase::FormValues(&dialog).join(kLines).toStdString();
}

void Type(QWidget* field, const QString& text)
{
    field->setFocus();
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        box->selectAll();
    else
        static_cast<QLineEdit*>(field)->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Changes the first field whose typed value the dialog keeps, else the first choice it keeps, as
// the user would; returns it (none when the dialog keeps no change, or asked or warned about it).
QWidget* ChangeOneValue(QDialog& dialog)
{
    const ScriptedPrompts& prompts = ScriptedPrompts::Instance();
    const int messages = prompts.Messages().size();
    for (QWidget* field : TypedFields(dialog)) {
        const QString typed = OtherValue(field);
        if (typed.isEmpty())
            continue;
        Type(field, typed);
        if (Shown(field) == typed && prompts.Messages().size() == messages)
            return field;
    }
    for (QComboBox* combo : dialog.findChildren<QComboBox*>()) {
        if (!combo->isVisibleTo(&dialog) || !combo->isEnabled() || combo->count() < 2)
            continue;
        const QStringList before = TemplateBase::FormValues(&dialog);
        combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
        if (TemplateBase::FormValues(&dialog) != before && prompts.Messages().size() == messages)
            return combo;
    }
    return nullptr;
}

class TemplateResetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::RegisterTemplateDialogs();
        // Copies nothing when an earlier case of the run installed it already.
        ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated"));
        ASSERT_TRUE(QDir(ka::SharedDataFolder() + QStringLiteral("/Templates")).exists());
        ka::AppGlobals::UndoStack()->clear();
        document = QSharedPointer<ka::Document>::create(false);
        document->models = {ka::testing::BoxModel(QVector3D(100, 60, 40), QVector3D(), Qt::red, Qt::white)};
    }
    void TearDown() override { ka::AppGlobals::UndoStack()->clear(); }

    // The kind's dialog shown over nothing, as the factory builds it for a new pack.
    std::unique_ptr<QDialog> Open(const QString& kind)
    {
        const ka::TemplateFactory::Creator creator = ka::TemplateFactory::Find(kind);
        if (!creator)
            return nullptr;
        ka::TemplateDialogRequest request;
        request.document = document;
        request.modelIndex = 0;
        request.meshIndex = 0;
        request.modelIndices = {0};
        std::unique_ptr<QDialog> dialog(creator(request));
        if (dialog) {
            // A push button made in code, as a dialog may add beside its form's: on a dialog a
            // push button takes Enter by default, unless the dialog's window keeps it from doing so.
            pressedByEnter = 0;
            auto* madeInCode = new QPushButton(QStringLiteral("Made in code"), dialog.get());
            madeInCode->setObjectName(QStringLiteral("madeInCodeButton"));
            QObject::connect(madeInCode, &QPushButton::clicked, [this] { ++pressedByEnter; });
            dialog->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        }
        return dialog;
    }

    QSharedPointer<ka::Document> document;
    int pressedByEnter = 0;
};

TEST_F(TemplateResetTest, ResetAsksBeforeTypedValuesGoAndEnterKeepsThemInEveryTemplateDialog)
{
    auto& prompts = ScriptedPrompts::Instance();
    int withReset = 0;
    int opened = 0;
    int triedInAll = 0;
    for (const QString& kind : ka::TemplateFactory::KindNames()) {
        SCOPED_TRACE(kind.toStdString());
        prompts.Reset();
        std::unique_ptr<QDialog> dialog = Open(kind);
        if (!dialog)
            continue;
        ++opened;
        auto* reset = dialog->findChild<QAbstractButton*>(QStringLiteral("resetButton"));
        withReset += reset != nullptr;
        // The defaults: the form as Reset leaves it (a dialog may open with the last values used).
        if (reset) {
            prompts.AnswerMessage(PromptButton::Yes);
            reset->click();
            prompts.Reset();
        }
        const QStringList defaults = TemplateBase::FormValues(dialog.get());

        if (reset && ResetOf(kind) != Reset::AsksForADieline) {
            const Reset kindOfReset = ResetOf(kind);
            QWidget* changed = ChangeOneValue(*dialog);
            ASSERT_NE(changed, nullptr) << "no field takes a typed value or a choice";
            const std::string name = changed->objectName().toStdString();
            const QStringList edited = TemplateBase::FormValues(dialog.get());
            ASSERT_NE(edited, defaults) << name;
            prompts.Reset();
            if (kindOfReset == Reset::IsAnUndoStep) {
                reset->click();
                EXPECT_TRUE(prompts.Messages().isEmpty()) << name;
                auto* undo = dialog->findChild<QAbstractButton*>(QStringLiteral("undoButton"));
                ASSERT_NE(undo, nullptr);
                undo->click();
                EXPECT_EQ(Joined(*dialog), edited.join(kLines).toStdString()) << name << ": the dialog's Undo brings the value back";
            } else {
                prompts.AnswerMessage(PromptButton::No);
                reset->click();
                ASSERT_EQ(prompts.Messages().size(), 1) << name << ": Reset asks first";
                EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Reset To Defaults"));
                EXPECT_EQ(prompts.Messages()[0].buttons, PromptButton::Yes | PromptButton::No);
                EXPECT_EQ(Joined(*dialog), edited.join(kLines).toStdString()) << name << ": No keeps the value";
                prompts.AnswerMessage(PromptButton::Yes);
                reset->click();
                EXPECT_EQ(prompts.Messages().size(), 2);
                EXPECT_EQ(Joined(*dialog), defaults.join(kLines).toStdString()) << name << ": Yes gives back the defaults";
                if (kindOfReset == Reset::Asks) {
                    reset->click();
                    EXPECT_EQ(prompts.Messages().size(), 2) << name << ": asked again at the defaults";
                }
            }
            EXPECT_EQ(prompts.Unexpected(), 0);
            prompts.Reset();
        }

        // Enter confirms a typed value: no button of the dialog is pressed.
        int tried = 0;
        for (QWidget* field : TypedFields(*dialog)) {
            const QString typed = OtherValue(field);
            if (typed.isEmpty())
                continue;
            const std::string name = field->objectName().toStdString();
            Type(field, typed);
            QTest::keyClick(field, Qt::Key_Enter);
            ++tried;
            ASSERT_TRUE(dialog->isVisible()) << name << ": Enter closed the dialog";
            if (prompts.Messages().isEmpty())
                EXPECT_EQ(Shown(field), typed) << name << ": Enter kept another value";
            // A value the dialog refuses is refused with a word, and the dialog stays.
            prompts.Reset();
        }
        triedInAll += tried;
        EXPECT_EQ(pressedByEnter, 0) << "Enter pressed a button made in code";
        EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), 0) << "Enter added nothing to the scene";
        dialog->reject();
    }
    EXPECT_GE(opened, 25);
    EXPECT_GE(withReset, 20);
    EXPECT_GE(triedInAll, 80) << "fields tried with Enter";
}

// The question as the user meets it in the shipper ("Box (Shipping)" in the library): the toolkit's
// message box over the dialog, whose No (also Escape) keeps the typed width.
TEST_F(TemplateResetTest, TheShippersQuestionKeepsATypedWidth)
{
    std::unique_ptr<QDialog> dialog = Open(QStringLiteral("Box (Shipper Vert)"));
    ASSERT_NE(dialog, nullptr);
    auto* width = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("widthSpinBox"));
    ASSERT_NE(width, nullptr);
    Type(width, QStringLiteral("300"));
    ASSERT_EQ(width->cleanText(), QStringLiteral("300.00"));
    QString title;
    QStringList buttons;
    {
        ka::testing::ShownMessageBoxes shown([&](QMessageBox& box) {
            title = box.windowTitle();
            for (QAbstractButton* button : box.buttons())
                buttons << button->text().remove(QLatin1Char('&'));
            ka::testing::KeepScreenshot(box, QStringLiteral("reset-to-defaults-question.png"));
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        dialog->findChild<QAbstractButton*>(QStringLiteral("resetButton"))->click();
    }
    buttons.sort();
    EXPECT_EQ(title, QStringLiteral("Reset To Defaults"));
    EXPECT_EQ(buttons, (QStringList{"No", "Yes"}));
    EXPECT_EQ(width->cleanText(), QStringLiteral("300.00")) << "Escape is No";
    EXPECT_TRUE(dialog->isVisible());
    ka::testing::KeepScreenshot(*dialog, QStringLiteral("shipper-after-reset-question.png"));
}

// Load of a data file over changed values asks first, as Reset does: No keeps what was typed, Yes
// loads the file, and values as a file left them go without a question.
TEST_F(TemplateResetTest, LoadAsksBeforeChangedValuesGoInEveryDialogWithDataFiles)
{
    auto& prompts = ScriptedPrompts::Instance();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int tried = 0;
    for (const QString& kind : ka::TemplateFactory::KindNames()) {
        SCOPED_TRACE(kind.toStdString());
        prompts.Reset();
        std::unique_ptr<QDialog> dialog = Open(kind);
        if (!dialog)
            continue;
        auto* load = dialog->findChild<QAbstractButton*>(QStringLiteral("loadButton"));
        auto* save = dialog->findChild<QAbstractButton*>(QStringLiteral("saveButton"));
        if (!load || !save || !load->isVisibleTo(dialog.get()) || !load->isEnabled()) {
            dialog->reject();
            continue;
        }
        ++tried;
        // A file of changed values, saved from the dialog.
        ASSERT_NE(ChangeOneValue(*dialog), nullptr);
        const QStringList inFile = TemplateBase::FormValues(dialog.get());
        const QString name = QStringLiteral("record-%1").arg(tried);
        prompts.AnswerFiles({folder.filePath(name)});
        save->click();
        QTest::qWait(0);
        // Saved under the name given, with the kind's ending where the name had none.
        const QStringList saved = QDir(folder.path()).entryList({name + QStringLiteral("*")}, QDir::Files);
        ASSERT_EQ(saved.size(), 1);
        const QString path = folder.filePath(saved[0]);
        ASSERT_TRUE(prompts.Messages().isEmpty()) << qPrintable(prompts.Messages()[0].title);

        // Values as the file holds them: loading it again asks nothing.
        prompts.AnswerFiles({path});
        load->click();
        QTest::qWait(0);
        EXPECT_TRUE(prompts.Messages().isEmpty()) << "asked over values just saved";
        EXPECT_EQ(Joined(*dialog), inFile.join(kLines).toStdString());

        // Changed again: No keeps the change, Yes gives the file's values.
        QWidget* changed = ChangeOneValue(*dialog);
        ASSERT_NE(changed, nullptr);
        const std::string field = changed->objectName().toStdString();
        const QStringList edited = TemplateBase::FormValues(dialog.get());
        ASSERT_NE(edited, inFile) << field;
        prompts.Reset();
        prompts.AnswerFiles({path});
        prompts.AnswerMessage(PromptButton::No);
        load->click();
        ASSERT_EQ(prompts.Messages().size(), 1) << field << ": Load asks first";
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Data Overwrite Warning"));
        EXPECT_EQ(prompts.Messages()[0].buttons, PromptButton::Yes | PromptButton::No);
        EXPECT_EQ(Joined(*dialog), edited.join(kLines).toStdString()) << field << ": No keeps the value";
        prompts.AnswerFiles({path});
        prompts.AnswerMessage(PromptButton::Yes);
        load->click();
        QTest::qWait(0);
        EXPECT_EQ(prompts.Messages().size(), 2);
        EXPECT_EQ(Joined(*dialog), inFile.join(kLines).toStdString()) << field << ": Yes loads the file";
        prompts.AnswerFiles({path});
        load->click();
        QTest::qWait(0);
        EXPECT_EQ(prompts.Messages().size(), 2) << field << ": asked again over the file's values";
        EXPECT_EQ(prompts.Unexpected(), 0);
        dialog->reject();
    }
    EXPECT_GE(tried, 7) << "dialogs with bag data files";
}

} // namespace
