#pragma once

#include <QString>

#include <functional>

namespace ka {

/// \brief Where environment maps report what they mended on the user's behalf (a default map that
/// could not be read, a stored source image that had to be rebuilt or could not be stored).
///
/// The records sit below the user interface; start-up routes these texts to the status bar. Without
/// a handler the texts go to the debug output. Any thread may report; the handler is set once.
using EnvironmentMessageHandler = std::function<void(const QString& text)>;

void SetEnvironmentMessageHandler(const EnvironmentMessageHandler& handler);
void ReportEnvironmentMessage(const QString& text);

} // namespace ka
