/*
 * Exercises the gusset and quatro bag dialogs by working their widgets and reading back the layout
 * scene, the model bounds and the document. Sizes, seals and styles are entered first, then
 * carried through a bag file, through reset and through the bytes stored on an accepted model. The
 * gusset tests type their values into the dialog, while the quatro test mostly edits a saved
 * record and opens a dialog on it, which reaches states directly from data. Both use the same
 * fixture and the shared scripted prompts, whose answers must be queued before the click or edit
 * that needs them.
 */
#include "BagDialogFixtures.h"

#include "model/SingleObjectFile.h"
#include "templates/BagTemplateInfo.h"
#include "templates/GussetTemplate.h"

#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

using ka::testing::Enter;
using ka::testing::ExpectShapedBody;
using ka::testing::ReadLayout;
using ka::testing::ScriptedPrompts;
using ka::testing::Xs;

using GussetTemplateTest = ka::testing::BagDialogTest;

// Makes protected state of the base readable to the tests. The filled and empty bounds are both
// exposed because size changes are measured on the filled body.
class Gusset : public ka::GussetTemplate
{
public:
    explicit Gusset(const QSharedPointer<ka::Document>& document, const QByteArray& data = QByteArray(), int index = -1)
        : GussetTemplate(document, false, data, index)
    {
    }
    using TemplateBase::m_bottomSealHeight;
    using TemplateBase::m_emptyBounds;
    using TemplateBase::m_fillType;
    using TemplateBase::m_filledBounds;
    using TemplateBase::m_height;
    using TemplateBase::m_model;
    using TemplateBase::m_pegPos;
    using TemplateBase::m_sideDepth;
    using TemplateBase::m_templateFile;
    using TemplateBase::m_topSealHeight;
    using TemplateBase::m_width;
};

// The axis is 0 for x, 1 for y and 2 for z; in these bags they carry width, height and depth.
float Extent(const ka::AABoundingBox& box, int axis)
{
    return box.maxima[axis] - box.minima[axis];
}

TEST_F(GussetTemplateTest, LayoutStylesSealLimitAndReset)
{
    Gusset gusset(document);
    EXPECT_TRUE(gusset.rearSealFrame->isHidden());
    EXPECT_FALSE(gusset.depthFrame->isHidden());
    EXPECT_EQ(gusset.option2Combo->itemText(0), QStringLiteral("Light "));
    auto items = ReadLayout(*gusset.LayoutScene());
    EXPECT_EQ(items.web.width(), 301.0);
    // The black lines fall between panels of 100, 50, 100 and 50, the default width and depth
    // taken in turn. The web measures 301, one more than the 300 these add up to.
    EXPECT_EQ(Xs(items, qRgb(0, 0, 0)), (std::vector<qreal>{100.0, 150.0, 250.0}));

    gusset.layoutCombo->setCurrentIndex(1);
    items = ReadLayout(*gusset.LayoutScene());
    EXPECT_EQ(items.web.width(), 301.0);
    // The second style starts with a side panel, so the same panels now meet at 50, 150 and 200
    // while the web width stays as it was.
    EXPECT_EQ(Xs(items, qRgb(0, 0, 0)), (std::vector<qreal>{50.0, 150.0, 200.0}));

    auto& prompts = ScriptedPrompts::Instance();
    // A quarter of the default height is 150 / 4 = 37.5. That exact value is accepted without a
    // prompt and 37.51 is refused, which pins the limit as inclusive.
    Enter(gusset.topSealSpinBox, 37.5);
    EXPECT_EQ(gusset.m_topSealHeight, 37.5f);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    Enter(gusset.topSealSpinBox, 37.51);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Top Seal cannot be adjusted to more than 25% of the total height!"));
    EXPECT_EQ(gusset.m_topSealHeight, 37.5f);

    gusset.option2Combo->setCurrentIndex(2);
    EXPECT_TRUE(gusset.m_templateFile.endsWith(QLatin1String("/Gusseted Bag 02.var")));
    // Changing this option loads another template file but keeps the seal the user entered; the
    // reset below is what returns it to 10.
    EXPECT_EQ(gusset.m_topSealHeight, 37.5f);
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    gusset.resetButton->click();
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    EXPECT_EQ(gusset.option2Combo->currentText(), QStringLiteral("Light "));
    EXPECT_TRUE(gusset.m_templateFile.endsWith(QLatin1String("/Gusseted Bag.tpm")));
    EXPECT_EQ(gusset.m_width, 100.0f);
    EXPECT_EQ(gusset.m_height, 150.0f);
    EXPECT_EQ(gusset.m_sideDepth, 50.0f);
    EXPECT_EQ(gusset.m_topSealHeight, 10.0f);
    EXPECT_EQ(gusset.m_bottomSealHeight, 10.0f);
    // Reset leaves the layout style alone: it is still the one picked earlier, although the sizes
    // and the template file went back to their defaults.
    EXPECT_EQ(gusset.layoutCombo->currentIndex(), 1);
}

