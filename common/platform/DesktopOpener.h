#pragma once

#include <QString>
#include <QUrl>

namespace dorvant {

// The shell's "open": a file or an address in the desktop's program for it. Unlike
// QDesktopServices, which reports only that the opener started, this waits for the
// opener's verdict, so that "no program for this kind of file" reaches the user.
class DesktopOpener
{
public:
    // `program` gets the file or address as its one argument and exits 0 when it opened
    // it. An opener still running after `verdictMs` is taken as a program that opened the
    // file and now works in the foreground (xdg-open without a desktop waits for it); it is
    // left running.
    explicit DesktopOpener(QString program = QStringLiteral("xdg-open"), int verdictMs = 3000);

    // False with a Russian reason in `error` when nothing was opened.
    bool open(const QUrl& url, QString& error) const;

private:
    QString m_program;
    int m_verdictMs;
};

} // namespace dorvant
