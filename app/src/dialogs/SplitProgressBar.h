#pragma once

#include "model/Progress.h"

#include <QObject>
#include <QElapsedTimer>
#include <QPointer>

class QAbstractButton;
class QProgressBar;
class QWidget;

namespace ka {

/// \brief A ka::Progress drawn on a progress bar that already sits in a dock or dialog (point,
/// UV and lighting editors, the displacement, interior fill and spinner templates).
///
/// The bar (range 0 to 1000), its optional companion widget and optional Cancel button stay hidden
/// until the first report and hide again when the work finishes or is cancelled. Reports handle
/// pending events through ka::PumpProgressEvents: without a Cancel button no user input is
/// handled meanwhile, with one only the button takes input. Without a Cancel button the bar is not
/// shown, nor events handled, in the work's first second: the wait cursor covers quick work, which
/// then never pays for a repaint of the whole window. A null bar makes every report silent;
/// cancelled() still answers.
class SplitProgressBar : public QObject, public Progress
{
    Q_OBJECT
public:
    SplitProgressBar(QProgressBar* bar, QWidget* companion, QAbstractButton* cancelButton);
    ~SplitProgressBar() override;

    void setTitle(const QString& text) override;
    void setLabel(const QString& text) override;
    void setProgress(float fraction) override;
    /// True from a click on Cancel on, for the object's life.
    bool cancelled() const override;
    void finished() override;

private Q_SLOTS:
    void CancelClicked();

private:
    void ShowWidgets(bool shown);
    void PumpEvents() const;
    // Whether the bar is due to be repainted and the events pumped (then counted as done).
    bool Due() const;

    QPointer<QProgressBar> m_bar;
    QPointer<QWidget> m_companion;
    QPointer<QAbstractButton> m_cancelButton;
    bool m_cancelRequested = false;
    // Since the bar was last repainted and the events pumped.
    mutable QElapsedTimer m_shown;
    // Since the object was made: the work's age.
    QElapsedTimer m_started;
    bool m_widgetsShown = false;
};

} // namespace ka
