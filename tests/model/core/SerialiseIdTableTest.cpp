#include "model/core/SerialiseIdTable.h"
#include "model/UniqueId.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <thread>
#include <vector>

namespace {

using ka::SerialiseIdTable;

// Two models as a save registers them: model 100 with nodes 10 11 12, meshes 20 21 and label 30,
// then model 200 (the current one) with nodes 40 41 42, mesh 50 and labels 60 61.
void FillTwoModels(SerialiseIdTable& table)
{
    table.Clear();
    table.BeginModel(100);
    for (int id : {10, 11, 12})
        table.AddNode(id);
    table.AddMesh(20);
    table.AddMesh(21);
    table.AddLabel(30);
    table.BeginModel(200);
    for (int id : {40, 41, 42})
        table.AddNode(id);
    table.AddMesh(50);
    table.AddLabel(60);
    table.AddLabel(61);
}

TEST(SerialiseIdTableTest, Lookups)
{
    struct Case
    {
        const char* name;
        std::function<int(const SerialiseIdTable&)> lookup;
        int expected;
        bool isBool = false;
    };
    const Case cases[] = {
        {"ModelIndex", [](const SerialiseIdTable& t) { return t.ModelIndex(200); }, 1},
        {"ModelIndex unknown", [](const SerialiseIdTable& t) { return t.ModelIndex(999); }, -1},
        {"ModelId", [](const SerialiseIdTable& t) { return t.ModelId(0); }, 100},
        {"ModelId past end", [](const SerialiseIdTable& t) { return t.ModelId(2); }, -1},
        {"ModelId negative", [](const SerialiseIdTable& t) { return t.ModelId(-1); }, -1},
        {"ModelIndexOfNodeOrModel by node", [](const SerialiseIdTable& t) { return t.ModelIndexOfNodeOrModel(41); }, 1},
        {"ModelIndexOfNodeOrModel by model", [](const SerialiseIdTable& t) { return t.ModelIndexOfNodeOrModel(100); }, 0},
        {"ModelIndexOfNodeOrModel unknown", [](const SerialiseIdTable& t) { return t.ModelIndexOfNodeOrModel(999); }, -1},
        {"NodeIndex first model", [](const SerialiseIdTable& t) { return t.NodeIndex(12); }, 2},
        {"NodeIndex second model", [](const SerialiseIdTable& t) { return t.NodeIndex(40); }, 0},
        {"NodeIndex unknown", [](const SerialiseIdTable& t) { return t.NodeIndex(999); }, -1},
        {"MeshIndex", [](const SerialiseIdTable& t) { return t.MeshIndex(21); }, 1},
        {"LabelIndex", [](const SerialiseIdTable& t) { return t.LabelIndex(61); }, 1},
        {"CurrentModelNodeId", [](const SerialiseIdTable& t) { return t.CurrentModelNodeId(2); }, 42},
        {"CurrentModelNodeId -1", [](const SerialiseIdTable& t) { return t.CurrentModelNodeId(-1); }, -1},
        {"CurrentModelNodeId size", [](const SerialiseIdTable& t) { return t.CurrentModelNodeId(3); }, -1},
        {"CurrentModelHasNodeIndex", [](const SerialiseIdTable& t) { return int(t.CurrentModelHasNodeIndex(2)); }, 1, true},
        {"CurrentModelHasNodeIndex size", [](const SerialiseIdTable& t) { return int(t.CurrentModelHasNodeIndex(3)); }, 0, true},
        {"CurrentModelMeshId", [](const SerialiseIdTable& t) { return t.CurrentModelMeshId(0); }, 50},
        {"CurrentModelMeshId size", [](const SerialiseIdTable& t) { return t.CurrentModelMeshId(1); }, -1},
        {"CurrentModelLabelId", [](const SerialiseIdTable& t) { return t.CurrentModelLabelId(1); }, 61},
        {"NodeId", [](const SerialiseIdTable& t) { return t.NodeId(100, 1); }, 11},
        {"NodeId size", [](const SerialiseIdTable& t) { return t.NodeId(100, 3); }, -1},
        {"NodeId unknown model", [](const SerialiseIdTable& t) { return t.NodeId(999, 0); }, -1},
        {"HasNodeIndex", [](const SerialiseIdTable& t) { return int(t.HasNodeIndex(100, 2)); }, 1, true},
        {"HasNodeIndex negative", [](const SerialiseIdTable& t) { return int(t.HasNodeIndex(100, -1)); }, 0, true},
        {"HasNodeIndex unknown model", [](const SerialiseIdTable& t) { return int(t.HasNodeIndex(999, 0)); }, 0, true},
        {"MeshId of a model that is not current", [](const SerialiseIdTable& t) { return t.MeshId(100, 0); }, 20},
        {"LabelId", [](const SerialiseIdTable& t) { return t.LabelId(200, 0); }, 60},
        {"LabelId size", [](const SerialiseIdTable& t) { return t.LabelId(100, 1); }, -1},
    };
    SerialiseIdTable& table = SerialiseIdTable::Instance();
    FillTwoModels(table);
    for (const Case& c : cases)
        EXPECT_EQ(c.lookup(table), c.expected) << c.name;
    EXPECT_EQ(table.NodeIndices({12, 40, 999}), QVector<int>({2, 0, -1}));
    EXPECT_EQ(table.NodeIds(200, {2, 0, 5}), QVector<int>({42, 40, -1}));

    table.Clear();
    for (const Case& c : cases)
        EXPECT_EQ(c.lookup(table), c.isBool ? 0 : -1) << c.name << " after Clear";
    EXPECT_EQ(table.NodeIndices({12}), QVector<int>({-1}));
}

TEST(SerialiseIdTableTest, RegistrationsNeedABegunModel)
{
    SerialiseIdTable& table = SerialiseIdTable::Instance();
    table.Clear();
    table.AddNode(1);
    table.AddMesh(2);
    table.AddLabel(3);
    EXPECT_TRUE(table.Entries().isEmpty());
    EXPECT_EQ(table.CurrentModelNodeId(0), -1);
}

TEST(SerialiseIdTableTest, EachThreadHasItsOwnTable)
{
    SerialiseIdTable& mine = SerialiseIdTable::Instance();
    FillTwoModels(mine);
    int otherBefore = -2;
    int otherAfter = -2;
    std::thread other([&] {
        SerialiseIdTable& theirs = SerialiseIdTable::Instance();
        otherBefore = theirs.Entries().size();
        theirs.Clear();
        theirs.BeginModel(7);
        theirs.AddNode(70);
        otherAfter = theirs.NodeIndex(70);
    });
    other.join();
    EXPECT_EQ(otherBefore, 0);
    EXPECT_EQ(otherAfter, 0);
    EXPECT_EQ(mine.Entries().size(), 2);
    EXPECT_EQ(mine.NodeIndex(70), -1);
    EXPECT_EQ(mine.CurrentModelNodeId(0), 40);
}

TEST(UniqueIdTest, OneCounterForAllKinds)
{
    const int mesh = ka::NewUniqueId();
    const int node = ka::NewUniqueId();
    const int label = ka::NewUniqueIdAfterIncrement();
    const int nextModel = ka::NewUniqueId();
    EXPECT_GT(mesh, 0); // 0 means "none" wherever an id is referenced
    EXPECT_EQ(node, mesh + 1);
    EXPECT_EQ(label, node + 2);
    EXPECT_EQ(nextModel, label); // a label may share its id with the next model, node or mesh
}

TEST(UniqueIdTest, DistinctAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    std::vector<std::vector<int>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&taken, t] {
            for (int i = 0; i < kEach; ++i)
                taken[t].push_back(ka::NewUniqueId());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QSet<int> all;
    for (const std::vector<int>& ids : taken)
        for (int id : ids)
            all.insert(id);
    EXPECT_EQ(all.size(), kThreads * kEach);
}

} // namespace
