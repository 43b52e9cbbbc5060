/*
 * Drives the flat bottom bag dialog through its own widgets and checks what follows in its fields,
 * its layout scene, its model and the document. The fixture puts the generated template files in
 * the shared data folder once, then gives each test a new document, an empty undo stack and
 * cleared prompts. A test queues the answer to a message or file dialog before the action that
 * opens it, since the prompt is answered while that action runs. Sizes typed into the spin boxes
 * are compared with the protected members that the test subclass opens up. Tests that move a
 * template file away put it back, because the folder is shared by the whole suite.
 */
#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/FlatBottomTemplate.h"
#include "model/UVDataWriter.h"
#include "view/TemplateFactory.h"

#include "BagDialogFixtures.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QUndoStack>

#include <cmath>

namespace {

using ka::testing::ScriptedPrompts;

// The using declarations lift protected members of the base into public view, so a test can
// compare what a spin box shows with the value the dialog stores. The two can differ: a height of
// 300 shown for fill type 2 is stored as about 277.64.
class FlatBottom : public ka::FlatBottomTemplate
{
public:
    // With the default arguments the dialog opens for a new bag. Bytes taken from a model's
    // metadata, together with that model's index in the document, open it again on an existing
    // one.
    explicit FlatBottom(const QSharedPointer<ka::Document>& document, const QByteArray& data = QByteArray(),
                        int index = -1)
        : FlatBottomTemplate(document, false, data, index)
    {
    }
    using TemplateBase::m_artLayout;
    using TemplateBase::m_emptyBounds;
    using TemplateBase::m_fillType;
    using TemplateBase::m_flatHeight;
    using TemplateBase::m_height;
    using TemplateBase::m_lockHeight;
    using TemplateBase::m_mainPanelSpacer;
    using TemplateBase::m_model;
    using TemplateBase::m_pegHeight;
    using TemplateBase::m_pegPos;
    using TemplateBase::m_pegWidth;
    using TemplateBase::m_sidePanelDepth;
    using TemplateBase::m_sidePanelSpacer;
    using TemplateBase::m_tearNotchPosition;
    using TemplateBase::m_tearNotchWidth;
    using TemplateBase::m_topSealHeight;
    using TemplateBase::m_width;

    // Returned by value, so a set kept by a test stays as it was when a later layout switch
    // replaces the model's coordinates. It reads the first mesh without a check and therefore
    // needs a loaded model.
    QVector<QVector3D> UVs() const { return m_model->meshes[0].textureCoords[0]; }
};

QString FlatBottomFolder()
{
    return ka::SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
}

class FlatBottomTemplateTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. The folder has to exist before the copying,
    // and the old file has to go first, because QFile::copy neither creates folders nor
    // overwrites. Files left by an earlier run are thus replaced by the newly generated ones.
    static void SetUpTestSuite()
    {
        const QDir generated(ka::testing::BinaryDir() + QStringLiteral("/generated/Templates/Flexibles"));
        QDir().mkpath(FlatBottomFolder());
        for (const QString& name : generated.entryList(QDir::Files)) {
            QFile::remove(FlatBottomFolder() + QLatin1Char('/') + name);
            QFile::copy(generated.filePath(name), FlatBottomFolder() + QLatin1Char('/') + name);
        }
    }
    void SetUp() override
    {
        document = QSharedPointer<ka::Document>::create(false);
        // The undo stack belongs to the whole process, so steps left by another test would upset
        // the check that accepting adds exactly one.
        ka::AppGlobals::UndoStack()->clear();
        ScriptedPrompts::Instance().Reset();
    }
    // TearDown runs before the fixture's members are destroyed, so the undo steps are dropped
    // while the fixture still holds its document.
    void TearDown() override { ka::AppGlobals::UndoStack()->clear(); }

    QSharedPointer<ka::Document> document;
};

void TypeLength(ka::DoubleSpinBox* box, double mm)
{
    // Setting a value from code does not emit editingFinished, which a spin box sends on Enter or
    // loss of focus. It is emitted by hand here so that the dialog takes the size as if the user
    // had left the field.
    box->SetMetricValue(mm);
    Q_EMIT box->editingFinished();
}

