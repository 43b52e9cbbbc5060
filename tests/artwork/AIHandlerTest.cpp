#include "artwork/AIHandler.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "model/ByteBuffer.h"
#include "model/DistortionGridRequest.h"
#include "model/EditorLabelPacket.h"
#include "model/EditorMessageCodes.h"
#include "model/Model.h"
#include "model/SurfaceTestModels.h"
#include "model/EditorRecordTestUtil.h"
#include "support/EditorRecordSamples.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include "LinkTestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QRandomGenerator>
#include <QUndoStack>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include <unistd.h>

namespace ka::testing {
namespace {

QString ServerName()
{
    return QStringLiteral("link-") + QUuid::createUuid().toString(QUuid::Id128);
}

class AIHandlerTest : public ::testing::Test
{
protected:
    AIHandlerTest()
        : document(QSharedPointer<Document>::create(false))
        , link(document, nullptr, ServerName(), 50, 100)
    {
        link.SetEditorKind(2);
        link.SetLauncher([this](int kind, const QString&, QString&) {
            launches.push_back(kind);
            return true;
        });
        AppGlobals::Settings()->setValue(QStringLiteral("Preferences/PackZ/location"), QStringLiteral("/nowhere"));
    }
    ~AIHandlerTest() override
    {
        AppGlobals::Settings()->remove(QStringLiteral("Preferences/PackZ/location"));
        ScriptedPrompts::Instance().Reset();
        // The hand-overs are undo steps on this document, which goes with the test.
        AppGlobals::UndoStack()->clear();
    }

    // Launches (through the seam) and connects a stand-in plug-in that announces the version.
    std::unique_ptr<QLocalSocket> Plugin(qint32 major, qint32 minor)
    {
        if (!link.Server())
            link.ConnectEditor();
        EXPECT_TRUE(link.Server() && link.Server()->IsListening());
        auto peer = std::make_unique<QLocalSocket>();
        peer->connectToServer(link.Server()->FullServerName());
        EXPECT_TRUE(peer->waitForConnected(2000));
        SpinLink(30);
        PeerWrite(*peer, LinkInt32(EditorCode::kVern) + LinkInt32(major) + LinkInt32(minor));
        SpinLink(50);
        return peer;
    }

    // The next message the plug-in receives, cut to expected's length.
    static QByteArray Received(QLocalSocket& peer, int length)
    {
        QByteArray bytes;
        SpinLinkUntil([&] {
            bytes += peer.readAll();
            return bytes.size() >= length;
        });
        return bytes;
    }

    QSharedPointer<Document> document;
    AIHandler link;
    std::vector<int> launches;
};

TEST_F(AIHandlerTest, VersionPairsConnectOrAreRefusedKeepingTheStoredPair)
{
    struct Case
    {
        qint32 major;
        qint32 minor;
        bool connects;
    };
    const Case cases[] = {{5, 0, true}, {4, 1, true}, {1, 7, true}, {5, 1, false}, {6, 0, false}, {-1, 0, false}, {0, 0, false}};
    for (const Case& c : cases) {
        document->editorVersionMajor = 3;
        document->editorVersionMinor = 0;
        link.CloseLink();
        ScriptedPrompts::Instance().Reset();
        if (!c.connects)
            ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        auto peer = Plugin(c.major, c.minor);
        EXPECT_EQ(link.IsConnected(), c.connects) << c.major << "." << c.minor;
        EXPECT_EQ(int(document->editorVersionMajor), c.connects ? c.major : 3) << c.major;
        EXPECT_EQ(int(document->editorVersionMinor), c.connects ? c.minor : 0) << c.major;
        const auto& shown = ScriptedPrompts::Instance().Messages();
        ASSERT_EQ(shown.size(), c.connects ? 0 : 1) << c.major;
        if (!c.connects) {
            EXPECT_EQ(shown[0].title, QStringLiteral("AI Plugin Version Mismatch"));
            EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral("applications version 5.0"))) << shown[0].text.toStdString();
        }
    }
    EXPECT_EQ(launches.size(), std::size(cases));
}

