#pragma once

#include "document/commands/DocCmd.h"
#include "scene/Environment.h"

#include <QString>

namespace ka {

/// Replaces the environment map with its name. The replaced ones are taken at every redo, so a
/// redo after undo takes again what the undo put back.
class ChangeEnvironment : public DocCmd
{
public:
    ChangeEnvironment(const QSharedPointer<Document>& document, const QString& name, const Environment& environment);
    void redo() override;
    void undo() override;

private:
    QString m_newName;
    QString m_oldName;
    Environment m_newEnvironment;
    Environment m_oldEnvironment;
};

} // namespace ka
