#pragma once

#include <cstddef>

// Whether a text is one whole XML document. The framework's parser is forgiving: it accepts a document cut short
// and closes what is open, takes any "</...>" as the end of the open element and reads past a closing tag that
// lacks its '>'. A user's file damaged in one of those ways would then count as read, and the next save would
// write the shortened list over it. This check is strict about everything damage changes: one root element,
// every element closed by an end tag of its own name with its '>', attributes quoted and unique, references
// complete, comments, processing instructions and CDATA sections closed, nothing but white space, comments and
// processing instructions after the root. It is lenient where a file this system wrote may differ from the XML
// rules without being damaged: character references to any code point but 0 and any character outside markup
// (the framework writes control characters as references). A byte 0 anywhere, or elements nested more than
// maxDepth deep (which would exhaust the framework's recursive parser), fail the check.
namespace XmlWellFormedness
{
inline constexpr int maxDepth = 256;

// `utf8` holds `numBytes` bytes (an optional byte order mark first).
bool isWellFormedDocument (const char* utf8, size_t numBytes);
} // namespace XmlWellFormedness
