/*
 * Picks the opening size: the editor's reported size first, else the restored sides, with each
 * missing side (-1) falling back to its default, then fitted to 16:9.
 */
#include "engine/state/EditorSizeMemory.h"

#include "engine/state/PluginStateDocument.h"

juce::Point<int> EditorSizeMemory::getSizeToOpenAt() const noexcept
{
    namespace Doc = PluginStateDocument;

    if (const auto size = getEditorSize())
        return Doc::fitEditorSize (size->x, size->y);

    const auto restored = restoredSize.load();
    const int width = widthOf (restored);
    const int height = heightOf (restored);
    return Doc::fitEditorSize (width >= 0 ? width : Doc::defaultEditorWidth, height >= 0 ? height : Doc::defaultEditorHeight);
}
