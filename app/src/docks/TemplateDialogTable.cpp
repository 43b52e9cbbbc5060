// The template dialogs by kind name: one line per kind, in the order of
// ka::TemplateFactory::KindNames(). Kinds without a line open nothing (the three retired box
// kinds; those of dialogs not built yet).

#include "docks/TemplateDialogTable.h"

#include "carton/CartonTemplate.h"
#include "templates/FlatBottomTemplate.h"
#include "templates/PillowTemplate.h"
#include "view/TemplateFactory.h"

#include <QDialog>

namespace ka {

namespace {

using R = const TemplateDialogRequest&;

[[maybe_unused]] void Add(const char* kind, const TemplateFactory::Creator& creator)
{
    TemplateFactory::Register(QLatin1String(kind), creator);
}

void AddAll()
{
    Add("Pillow", [](R r) { return new PillowTemplate(r.document, false, r.templateData, r.modelIndex, r.parent); });
    Add("Carton Fold Up", [](R r) { return new CartonTemplate(r.document, QString(), r.parent); });
    Add("Flat Bottom Bag", [](R r) { return new FlatBottomTemplate(r.document, false, r.templateData, r.modelIndex, r.parent); });
}

} // namespace

void RegisterTemplateDialogs()
{
    static const bool registered = (AddAll(), true);
    Q_UNUSED(registered);
}

} // namespace ka
