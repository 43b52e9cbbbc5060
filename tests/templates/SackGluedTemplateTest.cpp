/*
 * Exercises the glued sack dialog: its sheet layout, style and side variants, flap stretching,
 * undo steps, bag data files, unit display and behaviour without its model. Most tests change the
 * dialog's fields and then compare three views of the result: the template's own values, the drawn
 * layout and the vertices of the shaped model. End faces and flaps are told apart in the mesh by
 * vertex colour, which is what the helpers at the top select on. Two further tests read the model
 * files directly and check that their meshes are closed. Prompt answers are queued in the shared
 * ScriptedPrompts before the action that needs them.
 */
#include "templates/SackGluedTemplate.h"

#include "model/SingleObjectFile.h"
#include "templates/BagTemplateInfo.h"
#include "view/TemplateFactory.h"

#include "templates/BagDialogFixtures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QGraphicsView>
#include <QRegularExpression>
#include <QTransform>

namespace {

using ka::testing::BagDialogTest;
using ka::testing::Enter;
using ka::testing::ScriptedPrompts;

// Exposes inherited sizes, bounds and the model, so that tests can check what the fields led to as
// well as what they show.
class Sack : public ka::SackGluedTemplate
{
public:
    explicit Sack(const QSharedPointer<ka::Document>& document) : SackGluedTemplate(document, 0, QByteArray()) {}
    using TemplateBase::m_emptyBounds;
    using TemplateBase::m_filledBounds;
    using TemplateBase::m_model;
    using TemplateBase::m_sideDepth;
    using TemplateBase::m_templateFile;
    using TemplateBase::m_topFlap;
    using TemplateBase::m_unfoldedHeightAddition;
    using TemplateBase::m_width;
};

class SackGluedTemplateTest : public BagDialogTest
{
protected:
    void SetUp() override
    {
        // The fixture is set up first, then the shared prompts are cleared, so that answers or
        // messages left by an earlier test cannot be counted in this one.
        BagDialogTest::SetUp();
        ScriptedPrompts::Instance().Reset();
    }
};

// Vertex colours of the end pieces: red is the flap measured against the green end face, blue the
// flap measured against the yellow face at the other end.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kYellow(255, 255, 0);

// Returns the indices of the vertices whose colour matches exactly, alpha included. A mesh without
// a colour set yields an empty list, since value(0) then gives an empty vector and the loop never
// reaches colors[0].
QVector<int> Coloured(const ka::Mesh& mesh, const QColor& colour)
{
    QVector<int> out;
    for (int i = 0; i < mesh.colors.value(0).size(); ++i) {
        if (mesh.colors[0][i].rgba() == colour.rgba())
            out.append(i);
    }
    return out;
}

/// The z range (min, max) of the vertices of mesh 0 of a colour.
std::pair<float, float> ZRange(const ka::Model& model, const QColor& colour)
{
    // The start values lie beyond any real size, so the first matching vertex replaces both. If no
    // vertex has the colour, the inverted pair (1e30, -1e30) comes back, so callers need a colour
    // the mesh really holds.
    float low = 1e30f, high = -1e30f;
    for (int i : Coloured(model.meshes[0], colour)) {
        low = std::min(low, model.meshes[0].vertices[i].z());
        high = std::max(high, model.meshes[0].vertices[i].z());
    }
    return {low, high};
}

/// How far the red flap reaches below the top of the green end face, over the face's span.
float RedReach(const ka::Model& model)
{
    // With a face 101.6 high, a flap ending level with its bottom gives 1, a flap of 203.2 gives 2
    // and one folded up to the top edge gives 0. The result is thus the flap length divided by the
    // gusset.
    const auto green = ZRange(model, kGreen), red = ZRange(model, kRed);
    return (green.second - red.first) / (green.second - green.first);
}

QVector<double> Lines(const std::vector<qreal>& xs)
{
    // Copies into the container that ExpectValues is given throughout these tests.
    return QVector<double>(xs.begin(), xs.end());
}

// The heights stay in vertex order, so two snapshots of the same model can be compared index by
// index.
QVector<float> RedZs(const ka::Model& model)
{
    QVector<float> zs;
    for (int i : Coloured(model.meshes[0], kRed))
        zs.append(model.meshes[0].vertices[i].z());
    return zs;
}

TEST_F(SackGluedTemplateTest, SheetLayoutFoldsAndFlapLimits)
{
    Sack sack(document);
    ASSERT_NE(sack.LayoutScene(), nullptr);
    const ka::testing::LayoutItems items = ka::testing::ReadLayout(*sack.LayoutScene());
    // The web is drawn one unit larger than the sheet, hence the - 1. The width is two faces and
    // two gussets plus a strip of 19.5: 2 * (406.4 + 101.6) + 19.5 = 1035.5. The height is the
    // body plus a gusset at both ends: 615.95 + 2 * 101.6 = 819.15.
    EXPECT_NEAR(items.web.width() - 1.0, 1035.5, 1e-3);
    EXPECT_NEAR(items.web.height() - 1.0, 819.15, 1e-3);
    // The folds follow from the left edge: a lap of 406.4 - 63.5 = 342.9, a gusset to 444.5, the
    // full face to 850.9, a gusset to 952.5 and the other lap of 63.5 to 1016. The last 19.5 up to
    // the sheet's edge is the strip.
    ka::testing::ExpectValues(Lines(ka::testing::Xs(items, qRgb(0, 0, 0))), {342.9, 444.5});
    ka::testing::ExpectValues(Lines(ka::testing::Xs(items, qRgb(0, 0, 255))), {850.9});
    ka::testing::ExpectValues(Lines(ka::testing::Xs(items, qRgb(0, 255, 0))), {952.5});
    ka::testing::ExpectValues(Lines(ka::testing::Xs(items, qRgb(255, 0, 0))), {1016.0});
    ka::testing::ExpectValues(ka::testing::ReadLayoutLines(sack.LayoutScene()).horizontal, {101.6, 717.55});
    ka::testing::ExpectShapedBody(*sack.m_model, sack.m_emptyBounds, sack.m_filledBounds, 406.4f, 615.95f, 101.6f);

    // "PBOM": a flap longer than the gusset is refused, one as long is taken.
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    // One millimetre above the gusset of 101.6. The refusal has to restore both the stored flap
    // and the field, or the two would disagree afterwards.
    sack.additionalOptionSpinBox->SetMetricValue(102.6);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Flap Value Too Large "));
    EXPECT_FLOAT_EQ(sack.m_topFlap, 101.6f);
    EXPECT_NEAR(sack.additionalOptionSpinBox->MetricValue(), 101.6, 1e-6);
    // The field already shows 101.6 after the refusal, and setting the same value again would be
    // no change to react to. Going by way of 90 makes the limit itself a real entry, and the
    // message count shows that it was taken silently.
    sack.additionalOptionSpinBox->SetMetricValue(90.0);
    sack.additionalOptionSpinBox->SetMetricValue(101.6);
    EXPECT_EQ(prompts.Messages().size(), 1);
    EXPECT_FLOAT_EQ(sack.m_topFlap, 101.6f);

    // A smaller gusset takes the flap along.
    Enter(sack.depthSpinBox, 80.0);
    EXPECT_FLOAT_EQ(sack.m_topFlap, 80.0f);
    // The sheet grows by the flap at both ends, so 2 * 80 = 160.
    EXPECT_FLOAT_EQ(sack.m_unfoldedHeightAddition, 160.0f);
    ka::testing::ExpectShapedBody(*sack.m_model, sack.m_emptyBounds, sack.m_filledBounds, 406.4f, 615.95f, 80.0f);
    ka::testing::ExpectValues(ka::testing::ReadLayoutLines(sack.LayoutScene()).horizontal, {80.0, 80.0 + 615.95});
}

TEST_F(SackGluedTemplateTest, EveryStyleAndSideAtItsDefaults)
{
    struct Case {
        int style, side;
        const char* file;
    };
    // The number in the file name is 2 * style + side: style 2 with side 1 gives 05. The first
    // combination has no number and is the .tpm file.
    const Case cases[] = {{0, 0, "/Multi Wall Bag.tpm"},    {0, 1, "/Multi Wall Bag 01.var"},
                          {1, 0, "/Multi Wall Bag 02.var"}, {1, 1, "/Multi Wall Bag 03.var"},
                          {2, 0, "/Multi Wall Bag 04.var"}, {2, 1, "/Multi Wall Bag 05.var"}};
    Sack sack(document);
    // The second round also covers the way back from the last style and side to the first, and
    // shows that repeated switching leaves no remainder in the sizes.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            sack.option1Combo->setCurrentIndex(c.style);
            sack.layoutCombo->setCurrentIndex(c.side);
            EXPECT_TRUE(sack.m_templateFile.endsWith(QLatin1String(c.file)));
            ka::testing::ExpectShapedBody(*sack.m_model, sack.m_emptyBounds, sack.m_filledBounds, 406.4f, 615.95f,
                                          101.6f);
            // The sheet is seen from its long lap's side: mirrored exactly while it is on the right.
            const QTransform t = sack.layoutGraphicsView->transform();
            // Both scales have the same magnitude, so the sheet is not distorted. With m22
            // positive and no shear or rotation, the sign of m11 alone tells whether the view is
            // mirrored.
            EXPECT_EQ(t.m11(), c.side == 1 ? -t.m22() : t.m22());
            EXPECT_GT(t.m22(), 0.0);
            EXPECT_EQ(t.m12(), 0.0);
            EXPECT_EQ(t.m21(), 0.0);
        }
    }

    // A switch keeps what the user entered.
    sack.option1Combo->setCurrentIndex(0);
    sack.layoutCombo->setCurrentIndex(0);
    // These values differ from the defaults, so a switch that fell back to the defaults of the
    // newly loaded file would show in the checks below.
    Enter(sack.widthSpinBox, 500.0);
    Enter(sack.heightSpinBox, 700.0);
    Enter(sack.depthSpinBox, 120.0);
    sack.gussetSpinBox->SetMetricValue(70.0);
    sack.fillSlider->setValue(40);
    sack.option1Combo->setCurrentIndex(2);
    sack.layoutCombo->setCurrentIndex(1);
    EXPECT_TRUE(sack.m_templateFile.endsWith(QLatin1String("/Multi Wall Bag 05.var")));
    EXPECT_NEAR(sack.gussetSpinBox->MetricValue(), 70.0, 1e-6);
    EXPECT_EQ(sack.fillSlider->value(), 40);
    EXPECT_NEAR(sack.m_model->metadata.interpolation, 0.4f, 1e-6);
    ka::testing::ExpectShapedBody(*sack.m_model, sack.m_emptyBounds, sack.m_filledBounds, 500.0f, 700.0f, 120.0f);

    // Back to a pinched bottom with a flap longer than the gusset kept: the flap comes down to
    // the gusset kept, without a warning.
    sack.additionalOptionSpinBox->SetMetricValue(150.0);
    sack.option1Combo->setCurrentIndex(0);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty()) << ka::testing::LastMessageText().toStdString();
    EXPECT_FLOAT_EQ(sack.m_topFlap, 120.0f);
    // The extra sheet height follows the shortened flap, 2 * 120 = 240; a value kept from the flap
    // of 150 would be 300.
    EXPECT_FLOAT_EQ(sack.m_unfoldedHeightAddition, 240.0f);
    EXPECT_NEAR(sack.additionalOptionSpinBox->MetricValue(), 120.0, 1e-4);
    ka::testing::ExpectShapedBody(*sack.m_model, sack.m_emptyBounds, sack.m_filledBounds, 500.0f, 700.0f, 120.0f);
}

