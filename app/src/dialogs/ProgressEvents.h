#pragma once

#include <QEvent>
#include <QString>

namespace ka {

/// Events by which the progress driver updates its window from any thread. Their types are
/// registered at run time, in the order title, range, label, position.
class SetTitleEvent : public QEvent
{
public:
    explicit SetTitleEvent(const QString& text);
    static int Type();
    QString text;
};

class SetRangeEvent : public QEvent
{
public:
    explicit SetRangeEvent(int maximum);
    static int Type();
    int maximum = 0;
};

class SetLabelEvent : public QEvent
{
public:
    explicit SetLabelEvent(const QString& text);
    static int Type();
    QString text;
};

class SetPositionEvent : public QEvent
{
public:
    explicit SetPositionEvent(int value);
    static int Type();
    int value = 0;
};

/// Registers the four types in their fixed order (once per process).
void RegisterProgressEventTypes();

} // namespace ka
