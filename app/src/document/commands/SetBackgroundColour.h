#pragma once

#include "document/commands/DocCmd.h"

#include <QColor>

namespace ka {

/// Sets the top (which 0) or the bottom (any other which) background colour.
class SetBackgroundColour : public DocCmd
{
public:
    SetBackgroundColour(const QSharedPointer<Document>& document, int which, const QColor& colour);
    void redo() override;
    void undo() override;

private:
    void Apply(const QColor& colour);

    int m_which;
    QColor m_new;
    QColor m_old;
};

} // namespace ka
