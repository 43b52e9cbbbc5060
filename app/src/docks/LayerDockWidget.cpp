#include "docks/LayerDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
LayerDockWidget::LayerDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Layers"), parent, flags)
{
}

} // namespace ka
