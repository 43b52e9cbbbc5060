#include "dialogs/SplitProgressBar.h"

#include "dialogs/ProgressEventPump.h"

#include <QAbstractButton>
#include <QProgressBar>

namespace ka {

namespace {
constexpr int kBarMaximum = 1000;
}

SplitProgressBar::SplitProgressBar(QProgressBar* bar, QWidget* companion, QAbstractButton* cancelButton)
    : m_bar(bar)
    , m_companion(companion)
    , m_cancelButton(cancelButton)
{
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
}

void SplitProgressBar::PumpEvents() const
{
    const KeepCurrentContext keep;
    PumpProgressEvents(m_cancelButton.data());
}

void SplitProgressBar::setTitle(const QString&) {}

void SplitProgressBar::setLabel(const QString&) {}

void SplitProgressBar::setProgress(float fraction)
{
    if (!m_bar)
        return;
    {
        const KeepCurrentContext keep;
        ShowWidgets(true);
        m_bar->setValue(int(fraction * float(kBarMaximum)));
        m_bar->repaint();
    }
    PumpEvents();
}

bool SplitProgressBar::cancelled() const
{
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
