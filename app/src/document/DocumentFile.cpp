// The project record of ka::Document: the keys it writes, how it reads them back from current and
// older files, and the fix-ups that bring older projects up to date.

#include "document/Document.h"

#include "model/core/ArchiveFormat.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "model/core/SerialiseIdTable.h"

#include <algorithm>
#include <iterator>

namespace ka {

// Writes the fields under the keys that Read looks up. A new field needs its key here, in Read's
// key list and in a ReadValue call, or it is lost on loading. The key "zoom" is only read, never
// written: the position goes out as "campos".
void Document::Write(DocumentWriter& writer) const
{
    // Read clears the shared table at the same point, before the first value, so both start a
    // record with an empty table and no entries from an earlier one.
    SerialiseIdTable::Instance().Clear();
    writer.WriteValue(QStringLiteral("meta"), metadata);
    writer.WriteValue(QStringLiteral("models"), models);
    writer.WriteValue(QStringLiteral("environmentname"), environmentName);
    writer.WriteValue(QStringLiteral("environment"), environment);
    writer.WriteValue(QStringLiteral("background"), background);
    writer.WriteValue(QStringLiteral("useenvasback"), useEnvironmentAsBackground);
    writer.WriteValue(QStringLiteral("shelfData"), shelfData);
    writer.WriteValue(QStringLiteral("pitch"), cameraPitch);
    writer.WriteValue(QStringLiteral("yaw"), cameraYaw);
    writer.WriteValue(QStringLiteral("campos"), cameraPosition);
    writer.WriteValue(QStringLiteral("campivot"), cameraPivot);
    writer.WriteValue(QStringLiteral("timeline"), static_cast<const Serialise&>(timeLine));
    writer.WriteValue(QStringLiteral("floorreflections"), floorReflections);
    writer.WriteValue(QStringLiteral("ambientocclusion"), ambientOcclusion);
    writer.WriteValue(QStringLiteral("activeshadowlights"), shadowLightsActive);
    writer.WriteValue(QStringLiteral("shadowlights"), shadowLights);
    writer.WriteValue(QStringLiteral("camFOV"), cameraFov);
    // Goes out as a qint32, the type Read uses for this key, so both sides agree on its width.
    writer.WriteValue(QStringLiteral("displayQuality"), qint32(displayQuality));
    writer.WriteValue(QStringLiteral("handleCMYK0WhiteAsTransparent"), handleCMYK0WhiteAsTransparent);
    writer.WriteValue(QStringLiteral("hideRearFacingRTElements"), hideRearFacingRTElements);
    writer.WriteValue(QStringLiteral("lockLightingToRotation"), lockLightingToRotation);
}

void Document::Read(DocumentReader& reader)
{
    // Every key is optional, but a record that holds none of them is no project: a damaged file
    // whose fields the reader skips as unknown would open as an empty project, which a Save then
    // writes over the file.
    static const char* const keys[] = {"meta", "models", "environmentname", "environment", "background",
                                       "useenvasback", "shelfData", "pitch", "yaw", "zoom", "campos", "campivot",
                                       "timeline", "floorreflections", "ambientocclusion", "activeshadowlights",
                                       "shadowlights", "camFOV", "displayQuality", "handleCMYK0WhiteAsTransparent",
                                       "hideRearFacingRTElements", "lockLightingToRotation"};
    // One known key is enough: a record with only "yaw" passes. The check comes before the first
    // ReadValue, so a refused record leaves the document's fields as they were.
    if (std::none_of(std::begin(keys), std::end(keys),
                     [&reader](const char* key) { return reader.Holds(QLatin1String(key)); }))
        throw NoProjectKeys();
    SerialiseIdTable::Instance().Clear();
    reader.ReadValue(QStringLiteral("meta"), metadata);
    reader.ReadValue(QStringLiteral("models"), models);
    reader.ReadValue(QStringLiteral("environmentname"), environmentName);
    reader.ReadValue(QStringLiteral("environment"), environment);
    reader.ReadValue(QStringLiteral("background"), background);
    // Name and environment are replaced together so that they keep matching. This must come before
    // the test for the default map below, which looks at the result of this fallback.
    if (!environment.IsValid()) {
        environmentName = Environment::DefaultMapName();
        environment = Environment::DefaultEnvironment();
    }
    if (environmentName == QLatin1String("default") && environment.SourceImage().IsNull())
        TakeDefaultMapImages();

    reader.ReadValue(QStringLiteral("useenvasback"), useEnvironmentAsBackground);
    reader.ReadValue(QStringLiteral("shelfData"), shelfData);
    reader.ReadValue(QStringLiteral("pitch"), cameraPitch);
    reader.ReadValue(QStringLiteral("yaw"), cameraYaw);
    float zoom = 0.0f;
    // A "zoom" key takes precedence: with 300 the camera lands at (0, 0, 300), and "campos" and
    // "campivot" are not looked at.
    if (reader.ReadValue(QStringLiteral("zoom"), zoom)) {
        // Files from before the free camera kept only the viewing distance.
        cameraPosition = QVector3D(0.0f, 0.0f, zoom);
    } else {
        reader.ReadValue(QStringLiteral("campos"), cameraPosition);
        reader.ReadValue(QStringLiteral("campivot"), cameraPivot);
        // A pivot at the camera's own position leaves no distance or direction between the two, so
        // it moves to the origin.
        if (cameraPivot == cameraPosition)
            cameraPivot = QVector3D();
    }
    reader.ReadValue(QStringLiteral("timeline"), static_cast<Serialise&>(timeLine));
    reader.ReadValue(QStringLiteral("floorreflections"), floorReflections);
    reader.ReadValue(QStringLiteral("ambientocclusion"), ambientOcclusion);
    reader.ReadValue(QStringLiteral("activeshadowlights"), shadowLightsActive);
    reader.ReadValue(QStringLiteral("shadowlights"), shadowLights);
    reader.ReadValue(QStringLiteral("camFOV"), cameraFov);
    // Starts from the present quality and is copied back only when the key was read, so a file
    // without it keeps the present setting.
    qint32 quality = displayQuality;
    if (reader.ReadValue(QStringLiteral("displayQuality"), quality))
        displayQuality = quality;
    reader.ReadValue(QStringLiteral("handleCMYK0WhiteAsTransparent"), handleCMYK0WhiteAsTransparent);
    reader.ReadValue(QStringLiteral("hideRearFacingRTElements"), hideRearFacingRTElements);
    reader.ReadValue(QStringLiteral("lockLightingToRotation"), lockLightingToRotation);

    // The fields were filled directly, without the setters that mark the frame, so everything is
    // marked as changed here.
    m_frameDirty = FrameDirtyAll | FrameDirtyCamera;
    UpgradeLegacyShelves();
    // Runs before UpgradeKeyFrameNodeIds, which looks up node ids and takes each model's first
    // node: it has to see the node lists as they are after the purge.
    for (Model& model : models)
        model.PurgeDeleted();
    // Taken after the zoom and pivot fix-ups, so it holds the camera as the document now uses it,
    // not the raw values of the file.
    loadedCamera.yaw = cameraYaw;
    loadedCamera.pitch = cameraPitch;
    loadedCamera.position = cameraPosition;
    loadedCamera.pivot = cameraPivot;
    loadedCamera.fov = cameraFov;
    // Style 3 is turned into one of the others: 2 when the background has an image, otherwise 1
    // when the environment serves as background, otherwise 0. It relies on both fields having been
    // read above.
    if (background.backgroundStyle == 3)
        background.backgroundStyle = !background.image.isNull() ? 2 : useEnvironmentAsBackground ? 1 : 0;
    UpgradeKeyFrameNodeIds();
}

// Only builds the exception; the caller throws it.
Exception Document::NoProjectKeys()
{
    return archive::CorruptData(tr("it holds none of the keys of a project"));
}

// Replaces the whole environment and then puts back the seven settings copied below. Any other
// field comes from the map, so a new setting that belongs to the project must be added to that
// list.
void Document::TakeDefaultMapImages()
{
    // Projects naming the default map without its lighting source get the images of
    // "Maps/default.env"; the project's own rotation and colour settings stay. A missing or
    // unreadable map file falls back to the default environment (the compiled-in map at worst), so
    // it never fails the load.
    const Environment stored = environment;
    Environment map;
    try {
        LoadSingleObject(Environment::MapsFolder() + QStringLiteral("default.env"), map);
    } catch (const Exception&) {
        // Loading may have filled part of the map before it threw, so a fresh one takes its place
        // before the validity test.
        map = Environment();
    }
    environment = map.IsValid() ? map : Environment::DefaultEnvironment();
    environment.yaw = stored.yaw;
    environment.pitch = stored.pitch;
    environment.brightness = stored.brightness;
    environment.contrast = stored.contrast;
    environment.saturation = stored.saturation;
    environment.hue = stored.hue;
    environment.diffusebrightness = stored.diffusebrightness;
}

// Hinge and fold key frames are to name a model by the id of its first node. Those that hold the
// model's own id or the id of another of its nodes are changed to that; other element types are
// left alone.
void Document::UpgradeKeyFrameNodeIds()
{
    const QVector<TimeLineElement>& elements = timeLine.Elements();
    for (int i = 0; i < elements.size(); ++i) {
        const TimeLineElement& e = elements[i];
        if (e.type != TimeLineElement::HingeAngle && e.type != TimeLineElement::CartonFold)
            continue;
        // All models are checked for a first node with this id before anything is changed.
        // Otherwise an id that is already right could be taken for an earlier model's own id and
        // be moved to that model.
        bool current = false;
        for (const Model& model : models)
            current = current || (!model.nodes.isEmpty() && model.nodes.first().Id() == e.modelID);
        if (current)
            continue;
        // The first model that matches wins: for a model with id 5 whose first node has id 12, an
        // element holding 5 gets 12. An id that no model knows stays as it is.
        for (const Model& model : models) {
            if (model.Id() == e.modelID || model.NodeIndexFromId(e.modelID) >= 0) {
                if (!model.nodes.isEmpty())
                    timeLine.SetElementModelId(i, model.nodes.first().Id());
                // Ends the search even when the matching model has no nodes; the element then
                // keeps its id.
                break;
            }
        }
    }
}

} // namespace ka
