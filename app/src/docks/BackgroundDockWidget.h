#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the background dock, empty until its subsystem exists.
class BackgroundDockWidget : public InterimDockWidget
{
public:
    BackgroundDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
