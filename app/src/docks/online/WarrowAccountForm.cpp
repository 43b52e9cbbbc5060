#include "docks/online/WarrowAccountForm.h"

#include <QBuffer>
#include <QIcon>
#include <QPixmap>

namespace ka {

QSize WarrowAccountForm::IconSize(const QSize& size)
{
    if (size.width() <= kIconWidth && size.height() <= kIconHeight)
        return size;
    return size.scaled(kIconWidth, kIconHeight, Qt::KeepAspectRatio);
}

QByteArray WarrowAccountForm::IconPng(const QIcon& icon)
{
    if (icon.isNull())
        return {};
    QSize natural = icon.actualSize(QSize(4096, 4096));
    const QPixmap pixmap = icon.pixmap(natural).scaled(IconSize(natural), Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

} // namespace ka
