/*
 * Stores labels inside a small model file, reads them back and checks what survives, alongside
 * tests of construction, copying and equality that need no file. A file comes either from saving a
 * LabelModel or from a callback that writes chosen label keys by hand, which is how older layouts
 * are imitated. It is then read back as a LabelModel, or key by key through callback records that
 * look at what is stored. On disk, node and mesh identifiers become positions in the model, so the
 * shared SerialiseIdTable has to be cleared and begun before nodes, meshes and labels pass, in
 * that order.
 */
#include "LabelTestModel.h"
#include "RecordTestUtil.h"

#include "model/Label.h"

#include <gtest/gtest.h>

namespace {

using ka::Label;
using ka::Material;
using namespace ka::testing;

// A model file of three nodes and two meshes whose one label is what writeLabel writes.
QString HandWrittenLabelFile(const std::function<void(ka::DocumentWriter&)>& writeLabel)
{
    return SaveWrittenFile([writeLabel](ka::DocumentWriter& w) {
        // The same preparation as in LabelModel::Write. The table is shared, so entries left by an
        // earlier save or load have to go before the nodes and meshes of this file are written.
        ka::SerialiseIdTable& table = ka::SerialiseIdTable::Instance();
        table.Clear();
        table.BeginModel(1);
        w.WriteValue(QStringLiteral("nodes"), QVector<ka::Node>(3));
        w.WriteValue(QStringLiteral("meshes"), QVector<ka::Mesh>(2));
        // Takes the place of a Label in the list, so the record holds just the keys that the
        // callback writes.
        CallbackRecord label;
        label.write = writeLabel;
        w.WriteValue(QStringLiteral("labels"), QVector<CallbackRecord>{label});
    });
}

// Loads into a newly built model whose nodes and meshes have identifiers of their own. Expected
// identifiers must therefore be taken from the returned model, not from the one that was saved.
LabelModel LoadLabelModel(const QString& path)
{
    LabelModel model;
    LoadSingleObject(path, model);
    return model;
}

// The origin keys of the first label of a model file, as stored.
std::pair<qint32, qint32> StoredOriginPositions(const QString& path)
{
    // -99 is neither a position nor the -1 stored for a node outside the model, so a key that was
    // not read shows up as a mismatch.
    std::pair<qint32, qint32> positions{-99, -99};
    ReadRecordFile(path, [&positions](ka::DocumentReader& r) {
        CallbackRecord origin;
        origin.read = [&positions](ka::DocumentReader& o) {
            o.ReadValue(QStringLiteral("node"), positions.first);
            o.ReadValue(QStringLiteral("mesh"), positions.second);
        };
        // The callbacks nest: reading the label runs its callback, which reads origin and so runs
        // the inner one. They refer to origin and positions by reference, so both must live until
        // the outer ReadValue returns.
        CallbackRecord label;
        label.read = [&origin](ka::DocumentReader& l) { l.ReadValue(QStringLiteral("origin"), origin); };
        QVector<CallbackRecord> labels{label};
        r.ReadValue(QStringLiteral("labels"), labels);
        // A failed ASSERT leaves just this lambda. The function still returns, with whatever
        // positions hold by then.
        ASSERT_EQ(labels.size(), 1);
    });
    return positions;
}

// Whether the first label of a model file holds key.
bool StoredLabelHasKey(const QString& path, const QString& key)
{
    // Also the answer if no label record is reached.
    bool found = false;
    ReadRecordFile(path, [&](ka::DocumentReader& r) {
        QVector<CallbackRecord> labels(1);
        labels[0].read = [&](ka::DocumentReader& l) {
            // BeginField tells whether the key is there, and a field is closed only if it was
            // opened.
            found = l.BeginField(key);
            if (found)
                l.EndField();
        };
        r.ReadValue(QStringLiteral("labels"), labels);
    });
    return found;
}

// Gives members values that differ from the constructed ones, for example visibility 2 instead of
// 1 and overlapRight false instead of true, so a member lost on the way to or from a file is
// noticed. Other tests rely on the lists being filled, so keep at least one entry in the guides
// and keep the spot colour Gold.
Label FullLabel()
{
    Label label(QStringLiteral("Front"), 0x20, 120.0f, 80.0f);
    label.shrinkOffset = 3;
    label.horizGuides = {1.5f, 2.5f};
    label.vertGuides = {0.25f};
    label.cartonGuides = {7.0f};
    label.shrinkGuides = {8.0f, 9.0f};
    label.spotList.insert(QStringLiteral("Gold"), QColor(200, 170, 60));
    label.spotList.insert(QStringLiteral("Varnish"), QColor(10, 10, 10));
    // The 0 and the 255 show that the bytes are kept by count and as unsigned values: neither a
    // zero byte nor one above 127 may cut or change them.
    label.frontAIFile = {'%', 'P', 'D', 'F', 0, 255};
    label.backAIFile = {1, 2, 3};
    label.aiFileVersion = 2.5f;
    label.artSource = 2;
    label.gapJumpingDistance = 0.5f;
    label.bendAmount = 10.0f;
    label.bendNudge = 0.1f;
    label.originalWidth = 110.0f;
    label.originalHeight = 70.0f;
    label.origArtDirection = 1;
    label.newArtDirection = 3;
    label.artLayoutDetails.rearFlapSize = 4.0f;
    label.artLayoutDetails.rearFlapType = 2;
    label.artLayoutDetails.longLapSize = 6.0f;
    label.artLayoutDetails.templateDepth = 33.0f;
    label.pdfMetaData.hasPdfMetaData = true;
    label.pdfMetaData.xPos = 3.0f;
    label.pdfMetaData.cutLayerIndex = 1;
    label.pdfMetaData.pdflayers.resize(2);
    label.pdfMetaData.pdflayers[0].name = QStringLiteral("Art");
    label.pdfMetaData.pdflayers[0].isOn = true;
    label.pdfMetaData.pdflayers[1].name = QStringLiteral("Die");
    label.rotation = 90.0f;
    label.clipregion = QRectF(0.1, 0.1, 0.8, 0.7);
    label.up = QVector3D(0, 1, 0);
    label.overlapRight = false;
    label.visibility = 2;
    label.brightness = 0.1f;
    label.contrast = 1.2f;
    label.saturation = 0.9f;
    label.hue = 5.0f;
    label.layers.append(ka::Layer(QStringLiteral("Foil"), ka::Layer::EffectLayer));
    return label;
}

TEST(LabelTest, Constructors)
{
    const Label plain;
    EXPECT_TRUE(plain.layers.isEmpty());
    EXPECT_EQ(plain.name, QStringLiteral("New Label"));
    EXPECT_EQ(plain.width, 40.0f);
    EXPECT_EQ(plain.visibility, 1);
    EXPECT_NE(plain.id, 0u);
    EXPECT_FALSE(plain.origin.valid);

    // Bit 0x01 decides the outcome: with it the label gets a single Artwork layer marked as base,
    // without it an unmarked Artwork layer followed by Cutout. Bit 0x08 makes no difference to the
    // layers, so 0x08 gives the same as 0 and 0x09 the same as 0x01.
    const struct
    {
        int flags;
        QStringList names;
        QVector<qint32> types;
        bool base;
    } cases[] = {
        {0, {QStringLiteral("Artwork"), QStringLiteral("Cutout")}, {1, 3}, false},
        {0x01, {QStringLiteral("Artwork")}, {1}, true},
        {0x08, {QStringLiteral("Artwork"), QStringLiteral("Cutout")}, {1, 3}, false},
        {0x09, {QStringLiteral("Artwork")}, {1}, true},
    };
    for (const auto& c : cases) {
        const Label label(QStringLiteral("Wrap"), c.flags, 100.0f, 50.0f);
        QStringList names;
        QVector<qint32> types;
        for (const ka::Layer& layer : label.layers) {
            names << layer.name;
            types << layer.type;
        }
        // Whole lists are compared, so the order of the layers counts and an extra layer fails
        // too. The flags streamed after a check name the failing case.
        EXPECT_EQ(names, c.names) << c.flags;
        EXPECT_EQ(types, c.types) << c.flags;
        EXPECT_EQ(label.layers[0].isBaseArtworkLayer, c.base) << c.flags;
        EXPECT_EQ(label.flags, c.flags);
        EXPECT_EQ(label.width, 100.0f);
        EXPECT_EQ(label.height, 50.0f);
        EXPECT_TRUE(label.overlapRight);
        EXPECT_EQ(label.labelFrontMaterial.Name(), QStringLiteral("Wrap Front Material"));
        EXPECT_EQ(label.labelBackMaterial.Name(), QStringLiteral("Wrap Back Material"));
        for (const Material* m : {&label.labelFrontMaterial, &label.labelBackMaterial}) {
            EXPECT_EQ(m->Source(Material::Diffuse), Material::ColourSource(QColor(255, 255, 255, 255)));
            EXPECT_EQ(m->Source(Material::Specular), Material::ColourSource(QColor(255, 255, 255, 255)));
            EXPECT_EQ(m->Source(Material::Roughness), Material::ColourSource(1.0f));
            EXPECT_EQ(m->Template(), Material::Paper);
            EXPECT_FALSE(m->Transparent());
        }
    }
    // Same flags and size, built one after the other, still give two identifiers.
    const Label a(QStringLiteral("A"), 0, 1, 1);
    const Label b(QStringLiteral("B"), 0, 1, 1);
    EXPECT_NE(a.id, b.id);
}

TEST(LabelTest, RoundTripThroughAModel)
{
    LabelModel model;
    Label label = FullLabel();
    // Uses node position 2 and mesh position 1, which differ from each other and from 0, so
    // swapped keys or a position left at its default cannot pass.
    label.origin = Label::Origin(quint32(model.nodes[2].Id()), quint32(model.meshes[1].Id()), 7, 0.2f, 0.3f, 0.5f);
    // 999999 serves as an identifier that no node of this model has.
    label.validNodes = {quint32(model.nodes[0].Id()), quint32(model.nodes[2].Id()), 999999u};
    model.labels = {label};

    const QString path = SaveRecordFile(model);
    EXPECT_EQ(StoredOriginPositions(path), std::make_pair(2, 1));
    LabelModel back = LoadLabelModel(path);
    ASSERT_EQ(back.labels.size(), 1);
    const Label& read = back.labels[0];
    // The identifier is not carried through the file; the label that was read has its own.
    EXPECT_NE(read.id, label.id);
    // Position 2 was stored, and it resolves to the third node of the loaded model, whose
    // identifier differs from that of the saved node.
    EXPECT_EQ(read.origin, Label::Origin(quint32(back.nodes[2].Id()), quint32(back.meshes[1].Id()), 7, 0.2f, 0.3f, 0.5f));
    EXPECT_EQ(read.validNodes, QVector<quint32>({quint32(back.nodes[0].Id()), quint32(back.nodes[2].Id())}))
        << "an identifier outside the model is dropped";
    // Label equality passes over several of these members, such as shrinkOffset, visibility, hue
    // and pdfMetaData, so the comparison at the end would not notice their loss.
    EXPECT_EQ(read.frontAIFile, label.frontAIFile);
    EXPECT_EQ(read.backAIFile, label.backAIFile);
    EXPECT_EQ(read.pdfMetaData, label.pdfMetaData);
    EXPECT_EQ(read.shrinkOffset, 3);
    EXPECT_EQ(read.visibility, 2);
    EXPECT_EQ(read.contrast, 1.2f);
    EXPECT_EQ(read.hue, 5.0f);
    EXPECT_EQ(read.aiFileVersion, 2.5f);
    EXPECT_FALSE(read.placementHashValid);

    // Everything else compares.
    Label expected = label;
    // The origin takes part in equality but holds identifiers of the loaded model. Both members
    // were checked above, so they are taken over here to let the rest be compared in one go.
    expected.origin = read.origin;
    expected.validNodes = read.validNodes;
    EXPECT_EQ(read, expected);
}

TEST(LabelTest, OriginPositions)
{
    // On the first node and mesh: stored as 0 and 0, and back on the (new) first node and mesh.
    LabelModel model;
    Label label(QStringLiteral("L"), 0, 10, 10);
    label.origin = Label::Origin(quint32(model.nodes[0].Id()), quint32(model.meshes[0].Id()), 1, 1, 0, 0);
    model.labels = {label};
    QString path = SaveRecordFile(model);
    EXPECT_EQ(StoredOriginPositions(path), std::make_pair(0, 0));
    LabelModel back = LoadLabelModel(path);
    EXPECT_EQ(back.labels[0].origin.node, quint32(back.nodes[0].Id()));
    EXPECT_EQ(back.labels[0].origin.mesh, quint32(back.meshes[0].Id()));

    // A node no longer in the model: stored -1, read back as -1.
    model.labels[0].origin.node = 999999u;
    // Only the node was changed, so the mesh is still stored as position 0: the two are looked up
    // independently.
    path = SaveRecordFile(model);
    EXPECT_EQ(StoredOriginPositions(path), std::make_pair(-1, 0));
    back = LoadLabelModel(path);
    // -1 becomes the largest quint32, which keeps a lost node distinct from identifier 0, the
    // value of an origin on nothing.
    EXPECT_EQ(back.labels[0].origin.node, quint32(-1));

    // Not valid and on nothing: 0 and 0 both ways, and the older centre is read.
    model.labels[0].origin = Label::Origin();
    path = SaveRecordFile(model);
    // An origin on the first node and mesh stores the same 0 and 0. The valid flag tells them
    // apart on reading: if set, 0 becomes the identifier of the first node, otherwise the
    // identifier stays 0.
    EXPECT_EQ(StoredOriginPositions(path), std::make_pair(0, 0));
    back = LoadLabelModel(path);
    EXPECT_EQ(back.labels[0].origin, Label::Origin());
}

TEST(LabelTest, OlderPlacementKeys)
{
    // The origin is written with identifiers of 0, so its stored positions are 0 and 0. In the
    // first case nodeIdx 2 and meshIdx 1, which stand beside the origin in the label, replace
    // them. In the second nothing does, so the first node and mesh result. In the last the origin
    // is not valid, so nodeIdx is ignored and the identifiers stay 0.
    const struct
    {
        const char* name;
        bool valid;
        std::function<void(ka::DocumentWriter&)> extra;
        int node, mesh; // expected positions; -1 for identifier 0
    } cases[] = {
        {"label position keys", true,
         [](ka::DocumentWriter& w) {
             w.WriteValue(QStringLiteral("nodeIdx"), quint32(2));
             w.WriteValue(QStringLiteral("meshIdx"), quint32(1));
         },
         2, 1},
        {"no position keys", true, {}, 0, 0},
        {"not valid", false, [](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("nodeIdx"), quint32(2)); }, -1, -1},
    };
    for (const auto& c : cases) {
        // Copied out of the table row, so that the callback owns what it uses.
        const bool valid = c.valid;
        const auto extra = c.extra;
        const QString path = HandWrittenLabelFile([valid, extra](ka::DocumentWriter& w) {
            Label::Origin origin;
            origin.valid = valid;
            w.WriteValue(QStringLiteral("origin"), origin);
            // The row without extra keys holds an empty std::function, and calling that would
            // throw.
            if (extra)
                extra(w);
            // Written in each case, although a label with a valid origin is expected to leave both
            // at the zero vector. Only without a valid origin are they taken over.
            w.WriteValue(QStringLiteral("centre"), QVector3D(1, 2, 3));
            w.WriteValue(QStringLiteral("centrenormal"), QVector3D(0, 0, 1));
        });
        const LabelModel back = LoadLabelModel(path);
        ASSERT_EQ(back.labels.size(), 1) << c.name;
        const Label& label = back.labels[0];
        // The test for a negative position comes first because -1 must not be used as an index.
        EXPECT_EQ(label.origin.node, c.node < 0 ? 0u : quint32(back.nodes[c.node].Id())) << c.name;
        EXPECT_EQ(label.origin.mesh, c.mesh < 0 ? 0u : quint32(back.meshes[c.mesh].Id())) << c.name;
        EXPECT_EQ(label.centre, valid ? QVector3D() : QVector3D(1, 2, 3)) << c.name;
        EXPECT_EQ(label.centrenormal, valid ? QVector3D() : QVector3D(0, 0, 1)) << c.name;
    }

