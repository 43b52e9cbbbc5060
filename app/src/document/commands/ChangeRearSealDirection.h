#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Turns the rear seal of a label with a rear flap to the other side; undo turns it back when the
/// redo turned it.
class ChangeRearSealDirection : public DocCmd
{
public:
    ChangeRearSealDirection(const QSharedPointer<Document>& document, uint labelId, bool direction);
    void redo() override;
    void undo() override;

private:
    /// The label's rear flap type; -1 when the label is gone.
    int SealType() const;

    uint m_labelId;
    bool m_direction;
    bool m_turned = false;
};

} // namespace ka
