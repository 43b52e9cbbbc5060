// The template dialogs by kind name: one line per kind, in the order of
// ka::TemplateFactory::KindNames(). Kinds without a line open nothing (the three retired box
// kinds; those of dialogs not built yet).

#include "docks/TemplateDialogTable.h"

#include "carton/CartonTemplate.h"
#include "templates/PillowTemplate.h"
#include "templates/SUPouchD1Template.h"
#include "templates/SUPouchTemplate.h"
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
    Add("Stand Up Pouch", [](R r) { return new SUPouchTemplate(r.document, false, r.templateData, r.modelIndex, r.parent); });
    Add("SU Pouch (Tap)", [](R r) { return new SUPouchD1Template(r.document, false, r.parent); });
    Add("Carton Fold Up", [](R r) { return new CartonTemplate(r.document, QString(), r.parent); });
}

} // namespace

void RegisterTemplateDialogs()
{
    static const bool registered = (AddAll(), true);
    Q_UNUSED(registered);
}

} // namespace ka
