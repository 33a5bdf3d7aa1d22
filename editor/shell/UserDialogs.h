#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace dorvant {

enum class BeepKind
{
    Exclamation,
    Asterisk
};
enum class Answer
{
    Yes,
    No,
    Cancel
};

// Everything modal that the editor shows, and its beeps, behind one interface: the window
// uses QtUserDialogs, GUI tests install RecordingDialogs to read the texts and give answers.
class UserDialogs
{
public:
    // Pictures of ImageList64 for message().
    static constexpr int NoPicture = -1;
    static constexpr int WarningPicture = 0;
    static constexpr int AboutPicture = 1;

    virtual ~UserDialogs() = default;

    virtual void beep(BeepKind kind) = 0;
    // A modal box with one OK button.
    virtual void message(const QString& caption, const QString& text, int picture) = 0;
    // A modal box with Yes, No and Cancel; closing it counts as Cancel.
    virtual Answer question(const QString& caption, const QString& text) = 0;
    // A modal box offering `choices` (the last one cancels): the position of the chosen
    // one, or -1 when the box was closed.
    virtual int choose(const QString& caption, const QString& text, const QStringList& choices) = 0;
    // The general error display: the text of the error that ended a command.
    virtual void error(const QString& text) = 0;
    // One existing file chosen by the user, or an empty text when cancelled. `filter` is in
    // Qt's form, e.g. "Акт КМО (*.cod)".
    virtual QString openFile(const QString& title, const QString& folder,
                             const QString& filter) = 0;
    // Existing files chosen by the user (several at once), or none when cancelled.
    virtual QStringList openFiles(const QString& title, const QString& folder,
                                  const QString& filter) = 0;
    // Pictures for a defect and when they were taken ("до" or "после" the elimination),
    // chosen in one dialog opened in `folder` that proposes the stage `proposeAfter`. No
    // files when cancelled.
    struct PictureChoice
    {
        QStringList files;
        bool after = false;
    };
    virtual PictureChoice openPictures(const QString& title, const QString& folder,
                                       const QString& filter, bool proposeAfter) = 0;
    // A file to write, chosen by the user (`proposed` is the folder and name shown first), or
    // an empty text when cancelled. The dialog asks before an existing file is replaced.
    virtual QString saveFile(const QString& title, const QString& proposed,
                             const QString& filter) = 0;
    // The chosen position in `names` (shown positioned on `current`), or -1 when cancelled.
    virtual int chooseSkin(const QString& title, const QStringList& names, int current) = 0;
    // Asks the desktop to open a file or an address; false with the reason (Russian) when
    // nothing was opened.
    virtual bool openUrl(const QUrl& url, QString& reason) = 0;
};

} // namespace dorvant
