// The start page and every unit's page read before anyone asks: when the service starts and
// whenever a sync has changed the data. A unit's page costs 0.05 to 0.25 s to read (all its
// entries through the dashboard's counter); a hundred units asked for at once by the first
// visitors of a morning kept them waiting for seconds.
#include "server/web/WebApp.h"

namespace dorvant::server {

void WebApp::startReadingAhead()
{
    m_readAhead = std::thread([this] {
        QByteArray read; // the stamp and day last read ahead
        std::unique_lock lock(m_stopMutex);
        while (!m_stopping) {
            lock.unlock();
            readAhead(read);
            lock.lock();
            m_stopChanged.wait_for(lock, std::chrono::seconds(5), [this] { return m_stopping; });
        }
    });
}

void WebApp::stopReadingAhead()
{
    {
        const std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopChanged.notify_all();
    if (m_readAhead.joinable()) {
        m_readAhead.join();
    }
}

bool WebApp::stopping()
{
    const std::lock_guard lock(m_stopMutex);
    return m_stopping;
}

void WebApp::readAhead(QByteArray& read)
{
    QString error;
    ActStore* store = m_directorate.store(error);
    QByteArray stamp;
    if (!store || !store->dataStamp(stamp)) {
        return; // the requests will say why
    }
    const DayNumber day = today();
    stamp += ':' + QByteArray::number(day);
    if (stamp == read) {
        return;
    }
    // The pages as a directorate account asks for them, with their defaults; the same keys
    // as a request's, so that requests find them kept.
    Account everyUnit;
    everyUnit.role = kDirectorateRole;
    QStringList names;
    std::vector<UnitRow> rows;
    if (!m_directorate.visibleUnits(everyUnit, names, error) || names.isEmpty() ||
        !unitRows(names, day, rows, error)) {
        return;
    }
    for (const QString& unit : names) {
        if (stopping()) {
            return;
        }
        QueryRequest query;
        defaultOptions(day, query);
        QByteArray stats;
        if (!unitPageAnswers(unit, query, rows, stats, error)) {
            return;
        }
    }
    read = stamp;
}

} // namespace dorvant::server
