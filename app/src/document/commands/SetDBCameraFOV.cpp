#include "document/commands/SetDBCameraFOV.h"

#include "document/Document.h"

namespace ka {

SetDBCameraFOV::SetDBCameraFOV(const QSharedPointer<Document>& document, float fov)
    : DocCmd(document, nullptr), m_old(document->CameraFov()), m_new(fov)
{
    setText(UndoText("Set Background Field of View"));
}

void SetDBCameraFOV::redo()
{
    Run([this] { document->SetCameraFov(m_new); });
}

void SetDBCameraFOV::undo()
{
    Run([this] { document->SetCameraFov(m_old); });
}

} // namespace ka