    // Stored node positions outside the model are skipped.
    const QString positions = HandWrittenLabelFile([](ka::DocumentWriter& w) {
        // With three nodes the positions run from 0 to 2, so 3 lies just past the end and -1
        // before the start. The remaining 2 and 0 keep their stored order and are not sorted.
        w.WriteValue(QStringLiteral("validNodes"), QVector<qint32>{2, 3, -1, 0});
    });
    const LabelModel back = LoadLabelModel(positions);
    EXPECT_EQ(back.labels[0].validNodes, QVector<quint32>({quint32(back.nodes[2].Id()), quint32(back.nodes[0].Id())}));
}

TEST(LabelTest, OlderFlagAndLayoutKeysAreReadAndNotWrittenAgain)
{
    const QString path = HandWrittenLabelFile([](ka::DocumentWriter& w) {
        // Stored as 0, so the bits expected below have to come from the older keys and not from
        // the stored number.
        w.WriteValue(QStringLiteral("flags"), qint32(0));
        w.WriteValue(QStringLiteral("isBaseArtwork"), true);
        w.WriteValue(QStringLiteral("isDoubleSided"), true);
        w.WriteValue(QStringLiteral("isShrink"), true);
        w.WriteValue(QStringLiteral("rearFlapSize"), 4.5f);
        w.WriteValue(QStringLiteral("rearFlapType"), qint32(2));
        w.WriteValue(QStringLiteral("rearFlapOffset"), 1.5f);
        w.WriteValue(QStringLiteral("artworkHeightOffset"), 2.5f);
    });
    LabelModel back = LoadLabelModel(path);
    const Label& label = back.labels[0];
    // The older booleans are merged into the flags on reading: 0 becomes 0x0F.
    EXPECT_EQ(label.flags, 0x0F);
    EXPECT_EQ(label.artLayoutDetails.rearFlapSize, 4.5f);
    EXPECT_EQ(label.artLayoutDetails.rearFlapType, 2);
    EXPECT_EQ(label.artLayoutDetails.rearFlapOffset, 1.5f);
    EXPECT_EQ(label.artLayoutDetails.artworkHeightOffset, 2.5f);

    const QString again = SaveRecordFile(back);
    // The values themselves are not lost: the booleans live on in flags and the flap sizes in
    // artLayoutDetails, as the checks after this loop show.
    for (const char* key : {"isBaseArtwork", "isDoubleSided", "isShrink", "rearFlapSize", "rearFlapType",
                            "rearFlapOffset", "artworkHeightOffset", "nodeIdx", "meshIdx", "centre", "centrenormal"})
        EXPECT_FALSE(StoredLabelHasKey(again, QString::fromLatin1(key))) << key;
    EXPECT_TRUE(StoredLabelHasKey(again, QStringLiteral("artLayoutDetails")));
    EXPECT_EQ(LoadLabelModel(again).labels[0].flags, 0x0F);
    // Reads the stored number directly instead of through a Label, whose reading merges other keys
    // into the flags. This proves that 0x0F itself is in the file.
    ReadRecordFile(again, [](ka::DocumentReader& r) {
        QVector<CallbackRecord> labels(1);
        labels[0].read = [](ka::DocumentReader& l) {
            qint32 flags = 0;
            EXPECT_TRUE(l.ReadValue(QStringLiteral("flags"), flags));
            EXPECT_EQ(flags, 0x0F);
        };
        r.ReadValue(QStringLiteral("labels"), labels);
    });

    // A newer file's layout record overrides the older keys.
    const QString both = HandWrittenLabelFile([](ka::DocumentWriter& w) {
        // Both are present with different values, so the result shows which one wins: 9.0 from the
        // record, not 4.5 from the older key.
        w.WriteValue(QStringLiteral("rearFlapSize"), 4.5f);
        Label::LayoutDetails details;
        details.rearFlapSize = 9.0f;
        w.WriteValue(QStringLiteral("artLayoutDetails"), details);
    });
    EXPECT_EQ(LoadLabelModel(both).labels[0].artLayoutDetails.rearFlapSize, 9.0f);
}

