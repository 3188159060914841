/*
 * Tells whether a message box result means its first button was chosen, under either numbering
 * convention.
 */
#include "ui/MessageBoxAnswer.h"

bool isFirstButtonAnswer (int result, MessageBoxAnswerConvention convention) noexcept
{
    switch (convention)
    {
        case MessageBoxAnswerConvention::firstButtonIsOne:    return result == 1;
        case MessageBoxAnswerConvention::buttonIndexFromZero: return result == 0;
    }
    return false;
}
