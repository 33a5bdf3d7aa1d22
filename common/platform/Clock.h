#pragma once

#include <QDate>
#include <QDateTime>

namespace dorvant {

// The one source of "now" and "today"; tests install a fixed clock.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    QDate today() const { return now().date(); }

    static const Clock& current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setCurrent(const Clock* clock);
};

class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime& moment) : m_moment(moment) {}
    explicit FixedClock(const QDate& day) : m_moment(day.startOfDay().addSecs(12 * 3600)) {}
    QDateTime now() const override { return m_moment; }
    void set(const QDateTime& moment) { m_moment = moment; }

private:
    QDateTime m_moment;
};

} // namespace dorvant
