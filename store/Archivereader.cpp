#include "Archivereader.h"

#include "Archivevolumes.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The volumes of an archive seen as one stream that can be read, skipped
// and sought in, as libarchive's zip reader needs.
class VolumeSource {
public:
    bool open(const QStringList& files, QString& error);
    la_ssize_t read(const void** buffer);
    la_int64_t seek(la_int64_t offset, int whence);
    la_int64_t skip(la_int64_t request);

private:
    std::vector<std::unique_ptr<QFile>> files_;
    std::vector<qint64> starts_;
    qint64 total_ = 0;
    qint64 pos_ = 0;
    std::vector<char> buffer_ = std::vector<char>(256 * 1024);
};

bool VolumeSource::open(const QStringList& files, QString& error) {
    for (const QString& name : files) {
        auto file = std::make_unique<QFile>(name);
        if (!file->open(QIODevice::ReadOnly)) {
            error = "cannot read " + name + ": " + file->errorString();
            return false;
        }
        starts_.push_back(total_);
        total_ += file->size();
        files_.push_back(std::move(file));
    }
    return true;
}

la_ssize_t VolumeSource::read(const void** buffer) {
    *buffer = buffer_.data();
    if (pos_ >= total_)
        return 0;
    size_t index = files_.size() - 1;
    while (starts_[index] > pos_)
        --index;
    QFile& file = *files_[index];
    const qint64 offset = pos_ - starts_[index];
    const qint64 wanted = std::min(static_cast<qint64>(buffer_.size()), file.size() - offset);
    if (!file.seek(offset))
        return ARCHIVE_FATAL;
    const qint64 n = file.read(buffer_.data(), wanted);
    if (n <= 0)
        return ARCHIVE_FATAL;
    pos_ += n;
    return static_cast<la_ssize_t>(n);
}

la_int64_t VolumeSource::seek(la_int64_t offset, int whence) {
    qint64 target = offset;
    if (whence == SEEK_CUR)
        target = pos_ + offset;
    else if (whence == SEEK_END)
        target = total_ + offset;
    if (target < 0 || target > total_)
        return ARCHIVE_FATAL;
    pos_ = target;
    return pos_;
}

la_int64_t VolumeSource::skip(la_int64_t request) {
    const qint64 n = std::max<qint64>(0, std::min<qint64>(request, total_ - pos_));
    pos_ += n;
    return n;
}

la_ssize_t readCallback(struct archive*, void* data, const void** buffer) {
    return static_cast<VolumeSource*>(data)->read(buffer);
}

la_int64_t seekCallback(struct archive*, void* data, la_int64_t offset, int whence) {
    return static_cast<VolumeSource*>(data)->seek(offset, whence);
}

la_int64_t skipCallback(struct archive*, void* data, la_int64_t request) {
    return static_cast<VolumeSource*>(data)->skip(request);
}

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

QString archiveError(struct archive* a) {
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QString("archive error");
}

QString bareName(struct archive_entry* entry) {
    const char* utf8 = archive_entry_pathname_utf8(entry);
    QString name =
        utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
    name.replace('\\', '/');
    return name.section('/', -1);
}

} // namespace

bool ArchiveReader::extract(const QString& archiveName, const QString& memberName,
                            const QString& target) {
    error_.clear();
    const QStringList volumes = ExistingVolumes(archiveName);
    if (volumes.isEmpty()) {
        error_ = archiveName + " does not exist";
        return false;
    }
    VolumeSource source;
    if (!source.open(volumes, error_))
        return false;
    ArchivePtr a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip_seekable(a.get());
    archive_read_set_callback_data(a.get(), &source);
    archive_read_set_read_callback(a.get(), readCallback);
    archive_read_set_seek_callback(a.get(), seekCallback);
    archive_read_set_skip_callback(a.get(), skipCallback);
    if (archive_read_open1(a.get()) != ARCHIVE_OK) {
        error_ = archiveError(a.get());
        return false;
    }
    struct archive_entry* entry = nullptr;
    int r = ARCHIVE_OK;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        if (archive_entry_filetype(entry) == AE_IFREG && bareName(entry) == memberName)
            return unpack(a.get(), entry, archiveName, target);
    }
    error_ = r == ARCHIVE_EOF ? memberName + " is not in " + archiveName : archiveError(a.get());
    return false;
}

bool ArchiveReader::unpack(struct archive* a, struct archive_entry* entry,
                           const QString& archiveName, const QString& target) {
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = "cannot write " + target + ": " + out.errorString();
        return false;
    }
    const qint64 total = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    std::vector<char> buffer(256 * 1024);
    qint64 done = 0;
    int shown = -1;
    while (true) {
        const int percent =
            total > 0 ? static_cast<int>(std::min<qint64>(done * 100 / total, 100)) : 0;
        if (percent != shown && onProgress) {
            onProgress(archiveName, percent);
            shown = percent;
        }
        const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
        if (n < 0) {
            error_ = archiveError(a);
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer.data(), n) != n) {
            error_ = "cannot write " + target + ": " + out.errorString();
            return false;
        }
        done += n;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        error_ = "cannot write " + target;
        return false;
    }
    if (onProgress)
        onProgress(archiveName, 100);
    return true;
}
