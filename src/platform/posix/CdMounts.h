// The mounted CD-ROM file systems (iso9660 and udf) as the system's mount table lists them.
#pragma once

#include <string>
#include <vector>

namespace tovrank::platform {

struct CdMount {
    std::string device;      // e.g. /dev/sr0
    std::string mountPoint;  // e.g. /media/cdrom
};

std::vector<CdMount> cdMounts();

}  // namespace tovrank::platform
