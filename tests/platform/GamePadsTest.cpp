// The conversions of SDL's controller values to the XInput form.
#include "platform/GamePads.h"

#include <gtest/gtest.h>

namespace tovrank {
namespace {

// Tables of edge values check the sign flip of stick axes and the scaling of triggers to a byte.
TEST(GamePads, SdlAxesAndTriggersInTheXInputForm) {
    struct AxisCase {
        int16_t downward, upward;
    };
    // Negating -32768 does not fit 16 bits, so 32767 is expected.
    const AxisCase axes[] = {{0, 0}, {32767, -32767}, {-32768, 32767}, {-1, 1}, {1000, -1000}};
    for (const AxisCase& c : axes)
        EXPECT_EQ(platform::upwardAxis(c.downward), c.upward) << c.downward;
    struct TriggerCase {
        int16_t sdl;
        uint8_t xinput;
    };
    // Scaling by 255/32767 rounds down: 8223 gives 63.99, thus 63; 8224 just reaches 64.
    const TriggerCase triggers[] = {{0, 0}, {-5, 0}, {32767, 255}, {8223, 63}, {8224, 64}};
    for (const TriggerCase& c : triggers)
        EXPECT_EQ(platform::triggerByte(c.sdl), c.xinput) << c.sdl;
}

}  // namespace
}  // namespace tovrank
