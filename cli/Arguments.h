#pragma once

#include "common/text/Dates.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The arguments of one subcommand, read by one set of rules so that every subcommand
// reports the same mistakes the same way.
namespace dorvant::cli {

struct ArgumentRules
{
    QString command;       // as messages name it: "show", "settings show"
    QStringList flags;     // options without a value
    QStringList valued;    // options followed by their value
    int maxPositional = 1; // more positional arguments are refused
    QString usage;
};

struct Arguments
{
    QStringList positional;
    QHash<QString, QString> values;      // the last value of each option
    QHash<QString, QStringList> repeated; // every value of each option, in order
    QSet<QString> flags;
};

// 0 with `out` filled, or the failure exit code after the message was printed.
int readArguments(const QStringList& args, const ArgumentRules& rules, Arguments& out);

// The day given with --today, or today's date when none was given; 0, or the failure exit
// code after the message was printed.
int readToday(const Arguments& parsed, const QString& command, DayNumber& today);

} // namespace dorvant::cli
