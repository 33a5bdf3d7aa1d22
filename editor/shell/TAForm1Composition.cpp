// "Далее" in act editing mode and the interlocks of the turnout and track panels.
#include "editor/shell/TAForm1.h"

#include "common/text/Cp1251.h"
#include "editor/composition/ComposeDefects.h"
#include "editor/composition/CompositionState.h"

#include "ui_TAForm1.h"

namespace dorvant {

namespace {

QByteArray textOf(const QLineEdit* edit)
{
    return toCp1251(edit->text());
}
QByteArray textOf(const QComboBox* box)
{
    return toCp1251(box->currentText());
}

// Writes only what differs, so that an unchanged box keeps its selection and cursor.
void setText(QLineEdit* edit, const QByteArray& text)
{
    const QString value = fromCp1251(text);
    if (edit->text() != value) {
        edit->setText(value);
    }
}

void setText(QComboBox* box, const QByteArray& text)
{
    const QString value = fromCp1251(text);
    if (box->currentText() == value) {
        return;
    }
    // An item of the list is selected as such; any other text is typed in.
    box->setCurrentIndex(box->findText(value, Qt::MatchExactly));
    if (box->isEditable()) {
        box->setEditText(value);
    }
}

CompositionControls readControls(const Ui::TAForm1& ui)
{
    CompositionControls c;
    c.DateEdit1 = textOf(ui.DateEdit1);
    c.ComboBoxNO = textOf(ui.ComboBoxNO);
    c.ComboBox2 = textOf(ui.ComboBox2);
    c.Edit6 = textOf(ui.Edit6);
    c.Edit4 = textOf(ui.Edit4);
    c.ComboBox7 = textOf(ui.ComboBox7);
    c.ComboBox8 = textOf(ui.ComboBox8);
    c.Edit1 = textOf(ui.Edit1);
    c.SpinEdit1 = ui.SpinEdit1->value();
    c.ComboBox4 = textOf(ui.ComboBox4);
    c.ComboBox41 = textOf(ui.ComboBox41);
    c.ComboBox17 = textOf(ui.ComboBox17);
    c.ComboBox_Dop = textOf(ui.ComboBox_Dop);
    c.ComboBox_DD = textOf(ui.ComboBox_DD);
    ui.GroupBox_Str->readState(c.panels);
    ui.GroupBox_Put->readState(c.panels);
    return c;
}

void writeHeader(Ui::TAForm1& ui, const CompositionControls& c)
{
    setText(ui.ComboBox2, c.ComboBox2);
    setText(ui.Edit6, c.Edit6);
    setText(ui.Edit4, c.Edit4);
    setText(ui.ComboBox7, c.ComboBox7);
    setText(ui.ComboBox8, c.ComboBox8);
}

void writeComposition(Ui::TAForm1& ui, const CompositionControls& c)
{
    setText(ui.Edit1, c.Edit1);
    if (ui.SpinEdit1->value() != c.SpinEdit1) {
        ui.SpinEdit1->setValue(c.SpinEdit1);
    }
    setText(ui.ComboBox4, c.ComboBox4);
    setText(ui.ComboBox41, c.ComboBox41);
    setText(ui.ComboBox17, c.ComboBox17);
    setText(ui.ComboBox_Dop, c.ComboBox_Dop);
    setText(ui.ComboBox_DD, c.ComboBox_DD);
    // Unticking runs the panels' interlock handlers.
    ui.GroupBox_Str->writeState(c.panels);
    ui.GroupBox_Put->writeState(c.panels);
}

} // namespace

void TAForm1::ConnectCompositionHandlers()
{
    // The panels connect their own boxes to their interlock handlers, so that the handlers
    // also run when a reset unticks a box; the window's slots of the same names forward to
    // them.
}

void TAForm1::ComposeDefects()
{
    CompositionControls controls = readControls(*ui);
    ComposeHooks hooks;
    hooks.learnExtraDefect = [this](const QByteArray& text, DayNumber deadline,
                                    DayNumber inspection) {
        LearnExtraDefect(text, deadline, inspection);
    };
    hooks.setRowCount = [this] { SetRowCount(); };

    ComposeOutcome outcome;
    try {
        outcome = dorvant::ComposeDefects(controls, m_currentEntry, m_entries, m_state, hooks);
    } catch (const InvalidDateError&) {
        // The station was normalised before the date was read. The date is refused as
        // every command that needs it refuses it.
        writeHeader(*ui, controls);
        RefuseInspectionDate(InspectionDateProblem(controls.DateEdit1));
        return;
    }
    if (!outcome.composed) {
        MessageBoxHelper(outcome.message, true);
    } else {
        writeHeader(*ui, controls);
        writeComposition(*ui, controls);
    }
    if (outcome.focus != nullptr) {
        if (QWidget* target = findChild<QWidget*>(QString::fromLatin1(outcome.focus))) {
            target->setFocus();
        }
    }
}

void TAForm1::ResetCompositionPanel(bool focusPlace)
{
    CompositionControls controls = readControls(*ui);
    const char* focus = dorvant::ResetCompositionPanel(controls, focusPlace);
    writeComposition(*ui, controls);
    if (focus != nullptr) {
        ui->Edit1->setFocus();
    }
}

void TAForm1::CheckBox134Click()
{
    ui->GroupBox_Str->CheckBox134Click();
}

void TAForm1::CheckBox73Click()
{
    ui->GroupBox_Put->CheckBox73Click();
}

void TAForm1::RadioBox71Click()
{
    ui->GroupBox_Put->RadioBox71Click();
}

void TAForm1::RadioBox72Click()
{
    ui->GroupBox_Put->RadioBox72Click();
}

void TAForm1::CheckBox76Click()
{
    ui->GroupBox_Put->CheckBox76Click();
}

void TAForm1::CheckBox78Click()
{
    ui->GroupBox_Put->CheckBox78Click();
}

void TAForm1::CheckBox311Click()
{
    ui->GroupBox_Put->CheckBox311Click();
}

} // namespace dorvant
