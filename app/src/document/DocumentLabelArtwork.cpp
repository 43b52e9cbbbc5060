// The artwork editors' documents kept with the labels.

#include "document/Document.h"

namespace ka {

void Document::ClearLabelArtworkFile(uint labelId, bool front)
{
    if (Label* label = LabelById(labelId))
        (front ? label->frontAIFile : label->backAIFile).clear();
}

} // namespace ka