// The stretch has to start from the loaded shape and not from the current one. Scaling what is
// already scaled would add up errors, and a flap once brought to 0 could not be scaled back to any
// length.
TEST_F(SackGluedTemplateTest, FlapsStretchFromTheModelAsLoaded)
{
    Sack sack(document);
    sack.option1Combo->setCurrentIndex(1);
    const float d = sack.m_sideDepth;
    EXPECT_NEAR(RedReach(*sack.m_model), 1.0f, 1e-4f);

    // Twice the gusset is 203.2. This style takes it, whereas the first style refuses a flap
    // longer than the gusset.
    sack.additionalOptionSpinBox->SetMetricValue(2.0 * double(d));
    EXPECT_NEAR(RedReach(*sack.m_model), 2.0f, 1e-4f);
    // The blue flap of the other end stretches the same way from the yellow face's bottom.
    const auto yellow = ZRange(*sack.m_model, kYellow), blue = ZRange(*sack.m_model, kBlue);
    // The other end is the mirror image, so the reach is measured upwards from the bottom of the
    // yellow face to the top of the blue flap.
    EXPECT_NEAR((blue.second - yellow.first) / (yellow.second - yellow.first), 2.0f, 1e-4f);
    const QVector<float> stretched = RedZs(*sack.m_model);
    // Shaping again at the same sizes (a width there and back reshapes the ends twice) changes nothing.
    Enter(sack.widthSpinBox, 500.0);
    Enter(sack.widthSpinBox, 406.4);
    const QVector<float> again = RedZs(*sack.m_model);
    // The sizes have to match before the loop, because it indexes both lists with the same i.
    ASSERT_EQ(again.size(), stretched.size());
    for (int i = 0; i < again.size(); ++i)
        ASSERT_NEAR(again[i], stretched[i], 1e-3f);

    // A flap of 0 folds the flap away; a flap afterwards unfolds it again, finite.
    sack.additionalOptionSpinBox->SetMetricValue(0.0);
    EXPECT_NEAR(RedReach(*sack.m_model), 0.0f, 1e-4f);
    sack.additionalOptionSpinBox->SetMetricValue(50.0);
    // 50 / 101.6 is about 0.49, so the flap covers roughly half of the end face again.
    EXPECT_NEAR(RedReach(*sack.m_model), 50.0f / d, 1e-4f);
    EXPECT_TRUE(ka::testing::FiniteWithUnitUVs(sack.m_model->meshes[0]));
    // The second mesh is shaped along with the first, so it could pick up a division by the
    // vanished flap just as well and is checked separately.
    EXPECT_TRUE(ka::testing::FiniteWithUnitUVs(sack.m_model->animMeshes[0]));
    // The flap length as the gusset brings the ends back to the model's own.
    sack.additionalOptionSpinBox->SetMetricValue(double(d));
    EXPECT_NEAR(RedReach(*sack.m_model), 1.0f, 1e-4f);
    ka::testing::ExpectShapedBody(*sack.m_model, sack.m_emptyBounds, sack.m_filledBounds, 406.4f, 615.95f, 101.6f);
}

