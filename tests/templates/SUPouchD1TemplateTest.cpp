#include "common/AppGlobals.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/SUPouchD1Template.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "templates/BagDialogFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QUndoStack>

#include <utility>

namespace {


class TapPouch : public ka::SUPouchD1Template
{
public:
    explicit TapPouch(const QSharedPointer<ka::Document>& document)
        : SUPouchD1Template(document, false, nullptr)
    {
    }

    using SUPouchD1Template::m_gussetBand;
    using SUPouchD1Template::m_sideBand;
    using TemplateBase::m_baseMeshIndex;
    using TemplateBase::m_height;
    using TemplateBase::m_model;
    using TemplateBase::m_tapMeshIndex;
    using TemplateBase::m_unfoldedHeightAddition;
    using TemplateBase::m_width;
};

class SUPouchD1TemplateTest : public ka::testing::BagDialogTest
{
protected:

    QUndoStack* const stack = ka::AppGlobals::UndoStack();
};

ka::AABoundingBox TapMeshBox(const ka::Mesh& mesh)
{
    return ka::AABoundingBox(mesh.vertices, 0, mesh.vertices.size());
}

void SwitchTapStyle(TapPouch& pouch, int style)
{
    pouch.option1Combo->setCurrentIndex(style);
}

TEST_F(SUPouchD1TemplateTest, StylesOpenAtTheirSizesAndLayouts)
{
    TapPouch pouch(document);
    ASSERT_TRUE(pouch.TemplateReady());
    EXPECT_EQ(pouch.option1Combo->itemText(0), QStringLiteral("Staight Sided"));
    EXPECT_EQ(pouch.tabWidget->count(), 1);
    EXPECT_TRUE(pouch.loadButton->isHidden());
    EXPECT_TRUE(pouch.saveButton->isHidden());
    EXPECT_FLOAT_EQ(pouch.m_width, 185.0f);
    EXPECT_FLOAT_EQ(pouch.m_height, 307.0f);
    EXPECT_FLOAT_EQ(pouch.m_unfoldedHeightAddition, 327.0f);
    ka::testing::LayoutLines lines = ka::testing::ReadLayoutLines(pouch.layoutGraphicsView->scene());
    EXPECT_EQ(lines.web, QRectF(0, 0, 185, 634));
    ka::testing::ExpectValues(lines.horizontal, {40, 297, 307, 327, 337, 594});
    ka::testing::ExpectValues(lines.vertical, {10, 175});

    // Sizes typed before a switch go; the fill stays.
    ka::testing::Enter(pouch.widthSpinBox, 200.0);
    pouch.fillSlider->setValue(40);
    SwitchTapStyle(pouch, 1);
    EXPECT_FLOAT_EQ(pouch.m_width, 173.5f);
    EXPECT_FLOAT_EQ(pouch.m_height, 306.0f);
    EXPECT_FLOAT_EQ(pouch.m_unfoldedHeightAddition, 581.0f);
    EXPECT_DOUBLE_EQ(pouch.widthSpinBox->MetricValue(), 173.5);
    EXPECT_EQ(pouch.fillSlider->value(), 40);
    EXPECT_FLOAT_EQ(pouch.m_model->metadata.interpolation, 0.4f);
    lines = ka::testing::ReadLayoutLines(pouch.layoutGraphicsView->scene());
    EXPECT_EQ(lines.web, QRectF(0, 0, 887, 173.5));
    ka::testing::ExpectValues(lines.vertical, {105.5, 110.5, 361.5, 411.5, 581, 631, 882});
    ka::testing::ExpectValues(lines.horizontal, {13, 160.5});

    // Reset gives the shown style's defaults back.
    ka::testing::Enter(pouch.heightSpinBox, 250.0);
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    pouch.resetButton->click();
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    EXPECT_EQ(pouch.option1Combo->currentIndex(), 1);
    EXPECT_FLOAT_EQ(pouch.m_height, 306.0f);
    EXPECT_DOUBLE_EQ(pouch.heightSpinBox->MetricValue(), 306.0);
}

// The bands follow the width, not the height; the tap rides on the body's front.
TEST_F(SUPouchD1TemplateTest, BandsFollowTheWidthAndTheTapTheFront)
{
    TapPouch pouch(document);
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        if (style == 1)
            SwitchTapStyle(pouch, 1);
        const float g = pouch.m_gussetBand, s = pouch.m_sideBand, w = pouch.m_width, h = pouch.m_height;
        const auto front = [&pouch](bool filled) {
            const QVector<ka::Mesh>& meshes = filled ? pouch.m_model->animMeshes : pouch.m_model->meshes;
            return std::make_pair(TapMeshBox(meshes[pouch.m_baseMeshIndex]).maxima.z(), TapMeshBox(meshes[pouch.m_tapMeshIndex]).minima.z());
        };
        const auto before = front(false), beforeFilled = front(true);
        ka::testing::Enter(pouch.widthSpinBox, 2.0 * w);
        EXPECT_FLOAT_EQ(pouch.m_gussetBand, 2.0f * g);
        EXPECT_FLOAT_EQ(pouch.m_sideBand, 2.0f * s);
        EXPECT_FLOAT_EQ(pouch.m_unfoldedHeightAddition, h + 2.0f * (g + s));
        const ka::AABoundingBox body = TapMeshBox(pouch.m_model->meshes[pouch.m_baseMeshIndex]);
        EXPECT_NEAR(body.maxima.x() - body.minima.x(), 2.0f * w, 0.5f);
        const auto after = front(false), afterFilled = front(true);
        EXPECT_GT(after.first, before.first);
        EXPECT_NEAR(after.second - before.second, after.first - before.first, 1e-3f);
        EXPECT_NEAR(afterFilled.second - beforeFilled.second, afterFilled.first - beforeFilled.first, 1e-3f);

        ka::testing::Enter(pouch.heightSpinBox, h + 100.0);
        EXPECT_FLOAT_EQ(pouch.m_gussetBand, 2.0f * g);
        EXPECT_FLOAT_EQ(pouch.m_unfoldedHeightAddition, h + 100.0f + 2.0f * (g + s));
        const ka::AABoundingBox taller = TapMeshBox(pouch.m_model->meshes[pouch.m_baseMeshIndex]);
        EXPECT_NEAR(taller.maxima.y() - taller.minima.y(), h + 100.0f, 0.5f);
    }
}

