#pragma once

#include "docks/InterimDockWidget.h"

namespace ka {

/// \brief Interim: the label settings dock, empty until its subsystem exists.
class LabelDockWidget : public InterimDockWidget
{
public:
    LabelDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
         Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace ka
