// The template dialogs by kind name: one line per kind, in the order of
// ka::TemplateFactory::KindNames(). Kinds without a line open nothing (the three retired box
// kinds; those of dialogs not built yet).

#include "docks/TemplateDialogTable.h"

#include "carton/editor/CartonTemplate.h"
#include "templates/DiaperBagTemplate.h"
#include "templates/DisplacementTemplate.h"
#include "templates/FlatBottomTemplate.h"
#include "templates/GussetTemplate.h"
#include "templates/InteriorFillTemplate.h"
#include "templates/DisplayTrayTemplate.h"
#include "templates/MagazineTemplate.h"
#include "templates/MediaCaseTemplate.h"
#include "templates/PalletTemplate.h"
#include "templates/PaperBagTemplate.h"
#include "templates/PillowTemplate.h"
#include "templates/SachetTemplate.h"
#include "templates/SackGluedTemplate.h"
#include "templates/SUPouchD1Template.h"
#include "templates/SUPouchTemplate.h"
#include "templates/SealedShrinkTemplate.h"
#include "templates/ShelfTemplate.h"
#include "templates/ShrinkTemplate.h"
#include "templates/ShipperD1Template.h"
#include "templates/ShipperD2Template.h"
#include "templates/WrapperD1Template.h"
#include "templates/modeller/Spinner3DTemplate.h"
#include "templates/turned/TubeTemplate.h"
#include "templates/turned/BottleTemplate.h"
#include "templates/turned/ShapedBagTemplate.h"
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
    Add("Pillow", [](R r) { return new PillowTemplate(r.document, false, r.templateData, r.modelIndex, r.parent); });
    Add("Sachet", [](R r) { return new SachetTemplate(r.document, false, r.templateData, r.modelIndex, r.parent); });
    Add("Stand Up Pouch", [](R r) { return new SUPouchTemplate(r.document, false, r.templateData, r.modelIndex, r.parent); });
    Add("Gusseted Bag",
        [](R r) { return new GussetTemplate(r.document, false, r.templateData, r.modelIndex, r.parent); });
    Add("Quatro Gusseted Bag",
        [](R r) { return new QuatroTemplate(r.document, false, r.templateData, r.modelIndex, r.parent); });
    Add("Magazine", [](R r) { return new MagazineTemplate(r.document, 0, r.parent); });
    Add("Shelf Visualiser", [](R r) { return new ShelfTemplate(r.document, 0, r.parent); });
    Add("Display Tray", [](R r) { return new DisplayTrayTemplate(r.document, 0, r.templateData, r.parent); });
    Add("Wrapper (D1)", [](R r) { return new WrapperD1Template(r.document, 0, r.templateData, r.parent); });
    Add("Box (Shipper Vert)", [](R r) { return new ShipperD1Template(r.document, r.parent); });
    Add("Box (Shipper Horiz)", [](R r) { return new ShipperD2Template(r.document, r.parent); });
    Add("SU Pouch (Tap)", [](R r) { return new SUPouchD1Template(r.document, false, r.parent); });
    Add("Pallet", [](R r) { return new PalletTemplate(r.document, 0, r.parent); });
    Add("Media Case", [](R r) { return new MediaCaseTemplate(r.document, r.parent); });
    Add("Carton Fold Up", [](R r) { return new CartonTemplate(r.document, QString(), r.parent); });
    // The view hands over the container mesh it chose (and warns itself when there is none).
    Add("Interior & Fill", [](R r) -> QDialog* {
        return r.modelIndex < 0 || r.meshIndex < 0
                   ? nullptr
                   : new InteriorFillTemplate(r.document, r.modelIndex, r.meshIndex, r.parent);
    });
    Add("Bump Displacement", [](R r) -> QDialog* {
        return r.targets.isEmpty() ? nullptr : new DisplacementTemplate(r.document, r.targets, r.parent);
    });
    // The sealed shrink wraps the selected products; the dock and the view say so when none are.
    Add("Sealed Shrink", [](R r) -> QDialog* {
        return r.modelIndices.isEmpty() ? nullptr : new SealedShrinkTemplate(r.document, r.modelIndices, r.parent);
    });
    Add("Flat Bottom Bag", [](R r) { return new FlatBottomTemplate(r.document, false, r.templateData, r.modelIndex, r.parent); });
    Add("Paper Bag", [](R r) { return new PaperBagTemplate(r.document, false, r.templateData, r.parent); });
    Add("Multi Wall Bag", [](R r) { return new SackGluedTemplate(r.document, 0, r.templateData, r.parent); });
    // The sleeve, like the sealed shrink, wraps the selected products.
    Add("Shrink Film", [](R r) -> QDialog* {
        return r.modelIndices.isEmpty() ? nullptr : new ShrinkTemplate(r.document, r.modelIndices, r.parent);
    });
    Add("Diaper Bag", [](R r) { return new DiaperBagTemplate(r.document, 0, r.templateData, r.parent); });
    Add("Shaped Bag", [](R r) { return new ShapedBagTemplate(r.document, QString(), r.parent); });
    Add("Tube", [](R r) { return new TubeTemplate(r.document, QString(), r.parent); });
    Add("2D Spinner", [](R r) { return new BottleTemplate(r.document, r.parent); });
    Add("Shape Modeller", [](R r) { return new Spinner3DTemplate(r.document, r.parent); });
}

} // namespace

void RegisterTemplateDialogs()
{
    static const bool registered = (AddAll(), true);
    Q_UNUSED(registered);
}

} // namespace ka
