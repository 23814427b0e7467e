#include "Archivewriter.h"

#include "Archivevolumes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The zip end-of-central-directory record without a comment: it closes
// every zip libarchive writes, and its last two bytes are the comment length.
constexpr int EndRecordSize = 22;
constexpr char EndRecordSignature[] = "PK\x05\x06";

// Archives get the permissions of any new file of the user (the temporary
// file is made private).
bool allowUsualAccess(QFile& file) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(file.handle(), 0666 & ~mask) == 0;
}

// Flushes a file to the disk; a rename after it cannot expose a half file.
bool flushToDisk(QFile& file) {
    return file.flush() && ::fsync(file.handle()) == 0;
}

// The byte stream of the zip, cut into volume files. The last bytes written
// are held back so that the comment can be put into the end record.
class VolumeSink {
public:
    VolumeSink(ArchiveWriter& writer, const QString& archiveName)
        : writer_(writer), archiveName_(archiveName), base_(VolumeBase(archiveName)) {}
    ~VolumeSink() { discard(); }

    bool open() { return startVolume(archiveName_); }
    bool write(const char* data, qint64 size);
    // Writes the held-back end record carrying the comment, then renames
    // every volume into place.
    bool finish(const QByteArray& comment);
    int count() const { return static_cast<int>(volumes_.size()); }
    // Drops every further byte: the archive is given up.
    void abandon() { failed_ = true; }
    bool failed() const { return failed_; }
    QString error;

private:
    struct Volume {
        QString temp;
        QString target;
    };

    bool emitBytes(const char* data, qint64 size);
    bool startVolume(const QString& target);
    bool closeVolume();
    bool nextVolume();
    bool renameIntoPlace();
    void removeStaleVolumes();
    void discard();
    bool fail(const QString& text) {
        if (error.isEmpty())
            error = text;
        failed_ = true;
        return false;
    }
    qint64 limit() const {
        return writer_.sizeLimit > 0 ? writer_.sizeLimit : std::numeric_limits<qint64>::max();
    }

    ArchiveWriter& writer_;
    QString archiveName_;
    QString base_;
    std::vector<Volume> volumes_;
    std::unique_ptr<QTemporaryFile> file_;
    qint64 written_ = 0;
    QByteArray tail_;
    quint16 disk_ = 1;
    bool failed_ = false;
    bool committed_ = false;
};

bool VolumeSink::write(const char* data, qint64 size) {
    if (failed_)
        return false;
    if (size >= EndRecordSize) {
        if (!emitBytes(tail_.constData(), tail_.size()))
            return false;
        if (!emitBytes(data, size - EndRecordSize))
            return false;
        tail_ = QByteArray(data + size - EndRecordSize, EndRecordSize);
        return true;
    }
    tail_.append(data, size);
    const qint64 surplus = tail_.size() - EndRecordSize;
    if (surplus > 0) {
        if (!emitBytes(tail_.constData(), surplus))
            return false;
        tail_.remove(0, surplus);
    }
    return true;
}

bool VolumeSink::emitBytes(const char* data, qint64 size) {
    while (size > 0) {
        const qint64 room = limit() - written_;
        if (room <= 0) {
            if (!nextVolume())
                return false;
            continue;
        }
        const qint64 n = std::min(room, size);
        if (file_->write(data, n) != n)
            return fail("cannot write " + file_->fileName() + ": " + file_->errorString());
        written_ += n;
        data += n;
        size -= n;
    }
    return true;
}

