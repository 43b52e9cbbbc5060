/*
 * Drives a sachet dialog through its fields, slider and buttons and checks the sheet layout, the
 * seal limits, the saved files and the accepted model. Prompts and file choices are answered from
 * the shared ScriptedPrompts, so an answer has to be queued before the action that asks for it.
 * The fixture's document and the global undo stack outlive a dialog, which lets a test close one
 * and look at what it left behind.
 */
#include "BagDialogFixtures.h"

#include "templates/SachetTemplate.h"

#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

using ka::testing::Enter;
using ka::testing::ExpectShapedBody;
using ka::testing::Flexibles;
using ka::testing::ReadLayout;
using ka::testing::ScriptedPrompts;
using ka::testing::Xs;

using SachetTemplateTest = ka::testing::BagDialogTest;

// Makes inherited template state public, so that a test can compare a field with the value behind
// it. The defaults, no data and index -1, open a new sachet; the stored data of an accepted model
// and its index reopen that one.
class Sachet : public ka::SachetTemplate
{
public:
    explicit Sachet(const QSharedPointer<ka::Document>& document, const QByteArray& data = QByteArray(), int index = -1)
        : SachetTemplate(document, false, data, index)
    {
    }
    using TemplateBase::m_emptyBounds;
    using TemplateBase::m_filledBounds;
    using TemplateBase::m_leftSealWidth;
    using TemplateBase::m_model;
    using TemplateBase::m_rightSealWidth;
    using TemplateBase::m_tearNotchLocation;
};

TEST_F(SachetTemplateTest, LayoutSideSealLimitsAndNotchButtons)
{
    Sachet sachet(document);
    ExpectShapedBody(*sachet.m_model, sachet.m_emptyBounds, sachet.m_filledBounds, 100.0f, 120.0f, 0.0f);
    auto items = ReadLayout(*sachet.LayoutScene());
    // The web is one unit larger than the sheet each way: two panels of 100 give 201, a height of
    // 120 gives 121. Seals of 5 then put lines at 5 and 201 - 5 = 196, at 100.5 - 5 and 100.5 + 5
    // about the middle, and at 121 - 5 = 116.
    EXPECT_EQ(items.web.size(), QSizeF(201, 121));
    EXPECT_EQ(items.horizontal[qRgb(255, 0, 0)], 5.0);
    EXPECT_EQ(items.horizontal[qRgb(0, 255, 0)], 116.0);
    EXPECT_EQ(Xs(items, qRgb(0, 255, 255)), (std::vector<qreal>{5.0, 196.0}));
    EXPECT_EQ(Xs(items, qRgb(255, 0, 255)), (std::vector<qreal>{95.5, 105.5}));
    EXPECT_EQ(Xs(items, qRgb(0, 0, 0)), (std::vector<qreal>{100.5}));
    EXPECT_TRUE(Xs(items, qRgb(0, 0, 255)).empty());

    auto& prompts = ScriptedPrompts::Instance();
    Enter(sachet.leftSealSpinBox, 25.0);
    EXPECT_EQ(sachet.m_leftSealWidth, 25.0f);
    Enter(sachet.rightSealSpinBox, 25.0);
    EXPECT_EQ(sachet.m_rightSealWidth, 25.0f);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    // The limit is a quarter of the width, here 25, and is itself still taken. Each refusal uses
    // up one queued answer and puts the seal back to its last accepted width.
    Enter(sachet.leftSealSpinBox, 25.01);
    Enter(sachet.rightSealSpinBox, 25.01);
    ASSERT_EQ(prompts.Messages().size(), 2);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Error: Value too large"));
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Left Seal cannot be adjusted to more than 25% of the total width!"));
    EXPECT_EQ(prompts.Messages()[1].text, QStringLiteral("right Seal cannot be adjusted to more than 25% of the total width!"));
    EXPECT_EQ(sachet.m_leftSealWidth, 25.0f);
    EXPECT_DOUBLE_EQ(sachet.rightSealSpinBox->value(), 25.0);

    sachet.show();
    sachet.tabWidget->setCurrentIndex(2);
    // Qt's click() does nothing on a disabled button, so the group is checked before its radio
    // buttons are clicked.
    sachet.tearGroup->setChecked(true);
    sachet.rightNotchRadio->click();
    EXPECT_EQ(sachet.m_tearNotchLocation, 2);
    EXPECT_FALSE(sachet.bothNotchRadio->isChecked());
    sachet.leftNotchRadio->click();
    EXPECT_EQ(sachet.m_tearNotchLocation, 1);
    EXPECT_FALSE(sachet.rightNotchRadio->isChecked());
    ka::testing::KeepScreenshot(sachet, QStringLiteral("sachet.png"));
}

TEST_F(SachetTemplateTest, FilesAcceptAndReopen)
{
    auto& prompts = ScriptedPrompts::Instance();
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("shd")) + QStringLiteral("/Dose.shd");
    QByteArray stored;
    {
        Sachet sachet(document);
        Enter(sachet.widthSpinBox, 80.0);
        Enter(sachet.leftSealSpinBox, 8.0);
        Enter(sachet.topSealSpinBox, 9.0);
        sachet.tearGroup->setChecked(true);
        sachet.rightNotchRadio->click();
        sachet.fillSlider->setValue(20);
        prompts.AnswerFiles({path});
        sachet.saveButton->click();
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        sachet.resetButton->click();
        // The confirmation of the reset is dropped from the record, so that the later check for no
        // messages covers the save and the load alone.
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        EXPECT_DOUBLE_EQ(sachet.widthSpinBox->value(), 100.0);
        prompts.AnswerFiles({path});
        sachet.loadButton->click();
        EXPECT_DOUBLE_EQ(sachet.widthSpinBox->value(), 80.0);
        EXPECT_DOUBLE_EQ(sachet.leftSealSpinBox->value(), 8.0);
        EXPECT_DOUBLE_EQ(sachet.topSealSpinBox->value(), 9.0);
        EXPECT_TRUE(sachet.rightNotchRadio->isChecked());
        EXPECT_EQ(sachet.fillSlider->value(), 20);
        EXPECT_TRUE(prompts.Messages().isEmpty());
        sachet.accept();
        ASSERT_EQ(document->models.size(), 1);
        EXPECT_EQ(document->models[0].metadata.editableDataType, 1);
        stored = document->models[0].metadata.editableData;
    }
    // Index 0 is where the accepted model sits in the document. One undo then has to empty the
    // document, so the reopening itself may not add a step.
    Sachet reopened(document, stored, 0);
    EXPECT_DOUBLE_EQ(reopened.widthSpinBox->value(), 80.0);
    ka::AppGlobals::UndoStack()->undo();
    EXPECT_TRUE(document->models.isEmpty());
}

TEST_F(SachetTemplateTest, MissingTemplateIsReportedAndNothingFails)
{
    const QString file = Flexibles() + QStringLiteral("/Sachet.tpm");
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    {
        // The constructor itself reports the missing file, which is why the answer was queued
        // before it.
        Sachet sachet(document);
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Template File Error"));
        EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Sachet Template file not found!"));
        Enter(sachet.leftSealSpinBox, 10.0);
        sachet.rightNotchRadio->click();
        sachet.accept();
        EXPECT_TRUE(document->models.isEmpty());
        EXPECT_TRUE(sachet.cancelButton->isEnabled());
    }
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
}

} // namespace
