#pragma once

namespace ka {

/// Registers every template dialog with ka::TemplateFactory under its kind name (once per
/// process; later calls do nothing). The template dock calls it when it is built.
void RegisterTemplateDialogs();

} // namespace ka