// Model and label have to arrive in one macro. As separate steps, a single undo would take away
// the label and leave a bare model in the document.
TEST_F(SackGluedTemplateTest, AcceptAddsModelAndLabelInOneUndoStep)
{
    EXPECT_TRUE(ka::TemplateFactory::KindNames().contains(QStringLiteral("Multi Wall Bag")));
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    {
        Sack sack(document);
        sack.option1Combo->setCurrentIndex(1);
        sack.layoutCombo->setCurrentIndex(1);
        // The lap position the model was made for moves with the width: 63.5 becomes 127.
        Enter(sack.widthSpinBox, 812.8);
        sack.accept();
    }
    ASSERT_EQ(document->models.size(), 1);
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("Add Template"));
    // The child order matters: the model is added first because the label belongs to it, and undo
    // runs the children backwards.
    const QUndoCommand* macro = stack->command(0);
    ASSERT_EQ(macro->childCount(), 2);
    EXPECT_EQ(macro->child(0)->text(), QStringLiteral("Add Model"));
    EXPECT_EQ(macro->child(1)->text(), QStringLiteral("Add Label"));
    const ka::Model& added = document->models[0];
    EXPECT_EQ(added.metadata.name, QStringLiteral("Multi Wall Bag"));
    EXPECT_EQ(added.metadata.editableDataType, -1);
    ASSERT_EQ(added.labels.size(), 1);
    const ka::Label& label = added.labels[0];
    EXPECT_EQ(label.name, QStringLiteral("Base Artwork"));
    // The label has the sheet's size in whole millimetres: 2 * (812.8 + 101.6) + 19.5 = 1848.3
    // becomes 1848, and 615.95 + 2 * 101.6 = 819.15 becomes 819.
    EXPECT_FLOAT_EQ(label.width, 1848.0f);
    EXPECT_FLOAT_EQ(label.height, 819.0f);
    EXPECT_EQ(label.artLayoutDetails.rearFlapType, 12);
    EXPECT_FLOAT_EQ(label.artLayoutDetails.rearFlapSize, 19.5f);
    // Doubling the width from 406.4 to 812.8 moves the model's own lap position from 63.5 to 127,
    // while the lap asked for is still 63.5. The offset is the difference, -63.5.
    EXPECT_NEAR(label.artLayoutDetails.rearFlapOffset, 63.5f - 127.0f, 1e-3f);
    EXPECT_FLOAT_EQ(label.artLayoutDetails.artworkHeightOffset, 0.0f);
    EXPECT_FLOAT_EQ(label.artLayoutDetails.templateDepth, 101.6f);
    EXPECT_FLOAT_EQ(label.artLayoutDetails.longLapSize, 812.8f - 63.5f);
    ka::testing::ExpectValues(QVector<double>(label.horizGuides.begin(), label.horizGuides.end()),
                              {101.6, 101.6 + 615.95});
    // Summed from the strip's edge: 19.5, then the lap of 63.5 to 83, a gusset of 101.6 to 184.6,
    // the face of 812.8 to 997.4 and the other gusset to 1099.
    ka::testing::ExpectValues(QVector<double>(label.vertGuides.begin(), label.vertGuides.end()),
                              {19.5, 83.0, 184.6, 997.4, 1099.0});
    stack->undo();
    EXPECT_TRUE(document->models.isEmpty());
    stack->redo();
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].labels.size(), 1);
}

