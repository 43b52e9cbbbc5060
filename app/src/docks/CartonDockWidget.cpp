#include "docks/CartonDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
CartonDockWidget::CartonDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Carton Options"), parent, flags)
{
}

} // namespace ka
