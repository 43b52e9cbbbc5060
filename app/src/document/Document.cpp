#include "document/Document.h"

#include "carton/engine/CartonFold.h"

#include "common/AppGlobals.h"
#include "common/PlatformHelpers.h"

#include <QMetaType>
#include <QSettings>

#include <algorithm>

namespace ka {

namespace {

QVariant DocumentSetting(const QString& key, const QVariant& fallback)
{
    const QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(key, fallback) : fallback;
}

// An opaque colour from three integer settings (default 128 each); stray values are clamped.
QColor DocumentSettingColour(const QString& prefix)
{
    int rgb[3];
    const char* channels[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(DocumentSetting(prefix + QLatin1String(channels[i]), 128).toInt(), 0, 255);
    return QColor(rgb[0], rgb[1], rgb[2], 255);
}

} // namespace

Document::Document(bool applyDefaultBackground) : Document(applyDefaultBackground, Environment::DefaultEnvironment()) {}

Document::Document(bool applyDefaultBackground, const Environment& startEnvironment)
    : QObject(nullptr)
{
    // Signals that may cross threads (the load runs on a worker) carry these types.
    qRegisterMetaType<QVector<uint>>("QVector<uint>");
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<AnimPlaybackFlags>("AnimPlaybackFlags");

    metadata.author = CurrentUserName();
    environmentName = Environment::DefaultMapName();
    environment = startEnvironment;
    ambientOcclusion.active = DocumentSetting(QStringLiteral("Preferences/AmbientOcclusionDefault"), true).toBool();
    displayQuality = DocumentSetting(QStringLiteral("Preferences/textureSize"), 1024).toInt();
    if (applyDefaultBackground)
        ApplyDefaultBackground();

    connect(&timeLine, SIGNAL(timeLineElementAdded()), this, SLOT(TimeLineElementAdded()));
    connect(&timeLine, SIGNAL(timeLineElementRemoved()), this, SLOT(TimeLineElementRemoved()));
    connect(&timeLine, SIGNAL(timeLineElementTimeChanged(int, float)), this,
            SLOT(TimeLineElementTimeChanged(int, float)));
    connect(&timeLine, SIGNAL(timeLineElementContentsChanged()), this, SLOT(TimeLineElementContentsChanged()));
    connect(&timeLine, SIGNAL(timeLineTimeChanged(float)), this, SLOT(TimeLineTimeChanged(float)));
}

Document::~Document() = default;

void Document::ApplyDefaultBackground()
{
    const int type = DocumentSetting(QStringLiteral("Background/DefaultBackgroundType"), 0).toInt();
    const QString name = DocumentSetting(QStringLiteral("Background/DefaultBackgroundName"), QString()).toString();
    background.SetColours(DocumentSettingColour(QStringLiteral("Background/DefaultTopColor")),
                          DocumentSettingColour(QStringLiteral("Background/DefaultBottomColor")));
    background.backgroundStyle = 0;
    background.defaultBackgroundName.clear();
    if (type == 0 || type == 1) {
        background.backgroundStyle = type;
        useEnvironmentAsBackground = type == 1;
        background.SetImage(QImage());
        // A cleared foreground is still no foreground.
        const bool hadForeground = background.hasForeground;
        background.SetForeImage(QImage());
        background.hasForeground = hadForeground;
        background.defaultBackgroundName = name;
        return;
    }
    background.backgroundStyle = 2;
    useEnvironmentAsBackground = false;
    if (!name.isEmpty()) {
        background.dynamicBackgroundName = name;
        background.defaultBackgroundName = name;
    }
}

// Time line.

void Document::TimeLineElementAdded()
{
    m_frameDirty |= FrameDirtyAll;
    RefoldCurvedCartons();
    Q_EMIT timeLineElementAdded();
    Q_EMIT timeLineUpdate();
}

void Document::TimeLineElementRemoved()
{
    m_frameDirty |= FrameDirtyAll;
    RefoldCurvedCartons();
    Q_EMIT timeLineElementRemoved();
    Q_EMIT timeLineUpdate();
}

void Document::TimeLineElementTimeChanged(int index, float previousTime)
{
    m_frameDirty |= FrameDirtyAll;
    RefoldCurvedCartons();
    Q_EMIT timeLineElementTimeChanged(index, previousTime);
    Q_EMIT timeLineUpdate();
}

void Document::TimeLineElementContentsChanged()
{
    m_frameDirty |= FrameDirtyAll;
    RefoldCurvedCartons();
    Q_EMIT timeLineElementContentsChanged();
    Q_EMIT timeLineUpdate();
}

void Document::TimeLineTimeChanged(float time)
{
    m_frameDirty |= FrameDirtyAll;
    RefoldCurvedCartons();
    Q_EMIT timeLineTimeChanged(time);
    Q_EMIT timeLineUpdate();
}

void Document::RestoreKeyFrames(const QVector<TimeLineElement>& keyFrames)
{
    for (const TimeLineElement& element : keyFrames)
        timeLine.AddElement(element);
}

// Frame evaluation.

TimeLineFrame::CameraDesc Document::BaseCamera() const
{
    TimeLineFrame::CameraDesc camera;
    camera.yaw = cameraYaw;
    camera.pitch = cameraPitch;
    camera.fov = cameraFov;
    camera.position = cameraPosition;
    camera.pivot = cameraPivot;
    return camera;
}

QMatrix4x4 Document::ComposeNodeTransform(int modelIndex, int nodeIndex, const QVector3D& translation,
                                          const QVector3D& rotation, const QVector3D& scaling,
                                          const QVector3D& rotationOffset) const
{
    return models[modelIndex].ComposeNodeTransform(nodeIndex, translation, rotation, scaling, rotationOffset);
}

QMatrix4x4 Document::HingeMatrix(int modelIndex, int nodeId, float angle) const
{
    // The frame's matrices apply after each node's stored transformation, so the fold's own
    // animation matrix is what the frame stores.
    if (modelIndex < 0 || modelIndex >= models.size())
        return QMatrix4x4();
    return FoldNodeAnimationMatrix(models[modelIndex], nodeId, angle);
}

} // namespace ka
