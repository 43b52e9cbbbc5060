#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"

#include <QString>
#include <QVector>

namespace ka {

/// Brings a set of models from one state to another as one step: each state lists the models it
/// holds of the set, with their positions in the model list, by identifier. A model of the set
/// missing from a state is taken out when that state is shown and comes back at its position
/// when the other is; the models outside the set stay as they are.
class ReplaceModelsById : public DocCmd
{
public:
    struct Placed
    {
        Model model;
        int index = -1;
    };
    /// The models with those identifiers, as the document holds them now, in list order.
    static QVector<Placed> Current(const Document& document, const QVector<int>& ids);

    ReplaceModelsById(const QSharedPointer<Document>& document, const QString& text, const QVector<Placed>& before,
                      const QVector<Placed>& after);
    void redo() override;
    void undo() override;

private:
    void Show(const QVector<Placed>& shown, const QVector<Placed>& other);

    QVector<Placed> m_before;
    QVector<Placed> m_after;
};

} // namespace ka
