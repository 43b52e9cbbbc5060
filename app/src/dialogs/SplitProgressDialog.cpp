#include "dialogs/SplitProgressDialog.h"

#include "dialogs/ProgressEventPump.h"

namespace ka {

SplitProgressDialog::SplitProgressDialog(const QString& title, const QString& label, bool noCancel,
                                         bool applicationModal, QWidget* parent)
    : m_dialog(parent, Qt::WindowFlags())
    , m_noCancel(noCancel)
{
    m_dialog.setMinimum(0);
    m_dialog.setMaximum(1000);
    // The window is shown below, not after QProgressDialog's own delay.
    m_dialog.setMinimumDuration(0);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    if (applicationModal)
        m_dialog.setWindowModality(Qt::ApplicationModal);
    if (!title.isEmpty())
        setTitle(title);
    if (!label.isEmpty())
        setLabel(label);
    Qt::WindowFlags flags = m_dialog.windowFlags();
    if (noCancel) {
        m_dialog.setCancelButton(nullptr);
        flags &= ~Qt::WindowCloseButtonHint;
        flags |= Qt::CustomizeWindowHint;
    }
    flags &= ~Qt::WindowContextHelpButtonHint;
    m_dialog.setWindowFlags(flags);
    m_dialog.setValue(0);
    m_dialog.show();
}

SplitProgressDialog::~SplitProgressDialog() = default;

void SplitProgressDialog::PumpEvents() const
{
    const KeepCurrentContext keep;
    PumpProgressEvents(m_noCancel ? nullptr : &m_dialog);
}

void SplitProgressDialog::setTitle(const QString& text)
{
    m_dialog.setWindowTitle(text);
    PumpEvents();
}

void SplitProgressDialog::setLabel(const QString& text)
{
    m_dialog.setLabelText(text);
    PumpEvents();
}

void SplitProgressDialog::setProgress(float fraction)
{
    m_dialog.setValue(int(fraction * 1000.0f));
    PumpEvents();
}

bool SplitProgressDialog::cancelled() const
{
    PumpEvents();
    return m_dialog.wasCanceled();
}

void SplitProgressDialog::finished()
{
    // The work is done: the window goes, so that no message about the outcome shows over it.
    m_dialog.setValue(1000);
    m_dialog.hide();
    PumpEvents();
}

} // namespace ka