TEST_F(GussetTemplateTest, SizesKeepTheOtherAxisAndPegRule)
{
    Gusset gusset(document);
    ExpectShapedBody(*gusset.m_model, gusset.m_emptyBounds, gusset.m_filledBounds, 100.0f, 150.0f, 50.0f);
    // The depth is measured rather than assumed, so the check after the width change can ask for
    // the same float within rounding. The changed axis itself is allowed to be 0.5 off.
    const float depth = Extent(gusset.m_filledBounds, 2);
    Enter(gusset.widthSpinBox, 130.0);
    EXPECT_NEAR(Extent(gusset.m_filledBounds, 0), 130.0f, 0.5f);
    EXPECT_FLOAT_EQ(Extent(gusset.m_filledBounds, 2), depth);
    const float width = Extent(gusset.m_filledBounds, 0);
    Enter(gusset.depthSpinBox, 70.0);
    EXPECT_NEAR(Extent(gusset.m_filledBounds, 2), 70.0f, 0.5f);
    EXPECT_FLOAT_EQ(Extent(gusset.m_filledBounds, 0), width);

    gusset.pegGroup->setChecked(true);
    gusset.pegPosSpinBox->setValue(3.0);
    gusset.pegStyleCombo->setCurrentIndex(3);
    // The position was entered as 3 but ends at 8 once peg style 3 is chosen, so the stored value
    // can differ from the one typed.
    EXPECT_EQ(gusset.m_pegPos, 8.0f);
}

TEST_F(GussetTemplateTest, FilesAcceptAndReopen)
{
    auto& prompts = ScriptedPrompts::Instance();
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("gbd")) + QStringLiteral("/Coffee.gbd");
    QByteArray stored;
    {
        Gusset gusset(document);
        gusset.option2Combo->setCurrentIndex(1);
        Enter(gusset.widthSpinBox, 110.0);
        Enter(gusset.depthSpinBox, 60.0);
        Enter(gusset.bottomSealSpinBox, 12.0);
        gusset.layoutCombo->setCurrentIndex(3);
        gusset.tearGroup->setChecked(true);
        gusset.fillSlider->setValue(30);
        prompts.AnswerFiles({path});
        gusset.saveButton->click();
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        gusset.resetButton->click();
        // Drops the reset question from the recorded messages, otherwise the check below that
        // saving and loading raised none would fail.
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        // Confirms that the typed 110 is gone, so the sizes read after loading must come from the
        // file.
        EXPECT_EQ(gusset.m_width, 100.0f);
        prompts.AnswerFiles({path});
        gusset.loadButton->click();
        EXPECT_EQ(gusset.option2Combo->currentIndex(), 1);
        EXPECT_DOUBLE_EQ(gusset.widthSpinBox->value(), 110.0);
        EXPECT_DOUBLE_EQ(gusset.depthSpinBox->value(), 60.0);
        EXPECT_DOUBLE_EQ(gusset.bottomSealSpinBox->value(), 12.0);
        EXPECT_EQ(gusset.layoutCombo->currentIndex(), 3);
        EXPECT_TRUE(gusset.tearGroup->isChecked());
        EXPECT_EQ(gusset.fillSlider->value(), 30);
        EXPECT_TRUE(prompts.Messages().isEmpty());

        gusset.accept();
        ASSERT_EQ(document->models.size(), 1);
        EXPECT_EQ(document->models[0].metadata.editableDataType, 3);
        stored = document->models[0].metadata.editableData;
    }
    // Opens on the model at index 0 from bytes copied out of the first dialog, which has been
    // destroyed by now.
    Gusset reopened(document, stored, 0);
    EXPECT_DOUBLE_EQ(reopened.widthSpinBox->value(), 110.0);
    EXPECT_EQ(reopened.layoutCombo->currentIndex(), 3);
    // Undo removes the model while the dialog opened on it still exists, and the dialog is then
    // shown without it.
    ka::AppGlobals::UndoStack()->undo();
    EXPECT_TRUE(document->models.isEmpty());

    reopened.show();
    ka::testing::KeepScreenshot(reopened, QStringLiteral("gusset.png"));
}

} // namespace

