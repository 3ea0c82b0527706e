// CD-ROM drives through the Windows CD-ROM device controls: the table of contents (in minute,
// second, frame addresses) and raw reads of audio sectors.
#include <windows.h>
#include <winioctl.h>

// After windows.h: it uses the device-control types declared there.
#include <ntddcdrm.h>

#include <algorithm>

#include "platform/CdDrive.h"
#include "platform/win32/WideText.h"

namespace tovrank::platform {

namespace {

// Finds the CD-ROM drive a path lies on, opens its device and reads the disc's track list and raw
// audio from it. openCdDriveHolding does the finding and hands the open handle to a
// WindowsCdDrive, which closes it when destroyed. The track list turns disc times into logical
// block numbers, and the same numbering is what the sector read takes as its start. Failures come
// back as a null pointer, an empty optional or false.
constexpr int maxSectorsPerRead = 20;
constexpr uint32_t pregapOfFirstTrack = 150;  // address 00:02:00 is logical block 0
constexpr UCHAR dataTrackControl = 0x04;
constexpr ULONG cookedSectorBytes = 2048;  // raw-read offsets count in cooked sectors

class WindowsCdDrive final : public CdDrive {
  public:
    explicit WindowsCdDrive(HANDLE device) : device_(device) {}
    ~WindowsCdDrive() override { CloseHandle(device_); }
    // A copy would close the same handle twice.
    WindowsCdDrive(const WindowsCdDrive&) = delete;
    WindowsCdDrive& operator=(const WindowsCdDrive&) = delete;

    std::optional<std::vector<CdTocEntry>> readTableOfContents() override {
        CDROM_TOC toc{};
        DWORD returned = 0;
        if (!DeviceIoControl(device_, IOCTL_CDROM_READ_TOC, nullptr, 0, &toc, sizeof toc, &returned, nullptr))
            return std::nullopt;
        const int first = toc.FirstTrack, last = toc.LastTrack;
        // The lead-out sits one place behind the last track, so its index, last - first + 1, must
        // still be inside the table.
        if (last < first || last - first + 1 >= MAXIMUM_NUMBER_TRACKS) return std::nullopt;
        std::vector<CdTocEntry> entries;
        // The entries of tracks first ... last, then the lead-out.
        for (int i = 0; i <= last - first + 1; ++i) {
            const TRACK_DATA& track = toc.TrackData[i];
            // Minutes, seconds and frames, 75 frames to a second: 10:30:15 is 630 * 75 + 15 =
            // 47265, which becomes block 47115 below.
            const uint32_t msf = (uint32_t(track.Address[1]) * 60 + track.Address[2]) * 75 + track.Address[3];
            // A smaller address would wrap around in the unsigned subtraction.
            if (msf < pregapOfFirstTrack) continue;
            const bool leadOut = i == last - first + 1;
            entries.push_back({leadOut ? cdLeadOutTrack : int32_t(track.TrackNumber),
                               !leadOut && (track.Control & dataTrackControl) == 0,
                               msf - pregapOfFirstTrack});
        }
        // The lead-out marks where the last track ends, so a list without it is refused.
        if (entries.empty() || entries.back().track != cdLeadOutTrack) return std::nullopt;
        return entries;
    }

    bool readAudioSectors(uint32_t firstSector, std::span<uint8_t> out) override {
        // Bytes beyond the last whole sector are left untouched.
        const size_t sectors = out.size() / cdAudioSectorBytes;
        size_t done = 0;
        while (done < sectors) {
            // 50 sectors are read as 20, 20 and 10.
            const auto count = ULONG(std::min<size_t>(sectors - done, maxSectorsPerRead));
            RAW_READ_INFO request{};
            // Block 100 is at offset 204800, although each sector delivers cdAudioSectorBytes
            // bytes.
            request.DiskOffset.QuadPart = LONGLONG(firstSector + done) * cookedSectorBytes;
            request.SectorCount = count;
            request.TrackMode = CDDA;
            DWORD returned = 0;
            if (!DeviceIoControl(device_, IOCTL_CDROM_RAW_READ, &request, sizeof request,
                                 out.data() + done * cdAudioSectorBytes, DWORD(count * cdAudioSectorBytes),
                                 &returned, nullptr) ||
                returned != count * cdAudioSectorBytes)
                return false;
            // Reached only after a complete read; when a later one fails, the sectors before it
            // are already in the buffer.
            done += count;
        }
        return true;
    }

  private:
    HANDLE device_;
};

}  // namespace

std::unique_ptr<CdDrive> openCdDriveHolding(const std::string& path) {
    if (path.empty()) return nullptr;
    wchar_t volume[MAX_PATH] = {};
    if (!GetVolumePathNameW(widen(path).c_str(), volume, MAX_PATH)) return nullptr;
    if (GetDriveTypeW(volume) != DRIVE_CDROM) return nullptr;
    // "D:\" names the device "\\.\D:".
    std::wstring device = L"\\\\.\\" + std::wstring(volume);
    // With the backslash at the end the name would mean the root directory of the disc and not the
    // drive.
    if (!device.empty() && device.back() == L'\\') device.pop_back();
    // Shared for reading and writing, so others who have the drive open do not make this fail.
    HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<WindowsCdDrive>(handle);
}

}  // namespace tovrank::platform
