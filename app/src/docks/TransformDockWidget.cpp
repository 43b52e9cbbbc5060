#include "docks/TransformDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
TransformDockWidget::TransformDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Transform"), parent, flags)
{
}

} // namespace ka
