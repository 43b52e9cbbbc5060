#include "document/commands/SetForegroundImage.h"

#include "document/Document.h"

namespace ka {

SetForegroundImage::SetForegroundImage(const QSharedPointer<Document>& document, const QImage& image)
    : DocCmd(document, nullptr), m_new(image)
{
    setText(UndoText("Set Foreground Image"));
    m_old = document->background.foreimage;
    m_hadForeground = document->background.hasForeground;
}

void SetForegroundImage::redo()
{
    Run([this] { document->SetForegroundImage(m_new); });
}

void SetForegroundImage::undo()
{
    Run([this] { document->RestoreForegroundImage(m_old, m_hadForeground); });
}

} // namespace ka
