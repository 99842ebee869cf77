#include "QuorvelBrenlix/Floating/FloatingBackdrop.h"

namespace brenlix::app {

FloatingBackdrop floatingBackdrop(FloatingLook look, bool compositing, bool blurOffered) {
    if (!compositing) return {};
    // Glass, subtle and faint are one tinted glass; they differ only in the
    // window's idle opacity.
    const bool solid = look == FloatingLook::solid;
    return {true, solid, !solid && blurOffered};
}

}  // namespace brenlix::app