TEST_F(AIHandlerTest, SaveRequestsSendTheirCode)
{
    EXPECT_TRUE(link.RequestEditorSave(1));
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
    auto peer = Plugin(5, 0);
    ASSERT_TRUE(link.IsConnected());
    // The first tick after the connection sends the labels.
    const QByteArray labels = Received(*peer, 4);
    EXPECT_EQ(labels.left(4), LinkInt32(EditorCode::kZuno));
    struct Case
    {
        int reason;
        qint32 code;
        const char* title;
    };
    const Case cases[] = {{1, EditorCode::kSave, "PackZ Save Data"},
                          {2, EditorCode::kVisc, "PackZ Save Label Data"},
                          {5, EditorCode::kSave, "PackZ Save Label Data"},
                          {9, EditorCode::kSave, nullptr}};
    for (const Case& c : cases) {
        ScriptedPrompts::Instance().Reset();
        if (c.title)
            ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        EXPECT_FALSE(link.RequestEditorSave(c.reason)) << c.reason;
        EXPECT_EQ(Received(*peer, 4), LinkInt32(c.code)) << c.reason;
        const auto& shown = ScriptedPrompts::Instance().Messages();
        ASSERT_EQ(shown.size(), c.title ? 1 : 0) << c.reason;
        if (c.title) {
            EXPECT_EQ(shown[0].title, QString::fromLatin1(c.title));
        }
    }
    EXPECT_TRUE(link.RequestEditorSave(0));
}

TEST_F(AIHandlerTest, OpenRequestWaitsForTheVersionAndHoldsLabelsBack)
{
    EXPECT_TRUE(link.OpenInEditor(QStringLiteral("/art/b\u00e9.ai"), 42));
    EXPECT_EQ(launches, std::vector<int>{2});
    auto peer = Plugin(5, 0);
    // The request as an independent struct writer builds it.
    QString error;
    const QByteArray expected =
        ScriptRecord({QStringLiteral("qpen"), QStringLiteral("/art/b\u00e9.ai"), QStringLiteral("42"),
                      QStringLiteral("1024")},
                     &error);
    ASSERT_FALSE(expected.isEmpty()) << error.toStdString();
    EXPECT_EQ(Received(*peer, expected.size()).toHex(), expected.toHex());
    // Label changes are held back until the new label arrives.
    Q_EMIT document->labelChanged(1);
    SpinLink(50);
    EXPECT_TRUE(peer->readAll().isEmpty());
}

TEST_F(AIHandlerTest, DistortionGridRequestsAreAnswered)
{
    auto peer = Plugin(5, 0);
    Received(*peer, 4);
    struct Case
    {
        quint32 style;
        quint32 influence;
        quint32 columns;
    };
    const Case cases[] = {{1, 53, 4}, {0, 100, 4}, {3, 0, 100000}};
    for (const Case& c : cases) {
        DistortionGridRequest request(7, c.columns, c.columns, 1, 2, 3, 4, c.style, c.influence,
                                      {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
        ByteBuffer out;
        out.PutInt32(EditorCode::kDstd);
        request.Write(out);
        PeerWrite(*peer, QByteArray(out.Data(), int(out.Position())));
        const QByteArray answer = Received(*peer, int(out.Position()));
        ByteBuffer in;
        in.SetData(answer.constData(), uint(answer.size()));
        qint32 code = 0;
        ASSERT_TRUE(in.GetInt32(code));
        EXPECT_EQ(code, EditorCode::kDstd);
        DistortionGridRequest reply;
        reply.Read(in);
        EXPECT_EQ(reply.influence, c.influence);
        EXPECT_EQ(reply.editorHandle, request.editorHandle);
        EXPECT_TRUE(reply.points.empty());
    }
}

TEST_F(AIHandlerTest, NoPluginWithinTheWaitGivesLaunchError)
{
    // 76 ticks of 1 ms.
    AIHandler quick(document, nullptr, ServerName(), 1, 100);
    quick.SetEditorKind(2);
    quick.SetLauncher([](int, const QString&, QString&) { return true; });
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    quick.ConnectEditor();
    ASSERT_TRUE(SpinLinkUntil([] { return !ScriptedPrompts::Instance().Messages().isEmpty(); }));
    EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("AI Launch Error"));
    EXPECT_FALSE(quick.IsConnected());
    // The server stays.
    EXPECT_TRUE(quick.Server());
}

TEST_F(AIHandlerTest, ANameHeldElsewhereIsReportedAndTheLinkListensUnderItsOwn)
{
    // Another server (in a shared runtime folder, another user's program) holds the name.
    const QString name = ServerName();
    QLocalServer holder;
    ASSERT_FALSE(qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty());
    ASSERT_TRUE(holder.listen(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(name)));
    AIHandler held(document, nullptr, name, 50, 100);
    held.SetEditorKind(2);
    held.SetLauncher([](int, const QString&, QString&) { return true; });
    QSignalSpy status(document.data(), &Document::updateStatus);
    held.ConnectEditor();
    ASSERT_TRUE(held.Server() && held.Server()->IsListening());
    const QString own = holder.fullServerName() + QStringLiteral("-") + QString::number(getuid());
    EXPECT_EQ(held.Server()->FullServerName(), own);
    ASSERT_GE(status.size(), 1);
    EXPECT_EQ(status[0][0].toString(), held.Server()->Problem());
    EXPECT_TRUE(status[0][0].toString().contains(own));
    EXPECT_TRUE(holder.isListening());
    held.CloseLink();
}

TEST_F(AIHandlerTest, PdfEditorKindNeverConnects)
{
    link.SetEditorKind(1);
    link.ConnectEditor();
    EXPECT_FALSE(link.Server());
    EXPECT_TRUE(launches.empty());
}

} // namespace
} // namespace ka::testing

