#include "docks/ShelfDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
ShelfDockWidget::ShelfDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Shelf Layout"), parent, flags)
{
}

} // namespace ka
