#include "document/commands/SetDBCameraYaw.h"

#include "document/Document.h"

namespace ka {

SetDBCameraYaw::SetDBCameraYaw(const QSharedPointer<Document>& document, float yaw)
    : DocCmd(document, nullptr), m_new(yaw)
{
    setText(UndoText("Set Background Yaw"));
}

void SetDBCameraYaw::redo()
{
    Run([this] {
        m_before = document->CurrentCameraState();
        document->SetCameraYaw(m_new);
    });
}

void SetDBCameraYaw::undo()
{
    Run([this] { document->RestoreCameraState(m_before); });
}

} // namespace ka
