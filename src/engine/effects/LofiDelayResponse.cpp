/*
 * Looks up the embedded lo-fi delay response; a missing or empty resource yields invalid, empty
 * data.
 */
#include "engine/effects/DelayPedal.h"

#include "BinaryData.h"

LofiResponseData getBuiltInLofiResponse()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("zarvo_delay_lofi_ir_10ms_wav", size);
    if (data == nullptr || size <= 0)
        return {};
    return { data, (size_t) size };
}
