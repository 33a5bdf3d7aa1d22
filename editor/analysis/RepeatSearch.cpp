#include "editor/analysis/RepeatSearch.h"

#include "editor/storage/EntryRules.h"

#include <QHash>

namespace dorvant {

namespace {

// An entry as a hash key: hashed and compared on the fields SameDefect looks at, without
// copying any text.
struct DefectKey
{
    const DefectEntry* entry;

    bool operator==(const DefectKey& other) const { return SameDefect(*entry, *other.entry); }
};

size_t hashDefect(const DefectEntry& e, size_t seed)
{
    const QByteArray& last = e.PhraseCode == 0 ? e.FreeText.text() : e.SectionNo.text();
    return qHashMulti(seed, e.Place.text(), e.PhraseCode, e.Station.text(), last);
}

size_t qHash(const DefectKey& key, size_t seed = 0)
{
    return hashDefect(*key.entry, seed);
}

} // namespace

size_t qHash(const RepeatCounter::Key& key, size_t seed)
{
    return hashDefect(*key.entry, seed);
}

void RepeatCounter::add(const DefectEntry& entry, qint64 tag)
{
    Defect* defect = m_byKey.value(Key{&entry}, nullptr);
    if (!defect) {
        m_defects.push_back(Defect{entry, {}});
        defect = &m_defects.back();
        // Keyed by the stored copy: the caller's entry does not stay.
        m_byKey.insert(Key{&defect->entry}, defect);
    }
    std::vector<Occurrence>& seen = defect->occurrences;
    // The text is made of compared fields but for a phrase completed by a free text: then
    // every occurrence reads as the first.
    if (!seen.empty() && (entry.PhraseCode == 0 || !usesFreeText(entry.PhraseCode))) {
        seen.push_back({tag, entry.Deadline, seen.front().text});
        return;
    }
    QByteArray text = DefectText(entry, m_phrases);
    // Occurrences of one defect mostly read alike: they share the text's bytes.
    if (!seen.empty() && seen.back().text == text) {
        text = seen.back().text;
    }
    seen.push_back({tag, entry.Deadline, std::move(text)});
}

bool SameDefect(const DefectEntry& a, const DefectEntry& b)
{
    if (a.Place.text() != b.Place.text() || a.PhraseCode != b.PhraseCode ||
        a.Station.text() != b.Station.text()) {
        return false;
    }
    return a.PhraseCode == 0 ? a.FreeText.text() == b.FreeText.text()
                             : a.SectionNo.text() == b.SectionNo.text();
}

RepeatSearchResult FindRepeats(const EntryList& entries)
{
    RepeatSearchResult result;
    std::vector<std::vector<int>> all;
    QHash<DefectKey, int> groupOf;
    groupOf.reserve(static_cast<qsizetype>(entries.size()));
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const DefectKey key{&entries[static_cast<std::size_t>(i)]};
        auto at = groupOf.constFind(key);
        if (at == groupOf.constEnd()) {
            at = groupOf.insert(key, static_cast<int>(all.size()));
            all.emplace_back();
        }
        all[static_cast<std::size_t>(*at)].push_back(i);
    }
    result.distinct = static_cast<int>(all.size());
    for (auto& group : all) {
        if (group.size() >= 2) {
            result.groups.push_back(std::move(group));
        }
    }
    return result;
}

} // namespace dorvant
