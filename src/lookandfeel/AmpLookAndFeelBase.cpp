#include "lookandfeel/AmpLookAndFeelBase.h"

#include "model/EmbeddedResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Room for a 64-bit number with its sign and the terminating zero.
constexpr size_t maxDigits = 24;

// Writes trunc (value * 59), the product taken in double precision, with at least two digits into `digits`;
// returns the number of characters written. Far out-of-range values are held inside the integer range so the
// conversion stays defined.
size_t writeFrameNumber (char (&digits)[maxDigits], float value)
{
    const double product = (double) value * 59.0;
    auto number = std::isnan (product) ? 0LL : (long long) std::clamp (product, -1.0e15, 1.0e15);

    char reversed[maxDigits];
    size_t count = 0;
    const bool negative = number < 0;
    auto magnitude = (unsigned long long) (negative ? -number : number);
    do
    {
        reversed[count++] = (char) ('0' + (int) (magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);

    if (count < 2)
        reversed[count++] = '0';

    size_t length = 0;
    if (negative)
        digits[length++] = '-';
    while (count > 0)
        digits[length++] = reversed[--count];
    digits[length] = '\0';
    return length;
}

constexpr char frameSuffix[] = "_png";
} // namespace

std::string AmpLookAndFeelBase::getKnobImageName (const std::string& prefix, float value)
{
    char digits[maxDigits];
    const auto length = writeFrameNumber (digits, value);
    std::string name;
    name.reserve (prefix.size() + length + sizeof (frameSuffix));
    return name.append (prefix).append (digits, length).append (frameSuffix);
}

void AmpLookAndFeelBase::drawKnobFrame (juce::Graphics& g, const char* prefix, float proportionalPosition)
{
    // The prefixes are short model settings; a longer one is still named correctly, on the heap.
    char name[128];
    std::string longName;
    const char* identifier = name;

    const auto prefixLength = std::strlen (prefix);
    if (prefixLength + maxDigits + sizeof (frameSuffix) <= sizeof (name))
    {
        char digits[maxDigits];
        const auto length = writeFrameNumber (digits, proportionalPosition);
        std::memcpy (name, prefix, prefixLength);
        std::memcpy (name + prefixLength, digits, length);
        std::memcpy (name + prefixLength + length, frameSuffix, sizeof (frameSuffix));
    }
    else
    {
        longName = getKnobImageName (prefix, proportionalPosition);
        identifier = longName.c_str();
    }

    int size = 0;
    const auto* data = BinaryData::getNamedResource (identifier, size);
    if (data == nullptr || size <= 0)
        return;

    const auto frame = pictureCache->fromMemory (data, size);
    if (frame.isValid())
        g.drawImageAt (frame, 0, 0);
}
