/*
 * Reads a JSON description of a header and a series of presses, then replays the presses without a
 * window. Reading is strict: an unknown field or a wrong type ends it with an error naming the
 * path of the field, and the caller's output is assigned only after everything was accepted.
 * RunPresses then copies the header into one set of composition controls, lays each press over
 * them in turn and calls ComposeDefects, stopping at the first press that fails. Member-pointer
 * tables tie the names, press fields and controls together.
 */
#include "editor/composition/PressJson.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/PanelCaptions.h"
#include "editor/composition/ComposeDefects.h"
#include "editor/storage/JsonFields.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <string_view>

namespace dorvant {

namespace {

// The range of the kilometre box.
constexpr int kLowestKilometre = 0;
constexpr int kHighestKilometre = 999;

// The texts of the place row and of the additional defect, by their names in a press.
struct PressTextField
{
    const char* name;
    // Unset means that the press does not mention the text, which differs from an empty text that
    // clears the control.
    std::optional<QByteArray> Press::*member;
    QByteArray CompositionControls::*control;
};
// Used by ReadPressJson to find the member for a name and by ApplyPress to find the control for a
// member.
constexpr PressTextField kPressTexts[] = {
    {"Edit1", &Press::Edit1, &CompositionControls::Edit1},
    {"ComboBox4", &Press::ComboBox4, &CompositionControls::ComboBox4},
    {"ComboBox41", &Press::ComboBox41, &CompositionControls::ComboBox41},
    {"ComboBox17", &Press::ComboBox17, &CompositionControls::ComboBox17},
    {"ComboBox_Dop", &Press::ComboBox_Dop, &CompositionControls::ComboBox_Dop},
    {"ComboBox_DD", &Press::ComboBox_DD, &CompositionControls::ComboBox_DD},
};

// The header texts that are composition controls, by their fields in the act header.
struct HeaderControl
{
    QByteArray ActHeader::*field;
    QByteArray CompositionControls::*control;
};
// Walked in both directions, so each field needs a control of its own. Header fields that are not
// listed here never pass through the controls.
constexpr HeaderControl kHeaderControls[] = {
    {&ActHeader::InspectionDate, &CompositionControls::DateEdit1},
    {&ActHeader::SectionNo, &CompositionControls::ComboBoxNO},
    {&ActHeader::Station, &CompositionControls::ComboBox2},
    {&ActHeader::ForemanName, &CompositionControls::Edit6},
    {&ActHeader::ChairmanName, &CompositionControls::Edit4},
    {&ActHeader::Member1Name, &CompositionControls::ComboBox7},
    {&ActHeader::Member2Name, &CompositionControls::ComboBox8},
};

// Every check box of the two panels has a caption in the caption data.
bool isPanelCheckBox(std::string_view name)
{
    // Captions exist for radio boxes, labels and groups too, so the prefix test keeps those names
    // out.
    if (!name.starts_with("CheckBox")) {
        return false;
    }
    const auto captions = PanelCaptions();
    // With a string_view on the left the comparison is by characters and not by pointer.
    return std::any_of(captions.begin(), captions.end(),
                       [name](const ControlCaption& entry) { return name == entry.name; });
}

bool isPanelTextControl(std::string_view name)
{
    const auto controls = PanelTextControls();
    return std::any_of(controls.begin(), controls.end(),
                       [name](const char* control) { return name == control; });
}

// Press fields, and the kilometre within the range of its box.
class Reader : public JsonFields
{
public:
    using JsonFields::JsonFields;

