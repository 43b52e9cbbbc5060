#include "raytrace/RenderReportWatch.h"

namespace ka {

namespace {
// Progress is kept as an integer so that the renderer thread and the waiter share it without a lock.
constexpr float kProgressScale = 100000.0f;
} // namespace

void RenderReportWatch::Created() {}

void RenderReportWatch::IntermediateRenderAvailable(float progress)
{
    m_progress.storeRelaxed(int(progress * kProgressScale));
    m_reports.release();
}

void RenderReportWatch::FinalRenderAvailable()
{
    m_progress.storeRelaxed(int(kProgressScale));
    m_final.storeRelaxed(1);
    m_reports.release();
}

void RenderReportWatch::RenderError(int code)
{
    m_error.storeRelaxed(code == 0 ? -1 : code);
    m_reports.release();
}

float RenderReportWatch::Progress() const
{
    return float(m_progress.loadRelaxed()) / kProgressScale;
}

bool RenderReportWatch::Final() const
{
    return m_final.loadRelaxed() != 0;
}

int RenderReportWatch::Error() const
{
    return m_error.loadRelaxed();
}

QSemaphore& RenderReportWatch::Reports()
{
    return m_reports;
}

} // namespace ka
