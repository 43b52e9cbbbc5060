#pragma once

#include "document/Document.h"

#include <QDockWidget>
#include <QSharedPointer>

namespace ka {

/// \brief Interim: the common frame of the main window's docks whose subsystems are not built yet.
/// Each such dock is an empty area under the title its own form would give it; the main window
/// places, shows, hides and saves it like the finished docks.
class InterimDockWidget : public QDockWidget
{
public:
    InterimDockWidget(const QSharedPointer<Document>& document, const QString& formTitle, QWidget* parent,
                      Qt::WindowFlags flags);

    void SetDocument(const QSharedPointer<Document>& document) { m_document = document; }

private:
    QSharedPointer<Document> m_document;
};

} // namespace ka
