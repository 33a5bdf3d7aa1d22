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
        if (std::shared_ptr<const void> kept = keptLocked(key)) {
            return kept;
        }
        if (!m_making.contains(key)) {
            break;
        }
        m_made.wait(lock);
    }
    m_making.insert(key);
    lock.unlock();
    qint64 bytes = 0;
    std::shared_ptr<const void> answer;
    try {
        answer = make(bytes);
    } catch (...) {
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

std::shared_ptr<const void> AnswerCache::keptLocked(const QByteArray& key)
{
    const auto found = m_byKey.constFind(key);
    if (found == m_byKey.constEnd()) {
        return nullptr;
    }
    if (nowMs() - (*found)->madeMs > m_maxAgeMs) {
        m_bytes -= (*found)->bytes;
        m_order.erase(*found);
        m_byKey.erase(found);
        return nullptr;
    }
    m_order.splice(m_order.begin(), m_order, *found);
    return (*found)->answer;
}

void AnswerCache::putLocked(const QByteArray& key, std::shared_ptr<const void> answer, qint64 bytes)
{
    bytes += key.size();
    if (bytes > m_budget / 2) {
        return;
    }
    if (const auto found = m_byKey.constFind(key); found != m_byKey.constEnd()) {
        m_bytes -= (*found)->bytes;
        m_order.erase(*found);
        m_byKey.erase(found);
    }
    m_order.push_front(Entry{key, std::move(answer), bytes, nowMs()});
    m_byKey.insert(key, m_order.begin());
    m_bytes += bytes;
    while (m_bytes > m_budget) {
        const Entry& last = m_order.back();
        m_bytes -= last.bytes;
        m_byKey.remove(last.key);
        m_order.pop_back();
    }
}

qint64 AnswerCache::bytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

} // namespace dorvant::server
