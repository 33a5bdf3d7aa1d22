/*
 * Declares the dialogs that really wait for the user. Each call is complete in itself and returns
 * a plain value, so the object keeps no state between calls except the parent pointer.
 */
#pragma once

#include "editor/shell/UserDialogs.h"

class QWidget;

namespace dorvant {

// The real dialogs, modal over the given window.
class QtUserDialogs : public UserDialogs
{
public:
    explicit QtUserDialogs(QWidget* parent) : m_parent(parent) {}

    void beep(BeepKind kind) override;
    void message(const QString& caption, const QString& text, int picture) override;
    Answer question(const QString& caption, const QString& text) override;
    // Returns a position in choices; the last one also stands for Escape.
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

private:
    // Not owned: the object never deletes it, and it must outlive every call that opens a dialog.
    QWidget* m_parent;
};

} // namespace dorvant
