#pragma once

#include <QIcon>
#include <QString>
#include <QtGlobal>

namespace ka {

/// One account, variant or item as the online library reported it. The serial is the only key by
/// which list entries find their record again, so a copy keeps it and only construction draws one.
class WebLibraryItem
{
public:
    WebLibraryItem();
    WebLibraryItem(const WebLibraryItem&) = default;
    WebLibraryItem& operator=(const WebLibraryItem&) = default;

    QString name;
    unsigned int serial = 0;
    int level = 0;
    int type = 0;
    QIcon icon;
    QString objectId;
    QString variantId;
    QString accountId;
    QString accountName;
    QString variantName;
    quint64 dataSize = 0;
    QString roleWord;
    QString metadata;
};

} // namespace ka