// Two files of different style, side and sizes are written first, then loaded over each other's
// settings. Each load must therefore replace the model as well as the field values.
TEST_F(SackGluedTemplateTest, BagDataFilesBringTheModelToTheirSizes)
{
    auto& prompts = ScriptedPrompts::Instance();
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("wbd"));
    const QString pbom = folder + QStringLiteral("/Pinched.wbd"), pvse = folder + QStringLiteral("/Stepped.wbd");
    Sack sack(document);
    Enter(sack.widthSpinBox, 500.0);
    Enter(sack.heightSpinBox, 700.0);
    // The path answers the file dialog that the save button opens, so it is queued before the
    // click.
    prompts.AnswerFiles({pbom});
    sack.saveButton->click();
    ASSERT_TRUE(QFileInfo::exists(pbom));
    sack.option1Combo->setCurrentIndex(2);
    sack.layoutCombo->setCurrentIndex(1);
    sack.additionalOptionSpinBox->SetMetricValue(150.0);
    sack.fillSlider->setValue(55);
    prompts.AnswerFiles({pvse});
    sack.saveButton->click();
    // This part depends on an outside interpreter and is passed over where there is none; the
    // loading checks below do not need it.
    if (ka::testing::HaveTool(QStringLiteral("python3"))) {
        // What the file holds, as an outside reader decodes it.
        QString fields;
        EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("python3"),
                                          {ka::testing::SourceDir() + QStringLiteral("/tests/scene/record_fields.py"), pvse,
                                           QStringLiteral("data:fields"), QStringLiteral("m_templateFile:str"),
                                           QStringLiteral("m_width:f64"), QStringLiteral("m_height:f64"),
                                           QStringLiteral("m_topFlap:f64"), QStringLiteral("m_fillAmount:f64")},
                                          &fields),
                  0)
            << fields.toStdString();
        const QStringList lines = fields.trimmed().split(QLatin1Char('\n'));
        // One line is expected for each field asked for, in the order asked. The count is asserted
        // first because the lines are then read by index.
        ASSERT_EQ(lines.size(), 5) << fields.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("data.m_templateFile=/"))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("/Multi Wall Bag 05.var"))) << lines[0].toStdString();
        // The fill is stored as a share of 1, so the slider's 55 is 0.55 in the file.
        EXPECT_EQ(lines.mid(1), (QStringList{QStringLiteral("data.m_width=500"), QStringLiteral("data.m_height=700"),
                                             QStringLiteral("data.m_topFlap=150"), QStringLiteral("data.m_fillAmount=0.55")}));
    }

    // The file of the first style and side, loaded while the last style and side are shown: the
    // model, panels and view are those of the file, and the model has its sizes.
    prompts.AnswerFiles({pbom});
    sack.loadButton->click();
    EXPECT_TRUE(prompts.Messages().isEmpty()) << ka::testing::LastMessageText().toStdString();
    EXPECT_EQ(sack.option1Combo->currentIndex(), 0);
    EXPECT_EQ(sack.layoutCombo->currentIndex(), 0);
    EXPECT_TRUE(sack.m_templateFile.endsWith(QLatin1String("/Multi Wall Bag.tpm")));
    EXPECT_GT(sack.layoutGraphicsView->transform().m11(), 0.0);
    ka::testing::ExpectShapedBody(*sack.m_model, sack.m_emptyBounds, sack.m_filledBounds, 500.0f, 700.0f, 101.6f);
    // The size handlers keep it there.
    Enter(sack.widthSpinBox, 450.0);
    ka::testing::ExpectShapedBody(*sack.m_model, sack.m_emptyBounds, sack.m_filledBounds, 450.0f, 700.0f, 101.6f);

    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    sack.resetButton->click();
    // The confirmed reset is removed from the record; otherwise it would be counted as a message
    // by the checks after the next loads.
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    EXPECT_FLOAT_EQ(sack.m_width, 406.4f);
    prompts.AnswerFiles({pvse});
    sack.loadButton->click();
    EXPECT_EQ(sack.option1Combo->currentIndex(), 2);
    EXPECT_EQ(sack.layoutCombo->currentIndex(), 1);
    EXPECT_TRUE(sack.m_templateFile.endsWith(QLatin1String("/Multi Wall Bag 05.var")));
    EXPECT_LT(sack.layoutGraphicsView->transform().m11(), 0.0);
    EXPECT_NEAR(sack.additionalOptionSpinBox->MetricValue(), 150.0, 1e-4);
    EXPECT_FLOAT_EQ(sack.m_unfoldedHeightAddition, 300.0f);
    EXPECT_EQ(sack.fillSlider->value(), 55);
    // The flaps, longer than the gusset, reach past the end faces: the body is measured on those.
    ka::testing::ExpectShapedBody(*sack.m_model, sack.m_emptyBounds, sack.m_filledBounds, 500.0f, 700.0f, 0.0f);
    const auto green = ZRange(*sack.m_model, kGreen);
    // The end face itself must keep the gusset depth of 101.6, even though the flap beside it
    // reaches 150.
    EXPECT_NEAR(green.second - green.first, 101.6f, 0.5f);
    EXPECT_NEAR(RedReach(*sack.m_model), 150.0f / 101.6f, 1e-4f);

    // A record written elsewhere with a flap no field takes is brought within the field's range.
    ka::BagTemplateWriter crafted;
    // Starting from a valid record leaves the flap as the one value out of range, so the result
    // can be put down to it. 1e9 is brought to 10000.
    ka::LoadSingleObject(pvse, crafted);
    crafted.data.m_topFlap = 1e9f;
    const QString huge = folder + QStringLiteral("/Huge.wbd");
    ka::SaveSingleObject(huge, crafted);
    prompts.AnswerFiles({huge});
    sack.loadButton->click();
    EXPECT_TRUE(prompts.Messages().isEmpty()) << ka::testing::LastMessageText().toStdString();
    EXPECT_FLOAT_EQ(sack.m_topFlap, 10000.0f);
    EXPECT_TRUE(ka::testing::FiniteWithUnitUVs(sack.m_model->meshes[0]));
    EXPECT_TRUE(ka::testing::FiniteWithUnitUVs(sack.m_model->animMeshes[0]));

    // A file that cannot be written is reported.
    prompts.AnswerMessage(ka::PromptButton::Ok);
    // The folder in this path is never created, so opening the file for writing fails. The message
    // needs its own answer beside the one for the file choice.
    prompts.AnswerFiles({folder + QStringLiteral("/no such folder/Lost.wbd")});
    sack.saveButton->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Save Bag Data Failed"));
    // Clears the recorded failure, so that the next check can again expect exactly one message.
    prompts.Reset();

    // A file that is no bag data is reported and the sack starts afresh from its defaults.
    const QString junk = folder + QStringLiteral("/Junk.wbd");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a bag");
    // Closing flushes the bytes to disk before the dialog reads the file.
    file.close();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerFiles({junk});
    sack.loadButton->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Load Bag Data Failed"));
    // The last style and side were shown before this load, so index 0 in both boxes proves a real
    // return to the defaults.
    EXPECT_EQ(sack.option1Combo->currentIndex(), 0);
    EXPECT_EQ(sack.layoutCombo->currentIndex(), 0);
    ka::testing::ExpectShapedBody(*sack.m_model, sack.m_emptyBounds, sack.m_filledBounds, 406.4f, 615.95f, 101.6f);
}

