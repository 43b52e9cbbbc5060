#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the artwork layers dock, empty until its subsystem exists.
class LayerDockWidget : public InterimDockWidget
{
public:
    LayerDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
