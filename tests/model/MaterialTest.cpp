/*
 * Builds Material values, edits, hashes, compares and stores them, and checks the results against
 * values worked out by hand. Hand-made records written with MaterialFile show what the reader
 * repairs, apart from what the writer does. WalkMaterialFile has a Python script read the same
 * kind of file, which catches an error that reader and writer share. Those checks stand at the end
 * of their tests, because GTEST_SKIP leaves the test at once when python3 is missing.
 */
#include "LabelTestModel.h"
#include "RecordTestUtil.h"

#include "model/core/Hash.h"
#include "model/Material.h"
#include "model/Mesh.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

namespace {

using ka::Material;
using ColourSource = ka::Material::ColourSource;
using namespace ka::testing;

// The seed enters red and blue, so images made with different small seeds differ. With seed 1 the
// pixel (3, 2) has red 121, green 120 and blue 1; at x = 15 the mask wraps red to 601 & 255 = 89.
QImage Gradient(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 40 + seed) & 255, (y * 60) & 255, seed & 255, 200));
    return image;
}

// The key=value lines material_walk.py prints for a .mat file, or an empty list when it fails.
QStringList WalkMaterialFile(const QString& path)
{
    QString output;
    const int rc = RunProgram(QStringLiteral("python3"),
                              {SourceDir() + QStringLiteral("/tests/model/material_walk.py"), path}, &output);
    // ASSERT_EQ cannot be used in a function that returns a value, so a failure is recorded here
    // and the empty list then makes the callers' contains checks fail as well.
    EXPECT_EQ(rc, 0) << output.toStdString();
    return rc == 0 ? output.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

// A file whose single record holds the given channels and whatever more writes.
QString MaterialFile(const QVector<ColourSource>& channels,
                     const std::function<void(ka::DocumentWriter&)>& more = {})
{
    return SaveWrittenFile([channels, more](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("sources"), channels);
        if (more)
            more(w);
    });
}

