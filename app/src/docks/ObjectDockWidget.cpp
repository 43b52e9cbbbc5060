#include "docks/ObjectDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
ObjectDockWidget::ObjectDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Object Editor"), parent, flags)
{
}

} // namespace ka
