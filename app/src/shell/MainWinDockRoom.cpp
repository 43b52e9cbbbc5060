#include "shell/MainWin.h"

#include "dialogs/DialogWindow.h"

#include <QLayout>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace ka {

namespace {

/// The smallest size at which a dock shows its whole form: its content's smallest size, and a
/// scrolled form's whole page too (a dock that shows only a strip of a page hides its fields), with
/// the dock's own title bar and frame on top.
QSize FormRoom(QDockWidget& dock)
{
    QWidget* form = dock.widget();
    if (QLayout* layout = form->layout())
        layout->activate();
    QSize need = form->minimumSizeHint();
    for (const QScrollArea* scroll : form->findChildren<QScrollArea*>()) {
        const QWidget* page = scroll->widget();
        if (page == nullptr || !scroll->isVisibleTo(form))
            continue;
        // A page of wrapped text is as tall as its text is at the page's width, not its minimum.
        QSize whole = page->minimumSizeHint();
        if (page->hasHeightForWidth())
            whole.setHeight(qMax(whole.height(), page->heightForWidth(qMax(scroll->viewport()->width(), whole.width()))));
        need = need.expandedTo(whole + form->size() - scroll->viewport()->size());
    }
    need += dock.size() - form->size();
    return need.expandedTo(dock.minimumSizeHint()).expandedTo(dock.minimumSize());
}

/// One place of the window's sides or ends: a dock, or a tab group shown through its front dock.
struct ColumnItem
{
    QDockWidget* front = nullptr;
    QVector<QDockWidget*> docks;
    /// The front dock with its group's tab bar.
    QRect place;
    /// What the place needs for the largest form of its docks.
    QSize need;
    bool asked = false;
};

} // namespace

void MainWin::WatchDockShown(QDockWidget* dock)
{
    const QPointer<QDockWidget> watched(dock);
    // The dock's entry in the Window menu, or a command, shows it: in front of its tab group,
    // once the layout has taken it in, with its form's room. The docks shown with the window
    // itself keep the layout they come with (the first layout sizes its own).
    connect(dock->toggleViewAction(), &QAction::toggled, this, [this, watched](bool shown) {
        if (!shown || !m_docksOnScreen || !watched)
            return;
        QTimer::singleShot(0, this, [this, watched]() {
            if (!watched || watched->isHidden())
                return;
            // Beside the docks already there a dock can ask for more than the screen has (the
            // window grows to the smallest size of its docks side by side): tabs instead.
            KeepWithinScreen();
            watched->raise();
            GiveDocksTheirFormsRoom({watched.data()});
        });
    });
}

