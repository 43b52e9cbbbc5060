#include "dialogs/DialogWindow.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVariant>

#include <algorithm>

namespace ka {

namespace {
constexpr int kWindowIconPicture = 1;
}

void PrepareDialogWindow(QDialog* dialog)
{
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (const Oem* branding = AppGlobals::Branding())
        dialog->setWindowIcon(QIcon(branding->Image(kWindowIconPicture)));
}

QMargins WindowFrameAllowance()
{
    return QMargins(4, 30, 4, 4);
}

namespace {

/// Whether a layout item holds a push button (a dialog's row of commands).
bool HoldsButtons(QLayoutItem* item)
{
    if (QWidget* widget = item->widget())
        return qobject_cast<QPushButton*>(widget) != nullptr || !widget->findChildren<QPushButton*>().isEmpty();
    if (QLayout* layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i)
            if (HoldsButtons(layout->itemAt(i)))
                return true;
    }
    return false;
}

/// Moves a layout item into another layout at a grid place (or at the end of a box).
void MoveItem(QLayoutItem* item, QLayout& to, int row, int column, int rowSpan, int columnSpan)
{
    auto* grid = qobject_cast<QGridLayout*>(&to);
    auto* box = qobject_cast<QBoxLayout*>(&to);
    if (QWidget* widget = item->widget()) {
        const Qt::Alignment alignment = item->alignment();
        delete item;
        if (grid)
            grid->addWidget(widget, row, column, rowSpan, columnSpan, alignment);
        else if (box)
            box->addWidget(widget, 0, alignment);
    } else if (QLayout* layout = item->layout()) {
        layout->setParent(nullptr);
        if (grid)
            grid->addLayout(layout, row, column, rowSpan, columnSpan);
        else if (box)
            box->addLayout(layout);
    } else if (grid) {
        grid->addItem(item, row, column, rowSpan, columnSpan);
    } else if (box) {
        box->addItem(item);
    }
}

/// A form taller than the room: all but its last row of command buttons goes on a page that
/// scrolls, the buttons stay below it.
void ScrollTheForm(QDialog& dialog, int room)
{
    QLayout* top = dialog.layout();
    auto* grid = qobject_cast<QGridLayout*>(top);
    auto* box = qobject_cast<QVBoxLayout*>(top);
    if ((grid == nullptr && box == nullptr) || top->totalMinimumSize().height() <= room ||
        dialog.findChild<QScrollArea*>(QStringLiteral("screenScrollArea")))
        return;
    struct Place
    {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QVector<Place> places;
    for (int i = 0; i < top->count(); ++i) {
        Place place{top->itemAt(i), i, 0, 1, 1};
        if (grid)
            grid->getItemPosition(i, &place.row, &place.column, &place.rowSpan, &place.columnSpan);
        places.append(place);
    }
    int lastRow = -1;
    for (const Place& place : places)
        lastRow = std::max(lastRow, place.row);
    bool commands = false;
    for (const Place& place : places)
        commands = commands || (place.row == lastRow && HoldsButtons(place.item));
    while (top->count() > 0)
        top->takeAt(0);
    auto* scroll = new QScrollArea(&dialog);
    scroll->setObjectName(QStringLiteral("screenScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    QLayout* inner = grid ? static_cast<QLayout*>(new QGridLayout(page)) : new QVBoxLayout(page);
    inner->setContentsMargins(0, 0, 0, 0);
    if (grid) {
        auto* innerGrid = static_cast<QGridLayout*>(inner);
        innerGrid->setHorizontalSpacing(grid->horizontalSpacing());
        innerGrid->setVerticalSpacing(grid->verticalSpacing());
        for (int c = 0; c < grid->columnCount(); ++c)
            innerGrid->setColumnStretch(c, grid->columnStretch(c));
        for (int r = 0; r < grid->rowCount(); ++r)
            innerGrid->setRowStretch(r, grid->rowStretch(r));
    } else {
        inner->setSpacing(box->spacing());
    }
    QVector<Place> kept;
    for (const Place& place : places) {
        if (commands && place.row == lastRow)
            kept.append(place);
        else
            MoveItem(place.item, *inner, place.row, place.column, place.rowSpan, place.columnSpan);
    }
    scroll->setWidget(page);
    if (grid) {
        for (int r = 0; r < grid->rowCount(); ++r)
            grid->setRowStretch(r, 0);
        grid->addWidget(scroll, 0, 0, 1, std::max(1, grid->columnCount()));
        grid->setRowStretch(0, 1);
        for (const Place& place : kept)
            MoveItem(place.item, *grid, 1, place.column, 1, place.columnSpan);
    } else {
        box->addWidget(scroll, 1);
        for (const Place& place : kept)
            MoveItem(place.item, *box, 0, 0, 1, 1);
    }
}

/// Bounds a dialog to its screen with a window frame around it, and moves it wholly onto it.
void BoundToScreen(QDialog& dialog)
{
    const QWidget* over = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    QScreen* screen = dialog.isVisible() && dialog.screen() ? dialog.screen()
                      : over && over->screen()             ? over->screen()
                                                           : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QMargins frame = WindowFrameAllowance();
    const QRect area = screen->availableGeometry().marginsRemoved(frame);
    ScrollTheForm(dialog, area.height());
    // A smallest size drawn for a larger screen gives way to the screen's.
    dialog.setMinimumSize(dialog.minimumSize().boundedTo(area.size()));
    if (QLayout* layout = dialog.layout())
        layout->activate();
    const QSize size = dialog.size().boundedTo(area.size());
    if (size != dialog.size())
        dialog.resize(size);
    if (!dialog.testAttribute(Qt::WA_Moved) && !dialog.isVisible())
        return;
    QPoint at = dialog.pos();
    at.setX(std::clamp(at.x(), area.left(), area.right() - size.width() + 1));
    at.setY(std::clamp(at.y(), area.top(), area.bottom() - size.height() + 1));
    if (at != dialog.pos())
        dialog.move(at);
}

/// Keeps a dialog within its screen each time it is shown: the dialog's own code may size it
/// after it is made (a stored size, a form's first layout).
class ScreenBound : public QObject
{
public:
    explicit ScreenBound(QDialog* dialog) : QObject(dialog) { dialog->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            BoundToScreen(*static_cast<QDialog*>(watched));
        return false;
    }
};

} // namespace

void FitDialogOnScreen(QDialog* dialog)
{
    if (dialog == nullptr)
        return;
    BoundToScreen(*dialog);
    static const char* const kBound = "screenBound";
    if (!dialog->property(kBound).toBool()) {
        dialog->setProperty(kBound, true);
        new ScreenBound(dialog);
    }
}

} // namespace ka
