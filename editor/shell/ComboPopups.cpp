#include "editor/shell/ComboPopups.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace dorvant {

namespace {

class PopupHideHook : public QObject
{
public:
    PopupHideHook(QWidget* popup, QObject* context, std::function<void()> closeUp)
        : QObject(popup), m_context(context), m_closeUp(std::move(closeUp))
    {
        popup->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            // The popup hides before the box takes the chosen item: run after that.
            QMetaObject::invokeMethod(
                m_context,
                [context = QPointer<QObject>(m_context), closeUp = m_closeUp] {
                    if (context) {
                        closeUp();
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QObject* m_context;
    std::function<void()> m_closeUp;
};

} // namespace

void OnComboCloseUp(QComboBox* box, QObject* context, std::function<void()> closeUp)
{
    // The list's frame is the popup window; asking for the view makes it.
    QWidget* popup = box->view()->window();
    new PopupHideHook(popup, context, std::move(closeUp));
}

PopupEnterGuard::PopupEnterGuard(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool PopupEnterGuard::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !QApplication::activePopupWidget()) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Accepted: no shortcut runs, and the popup still gets the key.
        event->accept();
    }
    return false;
}

} // namespace dorvant
