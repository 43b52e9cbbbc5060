#include "docks/LabelDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
LabelDockWidget::LabelDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Label Settings"), parent, flags)
{
}

} // namespace ka
