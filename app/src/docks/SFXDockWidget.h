#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the special effects dock, empty until its subsystem exists.
class SFXDockWidget : public InterimDockWidget
{
public:
    SFXDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
