#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Turns the ambient occlusion on or off. Undo sets the opposite: the dock pushes it only when the switch differs from the
/// document's.
class EnableAmbientOcclusion : public DocCmd
{
public:
    EnableAmbientOcclusion(const QSharedPointer<Document>& document, bool active);
    void redo() override;
    void undo() override;

private:
    void Apply(bool active);

    bool m_active;
    // The state before: switching on what is on already must not switch it off on undo.
    bool m_old;
};

} // namespace ka
