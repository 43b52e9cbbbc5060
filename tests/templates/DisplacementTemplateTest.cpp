// The bump displacement dialog driven through its own widgets, on a plane with a material bump, a
// cylinder with a placed label and a flexible plane: the form, the units, the preview, "Save to
// Model" with its undo, "Apply bump to label", and what Cancel and Escape keep.

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "carton/engine/CartonCreate.h"
#include "carton/engine/DielineSamples.h"
#include "model/SurfaceTestModels.h"
#include "templates/DisplacementTemplate.h"
#include "templates/displacement/DisplacementFixtures.h"
#include "templates/displacement/DisplacementTargets.h"
#include "view/MatPreview.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMap>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace {

using ka::DisplacementTarget;
using ka::DisplacementTargets;
using ka::DisplacementTemplate;
using ka::Document;
using ka::Label;
using ka::Mesh;
using ka::Model;
using namespace ka::testing;

const QString kGeometryKey = QStringLiteral("Template/DisplacementTemplate");

class DisplacementTemplateDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::AppGlobals::UndoStack()->clear();
        ka::AppGlobals::Settings()->remove(QStringLiteral("Preferences/systemUnits"));
        ka::AppGlobals::Settings()->remove(kGeometryKey);
        document = QSharedPointer<Document>::create(false);
    }
    void TearDown() override
    {
        ka::AppGlobals::UndoStack()->clear();
        ka::AppGlobals::Settings()->remove(QStringLiteral("Preferences/systemUnits"));
    }

    // A 100 mm plane of 20 x 20 cells whose material's bump is a white square in the middle.
    void AddPlane(const QImage& bump = SquareImage(1024, 0.3f, 0.7f), bool flexible = false)
    {
        Model model = NodesModel({PlaneGrid(100.0f, 20)}, {0});
        model.meshes[0].primitiveTypes = 4;
        model.materials = {BumpMaterial(bump)};
        if (flexible) {
            model.metadata.modelType = ka::ModelMetaData::Flexible;
            model.metadata.interpolation = 0.5f;
            Mesh blend = model.meshes[0];
            for (QVector3D& v : blend.vertices)
                v.setZ(6.0f);
            model.animMeshes = {blend};
        }
        document->models.append(model);
    }

    // An open cylinder with a 60 x 40 mm label at its front whose own material has a bump.
    void AddLabelledCylinder()
    {
        Model model = SingleNodeModel({CylinderMesh(48, 24, 30.0f, 80.0f, false)});
        Label label(QStringLiteral("Sticker"), 0, 60.0f, 40.0f);
        const int face = 2 * (24 / 2 * 48 + 48 / 2);
        label.origin = Label::Origin(uint(model.nodes[0].Id()), uint(model.meshes[0].Id()), face, 1, 0, 0);
        label.up = QVector3D(0, 1, 0);
        label.SetValidNodes({uint(model.nodes[0].Id())});
        label.labelFrontMaterial = BumpMaterial(SquareImage(256, 0.25f, 0.75f));
        model.labels.append(label);
        document->models.append(model);
    }

    std::unique_ptr<DisplacementTemplate> Open(const QVector<uint>& selection)
    {
        auto dialog = std::make_unique<DisplacementTemplate>(
            document, DisplacementTargets::CollectTargets(document, selection), nullptr);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    uint ModelId(int i = 0) const { return uint(document->models[i].Id()); }

    QSharedPointer<Document> document;
};

const QUndoCommand* LastMacro()
{
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    return stack->count() > 0 ? stack->command(stack->count() - 1) : nullptr;
}

QStringList ChildTexts(const QUndoCommand* macro)
{
    QStringList texts;
    for (int i = 0; macro && i < macro->childCount(); ++i)
        texts.append(macro->child(i)->text());
    return texts;
}

