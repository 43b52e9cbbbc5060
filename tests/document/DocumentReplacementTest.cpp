#include "document/Document.h"
#include "document/DocumentTestUtil.h"

#include <gtest/gtest.h>

namespace {

using ka::Document;
using ka::ModelMetaData;
using ka::testing::DocumentWith;
using ka::testing::FileModel;
using ka::testing::SignalLog;

TEST(DocumentReplacement, OverwriteMeshKeepsNameIdentifierAndMaterial)
{
    auto document = DocumentWith({FileModel("A")});
    ka::Mesh& mesh = document->models[0].meshes[1];
    mesh.materialIndex = 3;
    mesh.flags = 4;
    const int id = mesh.Id();
    ka::Mesh source = ka::testing::BoxMeshBetween(QVector3D(0, 0, 0), QVector3D(2, 2, 2));
    source.name = QStringLiteral("Other");
    source.materialIndex = 7;
    SignalLog log(document.data());
    document->OverwriteMesh(0, 1, source);
    const ka::Mesh& result = document->models[0].meshes[1];
    EXPECT_EQ(result.name, QStringLiteral("A mesh 1"));
    EXPECT_EQ(result.Id(), id);
    EXPECT_EQ(result.materialIndex, 3u);
    EXPECT_EQ(result.flags, 4);
    EXPECT_EQ(result.vertices, source.vertices);
    EXPECT_TRUE(result.faces == source.faces);
    EXPECT_EQ(log.names(), QStringList({"resetVBOs", "resetIBOs", "meshChanged"}));
    EXPECT_EQ(log.spy("meshChanged").at(0).at(0).toUInt(), uint(id));
}

TEST(DocumentReplacement, ApplyModelChangesRemovesFromTheHighestIndexAndPutsBack)
{
    QVector<ka::Model> models;
    for (const char* name : {"M0", "M1", "M2", "M3", "M4"})
        models.append(FileModel(name, true));
    models[4].metadata.modelType = ModelMetaData::CurvedCarton;
    auto document = DocumentWith(models);
    const QVector<ka::Model> before = document->models;
    QVector<ka::Model> after = before;
    after[0].metadata.name = QStringLiteral("Merged");
    SignalLog log(document.data());
    document->ApplyModelChanges(after, {0, 1, 4}, {1, 4}, false);
    ASSERT_EQ(document->models.size(), 3);
    EXPECT_EQ(document->models[0].metadata.name, QStringLiteral("Merged"));
    EXPECT_EQ(document->models[1].metadata.name, QStringLiteral("M2"));
    QVector<int> removed;
    for (const QList<QVariant>& args : log.spy("modelRemove"))
        removed.append(args.at(0).toInt());
    EXPECT_EQ(removed, QVector<int>({4, 1}));
    // Labels and a carton went: both announced after the selection and before modelChanged.
    const QStringList names = log.names();
    EXPECT_EQ(names.mid(names.indexOf("selectionChanged")),
              QStringList({"selectionChanged", "rebuildLabels", "cartonRemoved", "modelChanged", "updateView"}));

    document->ApplyModelChanges(before, {0, 1, 4}, {1, 4}, true);
    ASSERT_EQ(document->models.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(document->models[i].Id(), before[i].Id());
        EXPECT_EQ(document->models[i].metadata.name, before[i].metadata.name);
    }
}

TEST(DocumentReplacement, SetModelAndSetModels)
{
    auto document = DocumentWith({FileModel("A"), FileModel("B")});
    SignalLog log(document.data());
    document->SetModel(FileModel("C"), 2);
    EXPECT_TRUE(log.names().isEmpty());
    const ka::Model c = FileModel("C");
    document->SetModel(c, 1);
    EXPECT_EQ(document->models[1].Id(), c.Id());
    EXPECT_EQ(log.names(), QStringList({"resetVBOs", "resetIBOs", "modelChanged", "updateView"}));
    log.clear();
    document->SetSelection({uint(c.Id())}, {uint(c.Id())});
    log.clear();
    document->SetModels({c});
    EXPECT_EQ(document->models.size(), 1);
    EXPECT_TRUE(document->Selection().isEmpty());
    EXPECT_EQ(log.names(), QStringList({"resetVBOs", "resetIBOs", "selectionChanged", "modelChanged", "updateView"}));
}

TEST(DocumentReplacement, ReplaceModelAndLabelKeepsOldLabelsAndMaterials)
{
    ka::Model old = FileModel("Old");
    for (const char* name : {"One", "Two", "Three"})
        old.labels.append(ka::Label(QString::fromLatin1(name), 0, 10, 10));
    old.materials[0].meta.name = QStringLiteral("Old material");
    auto document = DocumentWith({old});
    ka::Model regenerated = FileModel("New");
    regenerated.labels = {ka::Label(QStringLiteral("N1"), 0, 5, 5), ka::Label(QStringLiteral("N2"), 0, 5, 5)};
    regenerated.materials.append(ka::Material(false, false));
    regenerated.materials[1].meta.name = QStringLiteral("Surplus");
    regenerated.nodes[1].baseArtworkIndex = 2;
    Document::LabelValues values;
    values.name = QStringLiteral("Relaid");
    values.flags = 1;
    values.width = 120;
    values.height = 60;
    values.validNodes = {regenerated.nodes[0].Id(), regenerated.nodes[1].Id()};
    values.rearFlapType = 3;
    values.rearFlapSize = 8;
    values.cartonGuides = {1, 2, 3, 4};
    SignalLog log(document.data());
    document->ReplaceModelAndLabel(0, regenerated, values);
    const ka::Model& placed = document->models[0];
    EXPECT_EQ(placed.Id(), regenerated.Id());
    ASSERT_EQ(placed.labels.size(), 3);
    EXPECT_EQ(placed.labels[0].id, old.labels[0].id);
    EXPECT_EQ(placed.labels[0].name, QStringLiteral("Relaid"));
    EXPECT_EQ(placed.labels[0].flags, 1);
    EXPECT_EQ(placed.labels[0].width, 120.0f);
    EXPECT_EQ(placed.labels[0].artLayoutDetails.rearFlapType, 3);
    EXPECT_EQ(placed.labels[0].cartonGuides, QVector<float>({1, 2, 3, 4}));
    EXPECT_EQ(placed.labels[1].id, old.labels[1].id);
    EXPECT_EQ(placed.labels[2].id, old.labels[2].id);
    ASSERT_EQ(placed.materials.size(), 2);
    EXPECT_EQ(placed.materials[0].meta.name, QStringLiteral("Old material"));
    EXPECT_EQ(placed.materials[1].meta.name, QStringLiteral("Surplus"));
    // Only a valid node without base artwork is linked to the first label.
    EXPECT_EQ(placed.nodes[0].baseArtworkIndex, 0);
    EXPECT_EQ(placed.nodes[1].baseArtworkIndex, 2);
    EXPECT_EQ(log.names().first(), QStringLiteral("labelMaterialChanged"));
    EXPECT_EQ(log.spy("labelMaterialChanged").at(0).at(0).toUInt(), old.labels[0].id);

    // Without a label to lay out, nothing changes.
    auto bare = DocumentWith({FileModel("Bare")});
    const uint bareId = uint(bare->models[0].Id());
    bare->ReplaceModelAndLabel(0, regenerated, values);
    EXPECT_EQ(uint(bare->models[0].Id()), bareId);
}

} // namespace
