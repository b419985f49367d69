// The band limits of a radio as the factory programs them, for the tests of what an image's
// limits allow: VHF 136-174 MHz, UHF 400-470 MHz, transceiver mode 144-148 MHz.
#pragma once

#include "image/codec.h"
#include "image/eep.h"

inline void set_radio_limits(eep &image)
{
    fsave(image.PV_LOW, "136.0000");
    fsave(image.PV_HIGH, "174.0000");
    fsave(image.PU_LOW, "400.0000");
    fsave(image.PU_HIGH, "470.0000");
    fsave(image.TV_LOW, "144.0000");
    fsave(image.TV_HIGH, "148.0000");
}
