/*
 * Tests how a camera preset is stored, read and compared. Reading has to take an older layout as
 * well as the current one, so its cases load a file into a chosen preset and compare the result
 * with the expected one. The file name is a stored field, yet equality leaves it out.
 */
#include "SceneTestUtil.h"

#include "scene/CameraPreset.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ka::CameraPreset;
using namespace ka::testing;

const QStringList kPresetKeys = {"filename:str", "name:str", "pitch:f64", "yaw:f64",
                                 "zoom:f64",     "fov:f64",  "panX:f64",  "panY:f64"};

// MakeCameraPreset takes no file name, so it is derived here from the name: "Front" gives
// /presets/Front.icp.
CameraPreset Preset(const QString& name, float pitch, float yaw, float zoom, float fov, float panX, float panY)
{
    CameraPreset preset = ka::testing::MakeCameraPreset(name, pitch, yaw, zoom, fov, panX, panY);
    preset.filename = QStringLiteral("/presets/%1.icp").arg(name);
    return preset;
}

TEST(CameraPresetTest, DefaultsAreWrittenInKeyOrder)
{
    ExpectDecodedFields(CameraPreset(), kPresetKeys,
                        {"filename=<null>", "name=New Preset", "pitch=0", "yaw=0", "zoom=1", "fov=30", "panX=0",
                         "panY=0"});
}

TEST(CameraPresetTest, Reading)
{
    const CameraPreset full = Preset(QStringLiteral("Front"), 10, 20, 2.5f, 45, 0.25f, -3);
    // The older file has no zoom or pan keys. Read into the full preset, its 2.5 under "fov" must
    // land in zoom, while fov goes from 45 to 30 and the pans from 0.25 and -3 to 0 instead of
    // keeping their values.
    CameraPreset older = full;
    older.name = QStringLiteral("Old");
    older.pitch = 10;
    older.yaw = 20;
    older.zoom = 2.5f; // the older layout's "fov"
    older.fov = 30;
    older.panX = 0;
    older.panY = 0;
    // A file with panX but no panY does not leave panY at its default of 0 but sets it to
    // -1000000000, so the missing key gives another result than a stored 0.
    CameraPreset panXOnly;
    panXOnly.panX = 0.5f;
    panXOnly.panY = -1000000000.0f;
    ExpectReadCases<CameraPreset>(
        {
            {"defaults written", FileOf(CameraPreset()), full, CameraPreset()},
            {"every field", FileOf(full), CameraPreset(), full},
            {"older layout: fov held the zoom",
             FileWritten([](ka::DocumentWriter& w) {
                 w.WriteValue(QStringLiteral("name"), QStringLiteral("Old"));
                 w.WriteValue(QStringLiteral("pitch"), 10.0f);
                 w.WriteValue(QStringLiteral("yaw"), 20.0f);
                 w.WriteValue(QStringLiteral("fov"), 2.5f);
             }),
             full, older},
            {"pan x without pan y", FileWritten([](ka::DocumentWriter& w) { w.WriteValue(QStringLiteral("panX"), 0.5f); }),
             CameraPreset(), panXOnly},
        },
        kPresetKeys);
}

TEST(CameraPresetTest, Equality)
{
    // The presets compared with this one differ from it in one field at most, so a comparison that
    // skips a field fails under that field's name.
    const CameraPreset base = Preset(QStringLiteral("Side"), 1, 2, 3, 40, 5, 6);
    struct Case
    {
        const char* name;
        CameraPreset other;
        bool equal;
    };
    CameraPreset otherFile = base;
    otherFile.filename = QStringLiteral("/elsewhere.icp");
    CameraPreset otherName = base;
    otherName.name = QStringLiteral("Top");
    CameraPreset otherZoom = base;
    // The next float above 3 is about 0.0000002 away, so only an exact comparison tells the two
    // zooms apart; one with a tolerance would call them equal.
    otherZoom.zoom = std::nextafter(base.zoom, 10.0f);
    const Case cases[] = {
        {"same", base, true},
        {"file name only", otherFile, true},
        {"name", otherName, false},
        {"zoom by one step", otherZoom, false},
        {"pitch", Preset(base.name, 1.5f, 2, 3, 40, 5, 6), false},
        {"yaw", Preset(base.name, 1, 2.5f, 3, 40, 5, 6), false},
        {"fov", Preset(base.name, 1, 2, 3, 41, 5, 6), false},
        {"pan x", Preset(base.name, 1, 2, 3, 40, 5.5f, 6), false},
        {"pan y", Preset(base.name, 1, 2, 3, 40, 5, 6.5f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.name;
        // Both operators are checked, since they could disagree if one took in a field that the
        // other does not.
        EXPECT_EQ(base != c.other, !c.equal) << c.name;
    }
}

} // namespace
