#include "materials/EditableMaterial.h"

#include "document/Document.h"
#include "model/Label.h"
#include "model/Layer.h"
#include "model/SingleObjectFile.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using ka::Document;
using ka::EditableMaterial;
using ka::Material;

// A document of two box models; the first has two materials, its second mesh carries base artwork
// (label "Wrap") through its node, and a label "Front" with an effect layer.
struct Scene
{
    Scene()
    {
        ka::Model first = ka::testing::BoxModel({10, 10, 10}, {}, Qt::red, Qt::white);
        first.meshes.append(first.meshes[0]);
        first.meshes[1].materialIndex = 1;
        first.materials.append(Material());
        ka::Node second;
        second.parent = 0;
        second.meshes = {1};
        second.baseArtworkIndex = 0;
        first.nodes[0].children = {1};
        first.nodes.append(second);
        first.labels = {ka::Label(QStringLiteral("Wrap"), 0, 40, 20), ka::Label(QStringLiteral("Front"), 0, 40, 20)};
        first.labels[1].layers.append(ka::Layer(QStringLiteral("Gloss"), ka::Layer::EffectLayer));
        document->models = {first, ka::testing::BoxModel({5, 5, 5}, {}, Qt::blue, Qt::white)};
        wrapId = document->models[0].labels[0].id;
        frontId = document->models[0].labels[1].id;
        layerId = document->models[0].labels[1].layers[0].id;
    }

    QSharedPointer<Document> document = QSharedPointer<Document>::create(false);
    uint wrapId = 0, frontId = 0, layerId = 0;
};

TEST(EditableMaterial, ChangesReachTheDocumentAndAreReportedForTheRightOwner)
{
    Scene scene;
    QSignalSpy labelChanged(scene.document.data(), &Document::labelMaterialChanged);
    QSignalSpy baseChanged(scene.document.data(), &Document::baseMaterialChanged);

    EditableMaterial wrapped(scene.document, 0, 1);
    EXPECT_EQ(wrapped.LabelId(), scene.wrapId);
    wrapped.SetSource(Material::Diffuse, Material::ColourSource(QColor(1, 2, 3)));
    EXPECT_EQ(scene.document->models[0].materials[1].Source(Material::Diffuse).colour, QColor(1, 2, 3));
    ASSERT_EQ(labelChanged.size(), 1);
    EXPECT_EQ(labelChanged[0][0].toUInt(), scene.wrapId);
    EXPECT_EQ(baseChanged.size(), 0);

    EditableMaterial plain(scene.document, 1, 0);
    plain.SetTwoSided(true);
    EXPECT_TRUE(scene.document->models[1].materials[0].TwoSided());
    ASSERT_EQ(baseChanged.size(), 1);
    EXPECT_EQ(baseChanged[0][0].toInt(), 1);
    EXPECT_EQ(baseChanged[0][1].toInt(), 0);

    EditableMaterial effect(scene.document, scene.frontId, EditableMaterial::LabelPart::LayerEffect, scene.layerId);
    EditableMaterial back(scene.document, scene.frontId, EditableMaterial::LabelPart::Back);
    effect.SetName(QStringLiteral("Gloss effect"));
    back.SetTemplate(Material::Metal);
    const ka::Label& front = scene.document->models[0].labels[1];
    EXPECT_EQ(front.layers[0].effectMaterial.Name(), QStringLiteral("Gloss effect"));
    EXPECT_EQ(front.labelBackMaterial.Template(), int(Material::Metal));
    EXPECT_EQ(front.labelFrontMaterial.Template(), int(Material::Paper));
    EXPECT_EQ(labelChanged.size(), 3);
    EXPECT_EQ(back.Template(), int(Material::Metal)) << "reads come from the target";

    const int before = baseChanged.size() + labelChanged.size();
    plain.SetTemplate(plain.Template());
    EXPECT_EQ(baseChanged.size() + labelChanged.size(), before) << "the same template emits nothing";
}