int RedLines(const QGraphicsScene& scene)
{
    // Looks at plain line items alone, so red text, paths or rectangles do not count.
    // QGraphicsScene::items also returns items nested in groups, so grouped lines are found as
    // well.
    int red = 0;
    for (const QGraphicsItem* item : scene.items()) {
        if (const auto* line = qgraphicsitem_cast<const QGraphicsLineItem*>(item))
            red += line->pen().color() == QColor(255, 0, 0) ? 1 : 0;
    }
    return red;
}

/// The model at the dialog's sizes: w wide, h high, the side panel deep, every vertex and UV sound.
void ExpectModelFits(const FlatBottom& bag)
{
    const ka::AABoundingBox& box = bag.m_emptyBounds;
    EXPECT_NEAR(box.maxima.x() - box.minima.x(), bag.m_width, 0.5);
    EXPECT_NEAR(box.maxima.y() - box.minima.y(), bag.m_height, 0.5);
    EXPECT_NEAR(box.maxima.z() - box.minima.z(), bag.m_sidePanelDepth, 0.5);
    // The ASSERT macros return from this helper at the first bad value, which keeps a broken model
    // from printing a failure per vertex. The calling test still goes on after that.
    for (const QVector3D& v : bag.m_model->meshes[0].vertices)
        ASSERT_TRUE(std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()));
    for (const QVector3D& uv : bag.UVs()) {
        ASSERT_GE(uv.x(), 0.0f);
        ASSERT_LE(uv.x(), 1.0f);
        ASSERT_GE(uv.y(), 0.0f);
        ASSERT_LE(uv.y(), 1.0f);
    }
}

TEST_F(FlatBottomTemplateTest, WebLayoutsSizesAndLimits)
{
    FlatBottom bag(document);
    ASSERT_NE(bag.LayoutScene(), nullptr);
    // The parts add up to 2 * 322 + 2 * 12.7 + 97 = 766.4, but the reported width is the whole
    // number 766. The height keeps its fraction: 165 + 50.8 + 2 * 90 + 6.35 = 402.15.
    EXPECT_EQ(bag.ArtworkSize().width(), 766.0);
    EXPECT_NEAR(bag.ArtworkSize().height(), 402.15, 1e-3);
    EXPECT_EQ(bag.CrossLines().size(), 8);
    EXPECT_EQ(bag.AlongLines().size(), 5);
    EXPECT_EQ(RedLines(*bag.LayoutScene()), 2);
    // Line positions keep the fraction that the reported width loses: 766.4 less the 42 of the top
    // seal puts this line at 724.4.
    EXPECT_NEAR(bag.CrossLines()[5].x1(), 2 * 322 + 2 * 12.7 + 97 - 42, 1e-3);
    ExpectModelFits(bag);

    bag.layoutCombo->setCurrentIndex(1);
    EXPECT_EQ(bag.m_artLayout, 1);
    EXPECT_EQ(bag.CrossLines().size(), 7);
    EXPECT_EQ(bag.AlongLines().size(), 5);
    EXPECT_EQ(RedLines(*bag.LayoutScene()), 2);
    // In the second layout the seal line is measured from the other side of its panel: 322 + 12.7
    // + 42 = 376.7.
    EXPECT_NEAR(bag.CrossLines()[3].x1(), 322 + 12.7 + 42, 1e-3);
    ExpectModelFits(bag);

    // The depth sets the side panels; the web grows across by both.
    TypeLength(bag.depthSpinBox, 100.0);
    // The stored side panel is 7.3 less than the typed depth, so 100 gives 92.7. Two such panels
    // make 185.4, and the web height becomes 407.55 instead of 402.15.
    EXPECT_NEAR(bag.m_sidePanelDepth, 92.7f, 1e-4);
    EXPECT_NEAR(bag.ArtworkSize().height(), 165 + 50.8 + 185.4 + 6.35, 1e-3);
    ExpectModelFits(bag);

    // The notch stays inside the top seal.
    bag.tearNotchHeightSpinBox->setValue(6.0);
    // With a notch height of 6 and a top seal of 42, the furthest position is 42 - 6 / 2 = 39. The
    // typed 41 is pulled back to that in both the member and the spin box.
    bag.tearNotchPosSpinBox->setValue(41.0);
    EXPECT_FLOAT_EQ(bag.m_tearNotchPosition, 39.0f);
    EXPECT_DOUBLE_EQ(bag.tearNotchPosSpinBox->value(), 39.0);

    // The top seal may take a quarter of the height (310 / 4 = 77.5), and no more.
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    TypeLength(bag.topSealSpinBox, 80.0);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Error: Value too large"));
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Top Seal cannot be adjusted to more than 25% of the total height!"));
    // A refused value leaves no trace: the member keeps 42 and the spin box is put back to it, so
    // the field and the model still agree.
    EXPECT_EQ(bag.m_topSealHeight, 42.0f);
    EXPECT_DOUBLE_EQ(bag.topSealSpinBox->value(), 42.0);
    TypeLength(bag.topSealSpinBox, 60.0);
    EXPECT_EQ(bag.m_topSealHeight, 60.0f);
    // The count is still the one message from the refused 80, which shows that 60, being below
    // 77.5, went through without a prompt.
    EXPECT_EQ(prompts.Messages().size(), 1);
    ExpectModelFits(bag);
}

