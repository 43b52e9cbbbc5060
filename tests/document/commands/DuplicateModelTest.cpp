/*
 * Checks the two commands that copy a model: one lays out a grid of copies, the other makes a
 * single copy at an offset. The tests describe the document by two lists in model order, the root
 * translations and the identifiers, and compare them before and after undo and redo. Both commands
 * may also change the source, by shifting it within the grid or by giving it a new root node, so
 * undo has to do more than remove the copies. Redo must bring back copies with the same
 * identifiers, because commands pushed later refer to them.
 */
#include "document/commands/DuplicateModel.h"
#include "document/commands/DuplicateModelInPlace.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "document/commands/TransformNode.h"

#include <gtest/gtest.h>

#include <QUndoStack>

#include <cmath>

namespace {

using ka::Document;

// A pack whose box is 2 wide, 3 high and 4 deep, from the origin.
ka::Model Bottle()
{
    ka::Model model = ka::testing::FileModel(QStringLiteral("Bottle"));
    // Each mesh gets the same three points, which are enough to span the box from (0, 0, 0) to (2,
    // 3, 4).
    for (ka::Mesh& mesh : model.meshes)
        mesh.vertices = {QVector3D(0, 0, 0), QVector3D(2, 3, 0), QVector3D(0, 0, 4)};
    return model;
}

// Width runs along x and depth along z, and both must agree with the vertices in Bottle. For the
// spacing below, r squared is (1 + 4) / 2 = 2.5, so (2r) squared is 10; less (4 / 2) squared = 4
// that leaves 6. The 6 is written out, so it has to be recalculated if the box changes.
constexpr float kW = 2.0f;
constexpr float kD = 4.0f;
// The staggered column spacing of that box: sqrt((2r)^2 - (D/2)^2), r = |(W/2, D/2)| / sqrt(2).
const float kS = float(std::sqrt(6.0));

class DuplicateModelTest : public ka::testing::EmptySettingsTest
{
protected:
    QVector<QVector3D> RootTranslations() const
    {
        QVector<QVector3D> translations;
        for (const ka::Model& model : document->models)
            translations.append(model.nodes[model.rootNode].m_translation);
        return translations;
    }
    // Joins the identifiers of all models into one list, so equality also means the same models in
    // the same order.
    QVector<uint> Ids() const
    {
        QVector<uint> ids;
        for (const ka::Model& model : document->models)
            ids += ka::testing::AllIds(model);
        return ids;
    }

