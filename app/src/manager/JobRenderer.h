#pragma once

#include "raytrace/LumoRenderer.h"

#include "scene/BackgroundLock.h"
#include "scene/TimeLineFrame.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace ka {

class Document;

/// \brief Renders stills of a document through the renderer thread without a window: what the
/// ray-trace view does for its off-screen stills, for the render manager, which has no view.
///
/// The scene goes in once per job (again per frame where the frames differ in more than the
/// camera); each Render renders the frame to its sample count and reads the frame buffer back.
class JobRenderer
{
public:
    /// Polled while a frame renders; true ends the render at once.
    using StopCheck = std::function<bool()>;
    /// The fraction of the frame's samples done.
    using ProgressReport = std::function<void(float)>;

    /// The plug-in library with that identifier, with the program's settings (processor share,
    /// texture size, sampling strategy).
    explicit JobRenderer(int libraryId);
    ~JobRenderer();
    JobRenderer(const JobRenderer&) = delete;
    JobRenderer& operator=(const JobRenderer&) = delete;

    /// Translates the document as it stands at frame (node matrices and camera) for a frame of
    /// size: geometry, materials and labels, floor, environment lighting and background. With
    /// hideRearFacing, labels and displacement facing away from the camera are left out.
    void SetScene(Document& document, const TimeLineFrame& frame, const QSize& size, bool hideRearFacing);
    /// Moves the camera alone (the scene stays).
    void SetCamera(const TimeLineFrame::CameraDesc& camera, float fov);
    /// Renders samples per pixel. A null image when stopped (error empty) or when the renderer
    /// failed (error says why).
    QImage Render(int samples, const StopCheck& stop, const ProgressReport& progress, QString* error);

private:
    void PushBackground(const Document& document, const QSize& size);

    int m_libraryId;
    LumoRenderer m_renderer;
    BackgroundLock m_backgroundLock;
};

} // namespace ka
