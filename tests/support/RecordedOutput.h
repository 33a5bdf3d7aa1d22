#pragma once

#include "editor/word/WordToolkit.h"

// A desktop that only notes which document it was asked to show.
class RecordedOutput : public dorvant::DocumentOutput
{
public:
    bool open(const QString& path, QString&) override
    {
        opened = path;
        return true;
    }
    bool print(const dorvant::DocumentModel&, QString&) override { return false; }
    QString opened;
};