TEST(EditableMaterial, ReadingAFileReplacesTheTargetAndCopiesShareIt)
{
    Scene scene;
    Material stored;
    stored.SetName(QStringLiteral("Stored"));
    stored.SetSource(Material::Specular, Material::ColourSource(QColor(9, 8, 7)));
    const QString path = ka::testing::MakeTempFolder() + QStringLiteral("/stored.mat");
    ka::SaveSingleObject(path, stored);
    EditableMaterial editable(scene.document, 1, 0);
    QSignalSpy baseChanged(scene.document.data(), &Document::baseMaterialChanged);
    ka::LoadSingleObject(path, static_cast<Material&>(editable));
    EXPECT_EQ(scene.document->models[1].materials[0].Name(), QStringLiteral("Stored"));
    EXPECT_EQ(baseChanged.size(), 1);

    const EditableMaterial copy(editable);
    EXPECT_TRUE(copy == editable);
    EXPECT_EQ(copy.Source(Material::Specular).colour, QColor(9, 8, 7));
    EXPECT_EQ(copy.Hash(), scene.document->models[1].materials[0].Hash());
    EXPECT_FALSE(copy == EditableMaterial(scene.document, 0, 0));
}

TEST(EditableMaterial, WithoutATargetGettersAnswerDefaultsAndNothingIsWritten)
{
    Scene scene;
    EditableMaterial none(scene.document, 7, 0);
    EditableMaterial unknownLabel(scene.document, scene.frontId + 5000, EditableMaterial::LabelPart::Front);
    QSignalSpy labelChanged(scene.document.data(), &Document::labelMaterialChanged);
    QSignalSpy baseChanged(scene.document.data(), &Document::baseMaterialChanged);
    for (EditableMaterial* m : {&none, &unknownLabel}) {
        EXPECT_FALSE(m->HasTarget());
        EXPECT_TRUE(m->Name().isEmpty());
        EXPECT_TRUE(m->Category().isEmpty());
        EXPECT_TRUE(m->Icon().isNull());
        EXPECT_EQ(m->Type(), 0);
        EXPECT_EQ(m->Template(), 3);
        EXPECT_FALSE(m->UseDiffuseMapAlpha() || m->TwoSided() || m->Transparent());
        EXPECT_EQ(m->Hash(), 0u);
        EXPECT_FALSE(m->Source(Material::Diffuse).valid);
        m->SetName(QStringLiteral("x"));
        m->SetSource(Material::Diffuse, Material::ColourSource(QColor(5, 5, 5)));
        m->SetTwoSided(true);
        m->SetTemplate(1);
        EXPECT_FALSE(m->Source(Material::Diffuse).valid) << "a setter without target changes no default";
    }
    EXPECT_NE(&none.Source(Material::Diffuse), &unknownLabel.Source(Material::Diffuse))
        << "each object answers with a default of its own";
    EXPECT_TRUE(none == unknownLabel);
    EXPECT_EQ(labelChanged.size() + baseChanged.size(), 0);
}

// F24: after the model goes, the editor finds no target, is told so, and writes nothing anywhere.
TEST(EditableMaterial, ARemovedModelLeavesNoTargetAndAMovedOneIsFollowed)
{
    Scene scene;
    EditableMaterial onSecond(scene.document, 1, 0);
    EditableMaterial onFirst(scene.document, 0, 0);
    QSignalSpy lostFirst(&onFirst, &EditableMaterial::targetLost);
    QSignalSpy lostSecond(&onSecond, &EditableMaterial::targetLost);
    const ka::Model untouched = scene.document->models[1];
    // An undo step keeping a copy of the list: edits must reach the live list, not a stale one.
    const QVector<ka::Model> kept = scene.document->models;

    scene.document->RemoveModel(0);
    EXPECT_EQ(lostFirst.size(), 1);
    EXPECT_EQ(lostSecond.size(), 0);
    EXPECT_FALSE(onFirst.HasTarget());
    onFirst.SetSource(Material::Diffuse, Material::ColourSource(QColor(0, 255, 0)));
    ASSERT_EQ(scene.document->models.size(), 1);
    EXPECT_EQ(scene.document->models[0].materials[0], untouched.materials[0]) << "nothing written to the model that moved up";

    EXPECT_EQ(onSecond.ModelIndex(), 0);
    onSecond.SetSource(Material::Diffuse, Material::ColourSource(QColor(0, 0, 9)));
    EXPECT_EQ(scene.document->models[0].materials[0].Source(Material::Diffuse).colour, QColor(0, 0, 9));
    EXPECT_EQ(kept[1].materials[0].Source(Material::Diffuse).colour, QColor(Qt::blue)) << "the kept copy is untouched";
}

} // namespace
