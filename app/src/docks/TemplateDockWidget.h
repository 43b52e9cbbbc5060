#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the template library dock, empty until its subsystem exists.
class TemplateDockWidget : public InterimDockWidget
{
public:
    TemplateDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