namespace {

class Quatro : public ka::QuatroTemplate
{
public:
    explicit Quatro(const QSharedPointer<ka::Document>& document, const QByteArray& data = QByteArray(), int index = -1)
        : QuatroTemplate(document, false, data, index)
    {
    }
    using TemplateBase::m_emptyBounds;
    using TemplateBase::m_filledBounds;
    using TemplateBase::m_model;
    using TemplateBase::m_topSealHeight;
    using TemplateBase::m_width;
};

/// The quatro's default record with edit applied, as bytes a bag model carries.
QByteArray QuatroRecord(const QSharedPointer<ka::Document>& document,
                        const std::function<void(ka::BagTemplateInfo&)>& edit)
{
    // Saving through a real dialog fills the record with the defaults the dialog itself writes, so
    // a caller's edit has to name just the fields it cares about. The inner block closes that
    // dialog before the file is read back, changed and turned into bytes.
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("qbd")) + QStringLiteral("/q.qbd");
    {
        Quatro quatro(document);
        ScriptedPrompts::Instance().AnswerFiles({path});
        quatro.saveButton->click();
    }
    ka::BagTemplateWriter writer;
    ka::LoadSingleObject(path, writer);
    edit(writer.data);
    QByteArray bytes;
    ka::SaveSingleObjectToBytes(bytes, writer);
    return bytes;
}

TEST_F(GussetTemplateTest, QuatroLoadsSealsShapesAndFill)
{
    {
        Quatro quatro(document);
        ExpectShapedBody(*quatro.m_model, quatro.m_emptyBounds, quatro.m_filledBounds, 100.0f, 150.0f, 50.0f);
        // Accepting leaves a model at index 0 of the document, which the dialogs opened from
        // edited records below refer to.
        quatro.accept();
        ASSERT_EQ(document->models.size(), 1);
        EXPECT_EQ(document->models[0].metadata.editableDataType, 6);
    }
    // Sets values that show up differently in the widgets: peg shape 3 is combo index 2, notch
    // shape 2 reads "U", and a fill of 0.4 is 40 on the slider.
    const QByteArray bytes = QuatroRecord(document, [](ka::BagTemplateInfo& i) {
        i.m_topSealHeight = 0.0f;
        i.m_tearNotchShape = 2;
        i.m_pegShape = 3;
        i.m_fillAmount = 0.4f;
    });
    Quatro loaded(document, bytes, 0);
    EXPECT_EQ(loaded.m_topSealHeight, 0.0f);
    const auto items = ReadLayout(*loaded.LayoutScene());
    // A top seal of zero draws no red horizontal line, while the green one remains. The later
    // entry of 5 shows that a seal loaded as zero can still be given a height.
    EXPECT_EQ(items.horizontal.count(qRgb(255, 0, 0)), 0u);
    EXPECT_EQ(items.horizontal.count(qRgb(0, 255, 0)), 1u);
    EXPECT_EQ(loaded.tearNotchShapeCombo->currentText(), QStringLiteral("U"));
    EXPECT_EQ(loaded.pegStyleCombo->currentIndex(), 2);
    EXPECT_EQ(loaded.fillSlider->value(), 40);
    EXPECT_FLOAT_EQ(loaded.m_model->metadata.interpolation, 0.4f);
    Enter(loaded.topSealSpinBox, 5.0);
    EXPECT_EQ(loaded.m_topSealHeight, 5.0f);

    // The corner seals shape the body only when the record has both: the seal band (cyan edge to
    // its teal reference one column inside) is then the record's 8 mm.
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both);
        Quatro corners(document, QuatroRecord(document, [both](ka::BagTemplateInfo& i) {
                           i.m_hasLeftSeal = true;
                           i.m_hasRightSeal = both;
                           i.m_leftSealWidth = i.m_rightSealWidth = 8.0f;
                       }),
                       0);
        const QVector<int> edge = corners.RegionIndices({QColor(0, 255, 255)});
        const QVector<int> reference = corners.RegionIndices({QColor(0, 128, 128)});
        // Both lists are checked before their first entries are used as vertex indices, since a
        // colour missing from the model would give an empty list.
        ASSERT_FALSE(edge.isEmpty());
        ASSERT_FALSE(reference.isEmpty());
        const auto& vertices = corners.m_model->meshes[0].vertices;
        // The absolute difference in x gives the width of the band whichever side of the bag the
        // first matching vertices lie on.
        const float band = std::fabs(vertices[reference[0]].x() - vertices[edge[0]].x());
        if (both) {
            EXPECT_NEAR(band, 8.0f, 0.01f);
        } else {
            // With the left seal alone the band has to miss 8 by more than 0.5. This shows that
            // the 8 in the other case comes from the record and is not the width the model has
            // anyway.
            EXPECT_GT(std::fabs(band - 8.0f), 0.5f);
        }
    }
    loaded.show();
    ka::testing::KeepScreenshot(loaded, QStringLiteral("quatro.png"));
}

} // namespace
