#include "docks/LightingEditorDockWidget.h"

namespace ka {

// The passed title gives way to the form's own, as the finished dock's form will do.
LightingEditorDockWidget::LightingEditorDockWidget(const QSharedPointer<Document>& document, const QString&, QWidget* parent, Qt::WindowFlags flags)
    : InterimDockWidget(document, tr("Lighting Editor"), parent, flags)
{
}

} // namespace ka