    bool kilometre(const QJsonValue& value, const QString& field, int& out)
    {
        qint64 number = 0;
        if (!whole(value, field, kLowestKilometre, kHighestKilometre, number)) {
            return false;
        }
        // The range check limits the number to 0 to 999, so the cast cannot lose anything.
        out = static_cast<int>(number);
        return true;
    }
};

// Names are added to `out` as they are checked, so after a failure it may hold some of them.
// ReadPressJson passes its local press, which is then dropped.
bool readTicked(Reader& reader, const QJsonValue& value, const QString& field, Press& out)
{
    QJsonArray names;
    if (!reader.array(value, field, names)) {
        return false;
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Gives paths such as "presses[0].ticked[2]".
        const QString itemField = QStringLiteral("%1[%2]").arg(field).arg(i);
        if (!names[i].isString()) {
            return reader.wrongType(itemField, names[i], QStringLiteral("имя флажка (строка)"));
        }
        const QString name = names[i].toString();
        const std::string key = name.toStdString();
        // These names would fail the check box test below anyway; testing them first gives a
        // message that points to the RadioBox72 field.
        if (key == "RadioBox71" || key == "RadioBox72") {
            return reader.fail(itemField, QStringLiteral("«%1» не флажок; выбор «Заменить» "
                                                         "задаётся полем RadioBox72: true")
                                              .arg(name));
        }
        if (!isPanelCheckBox(key)) {
            return reader.fail(itemField, QStringLiteral("на панелях нет флажка «%1»").arg(name));
        }
        out.ticked.insert(key);
    }
    return true;
}

// The keys must be names from PanelTextControls, and an unknown one is answered with the full list
// of them. As in readTicked, `out` may be partly filled after a failure.
bool readTexts(Reader& reader, const QJsonValue& value, const QString& field, Press& out)
{
    QJsonObject texts;
    if (!reader.object(value, field, texts)) {
        return false;
    }
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const QString itemField = field + QLatin1Char('.') + it.key();
        const std::string key = it.key().toStdString();
        if (!isPanelTextControl(key)) {
            QStringList known;
            for (const char* name : PanelTextControls()) {
                known << QString::fromLatin1(name);
            }
            return reader.fail(itemField, QStringLiteral("на панелях нет поля «%1»; поля: %2")
                                              .arg(it.key(), known.join(QStringLiteral(", "))));
        }
        QByteArray text;
        if (!reader.text(it.value(), itemField, text)) {
            return false;
        }
        out.texts.insert_or_assign(key, text);
    }
    return true;
}

} // namespace

// Every field is optional, so an empty object is a valid press that changes no control. `where` is
// the path of the press and starts the path in each error.
bool ReadPressJson(const QJsonObject& json, const QString& where, Press& out, QString& error)
{
    Reader reader(error);
    Press press;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QString key = it.key();
        const QString field = where + QLatin1Char('.') + key;
        const auto text = std::find_if(
            std::begin(kPressTexts), std::end(kPressTexts),
            [&key](const PressTextField& entry) { return key == QLatin1String(entry.name); });
        if (text != std::end(kPressTexts)) {
            QByteArray value;
            if (!reader.text(it.value(), field, value)) {
                return false;
            }
            press.*(text->member) = value;
        } else if (key == QLatin1String("SpinEdit1")) {
            int kilometre = 0;
            if (!reader.kilometre(it.value(), field, kilometre)) {
                return false;
            }
            press.SpinEdit1 = kilometre;
        } else if (key == QLatin1String("RadioBox72")) {
            // Checked by hand so that a number or a string is refused; a false is kept as a given
            // value and not as an absent one.
            if (!it.value().isBool()) {
                return reader.wrongType(field, it.value(), QStringLiteral("true или false"));
            }
            press.RadioBox72 = it.value().toBool();
        } else if (key == QLatin1String("ticked")) {
            if (!readTicked(reader, it.value(), field, press)) {
                return false;
            }
        } else if (key == QLatin1String("texts")) {
            if (!readTexts(reader, it.value(), field, press)) {
                return false;
            }
        } else {
            // The names are written out here, so a new entry in kPressTexts has to be added to
            // this message as well.
            return reader.fail(field, QStringLiteral("неизвестное поле нажатия; поля: Edit1, "
                                                     "SpinEdit1, ComboBox4, ComboBox41, "
                                                     "ComboBox17, ticked, RadioBox72, texts, "
                                                     "ComboBox_Dop, ComboBox_DD"));
        }
    }
    // Reached only when every field was accepted, so `out` keeps its old value after an error.
    out = std::move(press);
    return true;
}

