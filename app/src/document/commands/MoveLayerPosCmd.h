#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Moves a layer one place up (towards the start) or down its label's list; undo moves it back
/// only when the redo moved it.
class MoveLayerPosCmd : public DocCmd
{
public:
    MoveLayerPosCmd(const QSharedPointer<Document>& document, uint layerId, bool up);
    void redo() override;
    void undo() override;

private:
    uint m_layerId;
    /// Non-zero: towards the start.
    int m_direction;
    bool m_moved = false;
};

} // namespace ka