TEST(LabelTest, NoArtworkLeavesOutTheEditorDocuments)
{
    LabelModel model;
    model.labels = {FullLabel()};
    const QString folder = MakeTempFolder(QStringLiteral("noartwork"));
    const QString without = folder + QStringLiteral("/without.zun");
    ka::SaveSingleObject(without, model, {{QStringLiteral("noartwork"), true}});
    EXPECT_FALSE(StoredLabelHasKey(without, QStringLiteral("frontAIFile")));
    EXPECT_FALSE(StoredLabelHasKey(without, QStringLiteral("backAIFile")));
    const QString with = folder + QStringLiteral("/with.zun");
    // The option is present but false, which must act like a normal save: its value counts, not
    // its presence.
    ka::SaveSingleObject(with, model, {{QStringLiteral("noartwork"), false}});
    EXPECT_TRUE(StoredLabelHasKey(with, QStringLiteral("frontAIFile")));

    // Reading the file without them keeps the documents the label already held.
    LabelModel into;
    // Loading reads into the label already in the list, so a member whose key is absent keeps its
    // value. The name, which is in the file, is replaced, which proves that this label was really
    // read.
    Label held;
    held.frontAIFile = {9, 9};
    into.labels = {held};
    LoadSingleObject(without, into);
    EXPECT_EQ(into.labels[0].frontAIFile, QVector<unsigned char>({9, 9}));
    EXPECT_EQ(into.labels[0].name, QStringLiteral("Front"));
}

