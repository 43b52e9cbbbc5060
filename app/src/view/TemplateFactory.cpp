#include "view/TemplateFactory.h"

#include "document/Document.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHash>
#include <QScopeGuard>

#include <memory>

namespace ka {

namespace {

QHash<QString, TemplateFactory::Creator>& CreatorTable()
{
    static QHash<QString, TemplateFactory::Creator> table;
    return table;
}

// In drop kind order; translated in the template dock's context.
const char* const kKindNames[] = {
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Pillow"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Sachet"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Stand Up Pouch"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Gusseted Bag"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "2D Spinner"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Paper Bag"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Quatro Gusseted Bag"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Magazine"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Shelf Visualiser"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Box (Hinged)"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Box (Shipping)"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Box (Flapped)"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Diaper Bag"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Display Tray"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Wrapper (D1)"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Box (Shipper Vert)"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Box (Shipper Horiz)"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "SU Pouch (Tap)"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Pallet"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Media Case"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Carton Fold Up"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Multi Wall Bag"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Shrink Film"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Shape Modeller"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Shaped Bag"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Tube"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Interior & Fill"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Bump Displacement"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Sealed Shrink"),
    QT_TRANSLATE_NOOP("ka::TemplateDockWidget", "Flat Bottom Bag"),
};
static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == 30, "thirty template kinds");

} // namespace

const QStringList& TemplateFactory::KindNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const char* name : kKindNames)
            list.append(QLatin1String(name));
        return list;
    }();
    return names;
}

void TemplateFactory::Register(const QString& kind, const Creator& creator)
{
    CreatorTable().insert(kind, creator);
}

void TemplateFactory::Unregister(const QString& kind)
{
    CreatorTable().remove(kind);
}

TemplateFactory::Creator TemplateFactory::Find(const QString& kind)
{
    return CreatorTable().value(kind);
}

QVector<int> TemplateFactory::SelectedModels(const Document& document)
{
    QVector<int> models;
    for (uint id : document.Selection()) {
        int type = Document::NoObject;
        int index = -1;
        int subIndex = -1;
        document.FindObject(id, &type, &index, &subIndex);
        if (index >= 0 && !models.contains(index))
            models.append(index);
    }
    return models;
}

bool TemplateFactory::Open(const QString& kind, const TemplateDialogRequest& request)
{
    const Creator creator = Find(kind);
    if (!creator)
        return false;
    std::unique_ptr<QDialog> dialog;
    {
        // Building a dialog may take a while (its preview, its first model): the pointer says so
        // until the dialog shows.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        dialog.reset(creator(request));
    }
    if (!dialog)
        return true;
    const QSharedPointer<Document> document = request.document;
    const int before = document ? document->models.size() : 0;
    dialog->exec();
    // The pack just added is the one the next command (artwork, a move) is meant for.
    if (document && document->models.size() > before) {
        const uint added = uint(document->models.last().Id());
        document->SetSelection({added}, document->IdsBelow(added));
    }
    return true;
}

} // namespace ka
