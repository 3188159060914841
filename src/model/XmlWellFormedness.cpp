/*
 * Decides whether a UTF-8 byte range is exactly one well-formed XML document before it is parsed:
 * an optional byte order mark and declaration, comments and processing instructions, an optional
 * document type, one root element, and only comments, processing instructions and white space
 * after it. A Checker moves a single position pointer forward through the bytes; each method
 * consumes one construct from pos and returns false at the first violation, leaving pos wherever
 * it stopped. Nesting is tracked on an explicit stack of open tag names capped at maxDepth. The
 * document type is not interpreted; its presence only lets named entity references pass.
 */
#include "model/XmlWellFormedness.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace XmlWellFormedness
{
namespace
{
class Checker
{
public:
    Checker (const char* text, size_t size) : pos (text), end (text + size) {}

    bool document()
    {
        // A zero byte anywhere rejects the document, because the size, not a terminator, bounds
        // the text and no XML character is zero.
        if (std::memchr (pos, 0, (size_t) (end - pos)) != nullptr)
            return false;

        skipByteOrderMark();

        // Only "<?xml" followed by white space is taken as the declaration; "<?xml?>" falls
        // through to misc, where processingInstruction refuses the target "xml", so it is
        // rejected.
        if (startsWith ("<?xml") && end - pos > 5 && isSpace (pos[5]))
        {
            pos += 5;
            if (! skipPast ("?>"))
                return false;
        }

        if (! misc())
            return false;

        if (startsWith ("<!DOCTYPE"))
        {
            if (! doctype() || ! misc())
                return false;
        }

        // After misc, a leading "<!" that is not a document type reaches element, which refuses it
        // because '!' cannot start a name.
        if (! startsWith ("<") || ! element())
            return false;

        // Requiring pos == end rejects trailing text and a second root: in "<a/><b/>", misc stops
        // at "<b" and pos is short of end.
        return misc() && pos == end;
    }

private:
    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Names: ASCII letters, '_' and ':' begin one, digits, '-' and '.' may follow; every byte of a non-ASCII
    // character is taken as a name character.
    static bool isNameStart (char c)
    {
        const auto u = (unsigned char) c;
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
    }

    static bool isNameChar (char c)
    {
        const auto u = (unsigned char) c;
        return isNameStart (c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
    }

    bool startsWith (std::string_view s) const
    {
        return (size_t) (end - pos) >= s.size() && std::memcmp (pos, s.data(), s.size()) == 0;
    }

    void skipByteOrderMark()
    {
        if (startsWith ("\xef\xbb\xbf"))
            pos += 3;
    }

    bool skipSpace()
    {
        const auto* start = pos;
        while (pos < end && isSpace (*pos))
            ++pos;
        // Reports whether any space was consumed; startTag relies on this to demand space before
        // each attribute, and doctype and processingInstruction to demand it after a name.
        return pos != start;
    }

    // Moves past the next occurrence of `s`; false when there is none.
    bool skipPast (std::string_view s)
    {
        for (; (size_t) (end - pos) >= s.size(); ++pos)
        {
            if (std::memcmp (pos, s.data(), s.size()) == 0)
            {
                pos += s.size();
                return true;
            }
        }
        return false;
    }

    bool name (std::string_view& result)
    {
        if (pos >= end || ! isNameStart (*pos))
            return false;
        const auto* start = pos;
        while (pos < end && isNameChar (*pos))
            ++pos;
        result = std::string_view (start, (size_t) (pos - start));
        return true;
    }

    // White space, comments and processing instructions, as far as they go.
    bool misc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                if (! comment())
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! processingInstruction())
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool comment()
    {
        // Skips "<!--"; the first "--" found must be followed by '>', so "<!-- a -- b -->" and
        // "<!-- x --->" are both refused.
        pos += 4;
        for (; end - pos >= 2; ++pos)
        {
            if (pos[0] == '-' && pos[1] == '-')
            {
                if (end - pos < 3 || pos[2] != '>')
                    return false; // "--" inside a comment
                pos += 3;
                return true;
            }
        }
        return false;
    }

    bool processingInstruction()
    {
        pos += 2;
        std::string_view target;
        if (! name (target))
            return false;
        // The declaration belongs at the very start only.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            return false;
        if (startsWith ("?>"))
        {
            pos += 2;
            return true;
        }
        // A target may be followed directly by "?>" or by white space and any text up to "?>":
        // "<?pi?>" and "<?pi data?>" pass, "<?pidata" fails.
        return skipSpace() && skipPast ("?>");
    }

    // The document type, its internal subset (in brackets) and quoted literals skipped whole.
    bool doctype()
    {
        // Skips "<!DOCTYPE"; at least one space and a name must follow.
        pos += 9;
        std::string_view rootName;
        if (! skipSpace() || ! name (rootName))
            return false;
        hasDocumentType = true;

        int brackets = 0;
        while (pos < end)
        {
            // Quoted literals are jumped over whole, so a '>' or bracket inside quotes neither
            // ends the declaration nor counts as nesting.
            const char c = *pos++;
            if (c == '"' || c == '\'')
            {
                const auto* close = static_cast<const char*> (std::memchr (pos, c, (size_t) (end - pos)));
                if (close == nullptr)
                    return false;
                pos = close + 1;
            }
            else if (c == '[')
                ++brackets;
            else if (c == ']')
            {
                if (--brackets < 0)
                    return false;
            }
            else if (c == '>' && brackets == 0)
                return true;
        }
        return false;
    }

    // "&name;", "&#digits;" or "&#xhex;", at pos (on the '&').
    bool reference()
    {
        ++pos;
        if (pos < end && *pos == '#')
        {
            ++pos;
            // Only a lowercase 'x' marks hex; in "&#X41;" the 'X' is read as a bad decimal digit
            // and rejected, while "&#x41;" gives 65 and passes.
            const bool hex = pos < end && *pos == 'x';
            if (hex)
                ++pos;
            unsigned long value = 0;
            int digits = 0;
            for (; pos < end && *pos != ';'; ++pos, ++digits)
            {
                const char c = *pos;
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0)
                    return false;
                value = value * (hex ? 16u : 10u) + (unsigned long) digit;
                // Stopping as soon as the value passes 0x10ffff also keeps value from growing
                // without bound on a long run of digits.
                if (value > 0x10ffff)
                    return false;
            }
            // "&#;" (no digits), "&#0;" and a reference with no ';' before the end are rejected.
            if (pos >= end || digits == 0 || value == 0)
                return false;
            ++pos;
            return true;
        }

        std::string_view entity;
        if (! name (entity) || pos >= end || *pos != ';')
            return false;
        ++pos;
        // Without a document type only the predefined entities exist.
        return hasDocumentType || entity == "lt" || entity == "gt" || entity == "amp" || entity == "quot" || entity == "apos";
    }

    bool attributeValue()
    {
        if (pos >= end || (*pos != '"' && *pos != '\''))
            return false;
        const char quote = *pos++;
        while (pos < end && *pos != quote)
        {
            // A raw '<' is not allowed in an attribute value, and each '&' must start a complete
            // reference.
            if (*pos == '<')
                return false;
            if (*pos == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++pos;
            }
        }
        if (pos >= end)
            return false;
        ++pos;
        return true;
    }

    // A start tag at pos (on the '<'): its name and attributes; `empty` tells whether it closed itself.
    bool startTag (std::string_view& tagName, bool& empty)
    {
        ++pos;
        if (! name (tagName))
            return false;

        std::vector<std::string_view> attributes;
        for (;;)
        {
            const bool spaced = skipSpace();
            if (startsWith ("/>"))
            {
                pos += 2;
                empty = true;
                return true;
            }
            if (startsWith (">"))
            {
                ++pos;
                empty = false;
                return true;
            }

            std::string_view attribute;
            // An attribute must be separated from what precedes it by white space: "<a
            // b='1'c='2'>" fails at c.
            if (! spaced || ! name (attribute))
                return false;
            // Duplicate attribute names are compared byte for byte and rejected.
            for (const auto& seen : attributes)
                if (seen == attribute)
                    return false;
            attributes.push_back (attribute);

            skipSpace();
            if (pos >= end || *pos != '=')
                return false;
            ++pos;
            skipSpace();
            if (! attributeValue())
                return false;
        }
    }

    bool endTag (std::string_view expected)
    {
        // Skips "</"; the name must equal the innermost open tag byte for byte, and white space
        // may come before the '>'.
        pos += 2;
        std::string_view tagName;
        if (! name (tagName) || tagName != expected)
            return false;
        skipSpace();
        if (pos >= end || *pos != '>')
            return false;
        ++pos;
        return true;
    }

    // The root element and everything in it, without recursion: a hostile file cannot exhaust the stack here.
    bool element()
    {
        // The first pass is always on a start tag, so a self-closing root such as "<a/>" leaves
        // the stack empty and ends the loop after one pass.
        if (end - pos < 2 || ! isNameStart (pos[1]))
            return false;

        std::vector<std::string_view> open;

        do
        {
            if (startsWith ("</"))
            {
                if (open.empty() || ! endTag (open.back()))
                    return false;
                open.pop_back();
                // In a do-while, continue jumps to the condition, so popping the root's end tag
                // ends the walk with pos just past it.
                continue;
            }

            if (startsWith ("<!--"))
            {
                if (! comment())
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                pos += 9;
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! processingInstruction())
                    return false;
            }
            else if (startsWith ("<"))
            {
                std::string_view tagName;
                bool empty = false;
                if (! startTag (tagName, empty))
                    return false;
                if (! empty)
                {
                    // Only tags that stay open count toward the depth; self-closing tags at any
                    // depth do not push.
                    if ((int) open.size() >= maxDepth)
                        return false;
                    open.push_back (tagName);
                }
            }
            else if (startsWith ("&"))
            {
                if (! reference())
                    return false;
            }
            else if (startsWith ("]]>"))
            {
                // The sequence "]]>" is not allowed in character data.
                return false;
            }
            else if (pos < end)
            {
                // Character data, up to the next markup, reference or possible "]]>".
                ++pos;
                // Stopping at ']' lets the next pass test for "]]>"; a lone ']' is then consumed
                // by the single-byte step above.
                while (pos < end && *pos != '<' && *pos != '&' && *pos != ']')
                    ++pos;
            }
            else
            {
                // Reaching the end while elements are still open means the document was cut short.
                return false; // cut short: elements still open
            }
        } while (! open.empty());

        return true;
    }

    const char* pos;
    const char* const end;
    bool hasDocumentType = false;
};
} // namespace

bool isWellFormedDocument (const char* utf8, size_t numBytes)
{
    // A null pointer is refused here; a non-null pointer with zero bytes reaches the Checker and
    // fails because no '<' starts a root element.
    if (utf8 == nullptr)
        return false;
    return Checker (utf8, numBytes).document();
}
} // namespace XmlWellFormedness
