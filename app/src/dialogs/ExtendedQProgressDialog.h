#pragma once

#include <QProgressDialog>

namespace ka {

/// \brief The progress window of ka::ProgressDialog: a QProgressDialog that also takes its title,
/// range, label and value from posted events, so worker threads can drive it.
class ExtendedQProgressDialog : public QProgressDialog
{
    Q_OBJECT
public:
    explicit ExtendedQProgressDialog(QWidget* parent = nullptr);

    /// Hides the percentage text of the bar.
    void SetPercentageVisible(bool visible);

protected:
    bool event(QEvent* event) override;
};

} // namespace ka
