#pragma once

// An acts folder holding what real shared folders hold besides acts: a named pipe, a link
// to /dev/zero, a link loop, a broken link, a folder named like an act, a zero-filled file
// (power loss), an act with bytes after its last record, a 1 GB sparse file, and an act
// whose name is Windows-1251 bytes. Two good acts of three entries each and the Windows
// named one (also good) are the only acts to count.

#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

struct HostileFile
{
    const char* name;   // as the scan shows it
    const char* reason; // a part of the reason it must give
};

// The bad files and what the scans must say about each.
inline const std::vector<HostileFile>& HostileFiles()
{
    static const std::vector<HostileFile> files = {
        {"broken.cod", "ссылка ведёт к несуществующему файлу"},
        {"loop.cod", "ссылки образуют петлю"},
        {"pipe.cod", "именованный канал"},
        {"sparse.cod", "нулевые байты"},
        {"trailing.cod", "после последней записи"},
        {"zero.cod", "устройство"},
        {"zeros.cod", "нулевые байты"},
    };
    return files;
}

inline dorvant::ActContent HostileGoodAct(const char* station)
{
    dorvant::ActContent act;
    act.header.InspectionDate = "10.03.2024";
    act.header.SectionNo = "3";
    act.header.Station = dorvant::cp(station);
    for (int i = 0; i < 3; ++i) {
        dorvant::DefectEntry entry;
        entry.Place = QByteArray("Place ") + QByteArray::number(i);
        entry.PhraseCode = 5;
        entry.Deadline = 45000;
        entry.ResponsibleIndex = 1;
        entry.Station = act.header.Station;
        entry.SectionNo = "3";
        act.entries.push_back(entry);
    }
    return act;
}

// Makes the folder; false when the file system refused a part of it.
inline bool MakeHostileFolder(const QString& folder)
{
    using namespace dorvant;
    if (!QDir().mkpath(folder + QStringLiteral("/y.cod"))) {
        return false;
    }
    const auto at = [&](const char* name) { return QFile::encodeName(folder + u("/") + u(name)); };
    QString error;
    const ActContent good = HostileGoodAct("Луга");
    bool ok = SaveActFile(folder + u("/a.cod"), good.header, good.entries, error) &&
              SaveActFile(folder + u("/b.cod"), good.header, good.entries, error);
    // "ПД.cod" in Windows-1251: not valid UTF-8.
    const QByteArray windowsName = QFile::encodeName(folder) + "/\xcf\xc4.cod";
    ok = ok && writeAll(folder + u("/trailing.cod"),
                        WriteActBytes(good.header, good.entries) + QByteArray("\x01\x02", 2));
    QFile windows;
    const int fd = ::open(windowsName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const QByteArray bytes = WriteActBytes(good.header, good.entries);
    ok = ok && fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    if (fd >= 0) {
        ::close(fd);
    }
    ok = ok && writeAll(folder + u("/zeros.cod"), QByteArray(4096, '\0'));
    ok = ok && ::mkfifo(at("pipe.cod").constData(), 0644) == 0;
    ok = ok && ::symlink("/dev/zero", at("zero.cod").constData()) == 0;
    ok = ok && ::symlink("loop.cod", at("loop.cod").constData()) == 0;
    ok = ok && ::symlink("nowhere.cod", at("broken.cod").constData()) == 0;
    QFile sparse(folder + u("/sparse.cod"));
    ok = ok && sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(1) << 30);
    return ok;
}

// The shown name of the Windows-1251 act.
inline QString HostileWindowsName()
{
    return dorvant::fromCp1251(QByteArray("\xcf\xc4.cod"));
}
