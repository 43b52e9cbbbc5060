#include "document/commands/SetBackgroundImage.h"

#include "document/Document.h"

namespace ka {

SetBackgroundImage::SetBackgroundImage(const QSharedPointer<Document>& document, const QImage& image)
    : DocCmd(document, nullptr), m_new(image)
{
    setText(UndoText("Set Background Image"));
    m_old = document->background.image;
}

void SetBackgroundImage::redo()
{
    Run([this] { document->SetBackgroundImage(m_new); });
}

void SetBackgroundImage::undo()
{
    Run([this] { document->SetBackgroundImage(m_old); });
}

} // namespace ka
