#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

namespace dorvant::server {

// Runs `work` on the application's main thread and waits for it: the documents' charts are
// graphics items of the widgets module, which draw only there (from a serving thread they come
// out blank). One at a time, which the document builders need anyway.
template <typename Work> void OnMainThread(Work&& work)
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Work>(work),
                              Qt::BlockingQueuedConnection);
}

} // namespace dorvant::server
