/*
 * Keeps one open acts database per thread and target, and lists from it the units an account may
 * see, sorted by name.
 */
#include "server/web/Directorate.h"

#include <map>

namespace dorvant::server {

Directorate::Directorate(QString target) : m_target(std::move(target)) {}

ActStore* Directorate::store(QString& error)
{
    // Keyed by the address: the tests run several services in one process.
    thread_local std::map<QString, std::unique_ptr<ActStore>> stores;
    std::unique_ptr<ActStore>& store = stores[m_target];
    // A failed open leaves a null pointer in the map, so the thread's next call tries again.
    if (!store) {
        store = OpenActStore(m_target, StoreMode::Serve, error);
    }
    return store.get();
}

bool Directorate::visibleUnits(const Account& account, QStringList& out, QString& error)
{
    ActStore* s = store(error);
    if (!s) {
        return false;
    }
    std::vector<StoredUnit> units;
    if (!s->units(units)) {
        error = s->error();
        return false;
    }
    // Cleared only after a good read: on failure the caller's list stays as it was.
    out.clear();
    for (const StoredUnit& unit : units) {
        if (account.sees(unit.name)) {
            out.append(unit.name);
        }
    }
    out.sort();
    return true;
}

} // namespace dorvant::server