bool VolumeSink::startVolume(const QString& target) {
    const QFileInfo info(target);
    file_ =
        std::make_unique<QTemporaryFile>(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    file_->setAutoRemove(false);
    if (!file_->open())
        return fail("cannot create a file beside " + target + ": " + file_->errorString());
    volumes_.push_back({file_->fileName(), target});
    if (!allowUsualAccess(*file_))
        return fail("cannot set the permissions of " + file_->fileName());
    written_ = 0;
    return true;
}

bool VolumeSink::closeVolume() {
    if (!file_)
        return true;
    const bool ok = flushToDisk(*file_);
    file_->close();
    file_.reset();
    return ok || fail("cannot write volume " + volumes_.back().target);
}

bool VolumeSink::nextVolume() {
    if (!closeVolume())
        return false;
    if (!writer_.onNeedDisk)
        return fail("archive exceeds the size limit");
    if (disk_ == std::numeric_limits<quint16>::max())
        return fail("too many volumes");
    ++disk_;
    if (!writer_.onNeedDisk(disk_))
        return fail("stopped at disk " + QString::number(disk_));
    return startVolume(VolumeFileName(base_, disk_));
}

bool VolumeSink::finish(const QByteArray& comment) {
    if (failed_)
        return false;
    QByteArray end = tail_;
    if (end.size() == EndRecordSize && end.startsWith(EndRecordSignature) && end[20] == 0 &&
        end[21] == 0 && comment.size() < 0xffff) {
        end[20] = static_cast<char>(comment.size() & 0xff);
        end[21] = static_cast<char>((comment.size() >> 8) & 0xff);
        end += comment;
    }
    tail_.clear();
    if (!emitBytes(end.constData(), end.size()) || !closeVolume())
        return false;
    if (!renameIntoPlace())
        return false;
    committed_ = true;
    removeStaleVolumes();
    return true;
}

bool VolumeSink::renameIntoPlace() {
    for (const Volume& v : volumes_) {
        if (std::rename(QFile::encodeName(v.temp).constData(),
                        QFile::encodeName(v.target).constData()) != 0)
            return fail("cannot replace " + v.target);
    }
    return true;
}

// Continuation volumes beyond the new archive's last belong to an older
// archive of the same name, which has just been replaced.
void VolumeSink::removeStaleVolumes() {
    for (int disk = count() + 1; QFileInfo::exists(VolumeFileName(base_, disk)); ++disk)
        QFile::remove(VolumeFileName(base_, disk));
}

void VolumeSink::discard() {
    if (file_) {
        file_->close();
        file_.reset();
    }
    if (committed_)
        return;
    for (const Volume& v : volumes_)
        QFile::remove(v.temp);
    volumes_.clear();
}

// A failed write is kept in the sink, which drops the bytes from then on:
// libarchive goes on undisturbed and can still be closed cleanly.
la_ssize_t writeCallback(struct archive*, void* data, const void* buffer, size_t length) {
    static_cast<VolumeSink*>(data)->write(static_cast<const char*>(buffer),
                                          static_cast<qint64>(length));
    return static_cast<la_ssize_t>(length);
}

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_write_free)>;
using EntryPtr = std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)>;

QString archiveError(struct archive* a) {
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QString("archive error");
}

// Writes one member: its header, then its bytes read in blocks.
bool writeMember(struct archive* a, const ArchiveMember& member, const ArchiveWriter& writer,
                 const VolumeSink& sink, QString& error) {
    QFile in(member.source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = "cannot read " + member.source + ": " + in.errorString();
        return false;
    }
    const qint64 total = in.size();
    EntryPtr entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), member.name.toUtf8().constData());
    archive_entry_set_size(entry.get(), total);
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_mtime(entry.get(), QFileInfo(member.source).lastModified().toSecsSinceEpoch(),
                            0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) {
        error = archiveError(a);
        return false;
    }
    std::vector<char> buffer(256 * 1024);
    qint64 done = 0;
    int shown = -1;
    while (true) {
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (percent != shown && writer.onProgress) {
            writer.onProgress(member.source, percent);
            shown = percent;
        }
        const qint64 n = in.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (n < 0) {
            error = "cannot read " + member.source + ": " + in.errorString();
            return false;
        }
        if (n == 0)
            break;
        if (archive_write_data(a, buffer.data(), static_cast<size_t>(n)) != n) {
            error = archiveError(a);
            return false;
        }
        if (sink.failed()) {
            error = sink.error;
            return false;
        }
        done += n;
    }
    if (done != total) {
        error = member.source + " changed while it was archived";
        return false;
    }
    if (archive_write_finish_entry(a) != ARCHIVE_OK) {
        error = archiveError(a);
        return false;
    }
    return true;
}

} // namespace

bool ArchiveWriter::backup(const QList<ArchiveMember>& members, const QString& archiveName) {
    error_.clear();
    volumes_ = 0;
    VolumeSink sink(*this, archiveName);
    if (!sink.open()) {
        error_ = sink.error;
        return false;
    }
    // Declared after the sink: freeing the archive may still write to it.
    ArchivePtr a(archive_write_new(), archive_write_free);
    auto failed = [&](const QString& text) {
        error_ = !sink.error.isEmpty() ? sink.error : text;
        sink.abandon();
        // Ends the entry and the archive into the abandoned sink, so that
        // libarchive releases its compressor.
        archive_write_finish_entry(a.get());
        archive_write_close(a.get());
        return false;
    };
    if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_zip_set_compression_deflate(a.get()) != ARCHIVE_OK ||
        archive_write_set_format_option(a.get(), "zip", "compression-level", "1") != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(a.get(), 0) != ARCHIVE_OK)
        return failed(archiveError(a.get()));
    if (archive_write_open(a.get(), &sink, nullptr, writeCallback, nullptr) != ARCHIVE_OK)
        return failed(archiveError(a.get()));
    for (const ArchiveMember& member : members) {
        QString error;
        if (!writeMember(a.get(), member, *this, sink, error))
            return failed(error);
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK || sink.failed())
        return failed(archiveError(a.get()));
    if (!sink.finish(comment().toUtf8()))
        return failed(sink.error);
    volumes_ = sink.count();
    return true;
}
