#include "docks/ModelLibraryDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
ModelLibraryDockWidget::ModelLibraryDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Model Library"), parent, flags)
{
}

} // namespace ka
