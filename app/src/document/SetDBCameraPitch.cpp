/*
 * Switches the document's camera pitch between the value it had when the command was built and the
 * new one, through SetCameraPitch inside Run.
 */
#include "document/SetDBCameraPitch.h"

#include "document/Document.h"

namespace ka {

SetDBCameraPitch::SetDBCameraPitch(const QSharedPointer<Document>& document, float pitch)
    : DocCmd(document, nullptr), m_old(document->cameraPitch), m_new(pitch)
{
    setText(UndoText("Set Background Pitch"));
}

void SetDBCameraPitch::redo()
{
    Run([this] { document->SetCameraPitch(m_new); });
}

void SetDBCameraPitch::undo()
{
    Run([this] { document->SetCameraPitch(m_old); });
}

} // namespace ka
