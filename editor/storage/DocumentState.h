#pragma once

#include <QString>
#include <QtGlobal>

namespace dorvant {

// Marks a list collected from many acts: such a list is never saved.
inline const QString AnalysisSentinel = QStringLiteral("g5w1");

// The editor's one set of flags about the open act.
struct DocumentState
{
    QString CurrentFilePath;
    bool Modified = false;
    bool OrderLocked = false;
    bool ActHandled = false;
    // The entries differ from what their act file holds (composed, deleted, re-sorted, made
    // due or marked since the last save or load): closing or replacing them asks first.
    bool EntriesChanged = false;
    bool InReviewMode = false;
    bool SelectFirstOnShow = true;
    qint32 SkinIndex = 26;
    quint8 SortColumn = 1;
    bool SortDescending = false;
    bool DispatcherMode = false;
};

} // namespace dorvant
