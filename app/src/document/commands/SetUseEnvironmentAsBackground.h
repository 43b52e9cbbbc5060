#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Shows the environment map behind the packs, or not.
class SetUseEnvironmentAsBackground : public DocCmd
{
public:
    SetUseEnvironmentAsBackground(const QSharedPointer<Document>& document, bool use);
    void redo() override;
    void undo() override;

private:
    bool m_new;
    bool m_old;
};

} // namespace ka
