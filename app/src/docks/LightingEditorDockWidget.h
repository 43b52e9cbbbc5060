#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the lighting editor dock, empty until its subsystem exists.
class LightingEditorDockWidget : public InterimDockWidget
{
public:
    LightingEditorDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