TEST(LabelTest, CopiesAndEquality)
{
    Label label = FullLabel();
    // Images and centre are working state of one object. The two are filled here so that the
    // checks below can tell whether a copy takes them along.
    label.imageCache.insert(1, QImage(2, 2, QImage::Format_ARGB32));
    label.centre = QVector3D(1, 2, 3);

    const Label copy(label);
    EXPECT_EQ(copy, label);
    EXPECT_EQ(copy.id, label.id);
    EXPECT_TRUE(copy.imageCache.isEmpty());
    EXPECT_EQ(copy.centre, QVector3D());
    EXPECT_EQ(copy.frontAIFile, label.frontAIFile);

    Label assigned;
    // The target gets images and a centre of its own, to tell dropping, keeping and copying apart.
    // Assignment empties the target's image cache but leaves its centre at (4, 5, 6), neither
    // taking (1, 2, 3) nor resetting it.
    assigned.imageCache.insert(5, QImage(1, 1, QImage::Format_ARGB32));
    assigned.centre = QVector3D(4, 5, 6);
    assigned = label;
    EXPECT_EQ(assigned, label);
    EXPECT_EQ(assigned.id, label.id);
    EXPECT_TRUE(assigned.imageCache.isEmpty()) << "images of the replaced artwork are dropped";
    EXPECT_EQ(assigned.centre, QVector3D(4, 5, 6));

    Label fresh;
    // Unlike copy construction and assignment, this gives new identifiers to the label and to its
    // layers. Equality ignores the identifiers, so the result still equals its source.
    fresh.CopyAsNew(label);
    EXPECT_EQ(fresh, label);
    EXPECT_NE(fresh.id, label.id);
    ASSERT_EQ(fresh.layers.size(), label.layers.size());
    for (int i = 0; i < fresh.layers.size(); ++i)
        EXPECT_NE(fresh.layers[i].id, label.layers[i].id) << i;

    // What is not compared.
    Label other = label;
    other.id += 1000;
    other.shrinkOffset = 77;
    other.brightness = -1.0f;
    other.contrast = 3.0f;
    other.saturation = 0.0f;
    other.hue = 180.0f;
    other.visibility = 0;
    other.pdfMetaData = Label::LabelPDFMetaData();
    other.frontAIFile.clear();
    other.aiFileVersion = 9.0f;
    EXPECT_EQ(other, label);

    // Each row changes one member that equality must notice. The edits lean on the content of
    // FullLabel: vertGuides[0] goes from 0.25 to 0.75, Gold is there to be removed, and
    // shrinkGuides is not empty before it is cleared.
    const struct
    {
        const char* name;
        std::function<void(Label&)> change;
    } differences[] = {
        {"name", [](Label& l) { l.name += QLatin1Char('x'); }},
        {"layers", [](Label& l) { l.layers.removeLast(); }},
        {"flags", [](Label& l) { l.flags ^= 0x10; }},
        {"guides", [](Label& l) { l.vertGuides[0] += 0.5f; }},
        {"front material", [](Label& l) { l.labelFrontMaterial.SetTwoSided(true); }},
        {"spot list", [](Label& l) { l.spotList.remove(QStringLiteral("Gold")); }},
        {"origin", [](Label& l) { l.origin.b1 = 0.5f; }},
        {"clip region", [](Label& l) { l.clipregion.setWidth(0.5); }},
        {"layout", [](Label& l) { l.artLayoutDetails.templateWidth = 1.0f; }},
        {"art source", [](Label& l) { l.artSource = 5; }},
        {"shrink guides", [](Label& l) { l.shrinkGuides.clear(); }},
    };
    for (const auto& d : differences) {
        // Starts again from an unchanged copy, so a difference can come only from the current row.
        Label changed = label;
        d.change(changed);
        EXPECT_NE(changed, label) << d.name;
    }
}

