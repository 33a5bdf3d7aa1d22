#pragma once

#include <QString>

namespace dorvant {

// What a document builder reports while it works: the window shows it in its status bar,
// dorvant-cli and the tests ignore or record it.
class DocumentProgress
{
public:
    virtual ~DocumentProgress() = default;
    virtual void open(const QString& caption) = 0;
    // 0 to 100.
    virtual void set(int value) = 0;
    virtual void close() = 0;
};

class NoProgress : public DocumentProgress
{
public:
    void open(const QString&) override {}
    void set(int) override {}
    void close() override {}
};

} // namespace dorvant
