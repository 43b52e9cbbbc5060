#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the shelf layout dock, empty until its subsystem exists.
class ShelfDockWidget : public InterimDockWidget
{
public:
    ShelfDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
