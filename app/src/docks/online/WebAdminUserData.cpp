/*
 * Numbers newly constructed user records from their own atomic counter.
 */
#include "docks/online/WebAdminUserData.h"

#include <atomic>

namespace {
std::atomic<int> g_nextUserSerial{1};
}

WebAdminUserData::WebAdminUserData() : serial(g_nextUserSerial.fetch_add(1)) {}
