#pragma once

#include <QColor>
#include <QDialog>
#include <QVector>

#include <memory>

class Ui_assignColorsClass;

namespace ka {

/// \brief Asks which of a DXF die-line's colours mark cut lines and which fold lines.
class AssignColors : public QDialog
{
    Q_OBJECT
public:
    AssignColors(const QVector<QColor>& colours, QWidget* parent);
    ~AssignColors() override;

    const Ui_assignColorsClass& Form() const { return *m_ui; }

    QColor cutColor;
    QColor foldColor;

public Q_SLOTS:
    /// Refuses the same colour for cuts and folds, with a warning, and stays open.
    void accept() override;

private:
    std::unique_ptr<Ui_assignColorsClass> m_ui;
    QVector<QColor> m_colours;
    QColor m_savedCut;
    QColor m_savedFold;
};

} // namespace ka
