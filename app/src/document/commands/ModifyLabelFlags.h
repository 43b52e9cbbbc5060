#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Sets or clears flag bits of a label; undo gives the masked bits back the values they had
/// before the redo. No undo text of its own.
class ModifyLabelFlags : public DocCmd
{
public:
    ModifyLabelFlags(const QSharedPointer<Document>& document, uint labelId, uint mask, bool set);
    void redo() override;
    void undo() override;

private:
    uint m_labelId;
    uint m_mask;
    bool m_set;
    /// The label's flags as the last redo found them.
    uint m_before = 0;
    bool m_applied = false;
};

} // namespace ka
