// Raw HID devices through hidapi's hidraw backend. hidraw nodes are often readable by root only;
// an open refused for lack of permission is reported as such so that the user can be told the fix.
#include <hidapi/hidapi.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/GamePads.h"

namespace tovrank::platform {

namespace {

constexpr uint16_t sonyVendor = 0x054C;
// hidraw gives no report lengths; a Bluetooth link is told by input reports longer than USB's 64.
constexpr int32_t usbInputLength = 64, bluetoothInputLength = 78;

bool onBluetooth([[maybe_unused]] const hid_device_info& info) {
#if defined(HID_API_VERSION) && HID_API_VERSION >= HID_API_MAKE_VERSION(0, 13, 0)
    return info.bus_type == HID_API_BUS_BLUETOOTH;
#else
    return false;
#endif
}

class HidapiDevice : public HidDevice {
  public:
    HidapiDevice(hid_device* device, const HidDeviceFacts& facts) : device_(device), facts_(facts) {}
    ~HidapiDevice() override { hid_close(device_); }

    const HidDeviceFacts& facts() const override { return facts_; }

    int32_t readInput(uint8_t* buffer, size_t capacity) override {
        const int read = hid_read(device_, buffer, capacity);
        return read < 0 ? -1 : int32_t(read);
    }

    // hidraw writes complete before they return, so no write is ever left pending.
    int32_t startWrite(const uint8_t* report, size_t length, uint32_t& errorCode) override {
        errno = 0;
        if (hid_write(device_, report, length) < 0) {
            errorCode = uint32_t(errno);
            return -1;
        }
        return 1;
    }
    bool writePending() override { return false; }
    void waitForWrite(int32_t) override {}

    int32_t readFeature(uint8_t* buffer, size_t length) override {
        const int read = hid_get_feature_report(device_, buffer, length);
        return read < 0 ? 0 : int32_t(read);
    }

  private:
    hid_device* device_;
    HidDeviceFacts facts_;
};

class HidapiSystem : public HidSystem {
  public:
    std::vector<std::string> sonyInterfacePaths() override {
        std::vector<std::string> paths;
        known_.clear();
        hid_device_info* list = hid_enumerate(sonyVendor, 0);
        for (const hid_device_info* info = list; info; info = info->next) {
            if (!info->path) continue;
            // A device with several top-level collections is listed once per collection; the
            // game-pad collection is the one that counts.
            auto [entry, added] = known_.try_emplace(info->path, factsOf(*info));
            if (added) {
                paths.emplace_back(info->path);
            } else if (info->usage_page == 1 && (info->usage == 4 || info->usage == 5)) {
                entry->second = factsOf(*info);
            }
        }
        hid_free_enumeration(list);
        return paths;
    }

    std::unique_ptr<HidDevice> open(const std::string& path, HidOpenFailure& failure) override {
        failure = HidOpenFailure::Other;
        auto known = known_.find(path);
        if (known == known_.end()) return nullptr;
        if (access(path.c_str(), R_OK | W_OK) != 0) {
            if (errno == EACCES || errno == EPERM) failure = HidOpenFailure::NoPermission;
            return nullptr;
        }
        hid_device* device = hid_open_path(path.c_str());
        if (!device) return nullptr;
        hid_set_nonblocking(device, 1);
        failure = HidOpenFailure::None;
        return std::make_unique<HidapiDevice>(device, known->second);
    }

  private:
    static HidDeviceFacts factsOf(const hid_device_info& info) {
        HidDeviceFacts facts;
        facts.vendorId = info.vendor_id;
        facts.productId = info.product_id;
        facts.usagePage = info.usage_page;
        facts.usage = info.usage;
        facts.inputReportLength = onBluetooth(info) ? bluetoothInputLength : usbInputLength;
        facts.outputReportLength = 0;  // each report is written at its own length
        return facts;
    }

    std::map<std::string, HidDeviceFacts> known_;
};

}  // namespace

HidSystem* systemHidDevices() {
    static const bool ready = hid_init() == 0;
    if (!ready) return nullptr;
    static HidapiSystem system;
    return &system;
}

}  // namespace tovrank::platform