TEST_F(DisplacementTemplateDialog, FormStartsFromTheDisplacerDefaults)
{
    AddPlane();
    auto dialog = Open({ModelId()});
    ASSERT_TRUE(dialog->HasTarget());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Zuno Template"));
    EXPECT_EQ(dialog->displacementHeightSpinBox->decimals(), 2);
    EXPECT_EQ(dialog->displacementHeightSpinBox->suffix(), QStringLiteral(" mm"));
    EXPECT_DOUBLE_EQ(dialog->displacementHeightSpinBox->value(), 2.0);
    EXPECT_EQ(dialog->displacementHeightSpinBox->minimum(), -50.0);
    EXPECT_EQ(dialog->displacementHeightSpinBox->maximum(), 50.0);
    EXPECT_EQ(dialog->smoothnessSlider->value(), 50);
    EXPECT_EQ(dialog->meshSmoothSpinBox->value(), 50);
    EXPECT_EQ(dialog->edgeSlider->value(), 50);
    EXPECT_EQ(dialog->edgeSmoothSpinBox->value(), 50);
    EXPECT_TRUE(dialog->whiteHighRadio->isChecked());
    EXPECT_TRUE(dialog->applyToMeshRadio->isChecked());
    EXPECT_FALSE(dialog->labelOptionsGroup->isEnabled()) << "a material target";
    EXPECT_FALSE(dialog->cartonOptionsGroup->isEnabled()) << "no carton";
    EXPECT_TRUE(dialog->artworkOptionsGroup->isEnabled());
    EXPECT_FALSE(dialog->debugOptionsGroup->isVisible());
    EXPECT_FALSE(dialog->previewProgressBar->isVisible());
    EXPECT_EQ(dialog->saveModelButton->text(), QStringLiteral("   Save to Model    "));
    EXPECT_TRUE(dialog->templateNameLabel->text().contains(QStringLiteral("material")));

    // The widgets reach the displacer: a spin box moves its slider, the slider the smoothness.
    dialog->meshSmoothSpinBox->setValue(80);
    EXPECT_EQ(dialog->smoothnessSlider->value(), 80);
    EXPECT_FLOAT_EQ(dialog->Displacer().MeshSmoothness(), 0.8f);
    dialog->edgeSlider->setValue(10);
    EXPECT_EQ(dialog->edgeSmoothSpinBox->value(), 10);
    EXPECT_FLOAT_EQ(dialog->Displacer().EdgeSmoothness(), 0.1f);
    dialog->blackHighRadio->click();
    EXPECT_TRUE(dialog->Displacer().Invert());
    dialog->whiteHighRadio->click();
    EXPECT_FALSE(dialog->Displacer().Invert());
    dialog->displacementHeightSpinBox->setValue(35.0);
    EXPECT_FLOAT_EQ(dialog->Displacer().Height(), 20.0f) << "clamped, the box keeps what was typed";
    EXPECT_DOUBLE_EQ(dialog->displacementHeightSpinBox->value(), 35.0);
}

TEST_F(DisplacementTemplateDialog, InchesShowThreeDecimalsAndKeepTheMillimetres)
{
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/systemUnits"), 1);
    AddPlane();
    auto dialog = Open({ModelId()});
    EXPECT_EQ(dialog->displacementHeightSpinBox->decimals(), 3);
    EXPECT_EQ(dialog->displacementHeightSpinBox->suffix(), QStringLiteral(" in"));
    EXPECT_NEAR(dialog->displacementHeightSpinBox->value(), 0.079, 1e-9);
    EXPECT_FLOAT_EQ(dialog->Displacer().Height(), 2.0f);
    dialog->displacementHeightSpinBox->setValue(0.5);
    EXPECT_NEAR(dialog->Displacer().Height(), 12.7f, 1e-4f);
}

