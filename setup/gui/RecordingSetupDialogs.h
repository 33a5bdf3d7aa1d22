#pragma once

#include "setup/gui/SetupDialogs.h"

#include <QList>
#include <QStringList>

namespace dorvant {

// For window tests: keeps every caption and text and answers from a queue (No when empty).
class RecordingSetupDialogs : public SetupDialogs
{
public:
    void beepWarning() override { ++beeps; }
    bool ask(QWidget*, const QString& caption, const QString& text) override
    {
        questions << caption + QLatin1Char('|') + text;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void tell(QWidget*, const QString& caption, const QString& text) override
    {
        messages << caption + QLatin1Char('|') + text;
    }

    QList<bool> answers;
    QStringList questions;
    QStringList messages;
    int beeps = 0;
};

} // namespace dorvant
