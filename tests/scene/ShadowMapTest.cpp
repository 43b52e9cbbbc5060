/*
 * Checks how shadow maps, their lights and the colour stops of a light's gradient are stored,
 * read, copied and compared. Fully set records are written and read over default ones and the
 * other way round, so that both lost and leftover fields appear. A map built by a constructor or a
 * copy never ends up without lights, while reading a stored empty list in place does leave it
 * empty. The tests therefore take care where a map is copied. The last test backs up the others by
 * showing that light equality notices a change in each field.
 */
#include "SceneTestUtil.h"

#include "scene/ColorSlot.h"
#include "scene/ShadowLight.h"
#include "scene/ShadowMap.h"

#include <gtest/gtest.h>

namespace {

using ka::ColorSlot;
using ka::ShadowLight;
using ka::ShadowMap;
using namespace ka::testing;

const QStringList kLightKeys = {"name:str",   "vertPos:i32",  "horizPos:i32",    "opacity:i32",
                                "softness:i32", "fade:i32",   "width:i32",       "height:i32",
                                "lightColour:colour", "gradStyle:i32", "isGrad:bool", "isCircular:bool",
                                "rotation:i32", "aperture:i32", "lightGradient:list", "power:i32"};
const QStringList kMapKeys = {"name:str", "lights:list", "valid:bool"};
const QStringList kSlotKeys = {"color:colour", "position:f64"};

// Every field differs from the defaults listed in DefaultsAreWrittenInKeyOrder, so a field that is
// not stored or not read cannot go unnoticed. A new field in ShadowLight needs a value here that
// is not its default. The colours have alpha below 255 so that a lost alpha shows as well.
ShadowLight KeyLight()
{
    ShadowLight light(QStringLiteral("Key"), 60, -90, 80, 20, 10);
    light.rotation = 15;
    light.width = 300;
    light.height = 150;
    light.aperture = 45;
    light.lightColour = QColor(255, 200, 100, 128);
    light.gradStyle = 2;
    light.isGrad = true;
    light.isCircular = true;
    light.lightGradient = {ColorSlot(QColor(10, 20, 30, 40), 0.3f), ColorSlot(Qt::white, 1.0f)};
    light.power = 3;
    return light;
}

ShadowMap TwoLightMap()
{
    ShadowMap map(QStringLiteral("Studio"), {KeyLight(), ShadowLight(QStringLiteral("Fill"), 20, 90, 30, 70, 40)});
    map.valid = true;
    return map;
}

TEST(ShadowMapTest, DefaultsAreWrittenInKeyOrder)
{
    ExpectDecodedFields(ShadowLight(), kLightKeys,
                        {"name=New Light", "vertPos=45", "horizPos=0", "opacity=50", "softness=50", "fade=50",
                         "width=200", "height=200", "lightColour=255,255,255,255", "gradStyle=0", "isGrad=false",
                         "isCircular=false", "rotation=0", "aperture=30", "lightGradient=0", "power=1"});
    // Lists decode as their element count. The default map already holds one light, so reading has
    // to replace the list and not append to it.
    ExpectDecodedFields(ShadowMap(), kMapKeys, {"name=Default Map", "lights=1", "valid=false"});
    ExpectDecodedFields(ColorSlot(), kSlotKeys, {"color=0,0,0,255", "position=0"});
}

TEST(ShadowMapTest, ReadingLights)
{
    ShadowLight renamed = KeyLight();
    renamed.name = QStringLiteral("Rim");
    ShadowLight noStops = KeyLight();
    noStops.lightGradient.clear();
    // A missing key and an empty list mean different things. The file with only a name keeps both
    // gradient stops of the start record, while a stored lightGradient with no elements removes
    // them.
    ExpectReadCases<ShadowLight>(
        {
            {"defaults written", FileOf(ShadowLight()), KeyLight(), ShadowLight()},
            {"every field", FileOf(KeyLight()), ShadowLight(), KeyLight()},
            {"only the name: power, style and the rest kept",
             FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("name"), QStringLiteral("Rim")); }),
             KeyLight(), renamed},
            {"a stored gradient without stops",
             FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("lightGradient"), QVector<ColorSlot>()); }),
             KeyLight(), noStops},
        },
        kLightKeys);
}

TEST(ShadowMapTest, ReadingColourStops)
{
    const ColorSlot stop(QColor(10, 20, 30, 40), 0.3f);
    ExpectReadCases<ColorSlot>(
        {
            {"defaults written", FileOf(ColorSlot()), stop, ColorSlot()},
            {"alpha and position exactly", FileOf(stop), ColorSlot(), stop},
            {"only the position",
             FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("position"), 0.75f); }), stop,
             ColorSlot(stop.color, 0.75f)},
        },
        kSlotKeys);
    // 0.3 has no exact binary form, but a float widened to f64 and narrowed again gives back the
    // same float, so exact equality is right here.
    EXPECT_EQ(RoundTripRecord(stop).position, 0.3f);
    EXPECT_EQ(RoundTripRecord(stop), stop);
    // The equality check above proves something only if comparison looks at both parts. A
    // different position, or an alpha of 41 in place of 40, must make two stops unequal.
    EXPECT_NE(ColorSlot(stop.color, 0.5f), stop);
    EXPECT_NE(ColorSlot(QColor(10, 20, 30, 41), 0.3f), stop);
}

