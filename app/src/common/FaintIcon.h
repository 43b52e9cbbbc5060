#pragma once

#include <QIcon>
#include <QSize>

namespace ka {

/// The icon with a disabled state of its own: a grey copy at a quarter of the opacity, drawn from
/// the normal state at size. Qt's own disabled rendering barely changes dark or grey pictures, so
/// a disabled command would look as if it could be used.
QIcon WithFaintDisabledState(const QIcon& source, const QSize& size);

} // namespace ka
