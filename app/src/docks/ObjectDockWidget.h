#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the object editor dock, empty until its subsystem exists.
class ObjectDockWidget : public InterimDockWidget
{
public:
    ObjectDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
