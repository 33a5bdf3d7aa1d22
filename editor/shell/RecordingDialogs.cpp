/*
 * Replaces waiting for a user with two steps: a call appends what it was asked to the record, then
 * takes its answer from the front of the matching queue. Nothing blocks, so a test must fill the
 * queues before it triggers the code that asks.
 */
#include "editor/shell/RecordingDialogs.h"

#include <algorithm>

namespace dorvant {

namespace {
// The value is copied out before pop_front() destroys the element. An empty queue is no error and
// gives whenEmpty.
template <typename T> T takeFront(std::deque<T>& queue, const T& whenEmpty)
{
    if (queue.empty()) {
        return whenEmpty;
    }
    T value = queue.front();
    queue.pop_front();
    return value;
}
} // namespace

void RecordingDialogs::beep(BeepKind kind)
{
    // Beeps have a list of their own, so their order relative to the boxes is not recorded.
    beeps.push_back(kind);
}

void RecordingDialogs::message(const QString& caption, const QString& text, int picture)
{
    shown.push_back({Kind::Message, caption, text, picture, {}, -1});
}

Answer RecordingDialogs::question(const QString& caption, const QString& text)
{
    shown.push_back({Kind::Question, caption, text, NoPicture, {}, -1});
    return takeFront(answers, Answer::Cancel);
}

int RecordingDialogs::choose(const QString& caption, const QString& text,
                             const QStringList& offered)
{
    shown.push_back({Kind::Choice, caption, text, NoPicture, offered, -1});
    return takeFront(choices, -1);
}

void RecordingDialogs::error(const QString& text)
{
    // The caption stays empty, as the caller passes none.
    shown.push_back({Kind::Error, QString(), text, NoPicture, {}, -1});
}

QString RecordingDialogs::openFile(const QString& title, const QString& folder,
                                   const QString& filter)
{
    shown.push_back({Kind::OpenFile, title, folder, NoPicture, {filter}, -1});
    return takeFront(files, QString());
}

QStringList RecordingDialogs::openFiles(const QString& title, const QString& folder,
                                        const QString& filter)
{
    // Recorded under the same kind as openFile, so count(Kind::OpenFile) covers both, and the
    // picture dialog too.
    shown.push_back({Kind::OpenFile, title, folder, NoPicture, {filter}, -1});
    return takeFront(fileLists, QStringList());
}

UserDialogs::PictureChoice RecordingDialogs::openPictures(const QString& title,
                                                          const QString& folder,
                                                          const QString& filter, bool proposeAfter)
{
    shown.push_back({Kind::OpenFile,
                     title,
                     folder,
                     NoPicture,
                     {filter, proposeAfter ? QStringLiteral("после") : QStringLiteral("до")},
                     -1});
    PictureChoice choice;
    choice.files = takeFront(fileLists, QStringList());
    // A stage is taken even when the file list is empty, so a cancelled call also uses up a queued
    // stage.
    choice.after = takeFront(stages, proposeAfter);
    return choice;
}

QString RecordingDialogs::saveFile(const QString& title, const QString& proposed,
                                   const QString& filter)
{
    shown.push_back({Kind::SaveFile, title, proposed, NoPicture, {filter}, -1});
    return takeFront(saveFiles, QString());
}

int RecordingDialogs::chooseSkin(const QString& title, const QStringList& names, int current)
{
    // The text is empty here; the names are in items and the preselected position in current.
    shown.push_back({Kind::SkinChooser, title, QString(), NoPicture, names, current});
    return takeFront(skinChoices, -1);
}

bool RecordingDialogs::openUrl(const QUrl& url, QString& reason)
{
    shown.push_back({Kind::Url, QString(), url.toString(), NoPicture, {}, -1});
    // The reason is written only on failure; on success the caller's string is left untouched.
    if (!urlsOpen) {
        reason = urlFailure;
    }
    return urlsOpen;
}

QStringList RecordingDialogs::texts(Kind kind) const
{
    QStringList out;
    for (const Shown& s : shown) {
        if (s.kind == kind) {
            out << s.text;
        }
    }
    return out;
}

int RecordingDialogs::count(Kind kind) const
{
    return int(std::count_if(shown.begin(), shown.end(),
                             [kind](const Shown& s) { return s.kind == kind; }));
}

void RecordingDialogs::clear()
{
    // Only the records go. Queued answers and the URL settings stay: with two answers queued and
    // one used, the second still waits after this call.
    shown.clear();
    beeps.clear();
}

} // namespace dorvant