TEST(ShadowMapTest, ReadingMaps)
{
    ShadowMap renamed = TwoLightMap();
    renamed.name = QStringLiteral("Night");
    // The helper copies each start record, which would add a light to a map without any. Every map
    // in this table has at least one light, so the copies match their sources.
    ExpectReadCases<ShadowMap>(
        {
            {"defaults written", FileOf(ShadowMap()), TwoLightMap(), ShadowMap()},
            {"stored lights replace the default one", FileOf(TwoLightMap()), ShadowMap(), TwoLightMap()},
            {"only the name",
             FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("name"), QStringLiteral("Night")); }),
             TwoLightMap(), renamed},
        },
        kMapKeys);

    // Read in place (a copy would add a light): a stored empty list leaves the map without lights.
    ShadowMap map;
    ka::LoadSingleObject(SaveWrittenFile([](ka::DocumentWriter& w) {
        w.WriteValue(QStringLiteral("lights"), QVector<ShadowLight>());
    }), map);
    EXPECT_TRUE(map.lights.isEmpty());
    // Copying the empty map puts the default light back, so the check for an empty list has to
    // look at the map that was read and not at a copy.
    EXPECT_EQ(ShadowMap(map).lights, QVector<ShadowLight>({ShadowLight()}));
}

TEST(ShadowMapTest, EveryConstructedMapHasALight)
{
    ShadowMap empty;
    empty.lights.clear();
    // The flag is set to a value that is not the default, so the copy case can show that a copy
    // gains a light and still keeps the flag.
    empty.valid = true;
    const QVector<ShadowLight> two = TwoLightMap().lights;
    struct Case
    {
        const char* name;
        ShadowMap map;
        QString mapName;
        QVector<ShadowLight> lights;
        bool valid;
    };
    // A list that has lights is taken as it is, with no default light added: the pair stays at
    // two. Maps built from a name and a list start as not valid, and a copy takes the flag of its
    // source.
    const Case cases[] = {
        {"default", ShadowMap(), QStringLiteral("Default Map"), {ShadowLight()}, false},
        {"from an empty list", ShadowMap(QStringLiteral("Empty"), {}), QStringLiteral("Empty"), {ShadowLight()}, false},
        {"from two lights", ShadowMap(QStringLiteral("Pair"), two), QStringLiteral("Pair"), two, false},
        {"copy of a map without lights", ShadowMap(empty), QStringLiteral("Default Map"), {ShadowLight()}, true},
        {"copy", ShadowMap(TwoLightMap()), QStringLiteral("Studio"), two, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.map.name, c.mapName) << c.name;
        EXPECT_EQ(c.map.lights, c.lights) << c.name;
        EXPECT_EQ(c.map.valid, c.valid) << c.name;
    }

    // The constructor with arguments gives a light of 100 by 100 and the default constructor one
    // of 200 by 200, while aperture and power agree. Literals are needed because the other tests
    // build both sides with the same constructors.
    const ShadowLight named(QStringLiteral("Top"), 80, 10, 1, 2, 3);
    EXPECT_EQ(QSize(named.width, named.height), QSize(100, 100));
    EXPECT_EQ(QSize(ShadowLight().width, ShadowLight().height), QSize(200, 200));
    EXPECT_EQ(named.aperture, 30);
    EXPECT_EQ(named.power, 1);
}

TEST(ShadowMapTest, LightEqualityComparesEveryField)
{
    const ShadowLight base = KeyLight();
    // Each entry changes one thing in a copy of the key light. The gradient has two entries, for
    // the colour and the position of a stop, and they index stops 0 and 1, so KeyLight must keep
    // at least two. A field added to ShadowLight needs an entry here, or an equality operator that
    // ignores it would go unnoticed.
    const std::vector<std::pair<const char*, std::function<void(ShadowLight&)>>> changes = {
        {"name", [](ShadowLight& l) { l.name += QLatin1Char('x'); }},
        {"vertPos", [](ShadowLight& l) { ++l.vertPos; }},
        {"horizPos", [](ShadowLight& l) { ++l.horizPos; }},
        {"rotation", [](ShadowLight& l) { ++l.rotation; }},
        {"opacity", [](ShadowLight& l) { ++l.opacity; }},
        {"softness", [](ShadowLight& l) { ++l.softness; }},
        {"fade", [](ShadowLight& l) { ++l.fade; }},
        {"width", [](ShadowLight& l) { ++l.width; }},
        {"height", [](ShadowLight& l) { ++l.height; }},
        {"aperture", [](ShadowLight& l) { ++l.aperture; }},
        {"lightColour", [](ShadowLight& l) { l.lightColour.setAlpha(1); }},
        {"gradStyle", [](ShadowLight& l) { ++l.gradStyle; }},
        {"isGrad", [](ShadowLight& l) { l.isGrad = !l.isGrad; }},
        {"isCircular", [](ShadowLight& l) { l.isCircular = !l.isCircular; }},
        {"stop colour", [](ShadowLight& l) { l.lightGradient[1].color = Qt::black; }},
        {"stop position", [](ShadowLight& l) { l.lightGradient[0].position = 0.31f; }},
        {"power", [](ShadowLight& l) { ++l.power; }},
    };
    // An operator that called all lights different would pass the loop below, so an unchanged copy
    // must first compare equal.
    EXPECT_EQ(ShadowLight(base), base);
    for (const auto& change : changes) {
        ShadowLight other = base;
        change.second(other);
        EXPECT_NE(other, base) << change.first;
    }
}

} // namespace
