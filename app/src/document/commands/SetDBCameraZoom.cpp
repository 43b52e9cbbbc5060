#include "document/commands/SetDBCameraZoom.h"

#include "document/Document.h"

namespace ka {

SetDBCameraZoom::SetDBCameraZoom(const QSharedPointer<Document>& document, float zoom)
    : DocCmd(document, nullptr), m_new(zoom)
{
    setText(UndoText("Set Background Zoom"));
}

void SetDBCameraZoom::redo()
{
    Run([this] {
        m_before = document->CurrentCameraState();
        document->SetCameraZoom(m_new);
    });
}

void SetDBCameraZoom::undo()
{
    Run([this] { document->RestoreCameraState(m_before); });
}

} // namespace ka
