#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the carton options dock, empty until its subsystem exists.
class CartonDockWidget : public InterimDockWidget
{
public:
    CartonDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
