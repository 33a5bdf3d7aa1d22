#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace dorvant::server {

// Answers of the database kept between requests, by what was asked and the database's stamp
// (ActStore::dataStamp, which every sync moves): a list or the start page is read once per
// change of the data, however many people open it, and while one request reads it the others
// asking for it wait for that answer instead of reading it too. An answer older than
// `maxAgeMs` is read again (should anything but a sync ever change the acts); meanwhile the
// others get the one kept. The least recently used go first, within a budget of bytes. Small
// answers (a unit's numbers, a chart's JSON) have a budget of their own, so that a stream of
// large lists, cheap to read again, never pushes out the many small ones that cost as much
// to make. A large answer over the large budget is not kept.
class AnswerCache
{
public:
    // Answers up to `smallAnswer` bytes are small.
    AnswerCache(qint64 smallBudget, qint64 largeBudget, qint64 smallAnswer, qint64 maxAgeMs)
        : m_budget{smallBudget, largeBudget}, m_smallAnswer(smallAnswer), m_maxAgeMs(maxAgeMs)
    {
    }

    // The answer kept under `key`, or the one `make` returns (null: failed, nothing kept).
    // `make` sets what the answer weighs. The key names the answer's type.
    template <typename T>
    std::shared_ptr<const T> find(const QByteArray& key,
                                  const std::function<std::shared_ptr<const T>(qint64&)>& make)
    {
        return std::static_pointer_cast<const T>(findAny(
            key, [&](qint64& bytes) -> std::shared_ptr<const void> { return make(bytes); }));
    }

    qint64 bytes() const;

private:
    using Make = std::function<std::shared_ptr<const void>(qint64& bytes)>;
    std::shared_ptr<const void> findAny(const QByteArray& key, const Make& make);
    std::shared_ptr<const void> keptLocked(const QByteArray& key, bool& fresh);
    void putLocked(const QByteArray& key, std::shared_ptr<const void> answer, qint64 bytes);

    struct Entry
    {
        QByteArray key;
        std::shared_ptr<const void> answer;
        qint64 bytes = 0;
        qint64 madeMs = 0;
        int pool = 0; // kSmall or kLarge
    };
    enum
    {
        kSmall,
        kLarge
    };
    static qint64 nowMs();
    void dropLocked(QHash<QByteArray, std::list<Entry>::iterator>::const_iterator found);

    mutable std::mutex m_mutex;
    std::condition_variable m_made;
    QSet<QByteArray> m_making;
    qint64 m_budget[2];
    qint64 m_smallAnswer;
    qint64 m_maxAgeMs;
    qint64 m_bytes[2] = {0, 0};
    std::list<Entry> m_order[2]; // by pool, most recently used first
    QHash<QByteArray, std::list<Entry>::iterator> m_byKey;
};

} // namespace dorvant::server
