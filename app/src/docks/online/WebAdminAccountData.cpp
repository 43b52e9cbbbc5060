/*
 * Gives each newly constructed account record the next number from an atomic counter.
 */
#include "docks/online/WebAdminAccountData.h"

#include <atomic>

namespace {
std::atomic<int> g_nextAccountSerial{1};
}

WebAdminAccountData::WebAdminAccountData() : serial(g_nextAccountSerial.fetch_add(1)) {}
