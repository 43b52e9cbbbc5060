#include "common/AppSettings.h"

namespace ka {

AppSettings::AppSettings(QObject* parent) : QSettings(parent) {}

} // namespace ka
