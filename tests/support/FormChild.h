#pragma once

#include "common/AppGlobals.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLatin1String>
#include <QSettings>
#include <QWidget>

namespace ka::testing {

/// Lengths are shown in inches (1) or millimetres (0) from now on; -1 removes the choice.
inline void UseSystemUnits(int units)
{
    const QString key = QStringLiteral("Preferences/systemUnits");
    if (units < 0)
        AppGlobals::Settings()->remove(key);
    else
        AppGlobals::Settings()->setValue(key, units);
}

/// The widget of that object name and class in a form, failing the test (and giving null) when
/// the form has none.
template <class W>
W* FormChild(QWidget& form, const char* name)
{
    W* widget = form.findChild<W*>(QLatin1String(name));
    EXPECT_TRUE(widget) << "no " << name << " in " << form.objectName().toStdString();
    return widget;
}

/// Expects a shown label's whole text in sight: wrapped at the label's width it fits its height, and
/// the label ends before the nearest shown widget on its right in its row begins.
inline void ExpectWhollyShown(const QLabel& label)
{
    const QRect room = label.contentsRect();
    const QRect needed =
        label.fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, label.text());
    EXPECT_LE(needed.height(), room.height()) << "\"" << label.text().toStdString() << "\" in " << room.width()
                                              << " x " << room.height();
    EXPECT_LE(needed.width(), room.width()) << label.text().toStdString();
    QWidget* window = label.window();
    const QRect own(label.mapTo(window, QPoint()), label.size());
    const QWidget* next = nullptr;
    int nextLeft = 0;
    for (const QWidget* other : window->findChildren<QWidget*>()) {
        if (other == &label || !other->isVisible() || other->isAncestorOf(&label) || other->parentWidget() != label.parentWidget())
            continue;
        const QRect place(other->mapTo(window, QPoint()), other->size());
        const bool sameRow = place.top() < own.bottom() && place.bottom() > own.top();
        if (sameRow && place.center().x() > own.center().x() && (next == nullptr || place.left() < nextLeft)) {
            next = other;
            nextLeft = place.left();
        }
    }
    if (next != nullptr)
        EXPECT_LT(own.right(), nextLeft) << label.objectName().toStdString() << " runs under "
                                         << next->objectName().toStdString();
}

} // namespace ka::testing
