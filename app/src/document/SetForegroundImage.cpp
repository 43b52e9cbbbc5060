#include "document/SetForegroundImage.h"

#include "document/Document.h"

namespace ka {

SetForegroundImage::SetForegroundImage(const QSharedPointer<Document>& document, const QImage& image)
    : DocCmd(document, nullptr), m_new(image)
{
    setText(UndoText("Set Foreground Image"));
    m_old = document->background.foreimage;
}

void SetForegroundImage::redo()
{
    Run([this] { document->SetForegroundImage(m_new); });
}

void SetForegroundImage::undo()
{
    Run([this] { document->SetForegroundImage(m_old); });
}

} // namespace ka
