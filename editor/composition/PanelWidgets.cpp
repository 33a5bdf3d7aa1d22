/*
 * Moves data between the Qt widgets of a panel and the plain PanelState, matching the two by
 * object name. Captions and drop-down items come from the catalogue, and texts change between
 * Unicode in the widgets and Windows-1251 in the state. Names that a panel does not have are
 * skipped, which lets one catalogue and one state serve several panels.
 */
#include "editor/composition/PanelWidgets.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/PanelCaptions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace dorvant {

namespace {

// findChild searches descendants only, so the panel itself is tested first. Null when nothing has
// the name.
QWidget* control(const QWidget* panel, const QString& name)
{
    if (panel->objectName() == name) {
        return const_cast<QWidget*>(panel);
    }
    return panel->findChild<QWidget*>(name);
}

// Any other widget type, and null, gives an empty text.
QString textOf(const QWidget* widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
        return box->currentText();
    }
    return QString();
}

void setTextOf(QWidget* widget, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
        const int index = box->findText(text, Qt::MatchExactly);
        // The index is -1 when the text is not among the items; the edit text set next still shows
        // it in an editable box.
        box->setCurrentIndex(index);
        box->setEditText(text);
    }
}

} // namespace

void ApplyCaptionData(QWidget* panel)
{
    for (const ControlCaption& entry : PanelCaptions()) {
        QWidget* widget = control(panel, QString::fromLatin1(entry.name));
        const QString caption = QString::fromUtf8(entry.caption);
        // For a name of another panel `widget` is null, and then all three casts fail and nothing
        // is set.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(caption);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(caption);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            group->setTitle(caption);
        }
    }
    for (auto* box : panel->findChildren<QComboBox*>()) {
        const auto items = PanelItems(box->objectName().toLatin1().constData());
        if (items.empty()) {
            continue;
        }
        // Keeps a repeated call from adding the items twice.
        box->clear();
        for (const char* item : items) {
            box->addItem(QString::fromUtf8(item));
        }
        // An editable box starts empty, not on its first item.
        box->setCurrentIndex(-1);
        box->clearEditText();
    }
}

void ReadPanelState(const QWidget* panel, PanelState& state)
{
    for (const auto* button : panel->findChildren<QAbstractButton*>()) {
        // Unnamed buttons have no key in the state.
        if (button->isCheckable() && !button->objectName().isEmpty()) {
            state.setTicked(button->objectName().toStdString(), button->isChecked());
        }
    }
    for (const char* name : PanelTextControls()) {
        if (const QWidget* widget = control(panel, QString::fromLatin1(name))) {
            state.setText(name, toCp1251(textOf(widget)));
        }
    }
}

void WritePanelState(QWidget* panel, const PanelState& state)
{
    for (auto* button : panel->findChildren<QAbstractButton*>()) {
        const std::string name = button->objectName().toStdString();
        // Setting the selected radio box unselects the other one.
        if (button->isCheckable() && !name.empty() && state.isTicked(name)) {
            button->setChecked(true);
        }
    }
    // A second pass, after every ticked button has been set. Auto-exclusive buttons are left out
    // because Qt does not let the checked one of a group be unchecked directly; ticking its
    // partner does that.
    for (auto* button : panel->findChildren<QAbstractButton*>()) {
        const std::string name = button->objectName().toStdString();
        if (button->isCheckable() && !name.empty() && !state.isTicked(name) &&
            !button->autoExclusive()) {
            button->setChecked(false);
        }
    }
    for (const char* name : PanelTextControls()) {
        if (QWidget* widget = control(panel, QString::fromLatin1(name))) {
            setTextOf(widget, fromCp1251(state.text(name)));
        }
    }
}

} // namespace dorvant
