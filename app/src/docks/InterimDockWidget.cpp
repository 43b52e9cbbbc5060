#include "docks/InterimDockWidget.h"

namespace ka {

InterimDockWidget::InterimDockWidget(const QSharedPointer<Document>& document, const QString& formTitle,
                                     QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(formTitle, parent, flags), m_document(document)
{
    setWidget(new QWidget(this));
    setMinimumWidth(150);
}

} // namespace ka
