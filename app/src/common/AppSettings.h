#pragma once

#include <QSettings>

namespace ka {

/// Whether turning the mouse wheel up (away from the user) moves the 3D view's camera closer, as
/// in most 3D programs (the default), or away. A bool; shown in the preferences.
inline constexpr char kWheelUpZoomsInKey[] = "Preferences/WheelUpZoomsIn";

/// \brief The program's one settings store: the platform's native format, user scope, named by
/// the organisation and application names that start-up takes from the branding.
class AppSettings : public QSettings
{
    Q_OBJECT
public:
    explicit AppSettings(QObject* parent = nullptr);
};

} // namespace ka