TEST_F(DisplacementTemplateDialog, SaveIsOneUndoStepThatRestoresTheGeometryExactly)
{
    AddPlane();
    const Mesh before = document->models[0].meshes[0];
    auto dialog = Open({ModelId()});
    QTest::mouseClick(dialog->updatePreviewButton, Qt::LeftButton);
    EXPECT_EQ(dialog->updatePreviewButton->text(), QStringLiteral("Update Preview"));
    ASSERT_EQ(dialog->DisplacedMeshIds().size(), 1);
    EXPECT_TRUE(MeshIsSound(dialog->WorkingModel()->meshes[0]));
    EXPECT_EQ(document->models[0].meshes[0], before) << "nothing reaches the document before the save";

    QTest::mouseClick(dialog->saveModelButton, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(LastMacro()->text(), QStringLiteral("Displace Model"));
    EXPECT_EQ(LastMacro()->childCount(), 1);
    const Mesh& saved = document->models[0].meshes[0];
    EXPECT_TRUE(MeshIsSound(saved));
    EXPECT_GT(saved.facesHD.FaceCount(), before.faces.FaceCount());
    EXPECT_EQ(saved.Id(), before.Id());
    EXPECT_FALSE(ka::AppGlobals::Settings()->value(kGeometryKey).toByteArray().isEmpty());

    stack->undo();
    EXPECT_EQ(document->models[0].meshes[0], before);
    EXPECT_EQ(document->models[0].meshes[0].facesHD.FaceCount(), 0);
    stack->redo();
    EXPECT_EQ(document->models[0].meshes[0].vertices, saved.vertices);
}

TEST_F(DisplacementTemplateDialog, CancelPreviewFromTheButtonRestoresTheEarlierResultToo)
{
    AddPlane();
    const Mesh before = document->models[0].meshes[0];
    auto dialog = Open({ModelId()});
    dialog->updatePreviewButton->click();
    ASSERT_GT(dialog->WorkingModel()->meshes[0].facesHD.FaceCount(), 0);
    dialog->displacementHeightSpinBox->setValue(1.0);
    // The button turns into "Cancel Preview" while the update runs; a real click on it cancels.
    QString during;
    QTimer::singleShot(0, [&dialog, &during] {
        during = dialog->updatePreviewButton->text();
        QTest::mouseClick(dialog->updatePreviewButton, Qt::LeftButton);
    });
    dialog->updatePreviewButton->click();
    EXPECT_EQ(during, QStringLiteral("Cancel Preview"));
    EXPECT_EQ(dialog->updatePreviewButton->text(), QStringLiteral("Update Preview"));
    EXPECT_FALSE(dialog->previewProgressBar->isVisible());
    EXPECT_EQ(dialog->WorkingModel()->meshes[0].vertices, before.vertices);
    EXPECT_EQ(dialog->WorkingModel()->meshes[0].facesHD.FaceCount(), 0);
}

TEST_F(DisplacementTemplateDialog, SaveWithoutAPreviewDisplacesOrPushesNothing)
{
    AddPlane();
    {
        auto dialog = Open({ModelId()});
        dialog->saveModelButton->click();
        ASSERT_EQ(ka::AppGlobals::UndoStack()->count(), 1);
        EXPECT_EQ(ChildTexts(LastMacro()).size(), 1);
        EXPECT_GT(document->models[0].meshes[0].facesHD.FaceCount(), 0);
    }
    ka::AppGlobals::UndoStack()->clear();
    // A bump that is black everywhere raises nothing: no empty "Displace Model".
    document->models.clear();
    AddPlane(FlatImage(64, 0));
    auto dialog = Open({ModelId()});
    ASSERT_TRUE(dialog->HasTarget());
    dialog->saveModelButton->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), 0);
}

TEST_F(DisplacementTemplateDialog, FlexibleModelsAreConvertedInsideTheMacro)
{
    AddPlane(SquareImage(1024, 0.3f, 0.7f), true);
    auto dialog = Open({ModelId()});
    EXPECT_EQ(dialog->WorkingModel()->metadata.modelType, ka::ModelMetaData::Standard);
    EXPECT_EQ(document->models[0].metadata.modelType, ka::ModelMetaData::Flexible);
    dialog->saveModelButton->click();
    const QStringList texts = ChildTexts(LastMacro());
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts.first(), QStringLiteral("Convert flexible model"));
    EXPECT_EQ(document->models[0].metadata.modelType, ka::ModelMetaData::Standard);
    ka::AppGlobals::UndoStack()->undo();
    EXPECT_EQ(document->models[0].metadata.modelType, ka::ModelMetaData::Flexible);
    EXPECT_EQ(document->models[0].animMeshes.size(), 1);
}

