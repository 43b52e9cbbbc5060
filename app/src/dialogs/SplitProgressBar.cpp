#include "dialogs/SplitProgressBar.h"

#include "dialogs/ProgressEventPump.h"

#include <QAbstractButton>
#include <QProgressBar>

namespace ka {

namespace {
constexpr int kBarMaximum = 1000;
constexpr qint64 kShowInterval = 40; // ms
// Without a Cancel button, how long the work runs before its bar is first drawn. One pump
// repaints the whole window, a software-drawn 3D view's a quarter of a second.
constexpr qint64 kQuietStart = 1000; // ms
} // namespace

SplitProgressBar::SplitProgressBar(QProgressBar* bar, QWidget* companion, QAbstractButton* cancelButton)
    : m_bar(bar)
    , m_companion(companion)
    , m_cancelButton(cancelButton)
{
    m_started.start();
    const KeepCurrentContext keep;
    if (m_bar) {
        m_bar->setMaximum(kBarMaximum);
        m_bar->setValue(0);
    }
    ShowWidgets(false);
    if (m_cancelButton)
        connect(m_cancelButton, &QAbstractButton::clicked, this, &SplitProgressBar::CancelClicked);
}

SplitProgressBar::~SplitProgressBar() = default;

void SplitProgressBar::ShowWidgets(bool shown)
{
    ShowProgressWidgets({m_bar, m_companion, m_cancelButton}, shown);
    m_widgetsShown = shown;
}

void SplitProgressBar::PumpEvents() const
{
    const KeepCurrentContext keep;
    PumpProgressEvents(m_cancelButton.data());
}

bool SplitProgressBar::Due() const
{
    if (!m_cancelButton && m_started.elapsed() < kQuietStart)
        return false;
    // Every pump repaints the whole window (a 3D view's too): a long run of quick steps shows its
    // bar and handles input a few dozen times a second, never once per step.
    if (m_shown.isValid() && m_shown.elapsed() < kShowInterval)
        return false;
    m_shown.start();
    return true;
}

void SplitProgressBar::setTitle(const QString&) {}

void SplitProgressBar::setLabel(const QString&) {}

void SplitProgressBar::setProgress(float fraction)
{
    if (!m_bar)
        return;
    // The first step that shows the bar and its Cancel is always drawn and handles input at once,
    // so a run shorter than the interval can still be cancelled.
    const bool firstShown = !m_widgetsShown && m_cancelButton;
    const bool due = Due() || firstShown;
    // Showing the bar repaints the window too: quick work without a Cancel button shows nothing.
    if (!due && !m_widgetsShown)
        return;
    {
        const KeepCurrentContext keep;
        if (!m_widgetsShown)
            ShowWidgets(true);
        m_bar->setValue(int(fraction * float(kBarMaximum)));
        if (due)
            m_bar->repaint();
    }
    if (due)
        PumpEvents();
}

bool SplitProgressBar::cancelled() const
{
    if (Due())
        PumpEvents();
    return m_cancelRequested;
}

void SplitProgressBar::finished()
{
    if (!m_bar)
        return;
    const KeepCurrentContext keep;
    m_bar->setValue(kBarMaximum);
    ShowWidgets(false);
}

void SplitProgressBar::CancelClicked()
{
    if (m_bar) {
        const KeepCurrentContext keep;
        ShowWidgets(false);
    }
    m_cancelRequested = true;
}

} // namespace ka
