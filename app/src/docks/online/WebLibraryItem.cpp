/*
 * Draws a new item's serial from an atomic counter starting at 1.
 */
#include "docks/online/WebLibraryItem.h"

#include <atomic>

namespace ka {

namespace {
std::atomic<unsigned int> g_nextItemSerial{1};
}

WebLibraryItem::WebLibraryItem() : serial(g_nextItemSerial.fetch_add(1)) {}

} // namespace ka