TEST_F(SackGluedTemplateTest, GeneratedModelsCarryTheirBlocksAndPanels)
{
    for (const char* name : {"Multi Wall Bag.tpm", "Multi Wall Bag 01.var", "Multi Wall Bag 02.var",
                             "Multi Wall Bag 03.var", "Multi Wall Bag 04.var", "Multi Wall Bag 05.var"}) {
        SCOPED_TRACE(name);
        ka::Model model;
        ka::LoadSingleObject(ka::testing::Flexibles() + QLatin1Char('/') + QLatin1String(name), model);
        ASSERT_EQ(model.meshes.size(), 1);
        ASSERT_EQ(model.animMeshes.size(), 1);
        const ka::AABoundingBox box = model.BoundingBox();
        // The files are modelled at 406.5 by 616, slightly more than the dialog's defaults of
        // 406.4 by 615.95, so the dialog has to fit the model even before the user changes a size.
        EXPECT_NEAR(box.Size().x(), 406.5f, 1e-3f);
        EXPECT_NEAR(box.Size().y(), 616.0f, 1e-3f);
        EXPECT_NEAR(box.Size().z(), 101.6f, 1e-3f);
        for (const QColor& colour : {kRed, kGreen, kBlue, kYellow})
            EXPECT_FALSE(Coloured(model.meshes[0], colour).isEmpty());
        EXPECT_TRUE(ka::testing::ClosedWhenWelded(model.meshes[0]));
        EXPECT_TRUE(ka::testing::ClosedWhenWelded(model.animMeshes[0]));
        EXPECT_TRUE(ka::testing::FiniteWithUnitUVs(model.meshes[0]));
    }
    ka::Model first;
    ka::LoadSingleObject(ka::testing::Flexibles() + QStringLiteral("/Multi Wall Bag.tpm"), first);
    EXPECT_EQ(first.metadata.name, QStringLiteral("Multi Wall Bag"));
}

