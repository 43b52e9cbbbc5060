#pragma once

#include <QString>

#include <functional>

namespace ka {

/// \brief How code below the user interface shows a text in the status bar: model, scene and file
/// code post through PostStatusMessage, and start-up routes the texts to the status bar channel.
///
/// Any thread may post. Without a handler the text goes to the debug output (which the program
/// discards unless ZUNO_DEBUG is set). A time-out of 0 keeps the text until the next one.
using StatusMessageHandler = std::function<void(const QString& text, int timeoutMs)>;

void SetStatusMessageHandler(const StatusMessageHandler& handler);
void PostStatusMessage(const QString& text, int timeoutMs = 0);

} // namespace ka
