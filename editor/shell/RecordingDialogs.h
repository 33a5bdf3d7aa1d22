#pragma once

#include "editor/shell/UserDialogs.h"

#include <deque>
#include <vector>

namespace dorvant {

// The dialogs of GUI tests: nothing is shown, every box is recorded, and the answers come
// from queues filled by the test. An empty queue answers as a user who cancels.
class RecordingDialogs : public UserDialogs
{
public:
    enum class Kind
    {
        Message,
        Question,
        Error,
        OpenFile,
        SaveFile,
        SkinChooser,
        Url,
        Choice
    };

    struct Shown
    {
        Kind kind;
        QString caption; // the caption or title
        QString text;    // the text; the folder of an open dialog; the address of a URL
        int picture = NoPicture;
        QStringList items; // the skin names; the filter of an open dialog, then the stage it
                           // proposed ("до", "после") for pictures
        int current = -1;  // the position a skin chooser was shown on
    };

    void beep(BeepKind kind) override;
    void message(const QString& caption, const QString& text, int picture) override;
    Answer question(const QString& caption, const QString& text) override;
    int choose(const QString& caption, const QString& text, const QStringList& choices) override;
    void error(const QString& text) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter) override;
    QStringList openFiles(const QString& title, const QString& folder,
                          const QString& filter) override;
    PictureChoice openPictures(const QString& title, const QString& folder, const QString& filter,
                               bool proposeAfter) override;
    QString saveFile(const QString& title, const QString& proposed, const QString& filter) override;
    int chooseSkin(const QString& title, const QStringList& names, int current) override;
    bool openUrl(const QUrl& url, QString& reason) override;

    // The texts of the boxes of one kind, in the order shown.
    QStringList texts(Kind kind) const;
    int count(Kind kind) const;
    void clear();

    std::vector<Shown> shown;
    std::vector<BeepKind> beeps;
    std::deque<Answer> answers;        // for question(); Cancel when empty
    std::deque<QString> files;         // for openFile(); cancelled when empty
    std::deque<QStringList> fileLists; // for openFiles() and openPictures(); cancelled when empty
    std::deque<bool> stages;           // for openPictures(): "после"; the proposal when empty
    std::deque<QString> saveFiles;     // for saveFile(); cancelled when empty
    std::deque<int> skinChoices;       // for chooseSkin(); cancelled when empty
    std::deque<int> choices;           // for choose(); closed (-1) when empty
    bool urlsOpen = true;              // what openUrl() reports
    QString urlFailure = QStringLiteral("Нет программы для таких файлов."); // its reason
};

} // namespace dorvant
