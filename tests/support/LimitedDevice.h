#pragma once

#include <QByteArray>
#include <QIODevice>

// A device that takes `room` bytes and then fails, as a disk that fills up: the write that
// crosses the limit is cut short (it reports the bytes it took), every later one fails.
class LimitedDevice : public QIODevice
{
public:
    explicit LimitedDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    const QByteArray& taken() const { return m_taken; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        const qint64 take = qMin(len, m_room - m_taken.size());
        if (take <= 0) {
            setErrorString(QStringLiteral("нет места"));
            return -1;
        }
        m_taken.append(data, take);
        return take;
    }

private:
    qint64 m_room;
    QByteArray m_taken;
};
