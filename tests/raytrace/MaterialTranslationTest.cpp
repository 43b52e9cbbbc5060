/*
 * Checks how ka::CreateMaterial turns a material into a graph of plug-in materials, textures and
 * media, and how thin films are recognised and adjusted. One table of materials feeds two tests:
 * the first compares the recording plug-in's log with the expected lines, the second gives the
 * same materials to the ray tracer and expects no messages. Both release what they get and then
 * check that no object is left alive. The thin film test needs no device and compares plain
 * values.
 */
#include "raytrace/MaterialTranslation.h"

#include "raytrace/RendererPlugins.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/loader/Messages.h"
#include "raytrace/loader/TestPlugins.h"
#include "raytrace/loader/Wrappers.h"


#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace ka::testing;
using Source = ka::Material::ColourSource;

// One line of the table: a material, the flags to translate it with and what must come of it. The
// material is a function, so each test builds its own copy while it runs. The check may be left
// out, as it has a default; it runs in the test with the recording plug-in.
struct GraphRow
{
    const char* name;
    std::function<ka::Material()> material;
    int flags;
    /// Lines of the plug-in's log that must come in this order (others may lie between).
    QStringList expected;
    /// Lines that must not come at all.
    QStringList absent;
    /// Further checks on the built material.
    std::function<void(lu::Material built, lu::Medium medium)> check = nullptr;
};

// Starts from a default material and sets the listed channels, given as pairs of channel number
// and source. Channels that are not listed keep their defaults.
ka::Material WithTemplate(int templateNumber, std::initializer_list<std::pair<int, Source>> channels)
{
    ka::Material m;
    m.templateNumber = templateNumber;
    for (const auto& channel : channels)
        m.SetSource(channel.first, channel.second);
    return m;
}

Source Grey(float v)
{
    return Source(v);
}

// A strength on the red channel alone. As a refraction colour on template 0, red 0.5 is enough for
// a dielectric, while red 0.05 leaves the material a lambert.
Source RedColour(double red)
{
    QColor c;
    c.setRgbF(red, 0.0, 0.0);
    return Source(c);
}

// Two pixels whose reds are 0.2 and 1.0 as fractions, since 51 / 255 = 0.2. Results scaled from
// them are easy to work out by hand.
QImage RedImage()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(51, 0, 0));
    image.setPixel(1, 0, qRgb(255, 0, 0));
    return image;
}

Source HeightMap(float scale)
{
    Source s(RedImage(), 2);
    s.SetHeightmapScale(scale);
    return s;
}

// Reads count floats in a row and ignores the stride, which fits textures with one float per
// texel. If the mapping fails the result is empty, so callers check the size before indexing.
std::vector<float> FloatTexels(lu::Texture texture, int count)
{
    int stride = 0;
    const auto* f = static_cast<const float*>(lu::TextureMapBuffer(texture, &stride));
    std::vector<float> out = f ? std::vector<float>(f, f + count) : std::vector<float>();
    lu::TextureUnmapBuffer(texture);
    return out;
}

using M = ka::Material;

