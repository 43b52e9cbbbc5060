#include "docks/BackgroundDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
BackgroundDockWidget::BackgroundDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Backgrounds"), parent, flags)
{
}

} // namespace ka
