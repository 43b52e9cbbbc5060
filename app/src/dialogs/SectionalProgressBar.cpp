#include "dialogs/SectionalProgressBar.h"

#include "dialogs/ProgressEventPump.h"

#include <QAbstractButton>
#include <QDebug>
#include <QProgressBar>

#include <algorithm>

namespace ka {

namespace {
constexpr int kSectionScale = 1000;
}

SectionalProgressBar::SectionalProgressBar(int sections, QProgressBar* bar, QWidget* companion,
                                           QAbstractButton* cancelButton)
    : m_bar(bar)
    , m_companion(companion)
    , m_cancelButton(cancelButton)
    , m_sections(std::max(sections, 1))
{
    const KeepCurrentContext keep;
    if (m_bar) {
        m_bar->setMaximum(m_sections * kSectionScale);
        m_bar->setValue(0);
    }
    ShowProgressWidgets({m_bar, m_companion, m_cancelButton}, false);
    if (m_cancelButton)
        connect(m_cancelButton, &QAbstractButton::clicked, this, &SectionalProgressBar::CancelClicked);
}

SectionalProgressBar::~SectionalProgressBar() = default;

void SectionalProgressBar::SetProgress(float fraction, const void* reporter)
{
    if (!m_bar)
        return;
    const KeepCurrentContext keep;
    ShowProgressWidgets({m_bar, m_companion, m_cancelButton}, true);
    m_fractions.insert(quint64(reinterpret_cast<quintptr>(reporter)), fraction);
    float sum = 0.0f;
    for (const float f : qAsConst(m_fractions))
        sum += f;
    // Every reporter owns one section of the sections × 1000 range: the sum of the fractions
    // counts whole sections.
    const int value = int(sum * float(kSectionScale));
    m_bar->setValue(value);
    m_bar->repaint();
    qDebug() << "Progress: " << value;
}

void SectionalProgressBar::Finish()
{
    if (!m_bar)
        return;
    const KeepCurrentContext keep;
    m_bar->setValue(m_sections * kSectionScale);
    m_bar->repaint();
    ShowProgressWidgets({m_companion, m_cancelButton}, false);
}

void SectionalProgressBar::CancelClicked()
{
    if (m_bar) {
        const KeepCurrentContext keep;
        ShowProgressWidgets({m_bar, m_companion, m_cancelButton}, false);
    }
    m_cancelRequested = true;
}

} // namespace ka
