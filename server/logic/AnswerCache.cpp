/*
 * Looks an answer up by key, makes it outside the lock when it is absent or too old, and wakes the
 * requests that waited for it. One mutex guards the map, the two recency lists, their byte totals
 * and the set of keys being made, and the helpers whose names end in Locked expect it held. The
 * map's values are iterators into the lists, so the map, the lists and the totals must change
 * together.
 */
#include "server/logic/AnswerCache.h"

#include <chrono>

namespace dorvant::server {

qint64 AnswerCache::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<const void> AnswerCache::findAny(const QByteArray& key, const Make& make)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        bool fresh = false;
        std::shared_ptr<const void> kept = keptLocked(key, fresh);
        if (kept && (fresh || m_making.contains(key))) {
            // An answer past its age is still given while one request reads it again: the
            // others do not all wait at once for every answer that ran out together.
            return kept;
        }
        if (kept || !m_making.contains(key)) {
            break;
        }
        // After waking, the lookup starts again: the making may have failed or its answer may have
        // been too large to keep, and then one of the waiters makes it itself.
        m_made.wait(lock);
    }
    m_making.insert(key);
    lock.unlock();
    qint64 bytes = 0;
    std::shared_ptr<const void> answer;
    try {
        answer = make(bytes);
    } catch (...) {
        // The key has to leave the set on a failure too, or later requests with nothing kept would
        // wait for ever.
        lock.lock();
        m_making.remove(key);
        m_made.notify_all();
        throw;
    }
    lock.lock();
    m_making.remove(key);
    if (answer) {
        putLocked(key, answer, bytes);
    }
    m_made.notify_all();
    return answer;
}

void AnswerCache::dropLocked(QHash<QByteArray, std::list<Entry>::iterator>::const_iterator found)
{
    const std::list<Entry>::iterator entry = *found;
    m_bytes[entry->pool] -= entry->bytes;
    m_order[entry->pool].erase(entry);
    m_byKey.erase(found);
}

std::shared_ptr<const void> AnswerCache::keptLocked(const QByteArray& key, bool& fresh)
{
    const auto found = m_byKey.constFind(key);
    if (found == m_byKey.constEnd()) {
        return nullptr;
    }
    fresh = nowMs() - (*found)->madeMs <= m_maxAgeMs;
    std::list<Entry>& order = m_order[(*found)->pool];
    order.splice(order.begin(), order, *found);
    return (*found)->answer;
}

void AnswerCache::putLocked(const QByteArray& key, std::shared_ptr<const void> answer, qint64 bytes)
{
    // The key's bytes count too: with a small limit of 1000, a 990-byte answer under a 20-byte key
    // weighs 1010 and goes to the large pool.
    bytes += key.size();
    const int pool = bytes <= m_smallAnswer ? kSmall : kLarge;
    if (bytes > m_budget[pool]) {
        return;
    }
    if (const auto found = m_byKey.constFind(key); found != m_byKey.constEnd()) {
        dropLocked(found);
    }
    std::list<Entry>& order = m_order[pool];
    order.push_front(Entry{key, std::move(answer), bytes, nowMs(), pool});
    m_byKey.insert(key, order.begin());
    m_bytes[pool] += bytes;
    // The new entry is at the front and fits the budget alone, so the loop ends before reaching
    // it.
    while (m_bytes[pool] > m_budget[pool]) {
        dropLocked(m_byKey.constFind(order.back().key));
    }
}

qint64 AnswerCache::bytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes[kSmall] + m_bytes[kLarge];
}

} // namespace dorvant::server