namespace ka::testing {
namespace {

// A label packet of one record for labelId whose first layer (by id) carries one front raster.
QByteArray ArtworkPacket(qint32 code, qint32 labelId, qint32 layerId)
{
    EditorLabelPacket packet(5, 0);
    EditorLabelRecord record;
    record.labelId = labelId;
    record.layers.push_back(LayerWithFrontRaster(layerId));
    packet.records.push_back(record);
    ByteBuffer buffer;
    if (code != EditorCode::kZuno)
        buffer.PutInt32(code);
    packet.Write(buffer);
    return QByteArray(buffer.Data(), int(buffer.Position()));
}

// The next label set the plug-in receives.
EditorLabelPacket NextLabelSet(QLocalSocket& peer)
{
    QByteArray set;
    SpinLinkUntil([&] {
        set += peer.readAll();
        return set.endsWith(LinkInt32(EditorCode::kDend));
    });
    ByteBuffer in;
    in.SetData(set.constData(), uint(set.size()));
    EditorLabelPacket packet(5, 0);
    EXPECT_TRUE(packet.Read(in)) << set.size();
    return packet;
}

// A model whose second node carries a triangle, and a label on it.
Model CarrierWithLabel()
{
    Model model;
    Mesh mesh;
    mesh.primitiveTypes = 4;
    mesh.vertices = {QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)};
    const uint triangle[] = {0, 1, 2};
    mesh.faces.SetTriangles(triangle, 1);
    model.meshes = {mesh};
    Node root;
    root.children = {1};
    Node carrier;
    carrier.parent = 0;
    carrier.meshes = {0};
    model.nodes = {root, carrier};
    model.rootNode = 0;
    model.labels.append(Label(QStringLiteral("Front"), 0, 50, 40));
    return model;
}

TEST_F(AIHandlerTest, LabelSetsUpdateArtworkAndNewLabelsAreAcknowledged)
{
    document->models.append(CarrierWithLabel());
    // The label list grows below: keep copies, not references into it.
    const Label label = document->models[0].labels[0];
    ASSERT_FALSE(label.layers.isEmpty());
    auto peer = Plugin(5, 0);
    Received(*peer, 4);
    peer->readAll();

    QSignalSpy status(document.data(), &Document::updateStatus);
    QSignalSpy saved(document.data(), &Document::aISaveDataUpdated);
    PeerWrite(*peer, ArtworkPacket(EditorCode::kZuno, qint32(label.id), qint32(label.layers[0].id)));
    ASSERT_TRUE(SpinLinkUntil([&] { return saved.count() == 1; }));
    EXPECT_EQ(document->models[0].labels[0].layers[0].frontLayerArt.size(), 1);
    EXPECT_EQ(status.last().at(0).toString(), QStringLiteral("Artwork updated successfully"));

    // A new label with nothing selected fails and acknowledges nothing.
    link.OpenInEditor(QStringLiteral("/art/new.ai"), int(label.id));
    Received(*peer, 4);
    peer->readAll();
    PeerWrite(*peer, ArtworkPacket(EditorCode::kNewl, 1, 0));
    ASSERT_TRUE(SpinLinkUntil([&] { return status.last().at(0).toString() == QStringLiteral("Add Label Failed"); }));
    EXPECT_EQ(document->models[0].labels.size(), 1);

    // With the carrying node selected, the label lands on its model and is selected; the next
    // set carries it and afterNewLabel.
    const uint carrierId = uint(document->models[0].nodes[1].Id());
    document->SetSelection({carrierId}, {carrierId});
    PeerWrite(*peer, ArtworkPacket(EditorCode::kNewl, 1, 0));
    const EditorLabelPacket sent = NextLabelSet(*peer);
    EXPECT_TRUE(sent.afterNewLabel);
    ASSERT_EQ(document->models[0].labels.size(), 2);
    const uint newId = document->models[0].labels[1].id;
    EXPECT_EQ(document->models[0].labels[1].validNodes, QVector<quint32>{carrierId});
    ASSERT_EQ(sent.records.size(), 2u);
    EXPECT_EQ(uint(sent.records[1].labelId), newId);
    ASSERT_TRUE(SpinLinkUntil([&] { return status.last().at(0).toString() == QStringLiteral("Label added successfully"); }));
    EXPECT_EQ(document->Selection(), QVector<uint>{newId});
    // Label changes go out again, no longer marked.
    Q_EMIT document->labelChanged(label.id);
    EXPECT_FALSE(NextLabelSet(*peer).afterNewLabel);
}

// What the outside editor hands over is an undo step of its own: the artwork of a label set, and
// a new label. Undo takes each back, redo brings it again with the same label.
TEST_F(AIHandlerTest, ArtworkAndNewLabelsFromTheEditorAreUndoSteps)
{
    QUndoStack& stack = *AppGlobals::UndoStack();
    stack.clear();
    document->models.append(CarrierWithLabel());
    const Label label = document->models[0].labels[0];
    auto peer = Plugin(5, 0);
    Received(*peer, 4);
    peer->readAll();

    QSignalSpy saved(document.data(), &Document::aISaveDataUpdated);
    PeerWrite(*peer, ArtworkPacket(EditorCode::kZuno, qint32(label.id), qint32(label.layers[0].id)));
    ASSERT_TRUE(SpinLinkUntil([&] { return saved.count() == 1; }));
    const auto art = [&] { return document->models[0].labels[0].layers[0].frontLayerArt.size(); };
    ASSERT_EQ(art(), 1);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), QStringLiteral("Update Artwork"));
    stack.undo();
    EXPECT_EQ(art(), 0);
    stack.redo();
    EXPECT_EQ(art(), 1);

    const uint carrierId = uint(document->models[0].nodes[1].Id());
    document->SetSelection({carrierId}, {carrierId});
    link.OpenInEditor(QStringLiteral("/art/new.ai"), int(label.id));
    Received(*peer, 4);
    peer->readAll();
    PeerWrite(*peer, ArtworkPacket(EditorCode::kNewl, 1, 0));
    NextLabelSet(*peer);
    ASSERT_EQ(document->models[0].labels.size(), 2);
    const uint newId = document->models[0].labels[1].id;
    ASSERT_EQ(stack.count(), 2);
    stack.undo();
    EXPECT_EQ(document->models[0].labels.size(), 1);
    EXPECT_EQ(art(), 1) << "the earlier artwork stays";
    stack.redo();
    ASSERT_EQ(document->models[0].labels.size(), 2);
    EXPECT_EQ(document->models[0].labels[1].id, newId);
    stack.clear();
}