TEST_F(FlatBottomTemplateTest, FillTypesSetTheModelHeight)
{
    FlatBottom bag(document);
    TypeLength(bag.widthSpinBox, 150.0);
    // The spacing is moved off its default of 12.7 before the loop, so the first fill type change
    // has something to put back.
    bag.gussetSpinBox->SetMetricValue(10.0);
    struct Case { int index; double ratio; const char* file; };
    // Index 0 comes last because the dialog starts there, and a combo box reports no change when
    // its current index is set again. The ratio turns the typed height into the stored one: 300
    // stays 300 for index 1, becomes about 277.64 for index 2 and about 288.82 for index 0.
    for (const Case& c : {Case{1, 1.0, "/Flat Bottom Bag 01.var"}, Case{2, 298.0 / 322.0, "/Flat Bottom Bag 02.var"},
                          Case{0, 310.0 / 322.0, "/Flat Bottom Bag.tpm"}}) {
        SCOPED_TRACE(c.index);
        bag.option1Combo->setCurrentIndex(c.index);
        EXPECT_EQ(bag.m_fillType, c.index);
        // The sizes the user typed stay; the spacings go back to theirs.
        EXPECT_FLOAT_EQ(bag.m_width, 150.0f);
        EXPECT_FLOAT_EQ(bag.m_mainPanelSpacer, 12.7f);
        TypeLength(bag.heightSpinBox, 300.0);
        EXPECT_NEAR(bag.m_height, 300.0 * c.ratio, 1e-3);
        ExpectModelFits(bag);
    }
}