void MainWin::GiveDocksTheirFormsRoom(const QVector<QDockWidget*>& docks, bool firstLayout)
{
    layout()->activate();
    const auto docked = [this](QDockWidget* dock) {
        return dock && !dock->isHidden() && !dock->isFloating() && dock->widget()
               && dockWidgetArea(dock) != Qt::NoDockWidgetArea;
    };
    QVector<QDockWidget*> asked;
    for (QDockWidget* dock : docks) {
        if (dock && dock->isFloating() && dock->isVisible() && dock->widget()) {
            // A window of its own: as large as its form needs, within the screen with its frame.
            dock->resize(dock->size().expandedTo(FormRoom(*dock)));
            KeepWindowOnScreen(*dock);
        } else if (docked(dock)) {
            asked.append(dock);
        }
    }
    if (asked.isEmpty())
        return;

    // The places of the window's sides and ends: a tab group counts once, through its front dock
    // (the others of a group lie outside the window), and needs the most any of its docks needs.
    QVector<ColumnItem> items;
    QVector<QDockWidget*> placed;
    for (QDockWidget* dock : findChildren<QDockWidget*>()) {
        if (!docked(dock) || placed.contains(dock))
            continue;
        ColumnItem item;
        item.docks.append(dock);
        for (QDockWidget* other : tabifiedDockWidgets(dock)) {
            if (docked(other))
                item.docks.append(other);
        }
        for (QDockWidget* member : item.docks) {
            placed.append(member);
            if (item.front == nullptr && rect().intersects(member->geometry()))
                item.front = member;
            item.need = item.need.expandedTo(FormRoom(*member));
            item.asked = item.asked || asked.contains(member);
        }
        if (item.front == nullptr)
            continue;
        // A group's tab bar lies beside its front dock, a part of the group's place.
        item.place = item.front->geometry();
        if (item.docks.size() > 1) {
            for (const QTabBar* bar : findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (bar->isVisible() && bar->geometry().adjusted(-2, -2, 2, 2).intersects(item.front->geometry()))
                    item.place = item.place.united(bar->geometry());
            }
        }
        item.need += item.place.size() - item.front->size();
        items.append(item);
    }

    // A column: the places of one side that share their left and right edges, top to bottom.
    QMap<std::tuple<int, int, int>, QVector<ColumnItem>> columns;
    QMap<int, QVector<ColumnItem>> rows;
    for (const ColumnItem& item : items) {
        const Qt::DockWidgetArea area = dockWidgetArea(item.front);
        if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
            columns[{int(area), item.place.left(), item.place.right()}].append(item);
        else
            rows[int(area)].append(item);
    }
    // A row across the window first, so that the columns beside it know their room: no lower than
    // its places need, and in the first layout no higher, so that the columns have the rest.
    bool rowSized = false;
    for (const QVector<ColumnItem>& row : rows) {
        if (std::none_of(row.begin(), row.end(), [](const ColumnItem& item) { return item.asked; }))
            continue;
        int has = 0;
        int need = 0;
        for (const ColumnItem& item : row) {
            has = qMax(has, item.place.height());
            need = qMax(need, item.need.height());
        }
        if (has < need || (firstLayout && has > need)) {
            resizeDocks({row.front().front}, {need}, Qt::Vertical);
            rowSized = true;
        }
    }
    if (rowSized)
        layout()->activate();

    bool tabbed = false;
    for (QVector<ColumnItem>& column : columns) {
        if (std::none_of(column.begin(), column.end(), [](const ColumnItem& item) { return item.asked; }))
            continue;
        std::sort(column.begin(), column.end(), [](const ColumnItem& a, const ColumnItem& b) {
            return a.place.top() < b.place.top();
        });
        const int room = std::accumulate(column.begin(), column.end(), 0,
                                         [](int sum, const ColumnItem& item) { return sum + item.place.height(); });
        const int needed = std::accumulate(column.begin(), column.end(), 0,
                                           [](int sum, const ColumnItem& item) { return sum + item.need.height(); });
        if (needed > room && column.size() > 1) {
            // Stacked, the column has too little height for its forms: its docks become tabs of
            // one group, the height of the whole column, with the one just asked for in front.
            QDockWidget* first = column.front().front;
            QDockWidget* front = nullptr;
            for (const ColumnItem& item : column) {
                for (QDockWidget* dock : item.docks) {
                    if (dock != first && !tabifiedDockWidgets(first).contains(dock))
                        tabifyDockWidget(first, dock);
                    if (asked.contains(dock))
                        front = dock;
                }
            }
            if (front)
                front->raise();
            tabbed = true;
            continue;
        }
        // Each place keeps the height it has where it has its form's room; what the short ones lack
        // comes from the others' room above their own need, in proportion to it.
        QVector<int> heights;
        for (const ColumnItem& item : column)
            heights.append(qMax(item.place.height(), qMin(item.need.height(), room)));
        int excess = std::accumulate(heights.begin(), heights.end(), 0) - room;
        if (excess > 0) {
            int spare = 0;
            for (int i = 0; i < column.size(); ++i)
                spare += qMax(0, heights[i] - column[i].need.height());
            for (int i = 0; i < column.size() && spare > 0 && excess > 0; ++i) {
                const int own = qMax(0, heights[i] - column[i].need.height());
                const int taken = qMin(own, int((qint64(excess) * own + spare - 1) / spare));
                heights[i] -= taken;
                excess -= taken;
                spare -= own;
            }
        }
        QList<QDockWidget*> fronts;
        for (const ColumnItem& item : column)
            fronts.append(item.front);
        if (column.size() > 1)
            resizeDocks(fronts, QList<int>(heights.begin(), heights.end()), Qt::Vertical);
    }
    if (tabbed)
        layout()->activate();

    // A column as wide as the widest form of its places needs.
    for (const QVector<ColumnItem>& column : columns) {
        if (std::none_of(column.begin(), column.end(), [](const ColumnItem& item) { return item.asked; }))
            continue;
        int width = 0;
        for (const ColumnItem& item : column)
            width = qMax(width, item.need.width());
        if (column.front().place.width() < width)
            resizeDocks({column.front().front}, {width}, Qt::Horizontal);
    }
}

} // namespace ka
