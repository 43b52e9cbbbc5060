/*
 * Drives the pillow bag dialog through its widgets, as a user would, and compares the result with
 * the parameters, the layout scene, the mesh, the files and the undo stack. The Pillow subclass
 * opens the inherited parameters to the tests, while the shared fixture supplies the document.
 * Message boxes and file choosers are answered by the ScriptedPrompts singleton, so an answer has
 * to be queued before the action that asks. Templates are read from a folder on disk, which two
 * tests change and put back. Application settings and the undo stack are shared as well, so the
 * order of steps within a test matters.
 */
#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/BagTemplateInfo.h"
#include "templates/PillowTemplate.h"

#include "BagDialogFixtures.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMetaMethod>
#include <QSettings>
#include <QUndoStack>

#include <cmath>
#include <map>

namespace {

using ka::testing::Enter;
using ka::testing::ExpectShapedBody;
using ka::testing::Flexibles;
using ka::testing::LayoutItems;
using ka::testing::ReadLayout;
using ka::testing::ScriptedPrompts;
using ka::testing::Xs;

using PillowTemplateTest = ka::testing::BagDialogTest;

/// The dialog with its parameters in reach.
class Pillow : public ka::PillowTemplate
{
public:
    // The defaults open a fresh bag. Stored data takes effect just together with a model index;
    // with -1 it is ignored, which the undo test relies on.
    explicit Pillow(const QSharedPointer<ka::Document>& document, const QByteArray& data = QByteArray(), int index = -1)
        : PillowTemplate(document, false, data, index)
    {
    }
    using TemplateBase::m_bottomSealHeight;
    using TemplateBase::m_emptyBounds;
    using TemplateBase::m_fillAmount;
    using TemplateBase::m_fillType;
    using TemplateBase::m_filledBounds;
    using TemplateBase::m_height;
    using TemplateBase::m_internalUpdate;
    using TemplateBase::m_model;
    using TemplateBase::m_pegPos;
    using TemplateBase::m_rearSealWidth;
    using TemplateBase::m_sideDepth;
    using TemplateBase::m_templateFile;
    using TemplateBase::m_tearNotchPosition;
    using TemplateBase::m_topSealHeight;
    using TemplateBase::m_width;
    using TemplateBase::m_lockHeight;
    using TemplateBase::m_lockPos;
    using TemplateBase::m_cranulationHeight;
    using TemplateBase::m_cranulationWidth;
    using TemplateBase::m_pegHeight;
    using TemplateBase::m_pegWidth;
    using TemplateBase::m_tearNotchHeight;
    using TemplateBase::m_tearNotchWidth;
};

// Works through the arithmetic of the unfolded web for a bag 140 wide and 200 high with a 10 wide
// rear seal. The web is 2 * 140 + 2 * 10 = 300 by 200, and the measured rectangle is 1 larger each
// way.
TEST_F(PillowTemplateTest, LayoutOfTheFlatWeb)
{
    Pillow pillow(document);
    ASSERT_NE(pillow.LayoutScene(), nullptr);
    // The items describe the scene at the moment of reading, so each edit below is followed by a
    // new reading.
    LayoutItems items = ReadLayout(*pillow.LayoutScene());
    EXPECT_EQ(items.web.size(), QSizeF(301, 201));
    EXPECT_EQ(items.horizontal[qRgb(255, 0, 0)], 14.0);
    EXPECT_EQ(items.horizontal[qRgb(0, 255, 0)], 187.0);
    // The first line lies one seal width in from the left edge, the second one seal width in from
    // the measured right edge: 301 - 10 = 291.
    EXPECT_EQ(Xs(items, qRgb(0, 0, 255)), (std::vector<qreal>{10.0, 291.0}));
    // The folds at 85 and 225 are one bag width of 140 apart, while the line at 20 lies two seal
    // widths in.
    EXPECT_EQ(Xs(items, qRgb(0, 0, 0)), (std::vector<qreal>{20.0, 85.0, 225.0}));
    // The marker is as wide as the rear seal and centred on the measured height: 96.5 plus half of
    // 8 is 100.5, half of 201.
    EXPECT_EQ(items.marker, QRectF(0, 96.5, 10, 8));

    // Without a rear seal the style number is 0: folds at w/2 and W - w/2, an empty marker.
    Enter(pillow.rearSealSpinBox, 0.0);
    items = ReadLayout(*pillow.LayoutScene());
    // With no seal the web is just twice the width, 280 plus 1. The folds follow as 140 / 2 = 70
    // and 280 - 70 = 210.
    EXPECT_EQ(items.web.size(), QSizeF(281, 201));
    EXPECT_EQ(Xs(items, qRgb(0, 0, 0)), (std::vector<qreal>{70.0, 210.0}));
    EXPECT_EQ(items.marker, QRectF(280, 96.5, 0, 8));

    // A lap seal joins the edges over one seal width: 2w + r.
    Enter(pillow.rearSealSpinBox, 10.0);
    // Index 4 is the first lap seal. The overlap is counted once instead of twice, so the web is
    // 280 + 10 = 290, measured as 291.
    pillow.rearSealStyleCombo->setCurrentIndex(4);
    items = ReadLayout(*pillow.LayoutScene());
    EXPECT_EQ(items.web.width(), 291.0);
}

// The steps build on one another: the 50 typed first is what makes the lower height fail later,
// and the width of 150 set midway enters the last clamp.
TEST_F(PillowTemplateTest, LimitsPresetsAndClamps)
{
    Pillow pillow(document);
    auto& prompts = ScriptedPrompts::Instance();
    // A quarter of the height of 200 is exactly 50, and the limit is inclusive: 50 passes without
    // a message and 50.01 is refused.
    Enter(pillow.topSealSpinBox, 50.0);
    EXPECT_EQ(pillow.m_topSealHeight, 50.0f);
    EXPECT_TRUE(prompts.Messages().isEmpty());

    prompts.AnswerMessage(ka::PromptButton::Ok);
    Enter(pillow.topSealSpinBox, 50.01);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Error: Value too large"));
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Top Seal cannot be adjusted to more than 25% of the total height!"));
    // Refusal has to restore both sides, the parameter and the number in the field, or the two
    // would disagree from here on.
    EXPECT_EQ(pillow.m_topSealHeight, 50.0f);
    EXPECT_DOUBLE_EQ(pillow.topSealSpinBox->value(), 50.0);

    // A height below four seals would turn the bag inside out: refused, the old height kept.
    prompts.AnswerMessage(ka::PromptButton::Ok);
    // The top seal is still 50, but a quarter of 150 is just 37.5. The same rule is thus enforced
    // from the height side, by refusing the height rather than shrinking the seal.
    Enter(pillow.heightSpinBox, 150.0);
    ASSERT_EQ(prompts.Messages().size(), 2);
    EXPECT_EQ(prompts.Messages()[1].title, QStringLiteral("Error: Value too large"));
    EXPECT_EQ(pillow.m_height, 200.0f);
    EXPECT_DOUBLE_EQ(pillow.heightSpinBox->value(), 200.0);
    // Brings the seal back to 14, the value the preset below is expected to leave alone.
    Enter(pillow.topSealSpinBox, 14.0);

    // Square keeps the sizes typed before and brings its depth.
    Enter(pillow.widthSpinBox, 150.0);
    // Choosing a fill type also switches the template file and shows or hides the depth field,
    // without touching sizes that were already entered.
    pillow.option2Combo->setCurrentIndex(3);
    EXPECT_EQ(pillow.m_sideDepth, 41.5f);
    // The dialog is never shown in this test, so isVisible would be false for all its children.
    // isHidden reports whether the frame itself was hidden.
    EXPECT_FALSE(pillow.depthFrame->isHidden());
    EXPECT_EQ(pillow.m_width, 150.0f);
    EXPECT_EQ(pillow.m_topSealHeight, 14.0f);
    EXPECT_TRUE(pillow.m_templateFile.endsWith(QLatin1String("/Pillow 03.var")));
    pillow.option2Combo->setCurrentIndex(1);
    EXPECT_TRUE(pillow.depthFrame->isHidden());
    EXPECT_EQ(pillow.m_width, 150.0f);

    // A peg style whose hole is taller than the hole's position moves it to 5.
    pillow.pegGroup->setChecked(true);
    // The position of 7 suits the first style. The second brings a larger hole, 25.4 wide, and the
    // position has to move with it in the parameter and in the field.
    EXPECT_FLOAT_EQ(pillow.m_pegPos, 7.0f);
    pillow.pegStyleCombo->setCurrentIndex(1);
    EXPECT_EQ(pillow.m_pegPos, 5.0f);
    EXPECT_DOUBLE_EQ(pillow.pegWidth->value(), 25.4);
    EXPECT_DOUBLE_EQ(pillow.pegPosSpinBox->value(), 5.0);

    // The notch stays on the bag: at most w minus the notch width.
    pillow.tearGroup->setChecked(true);
    // The width is 150 and the notch 3 wide, so 400 is cut to 147. Unlike the seal limit this
    // happens silently: no answer is queued for a message.
    pillow.tearNotchPosSpinBox->setValue(400.0);
    EXPECT_EQ(pillow.m_tearNotchPosition, 147.0f);
    EXPECT_DOUBLE_EQ(pillow.tearNotchPosSpinBox->value(), 147.0);
}

// Guards against rounding drift. 14 mm is 0.5512 in, shown with three decimals as 0.551, and
// converting that back gives 13.995 mm. Leaving a field without typing must therefore not write
// the displayed number into the parameter.
TEST_F(PillowTemplateTest, UntouchedFieldInInchesChangesNothing)
{
    // Has to come before the dialog, which sets up its fields for the unit in force, and needs a
    // name so that it lives until the end of the test.
    const ka::testing::InchesScope inches;
    Pillow pillow(document);
    EXPECT_EQ(pillow.topSealSpinBox->decimals(), 3);
    EXPECT_EQ(pillow.tearNotchPosSpinBox->decimals(), 2);
    // A copy by value: QVector shares its data until one side changes, so a rebuilt mesh cannot
    // alter what is held here.
    const QVector<QVector3D> before = pillow.m_model->meshes[0].vertices;
    // Emitting the signal by hand imitates a user who enters the field and leaves it with the
    // number unchanged.
    Q_EMIT pillow.topSealSpinBox->editingFinished();
    Q_EMIT pillow.heightSpinBox->editingFinished();
    EXPECT_EQ(pillow.m_topSealHeight, 14.0f);
    EXPECT_EQ(pillow.m_height, 200.0f);
    EXPECT_EQ(pillow.m_model->meshes[0].vertices, before);
}

// The notch, peg, cranulation and lock fields show their lengths in the user's inches and store
// what is typed there in millimetres, as the size and seal fields do.
TEST_F(PillowTemplateTest, FeatureFieldsShowAndTakeInches)
{
    const ka::testing::InchesScope inches;
    Pillow pillow(document);
    // A group that is off disables its fields, so all four are switched on before their values are
    // shown or typed.
    pillow.tearGroup->setChecked(true);
    pillow.pegGroup->setChecked(true);
    pillow.cranulationsGroup->setChecked(true);
    pillow.lockGroup->setChecked(true);
    pillow.show();
    for (int page : {2, 3}) {
        pillow.tabWidget->setCurrentIndex(page);
        ka::testing::KeepScreenshot(pillow, QStringLiteral("pillow-inches-%1.png").arg(page));
    }
    // Each row pairs a field with the address of its parameter, so the displayed number and the
    // stored one can be compared directly. The addresses point into the dialog, which has to
    // outlive the call.
    ka::testing::ExpectLengthFieldsInInches({
        {"notch position", pillow.tearNotchPosSpinBox, &pillow.m_tearNotchPosition},
        {"notch width", pillow.tearNotchWidthSpinBox, &pillow.m_tearNotchWidth},
        {"notch height", pillow.tearNotchHeightSpinBox, &pillow.m_tearNotchHeight},
        {"peg position", pillow.pegPosSpinBox, &pillow.m_pegPos},
        {"peg width", pillow.pegWidth, &pillow.m_pegWidth},
        {"peg height", pillow.pegHeight, &pillow.m_pegHeight},
        {"cranulation width", pillow.cranulationWidthSpinBox, &pillow.m_cranulationWidth},
        {"cranulation height", pillow.cranulationHeightSpinBox, &pillow.m_cranulationHeight},
        {"lock position", pillow.lockPosSpinBox, &pillow.m_lockPos},
        {"lock height", pillow.lockHeightSpinBox, &pillow.m_lockHeight},
    });
}

// Runs the four fill types on one dialog, so each body is built over the one before it. The
// expected 140 and 200 are the default width and height, which a change of type must not disturb.
TEST_F(PillowTemplateTest, EveryFillTypeFillsToTheTypedSize)
{
    Pillow pillow(document);
    for (int fillType = 0; fillType < 4; ++fillType) {
        SCOPED_TRACE(fillType);
        // The combo already stands at 0, so the first round emits no change and checks the body as
        // the constructor left it.
        pillow.option2Combo->setCurrentIndex(fillType);
        ExpectShapedBody(*pillow.m_model, pillow.m_emptyBounds, pillow.m_filledBounds, 140.0f, 200.0f, 0.0f);
    }
}

// First saves a bag, resets the dialog and loads the bag again, then uses that saved file as the
// pattern for records that must be turned down. The second half depends on the file the first half
// wrote.
TEST_F(PillowTemplateTest, BagDataFilesRoundTripAndForeignRecordsAreRefused)
{
    auto& prompts = ScriptedPrompts::Instance();
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("pbd"));
    const QString path = folder + QStringLiteral("/My Pillow.pbd");
    {
        Pillow pillow(document);
        // The values chosen here differ from the defaults, as otherwise a field that load forgot
        // would still look right after the reset.
        pillow.option2Combo->setCurrentIndex(3);
        Enter(pillow.widthSpinBox, 160.0);
        Enter(pillow.heightSpinBox, 220.0);
        Enter(pillow.topSealSpinBox, 20.0);
        Enter(pillow.bottomSealSpinBox, 12.0);
        Enter(pillow.rearSealSpinBox, 8.0);
        pillow.rearSealStyleCombo->setCurrentIndex(2);
        pillow.topSealStyleCombo->setCurrentIndex(3);
        pillow.fillSlider->setValue(40);
        pillow.tearGroup->setChecked(true);
        pillow.tearNotchShapeCombo->setCurrentIndex(1);
        pillow.pegGroup->setChecked(true);
        pillow.pegStyleCombo->setCurrentIndex(2);
        pillow.lockGroup->setChecked(true);
        pillow.lockHeightSpinBox->setValue(9.0);
        pillow.option1Combo->setCurrentIndex(1);
        // The chooser's answer is queued before the click, because saving asks for the path while
        // the click is being handled.
        prompts.AnswerFiles({path});
        pillow.saveButton->click();
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(ka::AppGlobals::Settings()->value(QStringLiteral("BagTemplate/lastsavefolder")).toString(), folder);

        // Reset asks for confirmation first. Going back to the defaults in between is what proves
        // that the values checked afterwards came from the file.
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        pillow.resetButton->click();
        // Takes the reset question off the record, so that the empty message list at the end of
        // the block speaks for saving and loading alone.
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        EXPECT_EQ(pillow.option2Combo->currentIndex(), 0);
        EXPECT_EQ(pillow.m_width, 140.0f);
        prompts.AnswerFiles({path});
        pillow.loadButton->click();
        EXPECT_EQ(pillow.option2Combo->currentIndex(), 3);
        EXPECT_FALSE(pillow.depthFrame->isHidden());
        EXPECT_DOUBLE_EQ(pillow.widthSpinBox->value(), 160.0);
        EXPECT_DOUBLE_EQ(pillow.heightSpinBox->value(), 220.0);
        EXPECT_DOUBLE_EQ(pillow.topSealSpinBox->value(), 20.0);
        EXPECT_DOUBLE_EQ(pillow.bottomSealSpinBox->value(), 12.0);
        EXPECT_DOUBLE_EQ(pillow.rearSealSpinBox->value(), 8.0);
        EXPECT_EQ(pillow.rearSealStyleCombo->currentIndex(), 2);
        EXPECT_EQ(pillow.topSealStyleCombo->currentIndex(), 3);
        EXPECT_EQ(pillow.fillSlider->value(), 40);
        EXPECT_TRUE(pillow.tearGroup->isChecked());
        EXPECT_EQ(pillow.tearNotchShapeCombo->currentIndex(), 1);
        EXPECT_TRUE(pillow.pegGroup->isChecked());
        EXPECT_EQ(pillow.pegStyleCombo->currentIndex(), 2);
        EXPECT_TRUE(pillow.lockGroup->isChecked());
        EXPECT_DOUBLE_EQ(pillow.lockHeightSpinBox->value(), 9.0);
        EXPECT_EQ(pillow.option1Combo->currentIndex(), 1);
        EXPECT_TRUE(prompts.Messages().isEmpty());
    }

