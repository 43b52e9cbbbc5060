#pragma once

#include <QtGlobal>

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace ka {

/// \brief The last few results of an expensive function, with what each was made from.
///
/// For functions that are asked again for what they made a moment ago: a dialog refreshing the
/// same relief, every main window converting the same environment. A result is handed back only
/// for a key equal to the one it was made from (Key needs operator==). At most count results and
/// bytes bytes (the sizes the caller gives) are kept, the least recent going first; a result larger
/// than bytes is not kept. Safe to use from several threads.
template <typename Key, typename Value>
class RecentResults
{
public:
    RecentResults(std::size_t count, qint64 bytes) : m_count(count), m_bytes(bytes) {}

    /// True, with the result in value, when one made from key is kept.
    bool Find(const Key& key, Value& value) const
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        for (const Entry& entry : m_entries) {
            if (entry.key == key) {
                value = entry.value;
                return true;
            }
        }
        return false;
    }

    void Keep(Key key, Value value, qint64 bytes)
    {
        if (bytes > m_bytes)
            return;
        const std::lock_guard<std::mutex> guard(m_lock);
        m_entries.push_front(Entry{std::move(key), std::move(value), bytes});
        qint64 total = 0;
        for (const Entry& entry : m_entries)
            total += entry.bytes;
        while (m_entries.size() > m_count || total > m_bytes) {
            total -= m_entries.back().bytes;
            m_entries.pop_back();
        }
    }

private:
    struct Entry
    {
        Key key;
        Value value;
        qint64 bytes;
    };
    mutable std::mutex m_lock;
    std::deque<Entry> m_entries;
    std::size_t m_count;
    qint64 m_bytes;
};

} // namespace ka
