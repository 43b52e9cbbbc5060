#include "common/AppGlobals.h"

#include <atomic>

namespace ka {

namespace {
std::atomic<Oem*> g_branding{nullptr};
std::atomic<QSettings*> g_settings{nullptr};
std::atomic<QUndoStack*> g_undoStack{nullptr};
std::atomic<ProgressDialog*> g_progressDriver{nullptr};
std::atomic<MainStatusBar*> g_statusChannel{nullptr};
} // namespace

Oem* AppGlobals::Branding() { return g_branding.load(); }
QSettings* AppGlobals::Settings() { return g_settings.load(); }
QUndoStack* AppGlobals::UndoStack() { return g_undoStack.load(); }
ProgressDialog* AppGlobals::ProgressDriver() { return g_progressDriver.load(); }
MainStatusBar* AppGlobals::StatusChannel() { return g_statusChannel.load(); }

void AppGlobals::SetBranding(Oem* oem) { g_branding.store(oem); }
void AppGlobals::SetSettings(QSettings* settings) { g_settings.store(settings); }
void AppGlobals::SetUndoStack(QUndoStack* stack) { g_undoStack.store(stack); }
void AppGlobals::SetProgressDriver(ProgressDialog* driver) { g_progressDriver.store(driver); }
void AppGlobals::SetStatusChannel(MainStatusBar* channel) { g_statusChannel.store(channel); }

} // namespace ka
