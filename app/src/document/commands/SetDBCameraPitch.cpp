#include "document/commands/SetDBCameraPitch.h"

#include "document/Document.h"

namespace ka {

SetDBCameraPitch::SetDBCameraPitch(const QSharedPointer<Document>& document, float pitch)
    : DocCmd(document, nullptr), m_new(pitch)
{
    setText(UndoText("Set Background Pitch"));
}

void SetDBCameraPitch::redo()
{
    Run([this] {
        m_before = document->CurrentCameraState();
        document->SetCameraPitch(m_new);
    });
}

void SetDBCameraPitch::undo()
{
    Run([this] { document->RestoreCameraState(m_before); });
}

} // namespace ka
