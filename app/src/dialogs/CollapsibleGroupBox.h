#pragma once

#include <QGroupBox>

namespace ka {

/// \brief A checkable group box whose indicator folds it down to its title row.
///
/// Every change of the checked state reaches outside receivers of toggled twice and of clicked
/// twice (once more for a user's click): forms written for it count on that.
class CollapsibleGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit CollapsibleGroupBox(QWidget* parent = nullptr);
    CollapsibleGroupBox(const QString& title, QWidget* parent = nullptr);

    /// Brings children, height and style in line with isChecked() (after a change made while the
    /// box's signals were blocked).
    void UpdateCollapsed();

private Q_SLOTS:
    void localToggled(bool checked);
    void localClicked(bool checked);

private:
    void Initialise();

    bool m_inToggle = false;
    int m_expandedMaximumHeight = 0;
};

} // namespace ka
