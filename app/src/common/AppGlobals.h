#pragma once

class QSettings;
class QUndoStack;

namespace ka {

class Oem;
class ProgressDialog;
class MainStatusBar;

/// \brief The process-wide objects that start-up creates once and every part of the program reaches:
/// branding table, settings store, application undo stack, progress dialog driver and status channel.
///
/// Each is published once by start-up (or by the test harness) and never replaced while in use.
class AppGlobals
{
public:
    static Oem* Branding();
    static QSettings* Settings();
    static QUndoStack* UndoStack();
    static ProgressDialog* ProgressDriver();
    static MainStatusBar* StatusChannel();

    static void SetBranding(Oem* oem);
    static void SetSettings(QSettings* settings);
    static void SetUndoStack(QUndoStack* stack);
    static void SetProgressDriver(ProgressDialog* driver);
    static void SetStatusChannel(MainStatusBar* channel);
};

} // namespace ka
