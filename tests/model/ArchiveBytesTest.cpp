#include "ArchiveTestRecord.h"
#include "ModelBuildUtil.h"

#include "model/core/ArchiveTestUtil.h"
#include "model/ModelFile.h"
#include "model/SingleObjectFile.h"
#include "support/ResourceCost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>

#include <cstdio>
#include <vector>

namespace {

using namespace ka::testing;

// A model whose payload crosses every size the writer handles on its own: a tree of a few thousand
// small nodes and fields, and one mesh whose fields run to megabytes (the same vertex over and
// over, so its file stays small).
ka::Model ManyKindsOfFieldModel()
{
    ka::Model model = CubesModel(3);
    model.metadata.name = QStringLiteral("Fields of every size");
    const int root = AppendNode(model, QStringLiteral("root"), -1, {0});
    for (int i = 0; i < 3000; ++i) {
        const int parent = i < 30 ? root : root + 1 + (i % 30);
        AppendNode(model, QStringLiteral("node %1").arg(i), parent, {quint32(i % 3)});
        model.nodes.last().transformation.translate(float(i), float(i % 7), 0.5f);
    }
    ka::Mesh big = BuildBoxMesh(4);
    big.name = QStringLiteral("repeated");
    for (int i = 0; i < 200000; ++i) {
        big.vertices.append(QVector3D(1, 2, 3));
        big.normals.append(QVector3D(0, 0, 1));
    }
    model.meshes.append(big);
    model.nodes[root].meshes.append(3);
    return model;
}

// Processor time of one save and load of model; the loaded model is made and dropped outside the
// measure, so that only the save and the load count.
qint64 TimeSaveAndLoad(const ka::Model& model, const QString& path)
{
    ka::Model loaded;
    loaded.SetRayTestsEnabled(false);
    const Cost cost = Measure([&] {
        ka::SaveModel(path, model);
        ka::LoadModel(path, loaded);
    });
    EXPECT_EQ(loaded.nodes.size(), model.nodes.size());
    EXPECT_EQ(loaded.meshes.size(), model.meshes.size());
    return cost.ms;
}

qint64 Median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The fixtures are the files the writer made before it buffered its fields: the format may not
// change by a byte. A payload of one deflate block is the very same file; a larger one is deflated
// in blocks on several threads, so its stream differs while what it inflates to may not.
TEST(ArchiveBytesTest, SavesWriteTheSameBytesAsTheUnbufferedWriter)
{
    const QString folder = MakeTempFolder(QStringLiteral("archive-bytes"));
    AllKinds record;
    record.Fill();
    record.sets = {QSet<int>{5}, {}}; // a set's order follows the process's hash seed
    struct Case
    {
        const char* fixture;
        std::function<void(const QString&)> save;
        bool sameFile;
    } cases[] = {
        {"all-kinds-v4.bin", [&record](const QString& p) { ka::SaveSingleObject(p, record); }, true},
        {"all-kinds-v2.bin", [&record](const QString& p) { ka::SaveSingleObject(p, record, {}, 2); }, true},
        {"fields-of-every-size.mdl", [](const QString& p) { ka::SaveModel(p, ManyKindsOfFieldModel()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.fixture);
        c.save(path);
        const QByteArray written = ReadFileBytes(path);
        const QByteArray expected = ReadFileBytes(QStringLiteral(":/test/archives/") + QLatin1String(c.fixture));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(written.left(8).toHex(), expected.left(8).toHex());
        const QByteArray payload = PayloadOf(expected);
        ASSERT_FALSE(payload.isEmpty());
        EXPECT_EQ(PayloadOf(written).size(), payload.size());
        EXPECT_TRUE(PayloadOf(written) == payload);
        if (c.sameFile) {
            EXPECT_EQ(written.size(), expected.size());
            EXPECT_TRUE(written == expected);
        }
    }
}

// Many small fields cost about what few large ones of the same bytes cost: the writer no longer
// seeks back to every field's length.
TEST(ArchiveBytesTest, ManyNodesSaveAndLoadAboutAsFastAsOneMeshOfTheSameSize)
{
    const QString folder = MakeTempFolder(QStringLiteral("archive-nodes"));
    const int count = 100000;
    ka::Model nodes = CubesModel(1);
    const int root = AppendNode(nodes, QStringLiteral("root"), -1, {0});
    for (int i = 1; i < count; ++i)
        AppendNode(nodes, QStringLiteral("n%1").arg(i), (i - 1) / 8 + root, {0});
    const QString manyPath = folder + QStringLiteral("/nodes.mdl");
    ka::SaveModel(manyPath, nodes);
    const int manyBytes = PayloadOf(ReadFileBytes(manyPath)).size();

    // Vertices and normals of 48 bytes each, a little varied so they compress as real ones do.
    ka::Model one = CubesModel(1);
    AppendNode(one, QStringLiteral("root"), -1, {0});
    ka::Mesh& mesh = one.meshes[0];
    const int vertices = manyBytes / 48;
    for (int i = mesh.vertices.size(); i < vertices; ++i) {
        mesh.vertices.append(QVector3D(float(i % 1000), float(i / 1000), float(i % 7) * 0.25f));
        mesh.normals.append(QVector3D(0, float(i % 3) - 1, 1).normalized());
    }
    const QString onePath = folder + QStringLiteral("/one.mdl");
    ka::SaveModel(onePath, one);
    const int oneBytes = PayloadOf(ReadFileBytes(onePath)).size();
    EXPECT_NEAR(double(oneBytes), double(manyBytes), 0.1 * manyBytes);

    // The two sides in turn, each first in every other round, and the median of each: a busy machine
    // (the suite runs a test per core beside others) slows both alike, and a burst of load beside
    // one run moves neither median.
    std::vector<qint64> manyMs, oneMs;
    for (int round = 0; round < 3; ++round) {
        if (round % 2 == 0)
            manyMs.push_back(TimeSaveAndLoad(nodes, manyPath));
        oneMs.push_back(TimeSaveAndLoad(one, onePath));
        if (round % 2 == 1)
            manyMs.push_back(TimeSaveAndLoad(nodes, manyPath));
    }
    const qint64 many = Median(manyMs), single = Median(oneMs);
    std::printf("%d nodes: %d payload bytes, %lld ms; one mesh: %d payload bytes, %lld ms (medians of %zu)\n", count,
                manyBytes, qint64(many), oneBytes, qint64(single), manyMs.size());
    EXPECT_LE(many, 3 * std::max<qint64>(single, 50));
}

} // namespace
