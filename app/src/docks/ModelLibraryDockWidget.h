#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the model library dock, empty until its subsystem exists.
class ModelLibraryDockWidget : public InterimDockWidget
{
public:
    ModelLibraryDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
