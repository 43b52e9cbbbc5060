#include "carton/CartonTemplate.h"

#include "carton/CartonEdge.h"
#include "carton/CartonScene.h"

// Entry points of the editor operations that are not built yet. Each says so in the status line
// instead of doing nothing; the operation's own source file replaces its entry point here.

namespace ka {

// Line tools.

void CartonTemplate::on_delButton_clicked()
{
    SetNotAvailable(tr("Deleting lines"));
}

void CartonTemplate::currenPointChanged(const QPointF&, const QVector<CartonPoint::PointData>&)
{
    SetNotAvailable(tr("Moving points"));
}

void CartonTemplate::addCartonLine(const QLineF&)
{
    SetNotAvailable(tr("Adding lines"));
}

void CartonTemplate::on_moveButton_clicked()
{
    SetNotAvailable(tr("Moving points"));
}

void CartonTemplate::on_addLineButton_clicked()
{
    SetNotAvailable(tr("Adding lines"));
}

void CartonTemplate::on_rotateButton_clicked()
{
    SetNotAvailable(tr("Rotating the die-line"));
}

} // namespace ka
