#pragma once

// How a message box tells its caller which of its buttons was chosen. The framework's boxes differ by kind and
// platform: its Yes/No and OK/Cancel boxes answer 1 for the first button and 0 for the second (or a box closed
// without a choice) on every platform, and so does its own alert window, which the Linux build shows for any
// box. A box shown from message box options by the native dialogs of Windows and macOS answers with the chosen
// button's index counted from 0 instead, so there 0 is the first button.
enum class MessageBoxAnswerConvention
{
    firstButtonIsOne,
    buttonIndexFromZero,
};

// Whether the answer is the box's first button (the question's "Yes"). Only the one value the convention gives
// for the first button counts; the second button, a closed box and any value no button gives never do.
bool isFirstButtonAnswer (int result, MessageBoxAnswerConvention convention) noexcept;
