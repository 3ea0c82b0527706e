// Print jobs through a real CUPS scheduler: the test starts its own cupsd with a private
// configuration, socket, spool folder and backend, whose printers keep what they receive in a file
// (and the job's copies and options beside it).
// The PDF that arrives is rasterised with poppler's pdftoppm and the picture's place, orientation
// and colours checked. Skipped where cupsd or pdftoppm is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/Printing.h"
#include "platform/posix/CupsLibrary.h"
#include "support/Environment.h"
#include "support/TempFolder.h"

namespace tovrank::platform {
namespace {

constexpr const char* cupsdProgram = "/usr/sbin/cupsd";

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool waitFor(const auto& ready, std::chrono::seconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A raw queue of the private scheduler.
struct Queue {
    std::string name;
    bool isDefault = false;
};

// A private scheduler in a folder of its own; stopped (by its process id) when the test ends.
class PrivateCups {
  public:
    explicit PrivateCups(const std::vector<Queue>& queues = {{"paper", true}}) {
        const std::string root = folder_.path();
        for (const char* sub :
             {"/conf", "/spool", "/spool/tmp", "/cache", "/state", "/log", "/home", "/bin/backend"})
            std::filesystem::create_directories(root + sub);
        // The system's helpers and filters, and a backend that keeps what it is sent in the file its
        // device URI names (mode 0700: the scheduler runs it as the owner).
        std::filesystem::create_directory_symlink("/usr/lib/cups/daemon", root + "/bin/daemon");
        std::filesystem::create_directory_symlink("/usr/lib/cups/filter", root + "/bin/filter");
        writeFile(root + "/bin/backend/capture",
                  "#!/bin/sh\n"
                  "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                  "out=${DEVICE_URI#capture:}\n"
                  "printf 'copies=%s\\noptions=%s\\n' \"$4\" \"$5\" > \"$out.args\"\n"
                  "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                  "mv \"$out.part\" \"$out\"\n");
        std::filesystem::permissions(root + "/bin/backend/capture", std::filesystem::perms::owner_all);
        socket_ = root + "/cups.sock";
        writeFile(root + "/conf/cupsd.conf",
                  "Listen " + socket_ +
                      "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        writeFile(root + "/conf/cups-files.conf",
                  "ServerRoot " + root + "/conf\nRequestRoot " + root + "/spool\nTempDir " + root +
                      "/spool/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nErrorLog " +
                      root + "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root +
                      "/log/page_log\nServerBin " + root + "/bin\nPrintcap " + root + "/printcap\n");
        // Raw queues: the document reaches the file as it was sent.
        std::string printers;
        for (const Queue& queue : queues) {
            const std::string tag = queue.isDefault ? "DefaultPrinter" : "Printer";
            printers += "<" + tag + " " + queue.name + ">\nInfo " + queue.name +
                        " queue\nDeviceURI capture:" + output(queue.name) +
                        "\nState Idle\nAccepting Yes\nShared No\n</" + tag + ">\n";
        }
        writeFile(root + "/conf/printers.conf", printers);
        const std::string start = std::string(cupsdProgram) + " -f -c '" + root + "/conf/cupsd.conf' -s '" +
                                  root + "/conf/cups-files.conf' > '" + root +
                                  "/log/cupsd.out' 2>&1 & echo $! > '" + root + "/cupsd.pid'";
        started_ = std::system(start.c_str()) == 0 &&
                   waitFor([&] { return std::filesystem::exists(socket_); }, std::chrono::seconds(10));
    }
    ~PrivateCups() {
        const std::string pid = fileBytes(folder_.path() + "/cupsd.pid");
        if (!pid.empty() && std::stol(pid) > 0) {
            const std::string id = std::to_string(std::stol(pid));
            const std::string stop = "kill " + id + " 2>/dev/null; timeout 5 sh -c 'while kill -0 " + id +
                                     " 2>/dev/null; do sleep 0.05; done'";
            std::system(stop.c_str());
        }
    }
    bool started() const { return started_; }
    const std::string& socket() const { return socket_; }
    // What the queue's printer received, and its copies and options.
    std::string output(const std::string& queue = "paper") const {
        return folder_.path() + "/" + queue + ".pdf";
    }
    std::string jobArguments(const std::string& queue) const { return fileBytes(output(queue) + ".args"); }
    std::string root() const { return folder_.path(); }
    std::string errorLog() const { return fileBytes(folder_.path() + "/log/error_log"); }

  private:
    TempFolder folder_;
    std::string socket_;
    bool started_ = false;
};

struct Raster {
    int width = 0;
    int height = 0;
    std::string bytes;  // RGB, rows top to bottom
    uint32_t at(int x, int y) const {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
               uint8_t(bytes[i + 2]);
    }
};

// The first page at 72 dpi: one pixel per point.
Raster rasterise(const std::string& pdf, const std::string& folder) {
    Raster raster;
    const std::string command = "pdftoppm -r 72 -singlefile '" + pdf + "' '" + folder + "/page'";
    if (std::system(command.c_str()) != 0) return raster;
    const std::string ppm = fileBytes(folder + "/page.ppm");
    size_t at = 3;  // "P6\n"
    auto next = [&] {
        size_t end = ppm.find_first_of(" \n", at);
        const int value = std::stoi(ppm.substr(at, end - at));
        at = end + 1;
        return value;
    };
    raster.width = next();
    raster.height = next();
    next();  // 255
    raster.bytes = ppm.substr(at);
    return raster;
}

// The picture's bounds: the first and last non-white pixel across the middle row and down the middle
// column.
struct Bounds {
    int left = -1, right = -1, top = -1, bottom = -1;
};
Bounds pictureBounds(const Raster& page) {
    Bounds b;
    for (int x = 0; x < page.width; ++x)
        if (page.at(x, page.height / 2) != 0xFFFFFF) {
            if (b.left < 0) b.left = x;
            b.right = x;
        }
    for (int y = 0; y < page.height; ++y)
        if (page.at(page.width / 2, y) != 0xFFFFFF) {
            if (b.top < 0) b.top = y;
            b.bottom = y;
        }
    return b;
}

// 64 x 48 pixels: red, green on top; blue, yellow below.
std::vector<uint32_t> quadrantPicture() {
    std::vector<uint32_t> pixels(64 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels[size_t(y) * 64 + size_t(x)] =
                y < 24 ? (x < 32 ? 0xFF0000 : 0x00FF00) : (x < 32 ? 0x0000FF : 0xFFFF00);
    return pixels;
}

TEST(PrintCupsTest, APictureReachesTheDefaultPrinterPlacedAndUpright) {
    if (!std::filesystem::exists(cupsdProgram)) GTEST_SKIP() << "cupsd (cups-daemon) missing";
    if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) missing";
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << fileBytes(cups.root() + "/log/cupsd.out") << cups.errorLog();
    const ScopedEnvironment server("CUPS_SERVER", cups.socket());
    const ScopedEnvironment home("HOME", cups.root() + "/home");  // no lpoptions of the user's own

    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        std::filesystem::remove(cups.output());
        const std::vector<uint32_t> picture = quadrantPicture();
        const PrintResult result = printPicture(picture.data(), 64, 48, landscape, "Kaart");
        ASSERT_EQ(result.outcome, PrintOutcome::Printed) << result.detail << "\n" << cups.errorLog();
        ASSERT_TRUE(waitFor(
            [&] {
                const std::string pdf = fileBytes(cups.output());
                return pdf.find("%%EOF") != std::string::npos;
            },
            std::chrono::seconds(20)))
            << cups.errorLog();

        const Raster page = rasterise(cups.output(), cups.root());
        ASSERT_GT(page.width, 0);
        EXPECT_EQ(page.width > page.height, landscape);
        const Bounds b = pictureBounds(page);
        const int rightMargin = page.width - 1 - b.right, bottomMargin = page.height - 1 - b.bottom;
        if (!landscape) {
            // Fills the width inside one-inch margins (72 points), centred down the page.
            EXPECT_NEAR(b.left, 72, 1);
            EXPECT_NEAR(rightMargin, 72, 1);
            EXPECT_NEAR(b.top, bottomMargin, 2);
        } else {
            // On the turned page the height limits the picture, centred across.
            EXPECT_NEAR(b.top, 72, 1);
            EXPECT_NEAR(bottomMargin, 72, 1);
            EXPECT_NEAR(b.left, rightMargin, 2);
        }
        // The ratio of the picture survives, and it is upright.
        EXPECT_NEAR(double(b.right - b.left + 1) / (b.bottom - b.top + 1), 64.0 / 48.0, 0.02);
        const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
        const int quarterX = (b.right - b.left) / 4, quarterY = (b.bottom - b.top) / 4;
        EXPECT_EQ(page.at(midX - quarterX, midY - quarterY), 0xFF0000u);
        EXPECT_EQ(page.at(midX + quarterX, midY - quarterY), 0x00FF00u);
        EXPECT_EQ(page.at(midX - quarterX, midY + quarterY), 0x0000FFu);
        EXPECT_EQ(page.at(midX + quarterX, midY + quarterY), 0xFFFF00u);
    }
}

// A whole PDF in the file within 20 seconds.
bool pdfArrives(const std::string& path) {
    return waitFor([&] { return fileBytes(path).find("%%EOF") != std::string::npos; },
                   std::chrono::seconds(20));
}

#define REQUIRE_CUPS_TOOLS()                                                                       \
    do {                                                                                           \
        if (!std::filesystem::exists(cupsdProgram)) GTEST_SKIP() << "cupsd (cups-daemon) missing"; \
        if (std::system("pdftoppm -v > /dev/null 2>&1") != 0)                                      \
            GTEST_SKIP() << "pdftoppm (poppler-utils) missing";                                    \
    } while (false)

// What the print panel offers and sends: both printers with the default marked, and a job on the
// other one with two copies on a turned page.
TEST(PrintCupsTest, ThePanelsPrinterCopiesAndOrientationReachTheJob) {
    REQUIRE_CUPS_TOOLS();
    PrivateCups cups({{"paper", true}, {"ink", false}});
    ASSERT_TRUE(cups.started()) << fileBytes(cups.root() + "/log/cupsd.out") << cups.errorLog();
    const ScopedEnvironment server("CUPS_SERVER", cups.socket());
    const ScopedEnvironment home("HOME", cups.root() + "/home");
    resetPrintService();

    const PrinterList list = listPrinters();
    EXPECT_EQ(list.problem, PrinterProblem::None) << list.detail;
    ASSERT_EQ(list.printers.size(), 2u);
    for (const PrinterInfo& printer : list.printers) {
        EXPECT_EQ(printer.isDefault, printer.name == "paper") << printer.name;
        EXPECT_EQ(printer.description, printer.name + " queue");
    }

    const std::vector<uint32_t> picture = quadrantPicture();
    const PrintResult result = printPictureOn({"ink", 2, true}, picture.data(), 64, 48, "Kaart");
    ASSERT_EQ(result.outcome, PrintOutcome::Printed) << result.detail << "\n" << cups.errorLog();
    ASSERT_TRUE(pdfArrives(cups.output("ink"))) << cups.errorLog();
    EXPECT_FALSE(std::filesystem::exists(cups.output("paper"))) << "the default printer got the job";

    const std::string arguments = cups.jobArguments("ink");
    EXPECT_NE(arguments.find("copies=2\n"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("media=iso_a4_210x297mm"), std::string::npos) << arguments;
    // The page itself is turned; an orientation option on top would turn it twice.
    EXPECT_EQ(arguments.find("orientation-requested"), std::string::npos) << arguments;

    const Raster page = rasterise(cups.output("ink"), cups.root());
    ASSERT_GT(page.width, 0);
    EXPECT_GT(page.width, page.height);
    const Bounds b = pictureBounds(page);
    EXPECT_NEAR(b.top, 72, 1);
    EXPECT_NEAR(page.height - 1 - b.bottom, 72, 1);
    const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
    const int quarterX = (b.right - b.left) / 4, quarterY = (b.bottom - b.top) / 4;
    EXPECT_EQ(page.at(midX - quarterX, midY - quarterY), 0xFF0000u);
    EXPECT_EQ(page.at(midX + quarterX, midY + quarterY), 0xFFFF00u);
}

// No scheduler, a scheduler without printers, and a printer that went away after the panel listed
// it: each told apart, nothing printed, nothing stuck.
TEST(PrintCupsTest, NoSchedulerNoPrinterOrAVanishedPrinterAreToldApart) {
    REQUIRE_CUPS_TOOLS();
    TempFolder home;
    const ScopedEnvironment homeVariable("HOME", home.path());
    {
        const ScopedEnvironment server("CUPS_SERVER", home.path() + "/no.sock");
        resetPrintService();
        const PrinterList list = listPrinters();
        EXPECT_TRUE(list.printers.empty());
        EXPECT_EQ(list.problem, PrinterProblem::NoService) << list.detail;
        const std::vector<uint32_t> picture = quadrantPicture();
        EXPECT_NE(printPictureOn({"paper", 1, false}, picture.data(), 64, 48, "Kaart").outcome,
                  PrintOutcome::Printed);
    }
    {
        PrivateCups empty(std::vector<Queue>{});
        ASSERT_TRUE(empty.started()) << empty.errorLog();
        const ScopedEnvironment server("CUPS_SERVER", empty.socket());
        resetPrintService();
        const PrinterList list = listPrinters();
        EXPECT_TRUE(list.printers.empty());
        EXPECT_EQ(list.problem, PrinterProblem::NoPrinter) << list.detail;
    }
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.errorLog();
    const ScopedEnvironment server("CUPS_SERVER", cups.socket());
    resetPrintService();
    const std::vector<uint32_t> picture = quadrantPicture();
    const PrintResult gone = printPictureOn({"ink", 1, false}, picture.data(), 64, 48, "Kaart");
    EXPECT_EQ(gone.outcome, PrintOutcome::PrinterGone);
    EXPECT_EQ(gone.detail, "ink");
    // The scheduler still takes the next job.
    EXPECT_EQ(printPictureOn({"paper", 1, false}, picture.data(), 64, 48, "Kaart").outcome,
              PrintOutcome::Printed);
    EXPECT_TRUE(pdfArrives(cups.output())) << cups.errorLog();
}

// Another file as the CUPS library while the test runs, the system's again afterwards.
class CupsLibraryNamed {
  public:
    explicit CupsLibraryNamed(const std::string& name) { useCupsLibraryNamed(name); }
    ~CupsLibraryNamed() { useCupsLibraryNamed(systemCupsLibraryName); }
    CupsLibraryNamed(const CupsLibraryNamed&) = delete;
    CupsLibraryNamed& operator=(const CupsLibraryNamed&) = delete;
};

// Without the CUPS library on the system the player cannot print, as a build without CUPS: no
// printing service, nothing printed, and the log names the missing library.
TEST(PrintCupsTest, WithoutTheLibraryThereIsNoPrintingService) {
    const CupsLibraryNamed missing("libcups-not-installed.so.2");
    resetPrintService();
    EXPECT_EQ(cupsLibrary(), nullptr);

    const PrinterList list = listPrinters();
    EXPECT_TRUE(list.printers.empty());
    EXPECT_EQ(list.problem, PrinterProblem::NoService);
    EXPECT_NE(list.detail.find("libcups-not-installed.so.2"), std::string::npos) << list.detail;

    const std::vector<uint32_t> picture = quadrantPicture();
    const PrintResult dialog = printPicture(picture.data(), 64, 48, false, "Kaart");
    EXPECT_EQ(dialog.outcome, PrintOutcome::NoPrinter);
    EXPECT_NE(dialog.detail.find("libcups-not-installed.so.2"), std::string::npos) << dialog.detail;
    const PrintResult panel = printPictureOn({"paper", 1, false}, picture.data(), 64, 48, "Kaart");
    EXPECT_EQ(panel.outcome, PrintOutcome::NoPrinter);
    EXPECT_NE(panel.detail.find("libcups-not-installed.so.2"), std::string::npos) << panel.detail;
}

// The library is opened by the first print request and found again after a test named another.
TEST(PrintCupsTest, TheSystemLibraryOpensOnRequest) {
    { const CupsLibraryNamed missing("libcups-not-installed.so.2"); }
    std::string whyMissing;
    const CupsLibrary* cups = cupsLibrary(&whyMissing);
    ASSERT_NE(cups, nullptr) << whyMissing;
    EXPECT_TRUE(cupsLibraryOpened());
    EXPECT_NE(cups->getDests2, nullptr);
    EXPECT_NE(cups->closeConnection, nullptr);
}

}  // namespace
}  // namespace tovrank::platform
