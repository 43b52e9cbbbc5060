#include "docks/MaterialDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
MaterialDockWidget::MaterialDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Material Library"), parent, flags)
{
}

} // namespace ka
