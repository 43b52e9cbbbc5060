#include "document/commands/AddLayer.h"
#include "document/commands/ChangeLabelMaterial.h"
#include "document/commands/ChangeLayer.h"
#include "document/commands/ChangeLayerMaterial.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/commands/MoveLayerPosCmd.h"
#include "document/commands/RemoveLayer.h"
#include "document/commands/SetNodeModifier.h"

#include <gtest/gtest.h>

#include <QUndoStack>

namespace {

using ka::Document;
using ka::Label;
using ka::Layer;
using ka::NodeModifier;
using ka::testing::DocumentWith;
using ka::testing::FileModel;
using ka::testing::LayerIds;
using ka::testing::SignalLog;
using ka::testing::UndoTexts;

// A liquid fill at that level.
NodeModifier Fill(float level)
{
    NodeModifier modifier(NodeModifier::LiquidFill);
    modifier.enabled = true;
    modifier.filllevel = level;
    return modifier;
}

class LayerCommands : public ka::testing::EmptySettingsTest
{
protected:
    void SetUp() override
    {
        EmptySettingsTest::SetUp();
        ka::Model model = FileModel("Box");
        model.labels = {Label("Front", 0, 40, 20)};
        document = DocumentWith({model});
    }
    Label& label() { return document->models[0].labels[0]; }
    uint modelId() const { return uint(document->models[0].Id()); }
    uint nodeId(int index) const { return uint(document->models[0].nodes[index].Id()); }