std::vector<GraphRow> Rows()
{
    // Several rows sit on either side of a limit or fix a scale. Glass of roughness 0.01 stays
    // smooth while 0.02 becomes rough. The logged roughness depends on the template: metal turns
    // 0.01 into 0.0025, glass 0.02 into 0.006 and plastic 0.1 into 0.005. A base metal of 4.7
    // still selects Cu. Expected entries are whole log lines, so a changed number format breaks
    // them too.
    return {
        {"refracting template 0", [] { return WithTemplate(0, {{M::Refraction, RedColour(0.5)}}); }, 0,
         {"luMaterialCreate dielectric", "luMaterialSetParamBool enable_refraction 1"}, {"luMaterialCreate lambert"}},
        {"paper colour, decoded", [] { return WithTemplate(M::Paper, {{M::Diffuse, Source(QColor(128, 64, 0))}}); },
         0, {"luMaterialCreate lambert"}, {},
         [](lu::Material built, lu::Medium) {
             // Decoded to linear light and nothing else: black stays black.
             const float in[3] = {128 / 255.0f, 64 / 255.0f, 0.0f};
             // Filled with zeros at first. The expected values are the channels raised to the
             // power 2.2: 128 gives about 0.2195, and 0 stays 0.
             float rgb[3] = {};
             ASSERT_TRUE(lu::MaterialGetParamColour(built, "albedo", rgb));
             for (int c = 0; c < 3; ++c)
                 EXPECT_NEAR(rgb[c], std::pow(in[c], 2.2f), 1e-5f) << c;
         }},
        {"dull template 0", [] { return WithTemplate(0, {{M::Refraction, RedColour(0.05)}}); }, 0,
         {"luMaterialCreate lambert"}, {"luMaterialCreate dielectric"}},
        {"copper", [] { return WithTemplate(M::Metal, {{M::BaseMetal, Grey(4.7f)}}); }, 0,
         {"luMaterialCreate conductor", "luMaterialSetParamString material Cu"}, {}},
        {"metal 9", [] { return WithTemplate(M::Metal, {{M::BaseMetal, Grey(9.0f)}}); }, 0,
         {"luMaterialCreate conductor", "luMaterialSetParamString material K"}, {}},
        {"rough metal",
         [] { return WithTemplate(M::Metal, {{M::BaseMetal, Grey(1.0f)}, {M::Roughness, Grey(0.01f)}}); }, 0,
         {"luMaterialCreate rough_conductor", "luMaterialSetParamString distribution beckmann",
          "luMaterialSetParamColour roughness 0.0025 0.0025 0.0025", "luMaterialSetParamString material Au"},
         {}},
        {"smooth glass", [] { return WithTemplate(M::Glass, {{M::Roughness, Grey(0.01f)}}); }, 0,
         {"luMaterialCreate dielectric", "luMaterialSetParamFloat ior 1.44"}, {"luMaterialCreate rough_dielectric"}},
        {"rough glass", [] { return WithTemplate(M::Glass, {{M::Roughness, Grey(0.02f)}}); }, 0,
         {"luMaterialCreate rough_dielectric", "luMaterialSetParamColour roughness 0.006 0.006 0.006"}, {}},
        {"rough plastic", [] { return WithTemplate(M::Plastic, {{M::Roughness, Grey(0.1f)}}); }, 0,
         {"luMaterialCreate rough_plastic", "luMaterialSetParamColour roughness 0.005 0.005 0.005",
          "luMaterialSetParamFloat ior 1.0001", "luMaterialSetParamFloat thickness 0"},
         {}},
        {"plastic with a shininess map",
         [] {
             // The map varies over the surface, so one plastic is not enough: a second is copied
             // from it, its ior goes from 1.3 to 1.0001, and a mixed material blends the two with
             // the map as ratio.
             return WithTemplate(M::Plastic, {{M::Refraction, Grey(0.1f)}, {M::Shininess, Source(RedImage(), 0)}});
         },
         0,
         {"luMaterialCreate plastic", "luMaterialSetParamFloat ior 1.3", "luMaterialCopy",
          "luMaterialSetParamFloat ior 1.0001", "luMaterialCreate mixed", "luMaterialSetParamMaterial bsdf0",
          "luMaterialSetParamMaterial bsdf1", "luTextureCreate 2 2 1", "luMaterialSetParamTexture ratio"},
         {},
         [](lu::Material built, lu::Medium) {
             // The log shows that both plastics exist but not which slot each one took. Reading
             // bsdf1 back shows that it holds the copy with the ior of 1.0001.
             lu::Material copy;
             ASSERT_TRUE(lu::MaterialGetParamMaterial(built, "bsdf1", &copy));
             float ior = 0.0f;
             EXPECT_TRUE(lu::MaterialGetParamFloat(copy, "ior", &ior));
             EXPECT_FLOAT_EQ(ior, 1.0001f);
             // The getter hands out a reference of its own. If it were kept, the object count at
             // the end of the test would not return to zero.
             lu::MaterialRelease(copy);
         }},
        {"coated paper", [] { return WithTemplate(M::Paper, {{M::Refraction, Grey(0.2f)}}); }, 0,
         {"luMaterialCreate lambert", "luMaterialCreate smooth_coat", "luMaterialSetParamMaterial substrate",
          "luMaterialSetParamFloat ior 1.6", "luMaterialSetParamColour sigma_a 0 0 0",
          "luMaterialSetParamBool correctdarken 0"},
         {}},
        {"opaque paper", [] { return WithTemplate(M::Paper, {{M::Opacity, Grey(1.0f)}}); }, 0,
         {"luMaterialCreate lambert", "luMaterialCreate transparency", "luMaterialSetParamMaterial base",
          "luMaterialSetParamColour alpha 1 1 1"},
         {}},
        {"liquid", [] { return WithTemplate(M::Liquid, {{M::Thickness, Grey(1.01f)}}); }, 0,
         {"luMaterialCreate dielectric", "luMediumCreate homogeneous", "luMediumSetParamColour sigma_s 0 0 0",
          "luMediumSetParamInt max_bounces 64", "luMediumSetParamString phase_function/type isotropic",
          "luMediumSetParamFloat density 0.1"},
         {},
         [](lu::Material, lu::Medium medium) { EXPECT_FALSE(medium.IsEmpty()); }},
        {"thick liquid", [] { return WithTemplate(M::Liquid, {{M::Thickness, Grey(0.5f)}, {M::Density, Grey(0.3f)}}); },
         0, {"luMediumSetParamColour sigma_s 0.5 0.5 0.5", "luMediumSetParamFloat density 0.3"}, {}},
        {"height map", [] { return WithTemplate(M::Paper, {{M::Bump, HeightMap(2.0f)}}); }, 0,
         {"luMaterialCreate lambert", "luTextureCreate 2 2 1", "luMaterialSetParamTexture heightmap"}, {},
         [](lu::Material built, lu::Medium) {
             lu::Texture texture;
             ASSERT_TRUE(lu::MaterialGetParamTexture(built, "heightmap", &texture));
             const std::vector<float> texels = FloatTexels(texture, 2);
             ASSERT_EQ(texels.size(), 2u);
             // The height is the red fraction times the scale, without gamma decoding: 51 / 255 *
             // 2 = 0.4 and 255 / 255 * 2 = 2.
             EXPECT_FLOAT_EQ(texels[0], 0.4f);
             EXPECT_FLOAT_EQ(texels[1], 2.0f);
             lu::TextureRelease(texture);
         }},
        {"flags drop wrapper, bumps and coat",
         [] {
             // This material asks for a coat, a transparency wrapper and a bump map at once, and
             // the three flags take all of them away, leaving the bare lambert.
             return WithTemplate(M::Paper,
                                 {{M::Refraction, Grey(0.2f)}, {M::Opacity, Grey(0.5f)}, {M::Bump, HeightMap(2.0f)}});
         },
         ka::SkipTransparency | ka::SkipBumpMaps | ka::SkipCoat, {"luMaterialCreate lambert"},
         {"luMaterialCreate smooth_coat", "luMaterialCreate transparency", "luMaterialSetParamTexture heightmap"}},
        {"the same without flags",
         [] {
             // The same material as in the row before. It proves that the lines missing there are
             // missing because of the flags. The order also shows the nesting, from the lambert
             // through its coat to the transparency outside.
             return WithTemplate(M::Paper,
                                 {{M::Refraction, Grey(0.2f)}, {M::Opacity, Grey(0.5f)}, {M::Bump, HeightMap(2.0f)}});
         },
         0,
         {"luMaterialCreate lambert", "luMaterialCreate smooth_coat", "luMaterialCreate transparency",
          "luMaterialSetParamTexture heightmap"},
         {}},
    };
}

