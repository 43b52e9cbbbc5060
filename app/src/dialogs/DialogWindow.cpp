#include "dialogs/DialogWindow.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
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

QMargins WindowFrameMargins(const QWidget& window)
{
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return QMargins();
    const QRect inner = window.geometry();
    const QRect frame = window.frameGeometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    // Before the window manager has framed the window (its first show), or with none at all; a
    // maximised window fills the screen's area with whatever frame it has.
    const bool filling = window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    return margins.isNull() && !filling ? WindowFrameAllowance() : margins;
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

/// The screen a window is on: its own once shown, else its parent window's, else the primary.
QScreen* ScreenOf(const QWidget& window)
{
    const QWidget* over = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    return window.isVisible() && window.screen() ? window.screen()
           : over && over->screen()               ? over->screen()
                                                  : QGuiApplication::primaryScreen();
}

void KeepOnScreen(QWidget& window, const QRect& area)
{
    // A smallest size drawn for a larger screen gives way to the screen's.
    window.setMinimumSize(window.minimumSize().boundedTo(area.size()));
    if (QLayout* layout = window.layout())
        layout->activate();
    const QSize size = window.size().boundedTo(area.size());
    if (size != window.size())
        window.resize(size);
    if (!window.testAttribute(Qt::WA_Moved) && !window.isVisible())
        return;
    // Moved by what it lacks: a window's position is its frame's once the frame is known.
    const QRect inner = window.geometry();
    const QPoint at(std::clamp(inner.left(), area.left(), std::max(area.left(), area.right() - inner.width() + 1)),
                    std::clamp(inner.top(), area.top(), std::max(area.top(), area.bottom() - inner.height() + 1)));
    if (at != inner.topLeft())
        window.move(window.pos() + (at - inner.topLeft()));
}

/// Bounds a dialog to its screen with a window frame around it, and moves it wholly onto it.
void BoundToScreen(QDialog& dialog)
{
    QScreen* screen = ScreenOf(dialog);
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry().marginsRemoved(WindowFrameMargins(dialog));
    ScrollTheForm(dialog, area.height());
    KeepOnScreen(dialog, area);
}

/// Whether a widget is a window that a window manager frames and the user moves: not a menu, a
/// tool tip or a splash, nor a window drawn off the screen.
bool IsFramedWindow(const QWidget& widget)
{
    if (!widget.isWindow() || widget.testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

/// Keeps each window on its screen as it is shown.
class ShownWindowsOnScreen : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Shown by the program, not mapped again by the window system (a window brought back from
        // the task bar stays where the user left it).
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (IsFramedWindow(*window) && qobject_cast<QMainWindow*>(window) == nullptr
            && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            KeepWindowOnScreen(*window);
        return false;
    }
};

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

void KeepWindowOnScreen(QWidget& window)
{
    QScreen* screen = ScreenOf(window);
    if (screen == nullptr)
        return;
    const QMargins frame = WindowFrameMargins(window);
    const QWidget* over = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (window.isVisible() && !window.testAttribute(Qt::WA_Moved)) {
        // Placed by nobody: centred over the window it belongs to, else on its screen, as a dialog
        // centres itself (the place is taken now, so a dialog keeps it).
        QRect framed = window.geometry().marginsAdded(frame);
        framed.moveCenter(over && over->isVisible() ? over->frameGeometry().center()
                                                    : screen->availableGeometry().center());
        window.move(window.pos() + framed.marginsRemoved(frame).topLeft() - window.geometry().topLeft());
    }
    KeepOnScreen(window, screen->availableGeometry().marginsRemoved(frame));
}

void KeepShownWindowsOnScreen()
{
    static QPointer<QObject> installed;
    if (installed || qApp == nullptr)
        return;
    installed = new ShownWindowsOnScreen(qApp);
    qApp->installEventFilter(installed);
}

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
