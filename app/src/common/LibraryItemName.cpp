#include "common/LibraryItemName.h"

namespace ka {

bool IsPrintableItemName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool IsSafeLibraryItemName(const QString& name)
{
    if (!IsPrintableItemName(name) || name.startsWith(QLatin1Char('.')))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace ka
