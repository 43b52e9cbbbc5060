#pragma once

#include <QSet>
#include <QString>

namespace ka {

/// The name itself when no name of takenLowerCase (names in lower case) is it, whatever the case;
/// otherwise the name followed by the first number from 1 that makes it one no other has.
QString NumberedName(const QString& name, const QSet<QString>& takenLowerCase);

} // namespace ka
