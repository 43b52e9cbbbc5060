#pragma once

#include "model/Progress.h"

namespace ka {

class ProgressDialog;

/// \brief A ka::Progress that reports through the program's one progress window driver, for
/// operations that run on a worker thread while the window is open (project load and save).
///
/// Titles and labels go to the driver as they are; progress fractions become positions of the
/// range 0 to 1000, and the end of the operation fills the bar. Cancelling is the driver's
/// business (it aborts the archive reader or writer), so cancelled() is always false. A null
/// driver reports nothing. Any thread.
class ProgressDialogSink : public Progress
{
public:
    static constexpr int kRange = 1000;

    explicit ProgressDialogSink(ProgressDialog* driver);

    void setTitle(const QString& text) override;
    void setLabel(const QString& text) override;
    void setProgress(float fraction) override;
    void finished() override;

private:
    ProgressDialog* m_driver = nullptr;
};

} // namespace ka
