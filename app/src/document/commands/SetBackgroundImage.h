#pragma once

#include "document/commands/DocCmd.h"

#include <QImage>

namespace ka {

/// Replaces the background picture.
class SetBackgroundImage : public DocCmd
{
public:
    SetBackgroundImage(const QSharedPointer<Document>& document, const QImage& image);
    void redo() override;
    void undo() override;

private:
    QImage m_new;
    QImage m_old;
};

} // namespace ka
