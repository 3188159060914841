#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include <juce_graphics/juce_graphics.h>

// The editor's size as the plug-in state keeps it. The editor tells it on the message thread at every resize,
// and a host may save the state on a thread of its own at the same moment: the size therefore lives here, in
// atomics, and the state writer copies it into the saved document, rather than the editor writing into the
// parameter tree, which the framework does not let two threads touch at once.
class EditorSizeMemory
{
public:
    // The editor's current size (message thread).
    void rememberEditorSize (int width, int height) noexcept { editorSize.store (pack (width, height)); }

    // A restore brought this saved size (each side absent when the document lacked it); the editor's own size
    // is forgotten until it reports again.
    void rememberRestoredSize (std::optional<int> width, std::optional<int> height) noexcept
    {
        restoredSize.store (pack (width.value_or (-1), height.value_or (-1)));
        editorSize.store (none);
    }

    // The size the editor last reported since construction or the last restore, if it reported one.
    std::optional<juce::Point<int>> getEditorSize() const noexcept
    {
        const auto packed = editorSize.load();
        if (packed == none)
            return std::nullopt;
        return juce::Point<int> (widthOf (packed), heightOf (packed));
    }

    // The size a new editor opens at: the editor's last size, else the restored one, else the default, each
    // brought within the editor's limits at 16:9.
    juce::Point<int> getSizeToOpenAt() const noexcept;

private:
    static constexpr std::int64_t none = -1;

    static std::int64_t pack (int width, int height) noexcept
    {
        return (std::int64_t) (((std::uint64_t) (std::uint32_t) width << 32) | (std::uint32_t) height);
    }
    static int widthOf (std::int64_t packed) noexcept { return (int) (std::int32_t) (std::uint32_t) ((std::uint64_t) packed >> 32); }
    static int heightOf (std::int64_t packed) noexcept { return (int) (std::int32_t) (std::uint32_t) (std::uint64_t) packed; }

    std::atomic<std::int64_t> editorSize { none };
    std::atomic<std::int64_t> restoredSize { none };
};
