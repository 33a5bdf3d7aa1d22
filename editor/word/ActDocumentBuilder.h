#pragma once

#include "editor/storage/ActHeader.h"
#include "editor/storage/ActPhotos.h"
#include "editor/storage/DefectEntry.h"
#include "editor/storage/DocumentState.h"
#include "editor/word/DocumentProgress.h"
#include "editor/word/WordToolkit.h"

#include <QString>

#include <functional>

namespace dorvant {

class PhraseTable;

// The object names of the header controls that a refusal puts the focus into.
namespace ActFocus {
inline const QString Chairman = QStringLiteral("Edit4");
inline const QString Station = QStringLiteral("ComboBox2");
inline const QString Date = QStringLiteral("DateEdit1");
} // namespace ActFocus

// Whether an act may be written as a document. A silent refusal has no message.
struct ActDocumentCheck
{
    bool allowed = false;
    QString message; // Russian, empty for a silent refusal
    QString focus;   // object name of the control to correct
};

// The silent refusals (a list collected by an analysis, an empty list), the commission
// and place checks, and an inspection date that must be a whole date before anything is
// built.
ActDocumentCheck CheckActForDocument(const ActHeader& header, const EntryList& entries,
                                     const DocumentState& state);

// The five names capitalised, in the order the window writes them back.
void NormaliseActHeader(ActHeader& header);

// The act's document beside its act: "<acts folder>/ПД-<middle>.doc". The middle part
// comes from the act's file name (after its first "ПД-", without the extension), or from
// the header for an act never saved.
QString ActDocName(const QString& actsFolder, const QString& currentFilePath,
                   const ActHeader& header);

// Station groups of a list: entries whose station differs from the one before them (the
// first compared with the empty text).
int StationGroupCount(const EntryList& entries);

// How a picture file becomes a picture on the page (read, turned upright, scaled to fit
// `maxWidth` × `maxHeight` points and encoded); null with the reason when it cannot be.
using PicturePreparer = std::function<PicturePtr(const QString& path, double maxWidth,
                                                 double maxHeight, QString& problem)>;

// The photos of an act's defects for its document.
struct PhotoAppendix
{
    QString folder;
    std::vector<std::vector<PhotoRecord>> byEntry; // per entry of the act
    PicturePreparer prepare;
    // The day a picture was taken, for its caption; the file's date when unset.
    std::function<QDate(const QString& path)> takenOn;
    // Whether a picture is there to prepare; the file is looked for when unset.
    std::function<bool(const QString& path)> exists;
    // What of the folder could not be read (told to the user, not put into the document).
    QStringList problems;
    // Heights in points as the page renderer lays things out, so that the appendix breaks its
    // pages itself and the .docx and the PDF show the same pages; estimated from the font
    // sizes when unset.
    std::function<double(const Paragraph&, double width)> paragraphHeight;
    std::function<double(const Table&, const TableRow&)> rowHeight;

    bool empty() const;
};

enum class ActDocumentOutcome
{
    Refused,     // silent: nothing was done
    Invalid,     // a check failed: message and focus; nothing was changed
    Built,       // built, saved and shown (or left hidden)
    BuildFailed, // the document could not be made; nothing was saved
    SaveFailed,  // the document file could not be written
    ShowFailed,  // written, but the desktop could not show it
};

struct ActDocumentResult
{
    ActDocumentOutcome outcome = ActDocumentOutcome::Refused;
    QString message;
    QString focus;
    // Where the document is (Built, ShowFailed) or was to be written (SaveFailed).
    QString documentPath;
    // Photos that could not be put into the document, one line each.
    QStringList photoProblems;

    // The document file exists: the act may be saved.
    bool documentWritten() const
    {
        return outcome == ActDocumentOutcome::Built || outcome == ActDocumentOutcome::ShowFailed;
    }
};

// The document of one act through the toolkit: title, introduction, commission,
// defects grouped by station, signatures; saved as `documentPath` and shown or left
// hidden. The header must have passed CheckActForDocument.
ActDocumentResult WriteActDocument(WordApp& app, const ActHeader& header, const EntryList& entries,
                                   const PhraseTable& phrases, const QString& documentPath,
                                   bool visible, DocumentProgress& progress,
                                   const std::function<void()>& informationBeep = {},
                                   const PhotoAppendix* photos = nullptr);

// The whole command behind "В Word" and "На принтер": checks, normalises the header,
// learns the commission, marks the act handled, builds, saves and shows the document.
class ActDocumentBuilder
{
public:
    ActDocumentBuilder(WordApp& app, const PhraseTable& phrases, DocumentProgress& progress)
        : m_app(app), m_phrases(phrases), m_progress(progress)
    {
    }

    QString actsFolder;
    // Where the act will be saved when it has no file yet (a taken name gets a number):
    // its document takes the same name, so that it never replaces another act's document.
    QString newActPath;
    // Called with the normalised header before the document is built; the window writes
    // the names back into its fields and learns the commission from them.
    std::function<void(const ActHeader&)> learnCommission;
    // The information sound made when the document is left hidden.
    std::function<void()> informationBeep;
    // The photos of the act at a path for its document (PhotoAppendixOf, the one place that
    // prepares them); the document has no photos when this is unset.
    std::function<PhotoAppendix(const QString& actPath, const EntryList& entries)> photos;

    // `header` is normalised in place; `state` gets SortColumn 1 and ActHandled. When the
    // document cannot be written, ActHandled gets its old value back so that closing the
    // window still asks about the unsaved act.
    ActDocumentResult run(ActHeader& header, const EntryList& entries, DocumentState& state,
                          bool visible);

private:
    WordApp& m_app;
    const PhraseTable& m_phrases;
    DocumentProgress& m_progress;
};

} // namespace dorvant