TEST_F(FlatBottomTemplateTest, ArtworkLayoutsComeWholeFromTheirFiles)
{
    FlatBottom bag(document);
    // Each switch copies a whole set from disk and lays it onto the panels: going back to the
    // first layout gives its coordinates again, whatever came between.
    bag.layoutCombo->setCurrentIndex(1);
    const QVector<QVector3D> second = bag.UVs();
    bag.layoutCombo->setCurrentIndex(0);
    const QVector<QVector3D> first = bag.UVs();
    // The two sets must differ, or the comparisons after the next switches would pass even if
    // switching did nothing.
    EXPECT_NE(first, second);
    bag.layoutCombo->setCurrentIndex(1);
    EXPECT_EQ(bag.UVs(), second);
    bag.layoutCombo->setCurrentIndex(0);
    EXPECT_EQ(bag.UVs(), first);

    // A layout file that cannot be read is reported; the layout shown stays.
    const QString file = FlatBottomFolder() + QStringLiteral("/Flat Bottom Bag UV02.var");
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    bag.layoutCombo->setCurrentIndex(1);
    // The file goes back before the checks, so a failing ASSERT below cannot leave it missing for
    // the tests that follow.
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Template File Error"));
    EXPECT_TRUE(prompts.Messages()[0].text.contains(QStringLiteral("Flat Bottom Bag UV02.var")));
    EXPECT_EQ(bag.layoutCombo->currentIndex(), 0);
    EXPECT_EQ(bag.m_artLayout, 0);
    EXPECT_EQ(bag.UVs(), first);
    EXPECT_EQ(bag.CrossLines().size(), 8);

    // The shipped file holds one coordinate per vertex of the base model.
    ka::UVDataWriter stored;
    ka::LoadSingleObject(FlatBottomFolder() + QStringLiteral("/Flat Bottom Bag UV01.var"), stored);
    EXPECT_EQ(stored.UVs().size(), bag.m_model->meshes[0].vertices.size());
}

TEST_F(FlatBottomTemplateTest, BagDataFilesKeepTheSpacings)
{
    auto& prompts = ScriptedPrompts::Instance();
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("fbd"));
    const QString path = folder + QStringLiteral("/My Bag.fbd");
    FlatBottom bag(document);
    // The fill type is chosen before the spacings, since changing it sets them back to their
    // defaults.
    bag.option1Combo->setCurrentIndex(1);
    bag.layoutCombo->setCurrentIndex(1);
    TypeLength(bag.widthSpinBox, 150.0);
    TypeLength(bag.heightSpinBox, 280.0);
    bag.gussetSpinBox->SetMetricValue(10.0);
    bag.additionalOptionSpinBox->SetMetricValue(5.0);
    bag.tearGroup->setChecked(true);
    bag.leftNotchRadio->click();
    prompts.AnswerFiles({path});
    bag.saveButton->click();
    ASSERT_TRUE(QFileInfo::exists(path));

    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    bag.resetButton->click();
    // Takes the reset question off the record, so that the empty message list checked after
    // loading speaks for the save and the load.
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    // Proves that the reset took hold. Without it the values checked after loading might simply be
    // those typed before the save.
    EXPECT_EQ(bag.m_fillType, 0);
    EXPECT_EQ(bag.option1Combo->currentIndex(), 0);
    EXPECT_EQ(bag.m_width, 165.0f);
    prompts.AnswerFiles({path});
    bag.loadButton->click();
    EXPECT_TRUE(prompts.Messages().isEmpty());
    EXPECT_EQ(bag.option1Combo->currentIndex(), 1);
    EXPECT_EQ(bag.layoutCombo->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(bag.widthSpinBox->value(), 150.0);
    EXPECT_DOUBLE_EQ(bag.heightSpinBox->value(), 280.0);
    EXPECT_FLOAT_EQ(bag.m_height, 280.0f);
    EXPECT_FLOAT_EQ(bag.m_mainPanelSpacer, 10.0f);
    EXPECT_FLOAT_EQ(bag.m_sidePanelSpacer, 5.0f);
    EXPECT_DOUBLE_EQ(bag.gussetSpinBox->value(), 10.0);
    EXPECT_TRUE(bag.tearGroup->isChecked());
    EXPECT_TRUE(bag.leftNotchRadio->isChecked());
    EXPECT_EQ(bag.CrossLines().size(), 7);
    ExpectModelFits(bag);
}