    // Records of another kind, with choices out of range, or damaged: refused with the defaults.
    const auto record = [&](const QString& name, const std::function<void(ka::BagTemplateInfo&)>& edit) {
        // Starts from the good file and changes one thing, so a refusal can be traced to that
        // single edit. The edit has to follow SetData, which would otherwise overwrite it. The
        // path of the new file is returned.
        ka::BagTemplateWriter writer;
        ka::BagTemplateWriter saved;
        ka::LoadSingleObject(path, saved);
        writer.SetData(saved.data);
        edit(writer.data);
        const QString file = folder + QLatin1Char('/') + name;
        ka::SaveSingleObject(file, writer);
        return file;
    };
    // Begins like an archive but continues with plain text, so looking at the opening characters
    // is not enough to accept it.
    QFile damaged(folder + QStringLiteral("/damaged.pbd"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("!PAK not really");
    damaged.close();
    // A file that a newer archive version wrote, and that this one cannot read.
    QFile newer(folder + QStringLiteral("/newer.pbd"));
    ASSERT_TRUE(newer.open(QIODevice::WriteOnly));
    // The explicit length of 8 is needed because the data contains zero bytes; without it the
    // array would end at the first of them. The 40 filler bytes give the file a body after its
    // header.
    newer.write(QByteArray("\x21\x50\x41\x4b\x00\x00\x00\x09", 8) + QByteArray(40, '\x7f'));
    newer.close();
    const QString otherKind = QStringLiteral("The file holds the data of another kind of bag.");
    const QString badValues = QStringLiteral("The file is damaged or holds values this bag cannot take.");
    // The files are written while this list is being built, before the dialog opens. Fill type 9
    // lies outside the four choices, 0 to 3. A NaN width needs a check of its own, because
    // comparisons such as w < min and w > max are both false for it.
    const QVector<QPair<QString, QString>> refused{
        {record(QStringLiteral("gusset.pbd"),
                [](ka::BagTemplateInfo& i) { i.m_templateType = 3, i.m_templateFile = QStringLiteral("Gusseted Bag.tpm"); }),
         otherKind},
        {record(QStringLiteral("fill.pbd"), [](ka::BagTemplateInfo& i) { i.m_fillType = 9; }), badValues},
        {record(QStringLiteral("seal.pbd"), [](ka::BagTemplateInfo& i) { i.m_rearSealType = 40; }), badValues},
        {record(QStringLiteral("nan.pbd"), [](ka::BagTemplateInfo& i) { i.m_width = std::nanf(""); }), badValues},
        {damaged.fileName(), badValues},
        {newer.fileName(), QStringLiteral("The file was written by a newer version of the program.")},
    };
    // One dialog takes all the refusals in turn, so a file that left something behind would spoil
    // the checks of the next.
    Pillow pillow(document);
    for (const auto& [file, reason] : refused) {
        SCOPED_TRACE(file.toStdString());
        // Clears the messages of the previous round; the count of exactly 1 below depends on it.
        prompts.Reset();
        prompts.AnswerFiles({file});
        prompts.AnswerMessage(ka::PromptButton::Ok);
        pillow.loadButton->click();
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Load Bag Data Failed"));
        EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Failed to load the requested bag data file. ") + reason);
        // A refused file must not be applied in part: size, fill type and template stay at the
        // defaults, and the update guard is released even though loading failed.
        EXPECT_EQ(pillow.m_width, 140.0f);
        EXPECT_EQ(pillow.m_fillType, 0);
        EXPECT_TRUE(pillow.m_templateFile.endsWith(QLatin1String("/Pillow.tpm")));
        EXPECT_FALSE(pillow.m_internalUpdate);
    }

    // A stored guard flag is never taken over, and a record without a fill amount fills fully.
    const QString guarded = record(QStringLiteral("guard.pbd"), [](ka::BagTemplateInfo& i) { i.m_internalUpdate = true; });
    prompts.Reset();
    prompts.AnswerFiles({guarded});
    pillow.loadButton->click();
    EXPECT_FALSE(pillow.m_internalUpdate);
    // The width of 160 from the saved bag shows that this record really was loaded, so the cleared
    // flag above does not merely come from a refusal.
    EXPECT_EQ(pillow.m_width, 160.0f);
    EXPECT_EQ(ka::BagTemplateInfo().m_fillAmount, 1.0f);
}

// Follows a bag from the dialog into the document, out again through its stored data, and through
// undo and redo. The count of 1 expects the application's undo stack to be empty at the start.
TEST_F(PillowTemplateTest, AcceptAddsOneUndoStepThatReopensTheDialog)
{
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    QByteArray stored;
    {
        Pillow pillow(document);
        Enter(pillow.widthSpinBox, 120.0);
        pillow.fillSlider->setValue(55);
        pillow.pegGroup->setChecked(true);
        pillow.accept();
        ASSERT_EQ(document->models.size(), 1);
        EXPECT_EQ(stack->count(), 1);
        EXPECT_EQ(stack->text(0), QStringLiteral("Add Template"));
        const ka::Model& added = document->models[0];
        ASSERT_EQ(added.labels.size(), 1);
        EXPECT_EQ(added.labels[0].name, QStringLiteral("Base Artwork"));
        EXPECT_EQ(added.metadata.editableDataType, 0);
        // Copied out here because undo later removes the model that holds it. The copy serves to
        // reopen the dialog and to compare the model after redo.
        stored = added.metadata.editableData;
        ASSERT_FALSE(stored.isEmpty());
        // Accepting also stores the window geometry in the settings.
        EXPECT_FALSE(ka::AppGlobals::Settings()->value(QStringLiteral("Templates/PillowGeom")).toByteArray().isEmpty());
    }
    // Index 0 names the model just added, so the dialog takes over its data: width 120, fill 55
    // and the peg switched on.
    Pillow reopened(document, stored, 0);
    EXPECT_DOUBLE_EQ(reopened.widthSpinBox->value(), 120.0);
    EXPECT_EQ(reopened.fillSlider->value(), 55);
    EXPECT_TRUE(reopened.pegGroup->isChecked());
    // Data given without an index is not applied.
    Pillow fresh(document, stored, -1);
    EXPECT_DOUBLE_EQ(fresh.widthSpinBox->value(), 140.0);

    // The two dialogs opened above were never accepted, so the step on top of the stack is still
    // the one that added the model.
    stack->undo();
    EXPECT_TRUE(document->models.isEmpty());
    stack->redo();
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].labels.size(), 1);
    // Redo has to bring back the editable data byte for byte; without it the model could no longer
    // be opened in the dialog.
    EXPECT_EQ(document->models[0].metadata.editableData, stored);
    EXPECT_EQ(document->models[0].metadata.editableDataType, 0);
}

