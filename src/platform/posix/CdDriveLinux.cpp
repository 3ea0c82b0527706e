// CD-ROM drives through the Linux CD-ROM ioctls: the table of contents in logical block addresses
// and raw reads of audio sectors.
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/CdDrive.h"
#include "platform/posix/CdMounts.h"

namespace tovrank::platform {

namespace {

// The drive's own limit for one audio read is 75 sectors (one second).
constexpr int maxSectorsPerRead = 75;

// Owns the descriptor and closes it on destruction; copying is deleted because two copies would
// close the same descriptor twice.
class LinuxCdDrive final : public CdDrive {
  public:
    explicit LinuxCdDrive(int descriptor) : descriptor_(descriptor) {}
    ~LinuxCdDrive() override { ::close(descriptor_); }
    LinuxCdDrive(const LinuxCdDrive&) = delete;
    LinuxCdDrive& operator=(const LinuxCdDrive&) = delete;

    std::optional<std::vector<CdTocEntry>> readTableOfContents() override {
        cdrom_tochdr header{};
        if (::ioctl(descriptor_, CDROMREADTOCHDR, &header) != 0) return std::nullopt;
        std::vector<CdTocEntry> entries;
        for (int track = header.cdth_trk0; track <= header.cdth_trk1; ++track) {
            // A track whose entry cannot be read is left out, so track numbers in the result may
            // have gaps.
            if (auto entry = readEntry(track)) entries.push_back(*entry);
        }
        auto leadOut = readEntry(CDROM_LEADOUT);
        // Without the lead-out the last track would have no known end, so the whole table fails.
        if (!leadOut) return std::nullopt;
        entries.push_back(*leadOut);
        return entries;
    }

    bool readAudioSectors(uint32_t firstSector, std::span<uint8_t> out) override {
        size_t sectors = out.size() / cdAudioSectorBytes;
        size_t done = 0;
        while (done < sectors) {
            // Splits long reads at the drive's limit: 200 sectors go out as 75, 75 and 50.
            const int count = int(std::min<size_t>(sectors - done, maxSectorsPerRead));
            cdrom_read_audio request{};
            request.addr.lba = int(firstSector + done);
            request.addr_format = CDROM_LBA;
            request.nframes = count;
            request.buf = out.data() + done * cdAudioSectorBytes;
            if (::ioctl(descriptor_, CDROMREADAUDIO, &request) != 0) return false;
            done += size_t(count);
        }
        return true;
    }

  private:
    std::optional<CdTocEntry> readEntry(int track) {
        cdrom_tocentry entry{};
        entry.cdte_track = uint8_t(track);
        entry.cdte_format = CDROM_LBA;
        if (::ioctl(descriptor_, CDROMREADTOCENTRY, &entry) != 0) return std::nullopt;
        // A negative address would turn into a huge sector number in the unsigned startSector.
        if (entry.cdte_addr.lba < 0) return std::nullopt;
        return CdTocEntry{track == CDROM_LEADOUT ? cdLeadOutTrack : track,
                          (entry.cdte_ctrl & CDROM_DATA_TRACK) == 0, uint32_t(entry.cdte_addr.lba)};
    }

    int descriptor_;
};

// The character after the prefix must be a slash, so /mnt/cd holds /mnt/cd/a but not /mnt/cd2. The
// root is handled first because its own slash is already the separator.
bool isAtOrBelow(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/") return true;
    return path.starts_with(mountPoint) &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

std::unique_ptr<CdDrive> openCdDriveHolding(const std::string& path) {
    char resolved[PATH_MAX];
    // Resolves symbolic links and relative parts so that the text comparison with mount points
    // works; a path that does not exist fails here.
    if (path.empty() || !::realpath(path.c_str(), resolved)) return nullptr;
    const CdMount* holder = nullptr;
    // Must stay alive until the open below, since holder points into it.
    const std::vector<CdMount> mounts = cdMounts();
    for (const CdMount& mount : mounts) {
        // The longest matching mount point wins: with /mnt and /mnt/cd both listed, a file under
        // /mnt/cd belongs to the second.
        if (isAtOrBelow(resolved, mount.mountPoint) &&
            (!holder || mount.mountPoint.size() > holder->mountPoint.size()))
            holder = &mount;
    }
    if (!holder) return nullptr;
    // O_NONBLOCK lets the open succeed even when the drive has no disc ready; O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int descriptor = ::open(holder->device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    return std::make_unique<LinuxCdDrive>(descriptor);
}

}  // namespace tovrank::platform
