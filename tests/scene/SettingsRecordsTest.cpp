// The two small settings records of the scene: floor reflections and ambient occlusion.

#include "SceneTestUtil.h"

#include "scene/AmbientOcclusion.h"
#include "scene/FloorReflections.h"

#include <gtest/gtest.h>

namespace {

using ka::AmbientOcclusion;
using ka::FloorReflections;
using namespace ka::testing;

const QStringList kReflectionKeys = {"active:bool", "opacity:f64", "depth:f64", "offset:f64"};
const QStringList kOcclusionKeys = {"active:bool", "opacity:f64"};

FloorReflections Reflections(bool active, float opacity, float depth, float offset)
{
    FloorReflections reflections;
    reflections.active = active;
    reflections.opacity = opacity;
    reflections.depth = depth;
    reflections.offset = offset;
    return reflections;
}

AmbientOcclusion Occlusion(bool active, float opacity)
{
    AmbientOcclusion occlusion;
    occlusion.active = active;
    occlusion.opacity = opacity;
    return occlusion;
}

TEST(FloorReflectionsTest, DefaultsAreWrittenInKeyOrder)
{
    // The decoder prints one line per stored field, so a default that was left out of the file
    // would show up as a missing line.
    ExpectDecodedFields(FloorReflections(), kReflectionKeys, {"active=false", "opacity=0.5", "depth=0.5", "offset=0"});
}

TEST(FloorReflectionsTest, Reading)
{
    // Each value differs from its default (false, 0.5, 0.5, 0), so a field that is skipped in
    // writing or reading shows up in the cases below.
    const FloorReflections set = Reflections(true, 0.75f, 3, -12.5f);
    // Reading written defaults over a fully set record must reset it, which works only if default
    // values are stored too. The depth case starts from defaults and must change 0.5 to 2 and
    // nothing else.
    ExpectReadCases<FloorReflections>(
        {
            {"defaults written", FileOf(FloorReflections()), set, FloorReflections()},
            {"every field", FileOf(set), FloorReflections(), set},
            {"only depth", FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("depth"), 2.0f); }),
             FloorReflections(), Reflections(false, 0.5f, 2, 0)},
        },
        kReflectionKeys);
}

TEST(AmbientOcclusionTest, DefaultsAreWrittenInKeyOrder)
{
    // Unlike floor reflections, ambient occlusion is active by default.
    ExpectDecodedFields(AmbientOcclusion(), kOcclusionKeys, {"active=true", "opacity=0.5"});
}

TEST(AmbientOcclusionTest, Reading)
{
    // The last case starts with opacity 0.9, not the default 0.5. Ending at 0.9 shows that a
    // missing key keeps the value the record already has and does not reset it to the default.
    ExpectReadCases<AmbientOcclusion>(
        {
            {"defaults written", FileOf(AmbientOcclusion()), Occlusion(false, 0.2f), AmbientOcclusion()},
            {"every field", FileOf(Occlusion(false, 0.2f)), AmbientOcclusion(), Occlusion(false, 0.2f)},
            {"only active", FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("active"), false); }),
             Occlusion(true, 0.9f), Occlusion(false, 0.9f)},
        },
        kOcclusionKeys);
}

} // namespace