QStringList Log()
{
    return Recording().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(MaterialTranslation, EachMaterialBecomesItsGraph)
{
    LoadRendererPluginsOnce();
    const lu::Device device = lu::CreateDevice(kRecordingId, 0, 20);
    ASSERT_FALSE(device.IsEmpty());
    const ka::MaterialTarget target{device, 4096, 4096};
    for (const GraphRow& row : Rows()) {
        // Adds the row's name to every failure reported inside the loop, including those from the
        // row's own check.
        SCOPED_TRACE(row.name);
        // Each row must find its own lines, so those of the row before are dropped first.
        ClearRecording();
        lu::Material built;
        lu::Medium medium;
        ka::CreateMaterial(target, row.material(), row.flags, &built, &medium);
        // The medium is not checked here, because it may stay empty: a row that needs one, such as
        // the liquid, tests it in its own check.
        ASSERT_FALSE(built.IsEmpty());
        const QStringList log = Log();
        // Position from which the next expected line is searched. It moves past each match, so one
        // log line cannot serve two entries. With a match at 3 the next search starts at 4; after
        // a miss it stays put, and the remaining lines are still checked.
        int at = 0;
        for (const QString& line : row.expected) {
            const int found = log.indexOf(line, at);
            EXPECT_GE(found, 0) << line.toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
            at = found >= 0 ? found + 1 : at;
        }
        for (const QString& line : row.absent)
            EXPECT_FALSE(log.contains(line)) << line.toStdString();
        // A graph can have all its expected lines and still contain a call that the plug-in turned
        // down, so any line with this word fails the row.
        EXPECT_TRUE(log.filter(QStringLiteral("refused")).isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
        if (row.check)
            row.check(built, medium);
        // The caller owns both results and releases them for each row, before the device goes.
        lu::MaterialRelease(built);
        lu::MediumRelease(medium);
    }
    lu::DeviceRelease(device);
    // Read after the device is released, so the report covers the whole table: an object kept by
    // any row shows up here.
    EXPECT_EQ(PluginQuery(kRecordingId, "test:refs"), QStringLiteral("live=0 doubles=0 bad=0"));
}

// Keeps the source together with the text, so that a failure says where the message came from.
void CollectRefusal(const char* source, const char* text, void* user)
{
    static_cast<QStringList*>(user)->append(QStringLiteral("%1: %2").arg(QString::fromUtf8(source), QString::fromUtf8(text)));
}

TEST(MaterialTranslation, OurRayTracerAcceptsEveryGraph)
{
    LoadRendererPluginsOnce();
    const lu::Device device = lu::CreateDevice(kLumoId, 0, 20);
    ASSERT_FALSE(device.IsEmpty());
    QStringList messages;
    // Registered after the device was created, so what is collected here comes from translating
    // and releasing the materials.
    lu::AddMessageFunction(&CollectRefusal, &messages);
    for (const GraphRow& row : Rows()) {
        lu::Material built;
        lu::Medium medium;
        ka::CreateMaterial(ka::MaterialTarget{device, 4096, 4096}, row.material(), row.flags, &built, &medium);
        // Does not end the test, so one failing material does not hide the results of the others.
        // The name is added because this loop sets no trace.
        EXPECT_FALSE(built.IsEmpty()) << row.name;
        lu::MaterialRelease(built);
        lu::MediumRelease(medium);
    }
    // Removed while the list still exists, since the registered pointer leads to this local
    // variable.
    lu::RemoveMessageFunction(&CollectRefusal);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    lu::DeviceRelease(device);
    char live[32] = {};
    // The library answers with text, so the count is compared as a string. It is asked after the
    // device is released, when no object may remain.
    ASSERT_TRUE(lu::GetLibraryParameter(kLumoId, "objects", live, sizeof live));
    EXPECT_STREQ(live, "0");
}

} // namespace

namespace {

TEST(MaterialTranslation, AThinFilmIsCrossedTwiceForOneBlend)
{
    // Which meshes are films: the film flag and a plain opacity strictly between 0 and 1.
    const auto opacity = [](auto apply) {
        ka::Material material(false, false);
        // Changes the material's existing opacity source and puts it back, so that whatever the
        // lambda leaves alone stays as it was.
        Source source = material.Source(ka::Material::Opacity);
        apply(source);
        material.SetSource(ka::Material::Opacity, source);
        return material;
    };
    const ka::Material half = opacity([](Source& s) { s.SetValue(0.5f); });
    // The 0x41 case shows that further flag bits do not matter. The bounds 0 and 1 themselves are
    // no films, and neither is an opacity given as a colour, although the grey lies between them.
    const struct
    {
        quint32 flags;
        ka::Material material;
        bool film;
    } cases[] = {
        {0x40, half, true},
        {0x41, half, true},
        {0x00, half, false},
        {0x40, opacity([](Source& s) { s.SetValue(1.0f); }), false},
        {0x40, opacity([](Source& s) { s.SetValue(0.0f); }), false},
        {0x40, opacity([](Source& s) { s.SetColour(QColor(128, 128, 128)); }), false},
        {0x40, ka::Material(false, false), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ka::IsThinFilm(c.flags, c.material), c.film) << c.flags;

    // Two crossings of the traced film pass what one blend of the material passes; the rest of
    // the material stays.
    for (const float a : {0.2f, 0.5f, 0.9f}) {
        const ka::Material film = ka::ThinFilmMaterial(opacity([a](Source& s) { s.SetValue(a); }));
        // Light crosses the film twice, so one crossing must be 1 - sqrt(1 - a). For a = 0.5 that
        // is about 0.293, and 0.707 * 0.707 lets half of the light through again.
        const float crossing = film.Source(ka::Material::Opacity).value;
        EXPECT_NEAR((1.0f - crossing) * (1.0f - crossing), 1.0f - a, 1e-5f) << a;
        EXPECT_TRUE(film.Source(ka::Material::Opacity).valid);
    }
    ka::Material white = half;
    Source diffuse = white.Source(ka::Material::Diffuse);
    diffuse.SetColour(Qt::white);
    white.SetSource(ka::Material::Diffuse, diffuse);
    white.SetTemplate(4);
    const ka::Material film = ka::ThinFilmMaterial(white);
    EXPECT_EQ(film.Source(ka::Material::Diffuse).colour, QColor(Qt::white));
    EXPECT_EQ(film.Template(), 4);
    // A plastic film of a grey specular colour is a layer that keeps exp(-2 (1 - 128 / 255)) of
    // the light, in linear light: its white becomes 162 before the decoding by the power 2.2. A
    // paper film has no layer.
    ka::Material grey = white;
    // Adds the specular colour to a copy, so that the white film checked above and this one differ
    // in nothing else.
    grey.SetSource(ka::Material::Specular, Source(QColor(128, 128, 128)));
    // 1 - 128 / 255 is 0.498, and exp(-0.996) is 0.369. Encoded by the power 1 / 2.2 this becomes
    // 0.636, and 0.636 * 255 gives 162.
    EXPECT_EQ(ka::ThinFilmMaterial(grey).Source(ka::Material::Diffuse).colour, QColor(162, 162, 162));
    // The specular colour stays set while the template changes, so the white expected next is due
    // to the template alone.
    grey.SetTemplate(3);
    EXPECT_EQ(ka::ThinFilmMaterial(grey).Source(ka::Material::Diffuse).colour, QColor(Qt::white));
}

} // namespace
