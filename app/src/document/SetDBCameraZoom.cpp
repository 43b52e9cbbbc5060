#include "document/SetDBCameraZoom.h"

#include "document/Document.h"

namespace ka {

SetDBCameraZoom::SetDBCameraZoom(const QSharedPointer<Document>& document, float zoom)
    : DocCmd(document, nullptr), m_old(document->CameraZoom()), m_new(zoom)
{
    setText(UndoText("Set Background Zoom"));
}

void SetDBCameraZoom::redo()
{
    Run([this] { document->SetCameraZoom(m_new); });
}

void SetDBCameraZoom::undo()
{
    Run([this] { document->SetCameraZoom(m_old); });
}

} // namespace ka
