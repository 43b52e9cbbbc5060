// The template dialogs by kind name: one line per kind, in the order of
// ka::TemplateFactory::KindNames(). Kinds without a line open nothing (the three retired box
// kinds; those of dialogs not built yet).

#include "docks/TemplateDialogTable.h"

#include "templates/ShipperD1Template.h"
#include "templates/ShipperD2Template.h"
#include "view/TemplateFactory.h"

#include <QDialog>

namespace ka {

namespace {

using R = const TemplateDialogRequest&;

void Add(const char* kind, const TemplateFactory::Creator& creator)
{
    TemplateFactory::Register(QLatin1String(kind), creator);
}

void AddAll()
{
    Add("Box (Shipper Vert)", [](R r) { return new ShipperD1Template(r.document, r.parent); });
    Add("Box (Shipper Horiz)", [](R r) { return new ShipperD2Template(r.document, r.parent); });
}

} // namespace

void RegisterTemplateDialogs()
{
    static const bool registered = (AddAll(), true);
    Q_UNUSED(registered);
}

} // namespace ka
