#include "document/commands/SetBackgroundImageAlignment.h"

#include "document/Document.h"

namespace ka {

SetBackgroundImageAlignment::SetBackgroundImageAlignment(const QSharedPointer<Document>& document, int alignment,
                                                         bool fitToScreen, bool locked)
    : DocCmd(document, nullptr),
      m_newAlignment(alignment),
      m_oldAlignment(document->background.alignment),
      m_newFitToScreen(fitToScreen),
      m_oldFitToScreen(document->background.imageFitToScreen),
      m_newLocked(locked),
      m_oldLocked(document->background.imageLocked)
{
    setText(UndoText("Set Background Alignment"));
}

void SetBackgroundImageAlignment::redo()
{
    Run([this] { document->SetBackgroundImageAlignment(m_newAlignment, m_newFitToScreen, m_newLocked); });
}

void SetBackgroundImageAlignment::undo()
{
    Run([this] { document->SetBackgroundImageAlignment(m_oldAlignment, m_oldFitToScreen, m_oldLocked); });
}

} // namespace ka
