/*
 * Fills a PathInfo from a single stat() call, so its fields describe one file at one moment.
 */
#include "common/platform/PathInfo.h"

#include <cerrno>

#include <sys/stat.h>

namespace dorvant {

PathInfo LookAtPath(const QByteArray& nativePath)
{
    PathInfo result;
    struct stat info;
    if (::stat(nativePath.constData(), &info) != 0) {
        // The other fields keep their defaults, so `type` reads Other here; check ok() first.
        result.error = errno;
        return result;
    }
    result.type = S_ISREG(info.st_mode)   ? PathInfo::Regular
                  : S_ISDIR(info.st_mode) ? PathInfo::Folder
                                          : PathInfo::Other;
    result.size = info.st_size;
    // 1.5 seconds becomes 1500000000.
    result.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    result.device = quint64(info.st_dev);
    result.node = quint64(info.st_ino);
    return result;
}

} // namespace dorvant
