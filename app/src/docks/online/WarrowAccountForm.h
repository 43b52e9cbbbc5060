#pragma once

#include <QByteArray>
#include <QSize>

class QIcon;

namespace ka {

/// The account icon as the service takes it.
class WarrowAccountForm
{
public:
    static constexpr int kIconWidth = 142;
    static constexpr int kIconHeight = 128;

    /// The size an icon of size is sent at: fitted into 142 x 128 keeping its proportions, never
    /// enlarged.
    static QSize IconSize(const QSize& size);
    /// The icon drawn at IconSize as PNG; empty for a null icon.
    static QByteArray IconPng(const QIcon& icon);
};

} // namespace ka