// Moves the template aside, so the constructor itself runs into the error. The file has to be put
// back at the end because later tests load the same one.
TEST_F(PillowTemplateTest, MissingTemplateLeavesOnlyCancel)
{
    const QString file = Flexibles() + QStringLiteral("/Pillow.tpm");
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    auto& prompts = ScriptedPrompts::Instance();
    // Queued before the dialog exists, since the message appears during construction.
    prompts.AnswerMessage(ka::PromptButton::Ok);
    {
        Pillow pillow(document);
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Template File Error"));
        EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Pillow Template file not found!"));
        EXPECT_TRUE(pillow.cancelButton->isEnabled());
        // The casts give the list a single element type; the compiler cannot deduce one from
        // pointers to different widget classes.
        for (QWidget* w : {static_cast<QWidget*>(pillow.addModelButton), static_cast<QWidget*>(pillow.widthSpinBox),
                           static_cast<QWidget*>(pillow.resetButton), static_cast<QWidget*>(pillow.loadButton),
                           static_cast<QWidget*>(pillow.tabWidget)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        // setValue and accept also work on disabled widgets when called from code, so this checks
        // that a dialog without a model survives edits and that accepting it adds neither a model
        // nor an undo step.
        Enter(pillow.widthSpinBox, 150.0);
        pillow.fillSlider->setValue(20);
        pillow.accept();
        EXPECT_TRUE(document->models.isEmpty());
        EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), 0);
    }
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
}

