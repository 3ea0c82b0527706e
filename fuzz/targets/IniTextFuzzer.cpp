// INI text as the game's INI files hold it: every read and write of the INI core on hostile text.
// The input is "section\0key\0value\0text"; writes must keep the text readable and find what they
// wrote.
#include <cstdlib>

#include "FuzzSupport.h"
#include "base/IniText.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    std::vector<std::string> pieces = fuzz::splitAtZeroBytes(fuzz::inputText(data, size));
    pieces.resize(std::max<size_t>(pieces.size(), 4));
    const std::string& section = pieces[0];
    const std::string& key = pieces[1];
    const std::string& value = pieces[2];
    std::string text = pieces[3];

    (void)searchIni(text, section, key);
    (void)searchIni(text, section, std::nullopt);
    (void)iniString(text, section, key, "default");
    (void)iniInt(text, section, key, -1);

    // A plain key and value (no line breaks, no "=" in the key, no surrounding quotes or spaces)
    // written into a plain section reads back as written.
    const auto plain = [](const std::string& s) {
        return !s.empty() && s.size() < 200 && s.find_first_of("\r\n\f\v\t =[];\"'") == std::string::npos;
    };
    std::string written = text;
    applyIniWrite(written, section, key, value);
    if (plain(section) && plain(key) && plain(value) && iniValue(written, section, key) != value)
        std::abort();

    applyIniWrite(written, section, key, std::nullopt);
    applyIniWrite(written, section, std::nullopt, std::nullopt);
    return 0;
}