TEST_F(DisplacementTemplateDialog, ApplyingTheBumpToTheLabelAddsItsMeshOnceInOneStep)
{
    AddLabelledCylinder();
    const Model before = document->models[0];
    auto dialog = Open({document->models[0].labels[0].id});
    ASSERT_TRUE(dialog->HasTarget());
    EXPECT_EQ(dialog->ChosenTarget(), (DisplacementTarget{DisplacementTarget::LabelSource, 0, 0, -1, 0}));
    ASSERT_FALSE(dialog->MeshEntries().isEmpty());
    ASSERT_EQ(dialog->LabelMeshEntries().size(), 1);
    EXPECT_TRUE(dialog->labelOptionsGroup->isEnabled()) << "an ordinary label";
    const int labelMesh = dialog->LabelMeshEntries().firstKey();
    EXPECT_TRUE(dialog->WorkingModel()->meshes[labelMesh].flags & 2) << "hidden until chosen";
    dialog->applyToLabelRadio->click();
    EXPECT_FALSE(dialog->WorkingModel()->meshes[labelMesh].flags & 2);
    dialog->updatePreviewButton->click();
    EXPECT_EQ(dialog->DisplacedMeshIds().size(), 1);
    dialog->saveModelButton->click();

    ASSERT_EQ(ka::AppGlobals::UndoStack()->count(), 1);
    EXPECT_EQ(LastMacro()->text(), QStringLiteral("Displace Model"));
    const Model& after = document->models[0];
    ASSERT_EQ(after.nodes.size(), before.nodes.size() + 1);
    ASSERT_EQ(after.meshes.size(), before.meshes.size() + 1);
    EXPECT_EQ(after.materials.size(), before.materials.size() + 1);
    EXPECT_TRUE(after.labels[0].flags & Label::BaseArtwork);
    const ka::Node& added = after.nodes.last();
    EXPECT_TRUE(added.children.isEmpty());
    EXPECT_EQ(added.meshes, QVector<quint32>{quint32(after.meshes.size() - 1)});
    EXPECT_EQ(added.baseArtworkIndex, 0);
    EXPECT_EQ(int(after.meshes.last().materialIndex), after.materials.size() - 1);
    // Drawn once: listed under one parent, in the parent's frame without a second transform.
    int parents = 0;
    for (const ka::Node& node : after.nodes)
        parents += node.children.count(quint32(after.nodes.size() - 1));
    EXPECT_EQ(parents, 1);
    EXPECT_EQ(after.NodeWorldMatrix(after.nodes.size() - 1), after.NodeWorldMatrix(0));
    EXPECT_TRUE(MeshIsSound(after.meshes.last()));

    ka::AppGlobals::UndoStack()->undo();
    EXPECT_EQ(document->models[0].nodes.size(), before.nodes.size());
    EXPECT_EQ(document->models[0].meshes.size(), before.meshes.size());
    EXPECT_EQ(document->models[0].materials.size(), before.materials.size());
    EXPECT_FALSE(document->models[0].labels[0].flags & Label::BaseArtwork);
    EXPECT_EQ(document->models[0].nodes[0].children, before.nodes[0].children);
}

TEST_F(DisplacementTemplateDialog, CancelKeepsTheWindowGeometryAndEscapeDoesNot)
{
    AddPlane();
    {
        auto dialog = Open({ModelId()});
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(ka::AppGlobals::Settings()->contains(kGeometryKey));
    }
    auto dialog = Open({ModelId()});
    dialog->cancelButton->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(ka::AppGlobals::Settings()->contains(kGeometryKey));
    EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), 0);
}

TEST_F(DisplacementTemplateDialog, WithoutAHeightImageTheDialogRejectsItself)
{
    AddPlane();
    auto dialog = std::make_unique<DisplacementTemplate>(
        document, ka::DisplacementTargetSet{{DisplacementTarget::LabelSource, 0, 7, -1, 0}}, nullptr);
    EXPECT_FALSE(dialog->HasTarget());
    EXPECT_EQ(dialog->WorkingModel(), nullptr);
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), 0);
}

