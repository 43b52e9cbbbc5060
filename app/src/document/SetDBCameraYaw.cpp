/*
 * Switches the document's camera yaw between the value read at construction and the requested one,
 * both applied by SetCameraYaw inside Run.
 */
#include "document/SetDBCameraYaw.h"

#include "document/Document.h"

namespace ka {

SetDBCameraYaw::SetDBCameraYaw(const QSharedPointer<Document>& document, float yaw)
    : DocCmd(document, nullptr), m_old(document->cameraYaw), m_new(yaw)
{
    setText(UndoText("Set Background Yaw"));
}

void SetDBCameraYaw::redo()
{
    Run([this] { document->SetCameraYaw(m_new); });
}

void SetDBCameraYaw::undo()
{
    Run([this] { document->SetCameraYaw(m_old); });
}

} // namespace ka
