#include "document/commands/ChangeEnvironment.h"

#include "document/Document.h"

namespace ka {

ChangeEnvironment::ChangeEnvironment(const QSharedPointer<Document>& document, const QString& name,
                                     const Environment& environment)
    : DocCmd(document, nullptr), m_newName(name), m_newEnvironment(environment)
{
    setText(UndoText("Change Environment"));
}

void ChangeEnvironment::redo()
{
    Run([this] {
        m_oldEnvironment = document->environment;
        m_oldName = document->environmentName;
        document->SetEnvironment(m_newName, m_newEnvironment);
    });
}

void ChangeEnvironment::undo()
{
    Run([this] { document->SetEnvironment(m_oldName, m_oldEnvironment); });
}

} // namespace ka
