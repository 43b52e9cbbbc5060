#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the material library dock, empty until its subsystem exists.
class MaterialDockWidget : public InterimDockWidget
{
public:
    MaterialDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
