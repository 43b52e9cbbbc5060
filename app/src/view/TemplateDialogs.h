#pragma once

#include "document/DisplacementTargets.h"

#include <QByteArray>
#include <QSharedPointer>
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
    /// Bump displacement.
    DisplacementTargets targets;
    /// The view for the kinds that open over it; null for the others.
    QWidget* parent = nullptr;
};

/// \brief The template dialogs a drop on the render view opens, by template kind.
///
/// Each template's own code registers the factory of its dialog; the view constructs the
/// dialog, runs it modally and destroys it. A kind without a factory opens nothing.
class TemplateDialogs
{
public:
    using Factory = std::function<QDialog*(const TemplateDialogRequest&)>;

    static void Register(int kind, const Factory& factory);
    static void Unregister(int kind);
    /// Empty when the kind has no dialog.
    static Factory Find(int kind);
};

} // namespace ka