// What the user sees: the preview before and after "Update Preview" on a folded carton whose
// front material carries a bump and on a bottle-like cylinder with a striped bump; the relief
// changes the picture. With ZUNO_TEST_ARTIFACTS set the dialogs are kept as they look.
TEST_F(DisplacementTemplateDialog, TheUpdateShowsTheReliefInThePreview)
{
    Model carton;
    QMap<uint, uint> edges;
    ka::CreateLegacyCarton(ka::testing::TwoPanelBlank(), 1, {}, {}, carton, edges, 0.5f);
    carton.materials[0] = BumpMaterial(SquareImage(512, 0.2f, 0.8f));
    document->models.append(carton);
    QImage stripes(512, 512, QImage::Format_RGB32);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            stripes.setPixel(x, y, (y / 64) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    Model bottle = NodesModel({CylinderMesh(64, 40, 30.0f, 120.0f, true)}, {0});
    bottle.materials = {BumpMaterial(stripes)};
    document->models.append(bottle);
    // The carton again, with a placed label on its first panel whose own material has the bump.
    Model labelled = carton;
    labelled.materials[0] = BumpMaterial(FlatImage(4, 0), 2, 0.0f);
    int panel = -1;
    for (int n = 0; n < labelled.nodes.size() && panel < 0; ++n)
        panel = !labelled.nodes[n].meshes.isEmpty() && labelled.nodes[n].meshes[0] == 0 ? n : -1;
    ASSERT_GE(panel, 0);
    float panelWidth = 0.0f, panelHeight = 0.0f;
    {
        QVector3D low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
        for (const QVector3D& v : labelled.meshes[0].vertices) {
            low = QVector3D(std::min(low.x(), v.x()), std::min(low.y(), v.y()), std::min(low.z(), v.z()));
            high = QVector3D(std::max(high.x(), v.x()), std::max(high.y(), v.y()), std::max(high.z(), v.z()));
        }
        panelWidth = high.x() - low.x();
        panelHeight = high.y() - low.y();
    }
    Label label(QStringLiteral("Sticker"), 0, 0.6f * panelWidth, 0.6f * panelHeight);
    label.origin = Label::Origin(uint(labelled.nodes[panel].Id()), uint(labelled.meshes[0].Id()),
                                 labelled.meshes[0].faces.FaceCount() / 2, 0.34f, 0.33f, 0.33f);
    label.up = QVector3D(0, 1, 0);
    label.SetValidNodes({uint(labelled.nodes[panel].Id())});
    label.labelFrontMaterial = BumpMaterial(SquareImage(256, 0.2f, 0.8f));
    labelled.labels.append(label);
    document->models.append(labelled);
    const char* names[] = {"carton", "bottle", "labelled-carton"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        auto dialog = Open({i == 2 ? document->models[2].labels[0].id : ModelId(i)});
        ASSERT_TRUE(dialog->HasTarget()) << names[i];
        dialog->resize(952, 838);
        dialog->displacementHeightSpinBox->setValue(6.0);
        auto* preview = dialog->findChild<ka::MatPreview*>();
        ASSERT_NE(preview, nullptr);
        // The placed label's relief lies inside its panel: seen along the panel it stands out.
        preview->SetViewAngles(i == 2 ? 5.0f : 25.0f, i == 2 ? 80.0f : 35.0f);
        for (int k = 0; k < 5; ++k)
            QApplication::processEvents();
        const QImage before = dialog->previewWidget->grab().toImage();
        dialog->updatePreviewButton->click();
        for (int k = 0; k < 5; ++k)
            QApplication::processEvents();
        const QImage after = dialog->previewWidget->grab().toImage();
        ASSERT_EQ(before.size(), after.size());
        EXPECT_GT(dialog->DisplacedMeshIds().size(), 0) << names[i];
        int changed = 0;
        for (int y = 0; y < before.height(); y += 2)
            for (int x = 0; x < before.width(); x += 2)
                changed += before.pixel(x, y) != after.pixel(x, y);
        EXPECT_GT(changed, 100) << names[i];
        KeepScreenshot(*dialog, QStringLiteral("%1-after-update.png").arg(QLatin1String(names[i])));
    }
}

} // namespace
