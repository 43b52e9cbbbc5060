#include "view/TemplateDialogs.h"

#include <QHash>

namespace ka {

namespace {

QHash<int, TemplateDialogs::Factory>& TemplateDialogTable()
{
    static QHash<int, TemplateDialogs::Factory> table;
    return table;
}

} // namespace

void TemplateDialogs::Register(int kind, const Factory& factory)
{
    TemplateDialogTable().insert(kind, factory);
}

void TemplateDialogs::Unregister(int kind)
{
    TemplateDialogTable().remove(kind);
}

TemplateDialogs::Factory TemplateDialogs::Find(int kind)
{
    return TemplateDialogTable().value(kind);
}

} // namespace ka
