#include "document/commands/SetBackgroundColour.h"

#include "document/Document.h"

namespace ka {

SetBackgroundColour::SetBackgroundColour(const QSharedPointer<Document>& document, int which, const QColor& colour)
    : DocCmd(document, nullptr), m_which(which), m_new(colour)
{
    setText(UndoText("Change Background Col"));
    m_old = which == 0 ? document->background.topcolour : document->background.bottomcolour;
}

void SetBackgroundColour::redo()
{
    Run([this] { Apply(m_new); });
}

void SetBackgroundColour::undo()
{
    Run([this] { Apply(m_old); });
}

void SetBackgroundColour::Apply(const QColor& colour)
{
    if (m_which == 0)
        document->SetBackgroundTopColour(colour);
    else
        document->SetBackgroundBottomColour(colour);
}

} // namespace ka