    QSharedPointer<Document> document;
    QUndoStack stack;
};

TEST_F(LayerCommands, SpecialEffectsMergeOnTheOlderCommandsFlag)
{
    const NodeModifier before = Fill(0.5f);
    document->SetNodeModifier(modelId(), nodeId(0), before);
    const NodeModifier otherBefore = *document->NodeModifierOf(modelId(), nodeId(1));
    // A slider drag: the first command carries the flag, so every later one joins it.
    for (int step = 1; step <= 4; ++step)
        stack.push(new ka::SetNodeModifier(document, modelId(), nodeId(0), Fill(step), true));
    // A check box after the drag joins it too: the entry at the top was built with the flag.
    stack.push(new ka::SetNodeModifier(document, modelId(), nodeId(0), Fill(9), false));
    EXPECT_EQ(UndoTexts(stack), QStringList{"Set Special Effect"});
    // Another node, and anything after an entry without the flag, stand apart.
    stack.push(new ka::SetNodeModifier(document, modelId(), nodeId(1), Fill(2), false));
    stack.push(new ka::SetNodeModifier(document, modelId(), nodeId(1), Fill(3), true));
    EXPECT_EQ(stack.count(), 3);

    stack.undo();
    stack.undo();
    EXPECT_EQ(*document->NodeModifierOf(modelId(), nodeId(1)), otherBefore);
    stack.undo();
    EXPECT_EQ(*document->NodeModifierOf(modelId(), nodeId(0)), before);
    stack.redo();
    EXPECT_EQ(*document->NodeModifierOf(modelId(), nodeId(0)), Fill(9));

    // A node without any effect has none again after undo.
    document->models[0].nodes[1].modifiers.clear();
    stack.push(new ka::SetNodeModifier(document, modelId(), nodeId(1), Fill(4), false));
    stack.undo();
    EXPECT_TRUE(document->models[0].nodes[1].modifiers.isEmpty());
    // The same effect again changes nothing and says nothing.
    SignalLog log(document.data());
    stack.push(new ka::SetNodeModifier(document, modelId(), nodeId(0), Fill(9), false));
    EXPECT_TRUE(log.names().isEmpty());
}

TEST_F(LayerCommands, AddLayerUndoRemovesOnlyItsOwnLayer)
{
    const Layer older("Gloss", Layer::EffectLayer);
    document->InsertLayer(label().id, older, 2);
    const Layer added("Gloss", Layer::EffectLayer);
    stack.push(new ka::AddLayer(document, label().id, added));
    EXPECT_EQ(label().layers.first().id, added.id);
    stack.undo();
    EXPECT_EQ(label().layers.size(), 3);
    EXPECT_EQ(label().layers.last().id, older.id);
    stack.redo();
    EXPECT_EQ(label().layers.first().id, added.id);
    EXPECT_EQ(UndoTexts(stack), QStringList{"Add Layer"});
}

TEST_F(LayerCommands, RemoveLayerUndoRestoresEveryLayerAtItsIndexWithItsIdentifier)
{
    document->InsertLayer(label().id, Layer("Gloss", Layer::EffectLayer), 0);
    document->InsertLayer(label().id, Layer("Gloss", Layer::EffectLayer), 3);
    const QVector<Layer> before = label().layers;
    const QVector<uint> ids = LayerIds(label());
    stack.push(new ka::RemoveLayer(document, label().id, "Gloss", Layer::EffectLayer));
    EXPECT_EQ(label().layers.size(), 2);
    SignalLog log(document.data());
    stack.undo();
    EXPECT_EQ(label().layers, before);
    EXPECT_EQ(LayerIds(label()), ids);
    EXPECT_EQ(log.names(), (QStringList{"layerAdded", "layerUpdate", "labelMaterialChanged", "layerAdded",
                                        "layerUpdate", "labelMaterialChanged"}));
    stack.redo();
    stack.undo();
    EXPECT_EQ(LayerIds(label()), ids);
}

TEST_F(LayerCommands, ChangeLayerDataTradesValuesWithTheLayer)
{
    Layer effect("Gloss", Layer::EffectLayer);
    effect.spotMaskName = "Gold";
    document->InsertLayer(label().id, effect, 0);
    ka::Material foil(false, false);
    foil.meta.name = "Foil";
    stack.push(new ka::ChangeLayer(document, effect.id, "Foil", "Silver", Qt::gray, foil, 1, 0.25f));
    const Layer& layer = label().layers.first();
    EXPECT_EQ(layer.name, "Foil");
    EXPECT_EQ(layer.spotMaskColor, QColor(Qt::gray));
    EXPECT_EQ(layer.effectMaterial, foil);
    EXPECT_EQ(layer.flags, 1u);
    EXPECT_EQ(layer.effectOpacity, 0.25f);
    stack.undo();
    EXPECT_EQ(label().layers.first(), effect);
    stack.redo();
    EXPECT_EQ(label().layers.first().name, "Foil");
    EXPECT_EQ(UndoTexts(stack), QStringList{"Change Layer Data"});
}

TEST_F(LayerCommands, MaterialCommandsLearnTheReplacedMaterialAtRedo)
{
    ka::Material red(false, false);
    red.meta.name = "Red";
    const ka::Material front = label().labelFrontMaterial;
    const ka::Material back = label().labelBackMaterial;
    stack.push(new ka::ChangeLabelMaterial(document, label().id, red, false));
    EXPECT_EQ(label().labelBackMaterial, red);
    EXPECT_EQ(label().labelFrontMaterial, front);
    // Changed behind the command's back before undo: undo still puts back what redo replaced.
    stack.undo();
    EXPECT_EQ(label().labelBackMaterial, back);
    stack.redo();
    EXPECT_EQ(label().labelBackMaterial, red);

    Layer effect("Gloss", Layer::EffectLayer);
    effect.effectMaterial.meta.name = "Before";
    document->InsertLayer(label().id, effect, 0);
    stack.push(new ka::ChangeLayerMaterial(document, effect.id, red));
    EXPECT_EQ(document->LayerEffectMaterial(effect.id), red);
    stack.undo();
    EXPECT_EQ(document->LayerEffectMaterial(effect.id).meta.name, "Before");
    EXPECT_EQ(UndoTexts(stack), (QStringList{"Change Label Material", "Change Layer Material"}));
}

TEST_F(LayerCommands, LayerPositionUndoesOnlyAMoveItsRedoMade)
{
    document->InsertLayer(label().id, Layer("Gloss", Layer::EffectLayer), 2);
    const QVector<uint> ids = LayerIds(label());
    stack.push(new ka::MoveLayerPosCmd(document, ids[2], true));
    EXPECT_EQ(LayerIds(label()), (QVector<uint>{ids[0], ids[2], ids[1]}));
    stack.undo();
    EXPECT_EQ(LayerIds(label()), ids);

    // Already first: the redo moves nothing, so its undo must not move the layer down.
    stack.push(new ka::MoveLayerPosCmd(document, ids[0], true));
    stack.undo();
    EXPECT_EQ(LayerIds(label()), ids);
    stack.push(new ka::MoveLayerPosCmd(document, ids[2], false));
    stack.undo();
    EXPECT_EQ(LayerIds(label()), ids);
    EXPECT_EQ(stack.text(0), "Change layer position");
}

} // namespace
