#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace dorvant::server {

// At most `count` holders at once, the others let in in the order they came: a semaphore
// lets any waiter in, and under a steady load some waited past the clients' time-out.
class FairGate
{
public:
    explicit FairGate(int count) : m_free(count) {}
    FairGate(const FairGate&) = delete;
    FairGate& operator=(const FairGate&) = delete;

    void acquire()
    {
        std::unique_lock lock(m_mutex);
        if (m_free > 0 && m_waiting.empty()) {
            --m_free;
            return;
        }
        Waiter me;
        m_waiting.push_back(&me);
        me.turn.wait(lock, [&] { return me.admitted; });
    }

    void release()
    {
        const std::lock_guard lock(m_mutex);
        if (m_waiting.empty()) {
            ++m_free;
            return;
        }
        Waiter* next = m_waiting.front();
        m_waiting.pop_front();
        next->admitted = true;
        next->turn.notify_one();
    }

    int waiting() const
    {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_waiting.size());
    }

private:
    struct Waiter
    {
        std::condition_variable turn;
        bool admitted = false;
    };
    mutable std::mutex m_mutex;
    int m_free;
    std::deque<Waiter*> m_waiting;
};

} // namespace dorvant::server
