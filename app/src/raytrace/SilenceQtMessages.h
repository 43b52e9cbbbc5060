#pragma once

namespace ka {

/// Installs the program's message handler, which drops every Qt and application diagnostic (with
/// ZUNO_DEBUG=1 in the environment it writes them to standard error for developers). A second
/// call does nothing.
void SilenceQtMessages();

} // namespace ka
