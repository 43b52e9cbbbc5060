// Seeded random edits pushed as commands on one undo stack: undoing them all must give back the
// project as saved before, redoing them all the project and every identifier as after the first
// pass. ZUNO_UNDO_SEED=<n> runs only that seed; a failure names the seed.

#include "document/AddLabel.h"
#include "document/AddLayer.h"
#include "document/AddModel.h"
#include "document/ChangeLabel.h"
#include "document/ChangeLabelDimensions.h"
#include "document/ChangeLabelMaterial.h"
#include "document/ChangeLayer.h"
#include "document/ChangeLayerMaterial.h"
#include "document/DeleteLabel.h"
#include "document/DeleteModel.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/MoveLabels.h"
#include "document/MoveLayerPosCmd.h"
#include "document/RemoveLayer.h"
#include "document/RenameModel.h"
#include "document/ResetNodeTransform.h"
#include "document/SetNodeModifier.h"
#include "document/TransformNode.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QUndoStack>

#include <algorithm>
#include <functional>
#include <random>

namespace {

using ka::Document;
using ka::TimeLineElement;

// Keeps the label and gives each node one mesh with a triangle, so a label can be placed on face 0
// of any node's first mesh.
ka::Model UndoFixtureModel(const QString& name)
{
    return ka::testing::FileModel(name, true);
}

// Every identifier of the project, model by model.
QVector<uint> ProjectIds(const Document& document)
{
    QVector<uint> ids;
    for (const ka::Model& model : document.models) {
        // AllIds stops at the labels, so the layers are added here. The result is compared as a
        // list, which makes the order of models, nodes, meshes, labels and layers count as well.
        ids += ka::testing::AllIds(model);
        for (const ka::Label& label : model.labels) {
            for (const ka::Layer& layer : label.layers)
                ids.append(layer.id);
        }
    }
    return ids;
}

// Labels and layers of the fixture: a double-sided label with back artwork and an effect layer on
// the first model, a bent label (small masks) on the second.
void AddLabelFixture(Document& document)
{
    // Set on each fill because the base fixture clears the settings before the test; it has to be
    // in place before the bend below.
    ka::AppGlobals::Settings()->setValue(QStringLiteral("Preferences/textureSize"), 64);
    ka::Label front(QStringLiteral("Front"), ka::Label::DoubleSided, 40, 20);
    front.backAIFile = {1, 2, 3};
    ka::LayerArtwork back;
    back.artwork = {'b', 'a', 'c', 'k'};
    back.numcolors = 4;
    back.rasterWidth = 1;
    back.rasterHeight = 1;
    back.artBounds = QRectF(0, 0, 40, 20);
    front.ArtworkLayer()->backLayerArt = {back};
    ka::Layer gloss(QStringLiteral("Gloss"), ka::Layer::EffectLayer);
    gloss.spotMaskName = QStringLiteral("Gold");
    front.AddLayer(gloss);
    front.spotList = {{QStringLiteral("Gold"), QColor(200, 160, 0)}};
    // The label is copied into the model, so its artwork, layer and spot list have to be complete
    // by now. It joins the label the model already has.
    document.models[0].labels.append(front);
    const ka::Label band(QStringLiteral("Band"), 0, 60, 30);
    document.models[1].labels.append(band);
    // The bend finds its label by identifier, which is why the label is appended first.
    document.SetLabelBend(band.id, 60, 2, false, false, true);
}

// One random label, layer or special-effect edit, or null (half the time, and for a project
// without models) to leave the choice to the other edits.
QUndoCommand* RandomLabelCommand(const QSharedPointer<Document>& document, std::mt19937& random)
{
    // Gives 0 to n - 1 and needs n of at least 1, so a list must be known to hold something before
    // its size is passed. Every draw advances the one generator: adding or removing a pick changes
    // all later edits of a seed.
    const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    if (document->models.isEmpty() || pick(2) == 0)
        return nullptr;
    // These pointers reach into the document's own lists and hold only until the next edit. They
    // are collected anew on each call, and the commands get identifiers, names and types instead
    // of the pointers.
    struct LabelAt
    {
        int model;
        const ka::Label* label;
    };
    QVector<LabelAt> labels;
    QVector<std::pair<const ka::Label*, const ka::Layer*>> layers;
    for (int m = 0; m < document->models.size(); ++m) {
        for (const ka::Label& label : document->models[m].labels) {
            labels.append({m, &label});
            for (const ka::Layer& layer : label.layers)
                layers.append({&label, &layer});
        }
    }
    const int modelIndex = pick(document->models.size());
    const ka::Model& model = document->models[modelIndex];
    // Some of a model's nodes, ascending as labels keep them.
    const auto someNodes = [&](const ka::Model& owner) {
        QVector<uint> ids;
        for (const ka::Node& node : owner.nodes) {
            if (pick(2) == 1)
                ids.append(uint(node.Id()));
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Takes a node of the label's own model. The weights add up to 1 with the third at 0, so the
    // point lies on the edge between the triangle's first two corners: a pick of 1 gives 0.25,
    // 0.75, 0.
    const auto placementOn = [&](const LabelAt& at) {
        const ka::Model& owner = document->models[at.model];
        const ka::Node& node = owner.nodes[pick(owner.nodes.size())];
        const uint mesh = node.meshes.isEmpty() ? 0u : uint(owner.meshes[int(node.meshes.first())].Id());
        const float b0 = pick(5) * 0.25f;
        return ka::LabelPlacement{at.label->id, ka::Label::Origin(uint(node.Id()), mesh, 0, b0, 1 - b0, 0),
                                  pick(2) == 1 ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0)};
    };
    int kind = pick(13);
    // Edits of labels and layers need one: add it first.
    if (kind >= 8 && kind != 9 && layers.isEmpty())
        kind = 7;
    // Has to follow the check above, because it also catches the 7 set there: with no label in the
    // project a drawn 10 becomes 7 and then 0. Kind 6 edits a node and needs no label, but is
    // turned into an addition too.
    if (kind >= 2 && labels.isEmpty())
        kind = 0;
    // Without labels or layers these hold null pointers. The two checks above leave only kinds
    // that do not read them.
    const LabelAt at = labels.isEmpty() ? LabelAt{0, nullptr} : labels[pick(labels.size())];
    const auto [layerLabel, layer] = layers.isEmpty() ? std::pair<const ka::Label*, const ka::Layer*>{}
                                                      : layers[pick(layers.size())];
    ka::Material material(false, false);
    material.meta.name = QStringLiteral("Material %1").arg(pick(100));
    switch (kind) {
    case 0: {
        // A base-artwork label takes over the nodes from the labels they showed.
        const bool base = pick(2) == 1;
        // Only a base-artwork label is given nodes; the others get an empty list. Even the base
        // label's list can come out empty, as each node is taken half the time.
        const int flags = base ? ka::Label::BaseArtwork : pick(2) == 1 ? ka::Label::DoubleSided : 0;
        return new ka::AddLabel(document, modelIndex, base ? QStringLiteral("Front") : QStringLiteral("Label"), flags,
                                base ? someNodes(model) : QVector<uint>(), pick(2) == 1, 20 + pick(40),
                                10 + pick(20), pick(3), pick(5), pick(9), 1, 2, 3, 4, 5, 6, {1}, {2}, {3, 3, 3, 3}, {4});
    }
    case 1:
        return new ka::AddLabel(document, modelIndex,
                                ka::Label(QStringLiteral("Record %1").arg(pick(100)), pick(2) * ka::Label::DoubleSided,
                                          30, 20));
    case 2:
        return new ka::ChangeLabel(document, at.label->id, QStringLiteral("Edited %1").arg(pick(100)), 20 + pick(40),
                                   10 + pick(20), someNodes(document->models[at.model]), pick(2) == 1, false,
                                   pick(3), pick(2) == 1);
    case 3:
        return new ka::ChangeLabelDimensions(document, at.label->id, 20 + pick(40), 10 + pick(20));
    case 4:
        return new ka::DeleteLabel(document, at.label->id);
    case 5: {
        // The second label may belong to another model, and its placement then uses that model's
        // nodes. If the draw hits the same label twice, the edit falls through to a single move,
        // so one command never places a label twice.
        if (labels.size() > 1 && pick(2) == 1) {
            const LabelAt other = labels[pick(labels.size())];
            if (other.label != at.label)
                return new ka::MoveLabels(document, {placementOn(at), placementOn(other)}, pick(2) == 1);
        }
        return new ka::MoveLabels(document, placementOn(at), pick(2) == 1);
    }
    case 6: {
        // Liquid fills and embossing with the default channel: the two groups a node keeps.
        ka::NodeModifier modifier(pick(2) == 1 ? ka::NodeModifier::EmbossA : ka::NodeModifier::LiquidFill);
        modifier.enabled = pick(2) == 1;
        // Steps of a quarter from 0 to 1 have exact float values.
        modifier.filllevel = pick(5) * 0.25f;
        modifier.opacity = pick(5) * 0.25f;
        if (model.nodes.isEmpty())
            return nullptr;
        return new ka::SetNodeModifier(document, uint(model.Id()), uint(model.nodes[pick(model.nodes.size())].Id()),
                                       modifier, pick(2) == 1);
    }
    case 7: {
        // With three possible names, a label soon gets a second layer of a name it already has.
        ka::Layer effect(QStringLiteral("Effect %1").arg(pick(3)), ka::Layer::EffectLayer);
        effect.spotMaskName = QStringLiteral("Gold");
        return new ka::AddLayer(document, at.label->id, effect);
    }
    case 8:
        // The layer is named by its label, name and type, not by its identifier, unlike in the
        // layer edits below.
        return new ka::RemoveLayer(document, layerLabel->id, layer->name, layer->type);
    case 9:
        return new ka::ChangeLabelMaterial(document, at.label->id, material, pick(2) == 1);
    case 10:
        return new ka::ChangeLayer(document, layer->id, QStringLiteral("Changed %1").arg(pick(3)),
                                   QStringLiteral("Silver"), QColor(pick(256), 0, 0), material, uint(pick(2)),
                                   pick(5) * 0.25f);
    case 11:
        return new ka::ChangeLayerMaterial(document, layer->id, material);
    default:
        return new ka::MoveLayerPosCmd(document, layer->id, pick(2) == 1);
    }
}

// Holds the one document that filling, drawing edits and saving work on; each seed replaces it
// with a fresh one.
class UndoProperty : public ka::testing::EmptySettingsTest
{
protected:
    // A fresh fixture project: three models and key frames of a node and of the camera.
    void Fill()
    {
        document = QSharedPointer<Document>::create(false);
        document->models = {UndoFixtureModel("Box"), UndoFixtureModel("Can"), UndoFixtureModel("Jar")};
        const ka::Model& can = document->models[1];
        // This key frame belongs to a node of the second model, so a random delete can hit a model
        // that is animated.
        document->timeLine.AddElement(TimeLineElement(2.0f, {can.nodes[1].Id()}, can.Id(), QVector3D(1, 2, 3)));
        document->timeLine.AddElement(TimeLineElement(1.0f, 5.0f, 15.0f, QVector3D(0, 0, 1), QVector3D()));
        // Comes last because it writes to the first two models of the list.
        AddLabelFixture(*document);
    }

    // Each call overwrites the same file, so the bytes are read back at once. The models' search
    // trees are saved as the edits left them, without the refresh that SavedProject does.
    QByteArray Saved()
    {
        const QString path = m_folder + QStringLiteral("/project.zun");
        document->Save(path, true, 4);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One random edit of the project as it stands.
    QUndoCommand* RandomCommand(std::mt19937& random)
    {
        // Label edits get the first choice. When that gives null, one of the five model and node
        // edits below is drawn instead.
        if (QUndoCommand* labelCommand = RandomLabelCommand(document, random))
            return labelCommand;
        const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
        // Holds models, nodes, meshes, labels and layers alike, so the rename below can hit any of
        // them, not just a model.
        const QVector<uint> ids = ProjectIds(*document);
        QVector<uint> nodes;
        for (const ka::Model& model : document->models) {
            // Model identifiers are listed beside the nodes', so resets and transforms also act on
            // whole models.
            nodes.append(uint(model.Id()));
            for (const ka::Node& node : model.nodes)
                nodes.append(uint(node.Id()));
        }
        // Each component runs from -2 to 2 in steps of 0.5: a pick of 0 gives (0 - 4) * 0.5 = -2.
        // Mode 1 adds 3, which moves the range to 1 to 5 and keeps every component above zero.
        const auto value = [&] { return QVector3D(pick(9) - 4, pick(9) - 4, pick(9) - 4) * 0.5f; };
        int kind = pick(5);
        // Only an addition fits an empty project.
        if (document->models.isEmpty())
            kind = 0;
        switch (kind) {
        case 0:
            return new ka::AddModel(document, UndoFixtureModel(QStringLiteral("Added %1").arg(pick(100))));
        case 1:
            // Repeated deletes can empty the project; the next draw is then forced to be an
            // addition.
            return new ka::DeleteModel(document, uint(document->models[pick(document->models.size())].Id()));
        case 2:
            return new ka::RenameModel(document, ids[pick(ids.size())], QStringLiteral("Name %1").arg(pick(100)));
        case 3:
            return new ka::ResetNodeTransform(document, nodes[pick(nodes.size())], pick(4) == 0);
        default: {
            // The animation mode set below stays on the document for the edits that follow, until
            // another transform draws it again.
            const int mode = pick(3);
            const uint node = nodes[pick(nodes.size())];
            // Half the transforms are recorded as key frames (at the run's one time: a key frame
            // goes to the time line's time at each redo).
            document->animationMode = pick(2) == 1;
            // A drag: commands after the first merge into it.
            return new ka::TransformNode(document, mode, {node}, {mode == 1 ? value() + QVector3D(3, 3, 3) : value()},
                                         {}, pick(2) == 1);
        }
        }
    }

    void RunSeed(unsigned seed)
    {
        SCOPED_TRACE(::testing::Message() << "seed " << seed << " (rerun with ZUNO_UNDO_SEED=" << seed << ")");
        Fill();
        std::mt19937 random(seed);
        // Gives time 1 for seed 1, 2 for seed 2 and 0 for seed 3. It is set once, before the first
        // save: moving it later would put redone key frames at another time than in the first
        // pass.
        document->timeLine.SetTime(float(seed % 3));
        QUndoStack stack;
        const QByteArray before = Saved();
        // Pushing a command runs it at once, so each edit is drawn from the project as the
        // previous ones left it.
        for (int i = 0; i < 12; ++i)
            stack.push(RandomCommand(random));
        const QByteArray after = Saved();
        const QVector<uint> idsAfter = ProjectIds(*document);
        // Merged transforms can leave fewer than twelve entries, so the count is read from the
        // stack. It must be the same after the redo, since QUndoStack drops a command that
        // declares itself obsolete.
        const int entries = stack.count();
        while (stack.canUndo())
            stack.undo();
        // Comparing inside EXPECT_TRUE keeps a failure from printing both archives in full.
        EXPECT_TRUE(Saved() == before) << "undo all";
        while (stack.canRedo())
            stack.redo();
        EXPECT_EQ(stack.count(), entries);
        EXPECT_TRUE(Saved() == after) << "redo all";
        // Commands find their targets by identifier. If redoing an addition made new ones, later
        // entries that edit the added model would miss it.
        EXPECT_EQ(ProjectIds(*document), idsAfter);
        stack.clear();
    }

    QSharedPointer<Document> document;
    QString m_folder = ka::testing::MakeTempFolder(QStringLiteral("undo-property"));
};

TEST_F(UndoProperty, UndoAllGivesTheProjectBeforeAndRedoAllTheProjectAfter)
{
    // A value that is not a number converts to 0 and runs seed 0. With the variable unset or
    // empty, the fixed seeds 1 to 10 run, each on a new project.
    const QByteArray chosen = qgetenv("ZUNO_UNDO_SEED");
    if (!chosen.isEmpty()) {
        RunSeed(chosen.toUInt());
        return;
    }
    for (unsigned seed = 1; seed <= 10; ++seed)
        RunSeed(seed);
}

} // namespace
