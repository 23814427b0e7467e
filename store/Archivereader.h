// Reads backup archives written by ArchiveWriter: the archive file and its
// continuation volumes (VolumeFileName) are read as one zip. The zip's end
// record must be present and every member's check sum must match, so a
// truncated archive, a missing volume or a file that is not a zip is
// refused.
#pragma once

#include <QString>
#include <functional>

struct archive;
struct archive_entry;

class ArchiveReader {
public:
    // Progress while a member is unpacked: the archive's name and 0-100.
    std::function<void(const QString& file, int percent)> onProgress;

    // Unpacks the member whose bare name (folders dropped) is memberName
    // into the file target. False with errorText() when the archive cannot
    // be read or holds no such member; target may then hold a part.
    bool extract(const QString& archiveName, const QString& memberName, const QString& target);
    QString errorText() const { return error_; }

private:
    bool unpack(struct archive* a, struct archive_entry* entry, const QString& archiveName,
                const QString& target);

    QString error_;
};