TEST(LabelTest, PdfMetaData)
{
    // No layers: a count of 0 and an empty list back, the cut layer as stored.
    Label::LabelPDFMetaData empty;
    const QString emptyFile = SaveRecordFile(empty);
    // The key must be present even when there are no layers. Without it, a reader could not tell
    // an empty list from one that was not stored.
    ReadRecordFile(emptyFile, [](ka::DocumentReader& r) {
        EXPECT_TRUE(r.BeginField(QStringLiteral("pdflayers")));
        r.EndField();
    });
    Label::LabelPDFMetaData into;
    // Filled beforehand, so that the empty list and the -1 can come only from the file.
    into.pdflayers.resize(3);
    into.cutLayerIndex = 2;
    const Label::LabelPDFMetaData back = LoadRecordFile(emptyFile, into);
    EXPECT_TRUE(back.pdflayers.isEmpty());
    EXPECT_EQ(back.cutLayerIndex, -1);

    // More entries than stored are cut to the stored count; new entries start as "unknown".
    Label::LabelPDFMetaData two;
    two.pdflayers.resize(2);
    two.pdflayers[1].name = QStringLiteral("Cut");
    const QString twoFile = SaveRecordFile(two);
    Label::LabelPDFMetaData five;
    five.pdflayers.resize(5);
    // The first stored entry was left unnamed, so "Old" must give way to "unknown" and not survive
    // the load.
    five.pdflayers[0].name = QStringLiteral("Old");
    const Label::LabelPDFMetaData cut = LoadRecordFile(twoFile, five);
    ASSERT_EQ(cut.pdflayers.size(), 2);
    EXPECT_EQ(cut.pdflayers[0].name, QStringLiteral("unknown"));
    EXPECT_EQ(cut.pdflayers[1].name, QStringLiteral("Cut"));

    // To the artwork editors' record and back.
    Label label = FullLabel();
    // Umlauts and Chinese characters together do not fit into Latin-1, so the name survives only
    // if both directions use UTF-8.
    label.pdfMetaData.pdflayers[1].name = QStringLiteral("Stanzlinie \u00e4\u00f6\u00fc \u6f22\u5b57");
    label.pdfMetaData.mirrorOutput = true;
    label.pdfMetaData.yBackPos = -4.0f;
    const ka::EditorPdfRecord record = label.PdfMetaDataForEditor();
    ASSERT_EQ(record.pdfLayers.size(), 2u);
    // The expected bytes are UTF-8: U+00E4 takes two, C3 A4, and U+6F22 takes three, E6 BC A2.
    EXPECT_EQ(record.pdfLayers[1].name, std::string("Stanzlinie \xc3\xa4\xc3\xb6\xc3\xbc \xe6\xbc\xa2\xe5\xad\x97"));
    EXPECT_TRUE(record.pdfLayers[0].isOn);
    EXPECT_TRUE(record.mirrorOutput);
    EXPECT_TRUE(record.hasPdfMetaData);
    EXPECT_EQ(record.cutLayerIndex, 1);
    EXPECT_EQ(record.yBackPos, -4.0f);
    Label other;
    // The label starts with default metadata, so equality in both forms shows that neither
    // direction of the conversion drops a member.
    other.SetPdfMetaDataFromEditor(record);
    EXPECT_EQ(other.pdfMetaData, label.pdfMetaData);
    EXPECT_EQ(other.PdfMetaDataForEditor(), record);
}

} // namespace
