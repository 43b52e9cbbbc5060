#include "dialogs/ProgressDialogSink.h"

#include "dialogs/ProgressDialog.h"

#include <algorithm>
#include <cmath>

namespace ka {

ProgressDialogSink::ProgressDialogSink(ProgressDialog* driver) : m_driver(driver)
{
    if (m_driver)
        m_driver->SetMaximum(kRange);
}

void ProgressDialogSink::setTitle(const QString& text)
{
    if (m_driver)
        m_driver->SetTitle(text);
}

void ProgressDialogSink::setLabel(const QString& text)
{
    if (m_driver)
        m_driver->SetLabelText(text);
}

void ProgressDialogSink::setProgress(float fraction)
{
    if (!m_driver || !std::isfinite(fraction))
        return;
    m_driver->SetPosition(int(std::lround(std::clamp(fraction, 0.0f, 1.0f) * float(kRange))));
}

void ProgressDialogSink::finished()
{
    if (m_driver)
        m_driver->SetPosition(kRange);
}

} // namespace ka