// The number after a label of admesh's report ("Backwards edges       :     0").
int ReportNumber(const QString& report, const QString& label)
{
    // The label is escaped so that its characters are matched literally, and blanks round the
    // colon are allowed for the report's column alignment. A label that is absent gives -1, so a
    // check for 0 fails instead of passing on a report without that line.
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::escape(label) + QStringLiteral("\\s*:\\s*(\\d+)")).match(report);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST_F(SackGluedTemplateTest, AdmeshFindsEverySackClosedAndFacingOut)
{
    if (!ka::testing::HaveTool(QStringLiteral("admesh")))
        GTEST_SKIP() << "admesh is missing";
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("sackstl"));
    // One file of each style: 2 * style + side gives 03 for style 1 with side 1 and 04 for style 2
    // with side 0.
    for (const char* name : {"Multi Wall Bag.tpm", "Multi Wall Bag 03.var", "Multi Wall Bag 04.var"}) {
        ka::Model model;
        ka::LoadSingleObject(ka::testing::Flexibles() + QLatin1Char('/') + QLatin1String(name), model);
        for (float fill : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::string(name) + (fill > 0.0f ? " filled" : " empty"));
            // The export takes its shape from this value, so both ends of the fill are written and
            // examined. The same file is overwritten every time.
            model.metadata.interpolation = fill;
            const QString stl = folder + QStringLiteral("/sack.stl");
            ASSERT_EQ(model.BuildStlExportScene(stl, ka::Model::NoOverrides(), nullptr), 0);
            QString report;
            EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("admesh"), {stl}, &report), 0) << report.toStdString();
            // The body and the two flaps, every facet joined to its neighbours, none turned inwards.
            EXPECT_EQ(ReportNumber(report, QStringLiteral("Number of parts")), 3) << report.toStdString();
            EXPECT_EQ(ReportNumber(report, QStringLiteral("Total disconnected facets")), 0);
            EXPECT_EQ(ReportNumber(report, QStringLiteral("Backwards edges")), 0);
            EXPECT_EQ(ReportNumber(report, QStringLiteral("Facets reversed")), 0);
            EXPECT_EQ(ReportNumber(report, QStringLiteral("Degenerate facets")), 0);
        }
    }
}