TEST_F(FlatBottomTemplateTest, AcceptAddsOneUndoStepThatReopensByKindCode)
{
    EXPECT_EQ(ka::TemplateFactory::KindNames().value(29), QStringLiteral("Flat Bottom Bag"));
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    // Declared outside the block so that the bytes outlive the dialog that produced them and can
    // open a second one.
    QByteArray stored;
    {
        FlatBottom bag(document);
        TypeLength(bag.widthSpinBox, 150.0);
        bag.gussetSpinBox->SetMetricValue(10.0);
        bag.accept();
        ASSERT_EQ(document->models.size(), 1);
        EXPECT_EQ(stack->count(), 1);
        EXPECT_EQ(stack->text(0), QStringLiteral("Add Template"));
        const ka::Model& added = document->models[0];
        ASSERT_EQ(added.labels.size(), 1);
        EXPECT_EQ(added.labels[0].name, QStringLiteral("Base Artwork"));
        // The label takes its size from the edited bag: 644 + 20 + 97 = 761 wide and 150 + 50.8 +
        // 180 + 6.35 = 387.15 high. The 50.8 does not follow the spacing set to 10.
        EXPECT_NEAR(added.labels[0].width, 2 * 322 + 2 * 10 + 97, 1e-3);
        EXPECT_NEAR(added.labels[0].height, 150 + 50.8 + 180 + 6.35, 1e-3);
        EXPECT_EQ(added.metadata.editableDataType, 29);
        stored = added.metadata.editableData;
        ASSERT_FALSE(stored.isEmpty());
    }
    FlatBottom reopened(document, stored, 0);
    EXPECT_DOUBLE_EQ(reopened.widthSpinBox->value(), 150.0);
    EXPECT_FLOAT_EQ(reopened.m_mainPanelSpacer, 10.0f);

    // One undo empties the document, so the model and its label were added in the same step. Redo
    // has to bring back the label and the kind code too, as reopening depends on the latter.
    stack->undo();
    EXPECT_TRUE(document->models.isEmpty());
    stack->redo();
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].labels.size(), 1);
    EXPECT_EQ(document->models[0].metadata.editableDataType, 29);
}

// Notch, peg and lock lengths are shown in the user's inches and stored in millimetres.
TEST_F(FlatBottomTemplateTest, FeatureFieldsShowAndTakeInches)
{
    // Declared before the dialog, so it is in force while the fields are built and ends after the
    // dialog is gone.
    const ka::testing::InchesScope inches;
    FlatBottom bag(document);
    // A checkable group box disables its children while unchecked, so the three groups are
    // switched on before their fields are used.
    bag.tearGroup->setChecked(true);
    bag.pegGroup->setChecked(true);
    bag.lockGroup->setChecked(true);
    ka::testing::ExpectLengthFieldsInInches({
        {"notch position", bag.tearNotchPosSpinBox, &bag.m_tearNotchPosition},
        {"notch width", bag.tearNotchWidthSpinBox, &bag.m_tearNotchWidth},
        {"peg position", bag.pegPosSpinBox, &bag.m_pegPos},
        {"peg width", bag.pegWidth, &bag.m_pegWidth},
        {"peg height", bag.pegHeight, &bag.m_pegHeight},
        {"lock height", bag.lockHeightSpinBox, &bag.m_lockHeight},
    });
}

TEST_F(FlatBottomTemplateTest, MissingTemplateLeavesOnlyCancel)
{
    const QString file = FlatBottomFolder() + QStringLiteral("/Flat Bottom Bag.tpm");
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    auto& prompts = ScriptedPrompts::Instance();
    // The message comes up inside the constructor, so its answer has to be waiting before the
    // dialog is created.
    prompts.AnswerMessage(ka::PromptButton::Ok);
    {
        FlatBottom bag(document);
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Template File Error"));
        EXPECT_TRUE(bag.cancelButton->isEnabled());
        EXPECT_FALSE(bag.addModelButton->isEnabled());
        // Without a template the dialog must still bear a typed size, a layout change and a direct
        // call of accept, which goes past the disabled button, and must add nothing to the
        // document.
        TypeLength(bag.widthSpinBox, 150.0);
        bag.layoutCombo->setCurrentIndex(1);
        bag.accept();
        EXPECT_TRUE(document->models.isEmpty());
    }
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
}

TEST_F(FlatBottomTemplateTest, Screenshot)
{
    FlatBottom bag(document);
    bag.show();
    // Lets the pending show and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(bag, QStringLiteral("flat-bottom.png"));
    EXPECT_TRUE(bag.isVisible());
}

} // namespace