TEST_F(AIHandlerTest, HostilePluginChangesNoFilesAndNoOtherLabel)
{
    const QStringList before = TreeOf(TestRoot());
    const QStringList homeBefore = HomeListing();
    Model model;
    model.labels.append(Label(QStringLiteral("Front"), 0, 50, 40));
    model.labels.append(Label(QStringLiteral("Other"), 0, 50, 40));
    document->models.append(model);
    const Label front = document->models[0].labels[0];
    const Label other = document->models[0].labels[1];
    auto peer = Plugin(5, 0);
    Received(*peer, 4);
    peer->readAll();

    // Well-formed but hostile: path-like names, an editor file naming a system folder, a 4 MB raster,
    // a layer of the other label's identifier. The bytes stay data of the named label.
    EditorLabelPacket packet(5, 0);
    EditorLabelRecord record;
    record.labelId = qint32(front.id);
    record.name = "../../../../tmp/evil";
    EditorLayerRecord layer = LayerWithFrontRaster(qint32(other.layers[0].id), "/etc/passwd", 1);
    layer.frontRasters[0].artwork.assign(4 << 20, 'z');
    record.layers.push_back(layer);
    record.frontArtFile.assign({'/', 'e', 't', 'c', '/', '.', '.'});
    record.spotColours["../x"] = {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()};
    packet.records.push_back(record);
    ByteBuffer bytes;
    packet.Write(bytes);
    QSignalSpy saved(document.data(), &Document::aISaveDataUpdated);
    PeerWrite(*peer, QByteArray(bytes.Data(), int(bytes.Position())));
    ASSERT_TRUE(SpinLinkUntil([&] { return saved.count() == 1; }, 10000));
    const Label& updated = document->models[0].labels[0];
    EXPECT_EQ(updated.name, QStringLiteral("Front"));
    EXPECT_EQ(updated.frontAIFile.size(), 7);
    EXPECT_EQ(updated.spotList.value(QStringLiteral("../x")), QColor(255, 0, 0));
    // The raster named a layer of another label: neither label took it.
    EXPECT_TRUE(updated.layers[0].frontLayerArt.isEmpty());
    EXPECT_TRUE(document->models[0].labels[1].layers[0].frontLayerArt.isEmpty());

    // Then noise behind real codes.
    QRandomGenerator random(30);
    const qint32 codes[] = {EditorCode::kZuno, EditorCode::kNewl, EditorCode::kDstd};
    for (int round = 0; round < 30; ++round) {
        QByteArray noise(int(random.bounded(8, 2000)), '\0');
        for (char& c : noise)
            c = char(random.bounded(256));
        std::memcpy(noise.data(), &codes[round % 3], 4);
        PeerWrite(*peer, noise);
        SpinLink(5);
    }
    SpinLink(300);
    EXPECT_EQ(peer->state(), QLocalSocket::ConnectedState);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(document->models[0].labels.size(), 2);
    EXPECT_EQ(TreeOf(TestRoot()), before);
    EXPECT_EQ(HomeListing(), homeBefore);
}