TEST_F(SackGluedTemplateTest, MissingModelLeavesOnlyCancel)
{
    const QString file = ka::testing::Flexibles() + QStringLiteral("/Multi Wall Bag.tpm");
    ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
    auto& prompts = ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    {
        // The message is raised while the dialog is being built, hence the answer queued above.
        // The inner block destroys the dialog before the model file is put back.
        Sack sack(document);
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Template File Error"));
        EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Multi Wall Bag Template file not found!"));
        EXPECT_TRUE(sack.cancelButton->isEnabled());
        for (QWidget* widget : std::initializer_list<QWidget*>{sack.addModelButton, sack.resetButton, sack.loadButton,
                                                               sack.saveButton, sack.widthSpinBox})
            EXPECT_FALSE(widget->isEnabled());
        // Disabling stops a user's input but not changes made from code, so these calls can still
        // reach the handlers, which have to cope without a model. Calling accept() directly
        // likewise goes round the disabled add button.
        Enter(sack.widthSpinBox, 500.0);
        sack.option1Combo->setCurrentIndex(1);
        sack.accept();
        EXPECT_TRUE(document->models.isEmpty());
    }
    ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
}

TEST_F(SackGluedTemplateTest, InchesShowThreeDecimalsInEveryLengthField)
{
    QSettings* settings = ka::AppGlobals::Settings();
    // The unit is set before the dialog is built so that its fields start in inches, and removed
    // afterwards so that later tests are back in millimetres.
    settings->setValue(QStringLiteral("Preferences/systemUnits"), 1);
    {
        Sack sack(document);
        for (const ka::DoubleSpinBox* box : {sack.widthSpinBox, sack.gussetSpinBox, sack.additionalOptionSpinBox})
            EXPECT_EQ(box->decimals(), 3);
        // The metric defaults divided by 25.4: 63.5 gives 2.5, 101.6 gives 4 and 406.4 gives 16.
        // The value in gussetSpinBox is therefore the 63.5 of the lap and not the side depth of
        // 101.6.
        EXPECT_NEAR(sack.gussetSpinBox->value(), 2.5, 1e-9);
        EXPECT_NEAR(sack.additionalOptionSpinBox->value(), 4.0, 1e-9);
        EXPECT_NEAR(sack.widthSpinBox->value(), 16.0, 1e-9);
    }
    settings->remove(QStringLiteral("Preferences/systemUnits"));
}

TEST_F(SackGluedTemplateTest, Screenshot)
{
    Sack sack(document);
    sack.option1Combo->setCurrentIndex(1);
    sack.layoutCombo->setCurrentIndex(1);
    sack.show();
    // Handles the events that show() has queued, so that the dialog is laid out before its picture
    // is taken.
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(sack, QStringLiteral("multi-wall-sack.png"));
    EXPECT_TRUE(sack.isVisible());
}

} // namespace