// Differs from the missing file in the wording: the file is there but cannot be parsed, and the
// message names its path.
TEST_F(PillowTemplateTest, DamagedTemplateIsReportedUnreadable)
{
    const QString file = Flexibles() + QStringLiteral("/Pillow.tpm");
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    {
        // The inner block closes the file and so flushes it to disk before the dialog reads it.
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a model");
    }
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    {
        Pillow pillow(document);
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].text,
                  QStringLiteral("Pillow Template file could not be read!\nNot a valid file %1").arg(file));
        EXPECT_FALSE(pillow.addModelButton->isEnabled());
    }
    // The damaged file has to go first, because QFile::rename does not overwrite an existing file
    // and returns false.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
}

// Qt connects slots named on_object_signal at run time, and a wrong name costs just a warning
// there. This test repeats the matching by hand and turns a mistyped object or signal into a
// failure.
TEST_F(PillowTemplateTest, EverySlotHasItsSignal)
{
    Pillow pillow(document);
    const QMetaObject* meta = &ka::PillowTemplate::staticMetaObject;
    // Using slots as a variable name requires Qt's keyword macros to be switched off; otherwise
    // the preprocessor would replace the word.
    int slots = 0;
    // Starting at 0 takes in the methods inherited from the base classes, so slots declared there
    // are checked too.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QByteArray signature = method.methodSignature();
        if (!signature.startsWith("on_"))
            continue;
        ++slots;
        // Searches backwards from the bracket for the last underscore, since object names such as
        // diffuseColorWidget_3 contain some themselves. In "on_resetButton_clicked()" it is found
        // at 14, so the object is the 11 characters from 3, "resetButton", and the signal is
        // "clicked()".
        const int split = signature.lastIndexOf('_', signature.indexOf('('));
        const QString object = QString::fromLatin1(signature.mid(3, split - 3));
        const QByteArray signal = signature.mid(split + 1);
        QObject* sender = pillow.findChild<QObject*>(object);
        ASSERT_NE(sender, nullptr) << signature.constData();
        // The signal is looked up with its argument list, so a slot whose parameters match no
        // signal of the sender fails as well.
        EXPECT_GE(sender->metaObject()->indexOfSignal(signal.constData()), 0) << signature.constData();
    }
    // The loop passes over names without the prefix, so a slot that lost its "on_" would go
    // unnoticed there. The fixed count catches it and has to be raised when a slot is added.
    EXPECT_EQ(slots, 32);
    pillow.show();
    pillow.tabWidget->setCurrentIndex(1);
    ka::testing::KeepScreenshot(pillow, QStringLiteral("pillow-seals.png"));
    pillow.tabWidget->setCurrentIndex(0);
    ka::testing::KeepScreenshot(pillow, QStringLiteral("pillow.png"));
}

} // namespace