TEST_F(SUPouchD1TemplateTest, EveryStyleAtItsDefaults)
{
    TapPouch pouch(document);
    const float sizes[2][2] = {{185.0f, 307.0f}, {173.5f, 306.0f}};
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        if (style == 1)
            SwitchTapStyle(pouch, 1);
        const ka::Model& model = *pouch.m_model;
        const ka::AABoundingBox body = TapMeshBox(model.meshes[pouch.m_baseMeshIndex]);
        EXPECT_NEAR(body.maxima.x() - body.minima.x(), sizes[style][0], 0.5f);
        EXPECT_NEAR(body.maxima.y() - body.minima.y(), sizes[style][1], 0.5f);
        for (const QVector<ka::Mesh>* states : {&model.meshes, &model.animMeshes}) {
            for (int m : {pouch.m_baseMeshIndex, pouch.m_tapMeshIndex}) {
                EXPECT_TRUE(ka::testing::FiniteWithUnitUVs((*states)[m])) << m;
                EXPECT_TRUE(ka::testing::ClosedWhenWelded((*states)[m])) << m;
            }
        }
    }
}

TEST_F(SUPouchD1TemplateTest, AcceptAddsModelAndLabelInOneStep)
{
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        stack->clear();
        TapPouch pouch(document);
        if (style == 1)
            SwitchTapStyle(pouch, 1);
        const int bodyNode = pouch.m_model->nodes[style == 0 ? 2 : 1].Id();
        const float w = pouch.m_width, length = pouch.m_height + pouch.m_unfoldedHeightAddition;
        pouch.accept();
        ASSERT_EQ(stack->count(), 1);
        EXPECT_EQ(stack->command(0)->text(), QStringLiteral("Add Template"));
        EXPECT_EQ(stack->command(0)->childCount(), 2);
        ASSERT_EQ(document->models.size(), 1);
        const ka::Model& added = document->models[0];
        EXPECT_EQ(added.metadata.editableData, QByteArray());
        ASSERT_EQ(added.labels.size(), 1);
        const ka::Label& label = added.labels[0];
        EXPECT_EQ(label.name, QStringLiteral("Base Artwork"));
        EXPECT_NEAR(label.width, style == 0 ? w : length, 1e-3f);
        EXPECT_NEAR(label.height, style == 0 ? length : w, 1e-3f);
        EXPECT_EQ(label.validNodes, QVector<uint>{uint(bodyNode)});
        stack->undo();
        EXPECT_TRUE(document->models.isEmpty());
    }
}

// A model whose body is not where the style expects it: the label goes on the nodes that carry
// the body.
TEST_F(SUPouchD1TemplateTest, LabelNodeIsCheckedAgainstTheModel)
{
    const QString file = ka::SharedDataFolder() + QStringLiteral("/Templates/Flexibles/SU Pouch (Tap).tpm");
    const QString aside = file + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(file, aside));
    ka::Model model;
    ka::LoadSingleObject(aside, model);
    ASSERT_EQ(model.nodes.size(), 3);
    // The node at index 2 carries the tap, the body hangs under node 1.
    std::swap(model.nodes[1].meshes, model.nodes[2].meshes);
    ka::SaveSingleObject(file, model);
    {
        TapPouch pouch(document);
        ASSERT_TRUE(pouch.TemplateReady());
        const int carrier = pouch.m_model->nodes[1].Id();
        pouch.accept();

        ASSERT_EQ(document->models.size(), 1);
        EXPECT_EQ(document->models[0].labels.value(0).validNodes, QVector<uint>{uint(carrier)});
    }
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(aside, file));
}

TEST_F(SUPouchD1TemplateTest, Screenshot)
{
    TapPouch pouch(document);
    pouch.show();
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(pouch, QStringLiteral("tap-straight.png"));
    SwitchTapStyle(pouch, 1);
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(pouch, QStringLiteral("tap-curve.png"));
    EXPECT_TRUE(pouch.isVisible());
}

} // namespace
