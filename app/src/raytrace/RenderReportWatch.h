#pragma once

#include "raytrace/LumoRendererObserver.h"

#include <QAtomicInteger>
#include <QSemaphore>

namespace ka {

/// \brief Collects what the renderer reports about one render for a thread that waits for it:
/// each report releases Reports() once, so the waiter can block a while and still notice a frame, the
/// final frame or a failure as soon as it comes.
class RenderReportWatch : public LumoRendererObserver
{
public:
    void Created() override;
    void IntermediateRenderAvailable(float progress) override;
    void FinalRenderAvailable() override;
    void RenderError(int code) override;

    /// The last reported progress, 0 to 1; 1 once the final frame is there.
    float Progress() const;
    bool Final() const;
    /// The failed render's code (-1 where it gave none); 0 while nothing failed.
    int Error() const;
    QSemaphore& Reports();

private:
    QSemaphore m_reports{0};
    QAtomicInteger<int> m_progress{0};
    QAtomicInteger<int> m_final{0};
    QAtomicInteger<int> m_error{0};
};

} // namespace ka
