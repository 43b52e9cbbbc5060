#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Sets how the background picture sits in the view: alignment mode, fit to screen, locked.
class SetBackgroundImageAlignment : public DocCmd
{
public:
    SetBackgroundImageAlignment(const QSharedPointer<Document>& document, int alignment, bool fitToScreen,
                                bool locked);
    void redo() override;
    void undo() override;

private:
    int m_newAlignment;
    int m_oldAlignment;
    bool m_newFitToScreen;
    bool m_oldFitToScreen;
    bool m_newLocked;
    bool m_oldLocked;
};

} // namespace ka
