#include "common/NumberedName.h"

namespace ka {

QString NumberedName(const QString& name, const QSet<QString>& takenLowerCase)
{
    if (!takenLowerCase.contains(name.toLower()))
        return name;
    // The set is finite: some number is free.
    for (qint64 i = 1;; ++i) {
        const QString candidate = name + QString::number(i);
        if (!takenLowerCase.contains(candidate.toLower()))
            return candidate;
    }
}

} // namespace ka
