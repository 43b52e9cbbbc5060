#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QProgressBar;
class QWidget;

namespace ka {

/// \brief One progress bar shared by several reporters of one piece of work (the online library's
/// uploads), each reporting its own fraction of its own share.
///
/// The bar's range is sections × 1000; each reporter stands for one section, so a single reporter
/// at fraction f fills f of a one-section bar, and Finish fills it whatever was reported. Reports
/// come from slots already running in the event loop, so no events are handled here.
class SectionalProgressBar : public QObject
{
    Q_OBJECT
public:
    SectionalProgressBar(int sections, QProgressBar* bar, QWidget* companion, QAbstractButton* cancelButton);
    ~SectionalProgressBar() override;

    /// Stores reporter's fraction (0 to 1 of its section) and shows the sum on the bar.
    void SetProgress(float fraction, const void* reporter);
    bool IsCancelled() const { return m_cancelRequested; }
    /// A full bar, still shown; the companion and the button hide.
    void Finish();

private Q_SLOTS:
    void CancelClicked();

private:
    QPointer<QProgressBar> m_bar;
    QPointer<QWidget> m_companion;
    QPointer<QAbstractButton> m_cancelButton;
    bool m_cancelRequested = false;
    int m_sections = 1;
    QMap<quint64, float> m_fractions;
};

} // namespace ka