TEST_F(AIHandlerTest, DistortionGridOfALabelComesBack)
{
    // A flat label of 100 x 50 mapped at its size: a style 0 request gets its 7 x 5 points.
    Model flat = SingleNodeModel({GridMesh(17, 11, QVector3D(-3, 4, 7), QVector2D(100, 50), true)});
    flat.labels.append(Label(QStringLiteral("Flat"), Label::BaseArtwork, 100, 50));
    flat.nodes[0].baseArtworkIndex = 0;
    document->models.append(flat);
    auto peer = Plugin(5, 0);
    Received(*peer, 4);
    peer->readAll();
    DistortionGridRequest request(qint32(flat.labels[0].id), 7, 5, 20, 40, 80, 10, 0, 53,
                                  {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
    ByteBuffer out;
    out.PutInt32(EditorCode::kDstd);
    request.Write(out);
    PeerWrite(*peer, QByteArray(out.Data(), int(out.Position())));
    const int expected = int(out.Position()) + 35 * 8;
    const QByteArray answer = Received(*peer, expected);
    ASSERT_EQ(answer.size(), expected);
    ByteBuffer in;
    in.SetData(answer.constData(), uint(answer.size()));
    qint32 code = 0;
    ASSERT_TRUE(in.GetInt32(code));
    DistortionGridRequest reply;
    reply.Read(in);
    EXPECT_EQ(reply.influence, 53u);
    ASSERT_EQ(reply.points.size(), 35u);
    EXPECT_NEAR(reply.points.front().x, 20.0f, 1e-3f);
    EXPECT_NEAR(reply.points.back().y, 10.0f, 1e-3f);
}

} // namespace
} // namespace ka::testing