// Both header and presses must be present, though each may be empty. Unknown top-level fields are
// refused before either is read, so a misspelt name is reported as unknown and not as a missing
// field.
bool ReadComposeInput(const QJsonObject& json, DayNumber today, ComposeInput& out, QString& error)
{
    Reader reader(error);
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() != QLatin1String("header") && it.key() != QLatin1String("presses")) {
            return reader.fail(it.key(),
                               QStringLiteral("неизвестное поле; ожидаются header и presses"));
        }
    }
    ComposeInput input;
    // Set before the header is read, so that an inspection date given there replaces today's.
    input.header.InspectionDate = shortDateBytes(today);

    QJsonObject header;
    if (!json.contains(QLatin1String("header"))) {
        return reader.fail(QStringLiteral("header"), QStringLiteral("поле отсутствует"));
    }
    if (!reader.object(json.value(QLatin1String("header")), QStringLiteral("header"), header)) {
        return false;
    }
    for (auto it = header.begin(); it != header.end(); ++it) {
        const QString field = QStringLiteral("header.") + it.key();
        int index = 0;
        // The search ends at FieldCount for an unknown name; otherwise `index` is also the
        // position under which the value is stored.
        while (index < ActHeader::FieldCount &&
               it.key() != QLatin1String(ActHeader::fieldName(index))) {
            ++index;
        }
        if (index == ActHeader::FieldCount) {
            QStringList known;
            for (int i = 0; i < ActHeader::FieldCount; ++i) {
                known << QLatin1String(ActHeader::fieldName(i));
            }
            return reader.fail(field, QStringLiteral("неизвестное поле заголовка; поля: %1")
                                          .arg(known.join(QStringLiteral(", "))));
        }
        // Writes directly into the local header, which is discarded if a later field fails.
        if (!reader.text(it.value(), field, input.header.field(index))) {
            return false;
        }
    }

    QJsonArray presses;
    if (!json.contains(QLatin1String("presses"))) {
        return reader.fail(QStringLiteral("presses"), QStringLiteral("поле отсутствует"));
    }
    if (!reader.array(json.value(QLatin1String("presses")), QStringLiteral("presses"), presses)) {
        return false;
    }
    for (qsizetype i = 0; i < presses.size(); ++i) {
        const QString where = QStringLiteral("presses[%1]").arg(i);
        QJsonObject object;
        Press press;
        // The object check has to come first, since ReadPressJson works on the object it fills.
        if (!reader.object(presses[i], where, object) ||
            !ReadPressJson(object, where, press, error)) {
            return false;
        }
        input.presses.push_back(std::move(press));
    }
    out = std::move(input);
    return true;
}

void HeaderToControls(const ActHeader& header, CompositionControls& controls)
{
    for (const HeaderControl& entry : kHeaderControls) {
        controls.*(entry.control) = header.*(entry.field);
    }
}

void ControlsToHeader(const CompositionControls& controls, ActHeader& header)
{
    for (const HeaderControl& entry : kHeaderControls) {
        header.*(entry.field) = controls.*(entry.control);
    }
}

// Writes only what the press mentions, so other controls keep what they held before. Boxes are
// only ever ticked here, never unticked, because a press lists just the ticked ones.
void ApplyPress(const Press& press, CompositionControls& controls)
{
    for (const PressTextField& entry : kPressTexts) {
        if (const std::optional<QByteArray>& text = press.*(entry.member)) {
            controls.*(entry.control) = *text;
        }
    }
    if (press.SpinEdit1) {
        controls.SpinEdit1 = *press.SpinEdit1;
    }
    for (const std::string& name : press.ticked) {
        controls.panels.setTicked(name, true);
    }
    // An explicit false is applied as well, which lets a later press take back the choice of an
    // earlier one.
    if (press.RadioBox72) {
        controls.panels.RadioBox72 = *press.RadioBox72;
    }
    for (const auto& [name, text] : press.texts) {
        controls.panels.setText(name, text);
    }
}

// A failure is reported in the result and not thrown for the two cases handled here, an outcome
// that is not composed and an invalid date. Without presses the result has no entries from this
// loop.
PressRunResult RunPresses(const ComposeInput& input)
{
    PressRunResult result;
    // Carries over the header fields that have no control; those that have one are written again
    // at the end.
    result.act.header = input.header;
    // Controls, working entry and document state are declared outside the loop, so that each press
    // starts from what the one before left, as successive presses in one window would.
    CompositionControls controls;
    HeaderToControls(input.header, controls);
    DefectEntry current;
    DocumentState state;
    for (const Press& press : input.presses) {
        ApplyPress(press, controls);
        try {
            const ComposeOutcome outcome =
                ComposeDefects(controls, current, result.act.entries, state);
            // Leaving the loop keeps the entries already in the act and skips the remaining
            // presses.
            if (!outcome.composed) {
                result.failed = true;
                result.message = fromCp1251(outcome.message);
                result.focus = outcome.focus;
                break;
            }
        } catch (const InvalidDateError& invalid) {
            // The station was normalised before the date was read, as the window shows it.
            result.failed = true;
            result.message = invalid.message();
            result.focus = nullptr;
            break;
        }
        // Counts completed presses only: when the second of three fails, the result is 1, which is
        // also the zero-based index of the failed press.
        ++result.pressesDone;
    }
    // Runs after a failure too, since both breaks lead here, so the header shows the controls as
    // the last attempted press left them.
    ControlsToHeader(controls, result.act.header);
    return result;
}

} // namespace dorvant
