#include "engine/effects/DelayPedal.h"

LofiResponseData getBuiltInLofiResponse()
{
    // The embedded response joins here once the resource table carries it.
    return {};
}
