#pragma once

#include "model/Progress.h"

#include <QProgressDialog>

namespace ka {

/// \brief A ka::Progress shown as a progress window of its own, for long operations that run on
/// the GUI thread (exports, shrink-wrap placement and model building, library transfers).
///
/// The window shows from construction until the work has finished (range 0 to 1000). Every report processes
/// the pending events, so the window repaints while the operation works; the OpenGL context that
/// was current before a report is current again after it. A window without a Cancel button lets
/// no user input through while it reports (nothing could stop the operation, and input could
/// change what the operation works on); one with a Cancel button lets input reach itself only, so
/// that the button can be pressed (ka::PumpProgressEvents).
class SplitProgressDialog : public Progress
{
public:
    SplitProgressDialog(const QString& title, const QString& label, bool noCancel, bool applicationModal,
                        QWidget* parent);
    ~SplitProgressDialog() override;
    SplitProgressDialog(const SplitProgressDialog&) = delete;
    SplitProgressDialog& operator=(const SplitProgressDialog&) = delete;

    void setTitle(const QString& text) override;
    void setLabel(const QString& text) override;
    void setProgress(float fraction) override;
    bool cancelled() const override;
    void finished() override;

    /// The window itself (tests and callers that place it).
    QProgressDialog& Window() { return m_dialog; }

private:
    void PumpEvents() const;

    // Reports made through the const cancelled() handle events for it too.
    mutable QProgressDialog m_dialog;
    bool m_noCancel = false;
};

} // namespace ka
