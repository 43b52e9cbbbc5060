#include "document/commands/SetUseEnvironmentAsBackground.h"

#include "document/Document.h"

namespace ka {

SetUseEnvironmentAsBackground::SetUseEnvironmentAsBackground(const QSharedPointer<Document>& document, bool use)
    : DocCmd(document, nullptr), m_new(use)
{
    setText(UndoText("Set Use Environment"));
    m_old = document->useEnvironmentAsBackground;
}

void SetUseEnvironmentAsBackground::redo()
{
    Run([this] { document->SetUseEnvironmentAsBackground(m_new); });
}

void SetUseEnvironmentAsBackground::undo()
{
    Run([this] { document->SetUseEnvironmentAsBackground(m_old); });
}

} // namespace ka
