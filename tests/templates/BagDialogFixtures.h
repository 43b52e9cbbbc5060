#pragma once

#include "common/SharedDataFolder.h"
#include "dialogs/DoubleSpinBox.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMessageBox>

#include <algorithm>

namespace ka::testing {

/// The generated bag template models, copied once per test process into the shared data folder's
/// "/Templates/Flexibles", where the bag dialogs look for them.
inline void InstallBagTemplates()
{
    static bool installed = false;
    if (installed)
        return;
    const QString from = BinaryDir() + QStringLiteral("/generated/Templates/Flexibles");
    const QString to = SharedDataFolder() + QStringLiteral("/Templates/Flexibles");
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile::remove(to + "/" + name);
        ASSERT_TRUE(QFile::copy(from + "/" + name, to + "/" + name)) << name.toStdString();
    }
    installed = true;
}

/// Types value into a length box (millimetres) and leaves it, as the user does.
inline void Enter(DoubleSpinBox* box, double mm)
{
    box->SetMetricValue(mm);
    Q_EMIT box->editingFinished();
}

/// The lines of a flat layout, split into the vertical ones (their x) and the horizontal ones (their y).
struct LayoutLines {
    QVector<double> vertical, horizontal;
    QRectF web;
};

inline LayoutLines ReadLayout(const QGraphicsView* view)
{
    LayoutLines lines;
    if (!view->scene())
        return lines;
    for (const QGraphicsItem* item : view->scene()->items()) {
        if (const auto* line = dynamic_cast<const QGraphicsLineItem*>(item)) {
            const QLineF l = line->line();
            if (l.x1() == l.x2())
                lines.vertical.append(l.x1());
            else if (l.y1() == l.y2())
                lines.horizontal.append(l.y1());
        } else if (const auto* rect = dynamic_cast<const QGraphicsRectItem*>(item)) {
            lines.web = rect->rect();
        }
    }
    std::sort(lines.vertical.begin(), lines.vertical.end());
    std::sort(lines.horizontal.begin(), lines.horizontal.end());
    return lines;
}

inline void ExpectValues(const QVector<double>& actual, const QVector<double>& expected, double tolerance = 1e-3)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

/// The last message box shown, after answering it with OK; empty when none was shown.
inline QString LastMessageText()
{
    const QList<MessageRequest>& messages = ScriptedPrompts::Instance().Messages();
    return messages.isEmpty() ? QString() : messages.last().title + QStringLiteral(" / ") + messages.last().text;
}

} // namespace ka::testing
