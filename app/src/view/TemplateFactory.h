#pragma once

#include "templates/displacement/DisplacementTarget.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <functional>

class QDialog;
class QWidget;

namespace ka {

class Document;

/// What a template dialog is opened with; each kind's dialog takes the members it needs.
struct TemplateDialogRequest
{
    QSharedPointer<Document> document;
    /// The stored parameters of the model being edited again; empty for a new pack.
    QByteArray templateData;
    /// The model being edited again; -1 for a new pack.
    int modelIndex = -1;
    /// Shrink kinds: the models to shrink onto or seal.
    QVector<int> modelIndices;
    /// Interior and fill: the mesh to fill.
    int meshIndex = -1;
    /// Bump displacement: the bump sources of the selection, all of one model.
    DisplacementTargetSet targets;
    /// The dock or view the dialog opens over (null for the kinds the view opens without one).
    QWidget* parent = nullptr;
};

/// \brief The template dialogs by template kind name ("Pillow", "Display Tray", "Carton Fold Up"...).
///
/// The template library dock (double click) and the render view (template drops) open every
/// template dialog through here: the kind's creator builds the dialog from the request, the
/// factory runs it modally and destroys it. The dialog adds its pack to the document itself.
///
/// Adding a dialog: give its kind one line in RegisterTemplateDialogs()
/// (app/src/docks/TemplateDialogTable.cpp), at the kind's place in the list there, e.g.
///
///     Add("Pillow", [](R r) { return new PillowTemplate(r.document, 0, r.templateData, r.modelIndex, r.parent); });
///
/// Registration is an explicit table rather than static initialisers, which a static library
/// would drop unseen. Tests may register stand-ins of their own and unregister them after.
class TemplateFactory
{
public:
    using Creator = std::function<QDialog*(const TemplateDialogRequest&)>;

    /// The thirty template kind names; a name's position is its drop kind number.
    static const QStringList& KindNames();

    static void Register(const QString& kind, const Creator& creator);
    static void Unregister(const QString& kind);
    /// Empty when the kind has no dialog.
    static Creator Find(const QString& kind);

    /// The models the document's selection touches, each once, in selection order: what the shrink
    /// kinds wrap, whether opened from the dock or dropped on the view.
    static QVector<int> SelectedModels(const Document& document);

    /// Creates the kind's dialog, runs it modally and destroys it when it returns. Returns false
    /// when the kind has no dialog (nothing is shown).
    static bool Open(const QString& kind, const TemplateDialogRequest& request);
};

} // namespace ka
