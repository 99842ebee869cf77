#include "QuorvelBrenlix/Floating/FloatingBackdrop.h"

#include <gtest/gtest.h>

namespace brenlix::app {
namespace {

TEST(FloatingBackdrop, TranslucencyAndBlurFollowTheCompositorAndTheLook) {
    const FloatingBackdrop opaque{false, true, false};
    const FloatingBackdrop solidGlass{true, true, false};
    const FloatingBackdrop tint{true, false, false};
    const FloatingBackdrop blurred{true, false, true};
    const struct {
        FloatingLook look;
        bool compositing;
        bool blurOffered;
        FloatingBackdrop expected;
    } cases[] = {
        // No compositor: opaque and solid whatever the look, never a blur.
        {FloatingLook::glass, false, false, opaque},
        {FloatingLook::glass, false, true, opaque},
        {FloatingLook::subtle, false, true, opaque},
        {FloatingLook::faint, false, false, opaque},
        {FloatingLook::solid, false, true, opaque},
        // A compositor: the tinted glass, blurred where the compositor offers it.
        {FloatingLook::glass, true, false, tint},
        {FloatingLook::glass, true, true, blurred},
        {FloatingLook::subtle, true, false, tint},
        {FloatingLook::subtle, true, true, blurred},
        {FloatingLook::faint, true, true, blurred},
        // Solid asks for no blur, also where one is offered.
        {FloatingLook::solid, true, false, solidGlass},
        {FloatingLook::solid, true, true, solidGlass},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatingBackdrop(c.look, c.compositing, c.blurOffered), c.expected)
            << quorvel::rawValue(c.look) << " compositing " << c.compositing << " offered " << c.blurOffered;
    }
}

}  // namespace
}  // namespace brenlix::app