    QSharedPointer<Document> document = ka::testing::DocumentWith({Bottle()});
    QUndoStack stack;
};

struct GridCase
{
    const char* name;
    int wide;
    int deep;
    // Which columns are staggered by half a depth: with front the odd ones, counted from 0, with
    // back the even ones, which include the source's own.
    bool front;
    bool back;
    bool centred;
    // The source's root first, then the copies in the order they were made.
    QVector<QVector3D> translations;
};

TEST_F(DuplicateModelTest, GridsPlaceTheCopiesInOrderAndUndoRedoKeepTheSameCopies)
{
    // Copies fill a column along -z before the next column starts along +x. In the front case
    // column 1 begins at -kD / 2 = -2 and continues at -6. Centring moves the row back by (3 - 1)
    // / 2 widths, so the source itself goes to x = -2. A count of 0 or a 1 x 1 grid makes no copy.
    const GridCase cases[] = {
        {"plain 3 x 2", 3, 2, false, false, false,
         {{0, 0, 0}, {0, 0, -kD}, {kW, 0, 0}, {kW, 0, -kD}, {2 * kW, 0, 0}, {2 * kW, 0, -kD}}},
        {"barefoot front", 3, 2, true, false, false,
         {{0, 0, 0}, {0, 0, -kD}, {kS, 0, -kD / 2}, {kS, 0, -1.5f * kD}, {2 * kS, 0, 0}, {2 * kS, 0, -kD}}},
        {"barefoot back", 3, 2, false, true, false,
         {{0, 0, -kD / 2}, {0, 0, -1.5f * kD}, {kS, 0, 0}, {kS, 0, -kD}, {2 * kS, 0, -kD / 2}, {2 * kS, 0, -1.5f * kD}}},
        {"centred 3 x 1", 3, 1, false, false, true, {{-kW, 0, 0}, {0, 0, 0}, {kW, 0, 0}}},
        {"1 x 1", 1, 1, false, false, false, {{0, 0, 0}}},
        {"0 wide", 0, 2, false, false, false, {{0, 0, 0}}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        document = ka::testing::DocumentWith({Bottle()});
        const QVector<uint> idsBefore = Ids();
        const uint source = uint(document->models[0].Id());
        // The list names the model and one of its own meshes, yet the expected counts allow for
        // just one source: both identifiers lead to the same model.
        stack.push(new ka::DuplicateModel(document, {source, ka::testing::MeshId(document->models[0], 1)}, c.wide,
                                          c.deep, 0, c.front, c.back, c.centred));
        EXPECT_EQ(stack.text(stack.count() - 1), QStringLiteral("Duplicate Model"));
        const QVector<QVector3D> done = RootTranslations();
        // Fatal, because the loop below indexes both lists by the same position.
        ASSERT_EQ(done.size(), c.translations.size());
        for (int i = 0; i < done.size(); ++i) {
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(done[i][axis], c.translations[i][axis], 1e-5f) << "model " << i << " axis " << axis;
        }
        const QVector<uint> idsAfter = Ids();
        stack.undo();
        EXPECT_EQ(Ids(), idsBefore);
        // A single zero translation shows that the source is back at the origin too, which matters
        // in the back and centred cases.
        EXPECT_EQ(RootTranslations(), QVector<QVector3D>{QVector3D()});
        stack.redo();
        EXPECT_EQ(Ids(), idsAfter);
        EXPECT_EQ(RootTranslations(), done);
        // A second undo, since redo has to leave the command ready to be undone again.
        stack.undo();
        EXPECT_EQ(Ids(), idsBefore);
        EXPECT_EQ(RootTranslations(), QVector<QVector3D>{QVector3D()});
        // Drops this round's commands, which belong to a document that the next round replaces.
        stack.clear();
    }
}

TEST_F(DuplicateModelTest, ACopyInPlaceComesBackWithItsIdentifiersForLaterCommands)
{
    const uint source = uint(document->models[0].Id());
    stack.push(new ka::DuplicateModelInPlace(document, source, QVector3D(5, 0, 0)));
    ASSERT_EQ(document->models.size(), 2);
    EXPECT_EQ(document->models[1].metadata.name, QStringLiteral("Bottle - Copy"));
    const uint copy = uint(document->models[1].Id());
    // The translation is set and not added: the copy ends at x = 7, not at 5 + 7 = 12.
    stack.push(new ka::TransformNode(document, ka::TransformNode::Translation, {copy}, {QVector3D(7, 0, 0)}, {},
                                     false));
    stack.undo();
    stack.undo();
    EXPECT_EQ(document->models.size(), 1);
    stack.redo();
    stack.redo();
    ASSERT_EQ(document->models.size(), 2);
    // The move was recorded with this identifier, so a copy recreated under a new one would leave
    // its redo without a target.
    EXPECT_EQ(uint(document->models[1].Id()), copy);
    // The move pushed after the copy still finds it.
    EXPECT_EQ(RootTranslations()[1], QVector3D(7, 0, 0));

    // A copy of a model whose root is turned puts a new root above the source's; undo takes it off.
    stack.push(new ka::TransformNode(document, ka::TransformNode::Rotation, {source}, {QVector3D(0, 90, 0)}, {},
                                     false));
    // Counted after the rotation and before the copy, so the difference of one below belongs to
    // the copy command.
    const int nodes = document->models[0].nodes.size();
    stack.push(new ka::DuplicateModelInPlace(document, source, QVector3D(0, 0, 5)));
    EXPECT_EQ(document->models[0].nodes.size(), nodes + 1);
    EXPECT_EQ(document->models[0].nodes[0].name, QStringLiteral("New Root Node"));
    stack.undo();
    EXPECT_EQ(document->models[0].nodes.size(), nodes);
    // The first copy stays; undo removed only the one made from the turned source.
    EXPECT_EQ(document->models.size(), 2);

    // Nothing to copy: no model, and undo leaves the selection alone.
    document->SetSelection({source}, {});
    stack.push(new ka::DuplicateModelInPlace(document, 999999u, QVector3D()));
    // No model has the identifier 999999, so the count stays at 2. The command is still pushed and
    // can be undone.
    EXPECT_EQ(document->models.size(), 2);
    stack.undo();
    EXPECT_EQ(document->Selection(), QVector<uint>{source});
}

} // namespace
