#include "docks/TemplateDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
TemplateDockWidget::TemplateDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Template Library"), parent, flags)
{
}

} // namespace ka
