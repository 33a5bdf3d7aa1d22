#include "common/platform/AtomicSave.h"

#include <QDir>

namespace dorvant {

AtomicSave::AtomicSave(const QString& path) : m_path(path), m_file(path) {}

QString AtomicSave::failure(const QString& reason) const
{
    return QStringLiteral("Не удалось записать файл «%1»: %2")
        .arg(QDir::toNativeSeparators(m_path), reason);
}

bool AtomicSave::open(QString& error)
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        error = failure(m_file.errorString());
        return false;
    }
    return true;
}

bool AtomicSave::write(const QByteArray& bytes, QString& error)
{
    if (m_file.write(bytes) != bytes.size()) {
        error = failure(m_file.errorString());
        cancel();
        return false;
    }
    return true;
}

bool AtomicSave::commit(QString& error)
{
    // The reason is read before cancelling, which clears it.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError) {
        error = failure(m_file.errorString());
        cancel();
        return false;
    }
    if (!m_file.commit()) {
        error = failure(m_file.errorString());
        return false;
    }
    return true;
}

void AtomicSave::cancel()
{
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // with writing cancelled this only removes the temporary file
    }
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& error)
{
    AtomicSave file(path);
    return file.open(error) && file.write(bytes, error) && file.commit(error);
}

} // namespace dorvant
