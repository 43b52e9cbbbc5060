#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the transformation dock, empty until its subsystem exists.
class TransformDockWidget : public InterimDockWidget
{
public:
    TransformDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
