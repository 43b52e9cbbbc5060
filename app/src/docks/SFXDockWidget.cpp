#include "docks/SFXDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
SFXDockWidget::SFXDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Special FX"), parent, flags)
{
}

} // namespace ka
