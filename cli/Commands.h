#pragma once

#include "common/text/Dates.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace dorvant {
class JsonStream;
struct ActContent;
struct DamagedAct;
struct EntryCountsResult;
struct PhotoListing;
struct WordApp;
} // namespace dorvant

// One function per subcommand of dorvant-cli. Each gets the arguments after its name,
// prints its own help for --help, and returns the process exit code.
namespace dorvant::cli {

int runPhrases(const QStringList& args);
int runAttach(const QStringList& args);
int runPhotos(const QStringList& args);
int runShow(const QStringList& args);
int runConvert(const QStringList& args);
int runSettings(const QStringList& args);
int runDocument(const QStringList& args);
int runCompose(const QStringList& args);
int runMark(const QStringList& args);
int runAnalyze(const QStringList& args);
int runReport(const QStringList& args);
int runOverdue(const QStringList& args);
int runLate(const QStringList& args);
int runRepeats(const QStringList& args);
int runDue(const QStringList& args);
int runRegister(const QStringList& args);
int runStats(const QStringList& args);
int runSync(const QStringList& args);
int runQuery(const QStringList& args);
int runUser(const QStringList& args);
int runPeople(const QStringList& args);
int runRemind(const QStringList& args);

struct Arguments;

// What `photos --json` prints of an act's photo folder (the act's and the folder's file
// names); the exit code.
int printPhotoListingJson(const QString& actName, const QString& folderName,
                          const PhotoListing& listing);

// Each act file a folder command could not read, on stderr.
void reportDamaged(const std::vector<DamagedAct>& damaged);
// The document that `build` makes saved at -o, and its PDF at --pdf when given; the exit
// code.
int writeDocument(const Arguments& parsed, const std::function<bool(WordApp&)>& build);

// The act as `show --json` prints it, with the status rules for `today`; the exit code.
int printActJson(const ActContent& act, DayNumber today);

} // namespace dorvant::cli
