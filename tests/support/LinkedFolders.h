#pragma once

#include <juce_core/juce_core.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

namespace zarvo::test
{
// A user's files reached the ways shared machines and dotfile managers lay them out, inside `root` (made empty):
//
//   real/store/p.xml                 the file itself
//   real/config/p.xml -> ../store/p.xml   a relative link climbing out of the configuration folder
//   config -> real/config            the configuration folder a link
//   home -> real                     a home reached through a link
//
// so that `config/p.xml` and `home/config/p.xml` both name real/store/p.xml as the system resolves them, while
// folding their ".." as text leads to config/../store/p.xml = store/p.xml and home/store/p.xml.
struct LinkedFolders
{
    explicit LinkedFolders (const juce::File& rootToUse) : root (rootToUse)
    {
        root.deleteRecursively();
        root.getChildFile ("real/config").createDirectory();
        root.getChildFile ("real/store").createDirectory();
        link ("real/config/p.xml", "../store/p.xml");
        link ("config", "real/config");
        link ("home", "real");
        // The real place of the root itself (the system's folder for temporary files may be a link).
        char resolved[PATH_MAX];
        if (::realpath (root.getFullPathName().toRawUTF8(), resolved) != nullptr)
            realRoot = juce::File (juce::String::fromUTF8 (resolved));
    }

    void link (const char* path, const char* pointsTo) const
    {
        std::filesystem::create_symlink (pointsTo, root.getChildFile (path).getFullPathName().toStdString());
    }

    juce::File real (const char* path) const { return realRoot.getChildFile (path); }

    juce::File target() const { return real ("real/store/p.xml"); }
    juce::File throughConfigLink() const { return root.getChildFile ("config/p.xml"); }
    juce::File throughHomeLink() const { return root.getChildFile ("home/config/p.xml"); }

    // Every path below the root, links not followed.
    std::set<std::string> paths() const
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator (root.getFullPathName().toStdString()))
            found.insert (std::filesystem::relative (entry.path(), root.getFullPathName().toStdString()).string());
        return found;
    }

    juce::File root, realRoot { root };
};
} // namespace zarvo::test
