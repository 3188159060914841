// Build tool: enciphers one plain XML document (a model description or the cabinet setup) into the text the
// program embeds. Usage: ZarvoCipherTool <source.xml> <output.zvmx>
//
// The key is the program's own constant, so the documents always decipher in the build that made them. A
// source that is not a well-formed document, or whose encipherment does not read back to the same
// document, fails the build here instead of silently leaving a model out at run time.

#include "model/DocumentCipher.h"
#include "model/ZarvoConstants.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: ZarvoCipherTool <source.xml> <output.zvmx>" << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto source = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto output = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));

    juce::MemoryBlock sourceBytes;
    if (! source.loadFileAsData (sourceBytes))
    {
        std::cerr << "ZarvoCipherTool: cannot read " << source.getFullPathName() << std::endl;
        return 1;
    }

    // The source bytes are taken as they are, apart from a byte-order mark; they must be UTF-8.
    const auto text = juce::String::createStringFromData (sourceBytes.getData(), (int) sourceBytes.getSize());
    juce::XmlDocument parser (text);
    const auto original = parser.getDocumentElement();
    if (original == nullptr)
    {
        std::cerr << "ZarvoCipherTool: " << source.getFullPathName() << " is not a well-formed XML document: "
                  << parser.getLastParseError() << std::endl;
        return 1;
    }

    const auto enciphered = encipherDocument (text, ZarvoInfo::cipherKey);
    const auto readBack = readEncipheredDocument (enciphered.toRawUTF8(), (int) enciphered.getNumBytesAsUTF8(),
                                                  ZarvoInfo::cipherKey);
    if (readBack == nullptr || ! readBack->isEquivalentTo (original.get(), false))
    {
        std::cerr << "ZarvoCipherTool: " << source.getFullPathName() << " does not read back after enciphering"
                  << std::endl;
        return 1;
    }

    if (! output.getParentDirectory().createDirectory()
        || ! output.replaceWithData (enciphered.toRawUTF8(), enciphered.getNumBytesAsUTF8()))
    {
        std::cerr << "ZarvoCipherTool: cannot write " << output.getFullPathName() << std::endl;
        return 1;
    }

    return 0;
}