TEST(MaterialTest, DefaultMaterialsCompareEqualAndRoundTrip)
{
    const Material a;
    EXPECT_EQ(a, Material(false, false));
    EXPECT_EQ(a.sources.size(), Material::kChannelCount);
    EXPECT_EQ(a.Template(), Material::Paper);
    EXPECT_EQ(a.Name(), QStringLiteral("New Material"));
    const Material back = RoundTripRecord(a);
    EXPECT_EQ(back, a);
    // A record without the key reads as version 1, so 4 shows that the key was written and read.
    EXPECT_EQ(back.matVersion, 4);

    if (!HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    const QStringList lines = WalkMaterialFile(SaveRecordFile(a));
    EXPECT_TRUE(lines.contains(QStringLiteral("first=meta"))) << lines.join(' ').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("matVersion=4")));
    EXPECT_TRUE(lines.contains(QStringLiteral("template=3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("sources=14")));
}

TEST(MaterialTest, OlderLayoutsAreUpgraded)
{
    // Nine channels: diff spec norm shin opac refr roug holo lent.
    QVector<ColourSource> nine;
    // The values 0.05, 0.15 up to 0.85 are distinct, so a channel that lands in the wrong place
    // shows. They also set off no repair on reading: roughness gets 0.65, not zero, and shininess
    // 0.35, which lies within 0 to 1.
    for (int i = 0; i < 9; ++i)
        nine.append(ColourSource(0.05f + 0.1f * float(i)));
    const Material upgraded = LoadRecordFile<Material>(MaterialFile(nine));
    ASSERT_EQ(upgraded.sources.size(), 14);
    // A list of exactly nine has a layout of its own: entries 7 and 8 move to the last two
    // channels, 12 and 13, and channels 7 to 11 in between are left unset.
    EXPECT_EQ(upgraded.Source(Material::Holographic), nine[7]);
    EXPECT_EQ(upgraded.Source(Material::Lenticular), nine[8]);
    for (int i = 7; i <= 11; ++i)
        EXPECT_EQ(upgraded.Source(i), ColourSource()) << "channel " << i;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(upgraded.Source(i), nine[i]) << "channel " << i;
    EXPECT_EQ(upgraded.matVersion, 1) << "no matVersion key";

    // Any other short list is only extended; 14 or more stay as read.
    const Material five = LoadRecordFile<Material>(MaterialFile(nine.mid(0, 5)));
    ASSERT_EQ(five.sources.size(), 14);
    EXPECT_EQ(five.Source(4), nine[4]);
    EXPECT_EQ(five.Source(7), ColourSource());
    QVector<ColourSource> sixteen(16, ColourSource(0.5f));
    EXPECT_EQ(LoadRecordFile<Material>(MaterialFile(sixteen)).sources.size(), 16);

    // An old file written again says version 4.
    if (!HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    // The member still says 1 from the load, so the writer has to put the current version in the
    // file, not the member's value.
    EXPECT_TRUE(WalkMaterialFile(SaveRecordFile(upgraded)).contains(QStringLiteral("matVersion=4")));
}

// Reading changes some stored values. A roughness that is a valid zero without colour or texture
// becomes unset, a liquid gets its missing channels, template 0 becomes Paper, and a shininess
// above 1 is scaled down. The tables set repaired values beside near ones that must pass
// untouched.
TEST(MaterialTest, ReadRepairsRoughnessLiquidsAndTemplates)
{
    ColourSource texturedZero(Gradient(4, 4, 1), 0);
    texturedZero.value = 0.0f;
    ColourSource colouredZero(QColor(9, 9, 9));
    colouredZero.value = 0.0f;
    const struct
    {
        const char* name;
        ColourSource roughness;
        bool dropped;
    } roughnessCases[] = {
        {"valid zero", ColourSource(0.0f), true},
        {"valid 0.5", ColourSource(0.5f), false},
        {"zero with a colour", colouredZero, false},
        {"zero with an enabled texture", texturedZero, false},
    };
    for (const auto& c : roughnessCases) {
        QVector<ColourSource> channels(14);
        channels[Material::Roughness] = c.roughness;
        const Material m = LoadRecordFile<Material>(MaterialFile(channels));
        EXPECT_EQ(m.Source(Material::Roughness), c.dropped ? ColourSource() : c.roughness) << c.name;
    }

    QVector<ColourSource> liquid(14);
    liquid[Material::Diffuse] = ColourSource(QColor(255, 0, 0));
    liquid[Material::Specular] = ColourSource(QColor(0, 255, 0));
    const struct
    {
        const char* name;
        qint32 storedTemplate;
        qint32 readTemplate;
        bool completed;
    } templateCases[] = {
        {"liquid", Material::Liquid, Material::Liquid, true},
        {"paper", Material::Paper, Material::Paper, false},
        {"no template", 0, Material::Paper, false},
        {"mirror", Material::Mirror, Material::Mirror, false},
    };
    for (const auto& c : templateCases) {
        const Material m = LoadRecordFile<Material>(MaterialFile(liquid, [&c](ka::DocumentWriter& w) {
            w.WriteValue(QStringLiteral("template"), c.storedTemplate);
        }));
        EXPECT_EQ(m.Template(), c.readTemplate) << c.name;
        // liquid[0] is the diffuse red and liquid[1] the specular green. A liquid takes its
        // missing reflective channel from the first, its transmissive channel from the second and
        // a density of 1; the other templates leave all three unset.
        EXPECT_EQ(m.Source(Material::Reflective), c.completed ? liquid[0] : ColourSource()) << c.name;
        EXPECT_EQ(m.Source(Material::Transmissive), c.completed ? liquid[1] : ColourSource()) << c.name;
        EXPECT_EQ(m.Source(Material::Density), c.completed ? ColourSource(1.0f) : ColourSource()) << c.name;
    }

    // A shininess stored as a specular exponent (as the shipped library once wrote it) is read as
    // the fraction of the exponents' range; one in range stays as it is.
    const struct
    {
        float stored;
        // Above 1 the value is divided by 128 and capped at 1: 80 / 128 = 0.625, 8 / 128 = 0.0625,
        // and 500 gives 1. Exactly 1 stays 1 and is not turned into 1 / 128.
        float read;
    } shininessCases[] = {{80.0f, 0.625f}, {128.0f, 1.0f}, {500.0f, 1.0f}, {8.0f, 0.0625f},
                          {1.0f, 1.0f},    {0.5f, 0.5f},   {0.0f, 0.0f}};
    for (const auto& c : shininessCases) {
        QVector<ColourSource> channels(14);
        channels[Material::Shininess] = ColourSource(c.stored);
        const Material m = LoadRecordFile<Material>(MaterialFile(channels));
        EXPECT_FLOAT_EQ(m.Source(Material::Shininess).value, c.read) << c.stored;
        EXPECT_TRUE(m.Source(Material::Shininess).valid) << c.stored;
    }

    // A liquid's own reflective channel is kept.
    liquid[Material::Reflective] = ColourSource(QColor(1, 2, 3));
    const Material own = LoadRecordFile<Material>(MaterialFile(liquid, [](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("template"), qint32(Material::Liquid));
    }));
    EXPECT_EQ(own.Source(Material::Reflective), liquid[Material::Reflective]);
}

// The hash covers a text of channel keys in channel order, followed by three flag bytes. The
// expected text is built by hand, so a change to the key format fails here.
TEST(MaterialTest, HashFollowsShaderKeysAndFlags)
{
    Material m;
    m.SetSource(Material::Diffuse, ColourSource(QColor(200, 10, 10)));
    m.SetSource(Material::Shininess, ColourSource(0.3f));
    // c0 stands for the diffuse colour, v0 for the shininess value and x0 for an unset channel.
    // Neither the red nor the 0.3 appears, so materials that differ just in such values hash
    // alike.
    QByteArray keys = "c0x0x0v0";
    for (int i = 4; i < 14; ++i)
        keys += "x0";
    // The first byte goes from 1 to 2 with two-sidedness and the third with SetSeamlessU; the
    // middle one stays 1 throughout this test.
    EXPECT_EQ(m.Hash(), ka::HashByteArray(keys + QByteArray("\x01\x01\x01", 3)));

    const uint before = m.Hash();
    m.SetTwoSided(true);
    // Hash has cached its result by now, so the setter has to drop the cache for the new flag to
    // show.
    EXPECT_EQ(m.Hash(), ka::HashByteArray(keys + QByteArray("\x02\x01\x01", 3)));
    EXPECT_NE(m.Hash(), before);
    m.SetSeamlessU(true);
    EXPECT_EQ(m.Hash(), ka::HashByteArray(keys + QByteArray("\x02\x01\x02", 3)));
    m.SetSource(Material::Shininess, ColourSource());
    EXPECT_NE(m.Hash(), ka::HashByteArray(keys + QByteArray("\x02\x01\x02", 3)));
    EXPECT_EQ(Material::ChannelTag(Material::Lenticular), std::string("lent"));
    EXPECT_EQ(Material::ChannelTag(Material::Bump), std::string("norm"));
}

TEST(MaterialTest, EqualityIgnoresTheHashCache)
{
    // Equal content is equal whatever the caches hold, so duplicates are always found.
    Material cached;
    cached.SetSource(Material::Diffuse, ColourSource(QColor(1, 2, 3)));
    Material fresh = cached;
    cached.Hash();
    EXPECT_TRUE(cached.hashValid);
    EXPECT_FALSE(fresh.hashValid);
    EXPECT_EQ(cached, fresh);

    // A cache left stale by a direct member edit does not make equal materials differ.
    Material stale = cached;
    // Writing to sources directly goes past SetSource, which would have cleared hashValid, so the
    // copied hash stays marked as valid.
    stale.sources[Material::Diffuse] = ColourSource(QColor(4, 5, 6));
    Material same;
    same.SetSource(Material::Diffuse, ColourSource(QColor(4, 5, 6)));
    EXPECT_EQ(stale, same);
    // Both materials have a diffuse colour and the same flags, so their hashes are equal although
    // the colours differ. Equality therefore has to compare the content and cannot rest on the
    // hash.
    EXPECT_NE(stale, cached);

    Material other = same;
    other.meta.filename = QStringLiteral("elsewhere.mat");
    other.SetIcon(QIcon(QPixmap::fromImage(Gradient(8, 8, 3))));
    EXPECT_EQ(other, same) << "file name and icon are not compared";
    other.deleted = true;
    EXPECT_NE(other, same);
}

// Setting the opacity channel also sets two flags. A value below 1, a colour with red below 255 or
// an enabled texture makes the material transparent and two-sided. An opaque source makes a
// transparent material opaque and one-sided, but leaves the sides of one that was opaque already.
// An unset source keeps the transparency as it was.
TEST(MaterialTest, OpacitySetsTransparencyAndTwoSides)
{
    ColourSource textured(Gradient(4, 4, 7), 0);
    ColourSource texturedOff = textured;
    texturedOff.textureenabled = false;
    ka::FloatImage hdr(2, 2, 1, ka::FloatImage::Tags::Colour);
    hdr.Fill(0.5f);
    const struct
    {
        const char* name;
        int channel;
        ColourSource source;
        bool startTransparent, startTwoSided;
        bool transparent, twoSided;
    } cases[] = {
        {"value 0.5", Material::Opacity, ColourSource(0.5f), false, false, true, true},
        {"value 1", Material::Opacity, ColourSource(1.0f), true, false, false, false},
        {"red 255 leaves two sides", Material::Opacity, ColourSource(QColor(255, 0, 0)), false, true, false, true},
        {"red 255 when transparent", Material::Opacity, ColourSource(QColor(255, 0, 0)), true, false, false, false},
        {"red 128", Material::Opacity, ColourSource(QColor(128, 0, 0)), false, false, true, true},
        {"enabled texture", Material::Opacity, textured, false, false, true, true},
        {"texture not enabled", Material::Opacity, texturedOff, true, false, false, false},
        {"float texture", Material::Opacity, ColourSource(hdr, 0), false, false, true, true},
        {"unset keeps transparent", Material::Opacity, ColourSource(), true, false, true, true},
        {"unset keeps opaque", Material::Opacity, ColourSource(), false, false, false, false},
        {"other channel", Material::Diffuse, ColourSource(0.5f), false, false, false, false},
    };
    for (const auto& c : cases) {
        Material m(c.startTransparent, c.startTwoSided);
        // Fills the cache, so the hashValid check below proves that SetSource cleared it, even for
        // an unset source or another channel.
        m.Hash();
        m.SetSource(c.channel, c.source);
        EXPECT_EQ(m.Transparent(), c.transparent) << c.name;
        EXPECT_EQ(m.TwoSided(), c.twoSided) << c.name;
        EXPECT_EQ(m.Source(c.channel), c.source) << c.name;
        EXPECT_FALSE(m.hashValid) << c.name;
    }

    Material alpha;
    alpha.SetUseDiffuseMapAlpha(true);
    EXPECT_TRUE(alpha.Transparent());
    EXPECT_TRUE(alpha.TwoSided());
    alpha.SetUseDiffuseMapAlpha(false);
    EXPECT_FALSE(alpha.Transparent());
    // Turning the map's alpha off ends transparency but leaves two sides, unlike an opaque opacity
    // source, which clears both on a transparent material.
    EXPECT_TRUE(alpha.TwoSided());
}

TEST(MaterialTest, MaterialFilesKeepTheirTextures)
{
    Material m(false, false);
    m.SetName(QStringLiteral("Foil"));
    m.SetCategory(QStringLiteral("Metals"));
    m.SetType(2);
    m.SetTemplate(Material::Metal);
    ColourSource diffuse(Gradient(16, 8, 1), 0);
    diffuse.SetColour(QColor(10, 20, 30, 40));
    diffuse.uvindex = 1;
    diffuse.SetUScale(2.0f);
    diffuse.SetRotation(15.0f);
    m.SetSource(Material::Diffuse, diffuse);
    ColourSource bump(Gradient(8, 8, 2), 1); // a normal map: must come back unmirrored
    bump.SetHeightmapScale(0.2f);
    m.SetSource(Material::Bump, bump);
    m.SetSource(Material::Lenticular, ColourSource({Gradient(4, 4, 3), Gradient(4, 4, 4), Gradient(4, 4, 5)}, 0));
    // Each component gets a value of its own: at (1, 0) channel 1 holds 101 / 7, about 14.43. A
    // store cut to eight bits or to the range 0 to 1 would lose it.
    ka::FloatImage hdr(3, 2, 3, ka::FloatImage::Tags::Vector);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                hdr.Pixel(x, y)[c] = float(x + 10 * y + 100 * c) / 7.0f;
    m.SetSource(Material::Holographic, ColourSource(hdr, 0));
    m.SetSource(Material::Opacity, ColourSource(0.8f));
    m.SetSeamlessU(true);

    const QString path = MakeTempFolder(QStringLiteral("mat")) + QStringLiteral("/Foil.mat");
    ka::SaveSingleObject(path, m);
    Material back;
    ASSERT_TRUE(ka::LoadSingleObject(path, back));
    EXPECT_EQ(back, m);
    EXPECT_EQ(back.Hash(), m.Hash());
    for (int channel : {int(Material::Diffuse), int(Material::Bump), int(Material::Lenticular)}) {
        ASSERT_EQ(back.Source(channel).texturevector.size(), m.Source(channel).texturevector.size());
        for (int i = 0; i < m.Source(channel).texturevector.size(); ++i)
            EXPECT_EQ(back.Source(channel).texturevector[i], m.Source(channel).texturevector[i])
                << "channel " << channel << " texture " << i;
    }
    ASSERT_EQ(back.Source(Material::Holographic).texturevectorhdr.size(), 1);
    const ka::FloatImage& hdrBack = back.Source(Material::Holographic).texturevectorhdr[0];
    EXPECT_EQ(ka::HashFloatImage(hdrBack), ka::HashFloatImage(hdr));
    EXPECT_EQ(back.Source(Material::Diffuse).textureMatrix, m.Source(Material::Diffuse).textureMatrix);

    // Library lists read only the metadata.
    ka::MaterialMetaData meta(QStringLiteral(""));
    ASSERT_TRUE(ka::LoadMetaData(path, meta));
    EXPECT_EQ(meta, m.meta);

    if (!HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    const QStringList lines = WalkMaterialFile(path);
    EXPECT_TRUE(lines.contains(QStringLiteral("template=1")));
    // One count for each of the 14 channels: one image for diffuse, one for bump and three for
    // lenticular. The float image in the holographic channel is not counted.
    EXPECT_TRUE(lines.contains(QStringLiteral("textures=1,0,1,0,0,0,0,0,0,0,0,0,0,3"))) << lines.join(' ').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("flipnormalmap=0,0,0,0,0,0,0,0,0,0,0,0,0,0")));
}

// The key's upper 32 bits hash the mesh layout and draw mode, and the lower 32 bits are the
// material's hash.
TEST(MaterialTest, MeshMaterialKeyCombinesLayoutAndMaterial)
{
    Material m;
    m.SetSource(Material::Diffuse, ColourSource(QColor(1, 1, 1)));
    ka::Mesh mesh;
    mesh.numUVComponents = {2, 3};
    mesh.uvqflags = {5};
    mesh.weights = {0.5f};
    const quint32 words[] = {2, 5, 3, 0, 1, 1};
    // The words list components and flags channel by channel: 2 and 5, then 3 and 0, since
    // uvqflags has no entry for the second channel. The cast to quint64 comes before the shift
    // because a 32-bit value cannot be shifted by 32.
    EXPECT_EQ(ka::MeshMaterialKey(m, mesh, 1), (quint64(ka::HashBytes(words, sizeof(words))) << 32) | m.Hash());
    // Every draw mode has its own program, so no two modes may share a key.
    const int modes[] = {0, 1, 2, 4};
    QSet<quint64> keys;
    for (int mode : modes)
        keys.insert(ka::MeshMaterialKey(m, mesh, mode));
    EXPECT_EQ(keys.size(), 4);

    // Any number of texture-coordinate channels fits the key.
    mesh.numUVComponents = QVector<quint32>(40, 2);
    const quint64 forty = ka::MeshMaterialKey(m, mesh, 0);
    mesh.numUVComponents.append(2);
    EXPECT_NE(ka::MeshMaterialKey(m, mesh, 0), forty);
    EXPECT_EQ(quint32(forty), m.Hash());
}

} // namespace
