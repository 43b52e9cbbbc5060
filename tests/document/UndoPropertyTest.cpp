// Seeded random edits pushed as commands on one undo stack: undoing them all must give back the
// project as saved before, redoing them all the project and every identifier as after the first
// pass. ZUNO_UNDO_SEED=<n> runs only that seed; a failure names the seed.

#include "document/AddModel.h"
#include "document/DeleteModel.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/RenameModel.h"
#include "document/ResetNodeTransform.h"
#include "document/TransformNode.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QUndoStack>

#include <functional>
#include <random>

namespace {

using ka::Document;
using ka::TimeLineElement;

ka::Model UndoFixtureModel(const QString& name)
{
    return ka::testing::FileModel(name, true);
}

// Every identifier of the project, model by model.
QVector<uint> ProjectIds(const Document& document)
{
    QVector<uint> ids;
    for (const ka::Model& model : document.models) {
        ids += ka::testing::AllIds(model);
        for (const ka::Label& label : model.labels) {
            for (const ka::Layer& layer : label.layers)
                ids.append(layer.id);
        }
    }
    return ids;
}

class UndoProperty : public ka::testing::EmptySettingsTest
{
protected:
    // A fresh fixture project: three models and key frames of a node and of the camera.
    void Fill()
    {
        document = QSharedPointer<Document>::create(false);
        document->models = {UndoFixtureModel("Box"), UndoFixtureModel("Can"), UndoFixtureModel("Jar")};
        const ka::Model& can = document->models[1];
        document->timeLine.AddElement(TimeLineElement(2.0f, {can.nodes[1].Id()}, can.Id(), QVector3D(1, 2, 3)));
        document->timeLine.AddElement(TimeLineElement(1.0f, 5.0f, 15.0f, QVector3D(0, 0, 1), QVector3D()));
    }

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
        const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
        const QVector<uint> ids = ProjectIds(*document);
        QVector<uint> nodes;
        for (const ka::Model& model : document->models) {
            nodes.append(uint(model.Id()));
            for (const ka::Node& node : model.nodes)
                nodes.append(uint(node.Id()));
        }
        const auto value = [&] { return QVector3D(pick(9) - 4, pick(9) - 4, pick(9) - 4) * 0.5f; };
        int kind = pick(5);
        // Only an addition fits an empty project.
        if (document->models.isEmpty())
            kind = 0;
        switch (kind) {
        case 0:
            return new ka::AddModel(document, UndoFixtureModel(QStringLiteral("Added %1").arg(pick(100))));
        case 1:
            return new ka::DeleteModel(document, uint(document->models[pick(document->models.size())].Id()));
        case 2:
            return new ka::RenameModel(document, ids[pick(ids.size())], QStringLiteral("Name %1").arg(pick(100)));
        case 3:
            return new ka::ResetNodeTransform(document, nodes[pick(nodes.size())], pick(4) == 0);
        default: {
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
        document->timeLine.SetTime(float(seed % 3));
        QUndoStack stack;
        const QByteArray before = Saved();
        for (int i = 0; i < 12; ++i)
            stack.push(RandomCommand(random));
        const QByteArray after = Saved();
        const QVector<uint> idsAfter = ProjectIds(*document);
        const int entries = stack.count();
        while (stack.canUndo())
            stack.undo();
        EXPECT_TRUE(Saved() == before) << "undo all";
        while (stack.canRedo())
            stack.redo();
        EXPECT_EQ(stack.count(), entries);
        EXPECT_TRUE(Saved() == after) << "redo all";
        EXPECT_EQ(ProjectIds(*document), idsAfter);
        stack.clear();
    }

    QSharedPointer<Document> document;
    QString m_folder = ka::testing::MakeTempFolder(QStringLiteral("undo-property"));
};

TEST_F(UndoProperty, UndoAllGivesTheProjectBeforeAndRedoAllTheProjectAfter)
{
    const QByteArray chosen = qgetenv("ZUNO_UNDO_SEED");
    if (!chosen.isEmpty()) {
        RunSeed(chosen.toUInt());
        return;
    }
    for (unsigned seed = 1; seed <= 10; ++seed)
        RunSeed(seed);
}

} // namespace
