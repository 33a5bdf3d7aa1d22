#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <cstdio>
#include <memory>
#include <vector>

class QIODevice;

namespace dorvant {

// JSON written as it is produced, laid out byte for byte as QJsonDocument::Indented lays
// out the same document, without building the document first. QJsonObject keeps its keys
// sorted, so callers give the keys of every object in that order (code-unit order).
//
//     JsonStream json(stdout);
//     json.beginObject().key("Counts").beginObject().key("Total").integer(3).endObject();
//     json.endObject();
//     json.flush();
class JsonStream
{
public:
    // Into memory: `out` grows as the document is written.
    explicit JsonStream(QByteArray& out);
    // Through a buffer of its own into a stdio stream or a device (opened for writing).
    explicit JsonStream(std::FILE* file);
    explicit JsonStream(QIODevice* device);
    ~JsonStream();
    JsonStream(const JsonStream&) = delete;
    JsonStream& operator=(const JsonStream&) = delete;

    JsonStream& beginObject();
    JsonStream& endObject();
    JsonStream& beginArray();
    JsonStream& endArray();
    // The next value belongs to this key of the open object.
    JsonStream& key(const char* latin1);
    JsonStream& key(QStringView key);

    JsonStream& string(QStringView text);
    // A Windows-1251 text, written as Unicode without converting it first.
    JsonStream& cp1251(QByteArrayView text);
    // Several Windows-1251 pieces as one string.
    JsonStream& cp1251(std::initializer_list<QByteArrayView> pieces);
    JsonStream& integer(qint64 number);
    // A number a QJsonValue holds as a double; infinities and NaN become null as there.
    JsonStream& number(double number);
    JsonStream& boolean(bool value);
    JsonStream& null();

    // Hands what is buffered on; false once any write to the file or device failed.
    bool flush();
    bool failed() const { return m_failed; }

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void indent();
    void put(const char* bytes, qsizetype size);
    void put(char c)
    {
        if (m_pos == m_end) {
            drain();
        }
        *m_pos++ = c;
    }
    void room(qsizetype size)
    {
        if (m_end - m_pos < size) {
            drain();
        }
    }
    void beginKey();
    void endKey();
    void cp1251Text(QByteArrayView text);
    void utf16Text(QStringView text);
    bool drain();

    QByteArray* m_memory = nullptr;
    std::FILE* m_file = nullptr;
    QIODevice* m_device = nullptr;
    std::unique_ptr<char[]> m_buffer;
    char* m_pos = nullptr;
    char* m_end = nullptr;
    // Per open container: whether it has had an element yet.
    std::vector<bool> m_filled;
    bool m_afterKey = false;
    bool m_failed = false;
};

} // namespace dorvant
