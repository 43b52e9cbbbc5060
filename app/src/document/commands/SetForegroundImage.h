#pragma once

#include "document/commands/DocCmd.h"

#include <QImage>

namespace ka {

/// Replaces the picture drawn in front of the packs.
class SetForegroundImage : public DocCmd
{
public:
    SetForegroundImage(const QSharedPointer<Document>& document, const QImage& image);
    void redo() override;
    void undo() override;

private:
    QImage m_new;
    QImage m_old;
    // Setting a picture marks the background as having a foreground; undo takes the mark back.
    bool m_hadForeground;
};

} // namespace ka
