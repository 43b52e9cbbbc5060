#pragma once

#include <QSettings>

namespace ka {

/// \brief The program's one settings store: the platform's native format, user scope, named by
/// the organisation and application names that start-up takes from the branding.
class AppSettings : public QSettings
{
    Q_OBJECT
public:
    explicit AppSettings(QObject* parent = nullptr);
};

} // namespace ka
