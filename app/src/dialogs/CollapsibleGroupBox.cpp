#include "dialogs/CollapsibleGroupBox.h"

namespace ka {

namespace {

const char* const kCollapsibleExpandedStyle =
    "QGroupBox::indicator { width: 13px; height: 13px; } \n QGroupBox::indicator:checked { image: "
    "url(:/resource/collapse-off.png); } \n QGroupBox::indicator:unchecked { image: url(:/resource/collapse-on.png); }";
const char* const kCollapsibleCollapsedStyle =
    "QGroupBox{ background-color: #E1E1E1; border: 0px solid gray; } \n QGroupBox::indicator { width: 13px; "
    "height: 13px; } \n QGroupBox::indicator:checked { image: url(:/resource/collapse-off.png); } \n "
    "QGroupBox::indicator:unchecked { image: url(:/resource/collapse-on.png); }";

} // namespace

CollapsibleGroupBox::CollapsibleGroupBox(QWidget* parent) : QGroupBox(parent)
{
    Initialise();
}

CollapsibleGroupBox::CollapsibleGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
    Initialise();
}

void CollapsibleGroupBox::Initialise()
{
    m_inToggle = false;
    setStyleSheet(QLatin1String(kCollapsibleExpandedStyle));
    setCheckable(true);
    connect(this, &QGroupBox::toggled, this, &CollapsibleGroupBox::localToggled);
    connect(this, &QGroupBox::toggled, this, &CollapsibleGroupBox::localClicked);
    m_expandedMaximumHeight = maximumSize().height();
}

void CollapsibleGroupBox::localClicked(bool checked)
{
    Q_EMIT clicked(checked);
}

void CollapsibleGroupBox::UpdateCollapsed()
{
    localToggled(isChecked());
}

void CollapsibleGroupBox::localToggled(bool checked)
{
    if (m_inToggle)
        return;
    m_inToggle = true;
    Q_EMIT toggled(checked);
    m_inToggle = false;
    for (QObject* child : children())
        if (child->isWidgetType())
            static_cast<QWidget*>(child)->setVisible(isChecked());
    if (isChecked()) {
        setMaximumHeight(m_expandedMaximumHeight);
        setStyleSheet(QLatin1String(kCollapsibleExpandedStyle));
    } else {
        setMaximumHeight(fontMetrics().height() + 2);
        setStyleSheet(QLatin1String(kCollapsibleCollapsedStyle));
    }
}

} // namespace ka
