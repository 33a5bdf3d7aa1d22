/*
 * Changes the items of a combo box while its signals are blocked, and a guard object puts the text
 * of an editable box back afterwards.
 */
#include "editor/shell/ComboItems.h"

#include <QCollator>
#include <QComboBox>
#include <QLocale>

namespace dorvant {

namespace {

const QCollator& listCollator()
{
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Russian, QLocale::Russia)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Restores the shown text after the list changed under it.
class KeepText
{
public:
    explicit KeepText(QComboBox* box) : m_box(box), m_text(box->currentText()) {}
    ~KeepText()
    {
        if (m_box->isEditable()) {
            if (m_box->currentText() != m_text) {
                // Selecting an index also replaces the edit text, so the saved text is written
                // last; without a matching item the index becomes -1.
                m_box->setCurrentIndex(m_box->findText(m_text, Qt::MatchExactly));
                m_box->setEditText(m_text);
            }
        }
    }

private:
    QComboBox* m_box;
    QString m_text;
};

} // namespace

bool IsSortedCombo(const QComboBox* box)
{
    return box->property("sorted").toBool();
}

void AddComboItem(QComboBox* box, const QString& text)
{
    // Declared before the guard and so destroyed after it: restoring the text stays silent too.
    const QSignalBlocker quiet(box);
    const KeepText keep(box);
    int position = box->count();
    if (IsSortedCombo(box)) {
        const QCollator& collator = listCollator();
        position = 0;
        // Passing over equal items puts a new one behind those that compare the same.
        while (position < box->count() && collator.compare(box->itemText(position), text) <= 0) {
            ++position;
        }
    }
    box->insertItem(position, text);
}

void ClearComboItems(QComboBox* box)
{
    const QSignalBlocker quiet(box);
    const KeepText keep(box);
    box->clear();
}

} // namespace dorvant
