// The manifest's pull XML reader: one element per call, loose syntax, the first error kept.
#include "resources/XMLParser.h"

#include "core/StringUtils.h"
#include "platform/files/Directories.h"
#include "platform/files/Paths.h"

namespace Olvarn
{

namespace
{

// Property and data files are kilobytes; the cap only keeps a wrong file from taking the memory.
constexpr size_t kMaxFileBytes = 64u << 20;

// True for the six ASCII whitespace characters; bytes above 0x7F never count as space.
bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A tail longer than s gives false, so the compare never starts before the string's beginning; for
// example, "a" does not end with "-->".
bool EndsWith(const std::string& s, const char* tail)
{
    std::string::size_type n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

} // namespace

// What one call to NextElement remembers between characters.
struct XMLParser::ReadState {
    // Toggled by every double quote. Single quotes get no special treatment and are read as
    // ordinary characters.
    bool mInQuotes = false;
    // Set by whitespace only once the element's value has begun, so leading whitespace is dropped.
    // In text a run of spaces becomes one space; in a start tag it marks a boundary between the
    // name and attributes.
    bool mPendingSpace = false;
    // Lets an empty quoted value such as a="" still be stored when the next space comes, since its
    // value string stays empty.
    bool mQuotedValueClosed = false;
    // Becomes true at the first space after the tag name; from then on, ordinary characters go to
    // attribute names and values instead of mValue.
    bool mInAttribute = false;
    bool mAfterEquals = false;
    // Whether the last character of the attribute value was written inside quotes: only an
    // unquoted trailing slash closes the element.
    bool mLastValueCharQuoted = false;
    // Both are built up until AddAttribute moves the pair into the element and clears them.
    std::string mAttributeName;
    std::string mAttributeValue;
};

XMLParser::~XMLParser() = default;

// On failure the reading state is reset and the error recorded, so NextElement returns false at
// once; mFileName and mSection are left as they were.
bool XMLParser::OpenFile(const std::string& fileName)
{
    std::string bytes;
    if (!ReadWholeFile(Paths::Resolve(fileName), bytes, kMaxFileBytes)) {
        mBytes.clear();
        mAt = 0;
        mPushBack.clear();
        mLineNum = 0;
        mHasFailed = true;
        mErrorText = "Unable to open file " + fileName;
        return false;
    }
    Parse(std::move(bytes), fileName);
    return true;
}

// Resets every piece of reading state, so one parser can be reused for several files. mLineNum
// starts at 1 and ReadChar's callers add one for each newline.
void XMLParser::Parse(std::string bytes, const std::string& fileName)
{
    mBytes = std::move(bytes);
    mAt = 0;
    mPushBack.clear();
    mFileName = fileName;
    mErrorText.clear();
    mSection.clear();
    mLineNum = 1;
    mHasFailed = false;
}

// Pushed-back characters are served first. Each byte is returned as an unsigned value, so bytes
// above 0x7F are never mistaken for EOF.
int XMLParser::ReadChar()
{
    if (!mPushBack.empty()) {
        char c = mPushBack.back();
        mPushBack.pop_back();
        return static_cast<unsigned char>(c);
    }
    if (mAt >= mBytes.size())
        return EOF;
    int c = static_cast<unsigned char>(mBytes[mAt++]);
    // The files come from Windows, where text mode drops the CR of a CR LF pair.
    if (c == '\r' && mAt < mBytes.size() && mBytes[mAt] == '\n')
        return static_cast<unsigned char>(mBytes[mAt++]);
    return c;
}

void XMLParser::PushBack(const std::string& text)
{
    // The text is stored reversed so that popping from the back yields it in order: "</a>" is kept
    // as ">a/<" and ReadChar returns '<' first.
    mPushBack.insert(mPushBack.end(), text.rbegin(), text.rend());
}

// Returns false so callers can write return Fail(...). Once mHasFailed is set, NextElement returns
// false until Parse or OpenFile resets it.
bool XMLParser::Fail(const std::string& text)
{
    mHasFailed = true;
    mErrorText = text;
    return false;
}

// Reads characters until one element is complete, handing each to the reader for the element's
// current type. Comments are read and then thrown away by looping. Returns false both at a clean
// end of file and on error; mHasFailed tells the two apart.
bool XMLParser::NextElement(XMLElement* element)
{
    if (mHasFailed)
        return false;
    for (;;) {
        element->mType = XMLElement::TYPE_NONE;
        // mSection is copied before the tag is read, so a start tag carries its parent's path and
        // an end tag its own: for <a><b></b>, b's start has "a" and its end has "a/b".
        element->mSection = mSection;
        element->mValue.clear();
        element->mInstruction.clear();
        element->mAttributes.clear();
        // A fresh ReadState for each element, so quote and attribute flags never leak from one
        // element to the next.
        ReadState state;

        bool done = false;
        while (!done) {
            int ch = ReadChar();
            if (ch == EOF) {
                // End of file before any character of an element is the normal end. Inside an
                // element it is an error, which includes text not followed by a '<'.
                if (element->mType == XMLElement::TYPE_NONE)
                    return false;
                return Fail("Unexpected End of File");
            }
            char c = static_cast<char>(ch);
            if (c == '\n')
                ++mLineNum;

            bool ok;
            if (element->mType == XMLElement::TYPE_COMMENT)
                ok = ReadComment(*element, c, done);
            else if (element->mType == XMLElement::TYPE_INSTRUCTION)
                ok = ReadInstruction(*element, c, done);
            else
                ok = ReadMarkup(*element, state, c, done);
            if (!ok)
                return false;
        }

        // Entities in the value are decoded only once the element is complete; attribute names and
        // values were already decoded in AddAttribute.
        element->mValue = DecodeXmlEntities(element->mValue);
        if (element->mType != XMLElement::TYPE_COMMENT)
            return true;
    }
}

// Everything after the whitespace that follows "<!--" goes into mInstruction until the first
// "-->". For "<!-- hi -->" the result is "hi ".
bool XMLParser::ReadComment(XMLElement& element, char c, bool& done)
{
    element.mInstruction += c;
    if (c == '>' && EndsWith(element.mInstruction, "-->")) {
        element.mInstruction.resize(element.mInstruction.size() - 3);
        done = true;
    }
    return true;
}

bool XMLParser::ReadInstruction(XMLElement& element, char c, bool& done)
{
    // The name after "<?" goes into mValue until the first whitespace; from there on everything,
    // that space included, goes into mInstruction. For <?xml version="1.0"?> mValue is "xml" and
    // mInstruction is ` version="1.0"`.
    std::string& target = (element.mInstruction.empty() && !IsXmlSpace(c)) ? element.mValue : element.mInstruction;
    target += c;
    if (EndsWith(target, "?>")) {
        target.resize(target.size() - 2);
        done = true;
    }
    return true;
}

bool XMLParser::ReadMarkup(XMLElement& element, ReadState& state, char c, bool& done)
{
    int& type = element.mType;
    bool inTag = type == XMLElement::TYPE_START || type == XMLElement::TYPE_END;

    // The quote character is dropped inside tags but kept in text.
    if (c == '"') {
        state.mInQuotes = !state.mInQuotes;
        if (!state.mInQuotes)
            state.mQuotedValueClosed = true;
        if (!inTag)
            ReadOrdinary(element, state, c);
        return true;
    }
    // Inside quotes, '<', '>', '/', '=' and whitespace have no special meaning.
    if (state.mInQuotes) {
        ReadOrdinary(element, state, c);
        return true;
    }

    switch (c) {
    case '<':
        // A '<' ends a text element and is pushed back, so the next call starts a tag with it.
        if (type == XMLElement::TYPE_TEXT) {
            PushBack("<");
            done = true;
            return true;
        }
        if (type == XMLElement::TYPE_NONE) {
            type = XMLElement::TYPE_START;
            return true;
        }
        return Fail("Unexpected '<'");
    case '>':
        if (type == XMLElement::TYPE_START) {
            done = true;
            return EndStartTag(element, state);
        }
        if (type == XMLElement::TYPE_END) {
            done = true;
            return EndEndTag(element);
        }
        return Fail("Unexpected '>'");
    case '/':
        // A '/' right after '<' makes an end tag. Anywhere else it is an ordinary character, which
        // EndStartTag later checks for self-closing.
        if (type == XMLElement::TYPE_START && element.mValue.empty()) {
            type = XMLElement::TYPE_END;
            return true;
        }
        break;
    case '?':
        if (type == XMLElement::TYPE_START && element.mValue.empty()) {
            type = XMLElement::TYPE_INSTRUCTION;
            return true;
        }
        break;
    default:
        // Whitespace is never stored directly: it only sets mPendingSpace. So trailing whitespace
        // before '<' is dropped from text.
        if (IsXmlSpace(c)) {
            if (!element.mValue.empty())
                state.mPendingSpace = true;
            // "<!--" becomes a comment only when whitespace follows it; the '!' and dashes were
            // collected into mValue as if they were a tag name.
            if (type == XMLElement::TYPE_START && element.mValue == "!--")
                type = XMLElement::TYPE_COMMENT;
            return true;
        }
        // Any other control character below space is rejected.
        if (static_cast<unsigned char>(c) <= 0x20)
            return Fail("Illegal Character");
        break;
    }
    ReadOrdinary(element, state, c);
    return true;
}

// The first ordinary character outside a tag turns the element into text. Outside start tags,
// characters append to mValue with a pending space written first.
void XMLParser::ReadOrdinary(XMLElement& element, ReadState& state, char c)
{
    if (element.mType == XMLElement::TYPE_NONE)
        element.mType = XMLElement::TYPE_TEXT;
    if (element.mType != XMLElement::TYPE_START) {
        if (state.mPendingSpace) {
            element.mValue += ' ';
            state.mPendingSpace = false;
        }
        element.mValue += c;
        return;
    }

    // Inside quotes '=' is part of the value, not the separator.
    bool isEquals = c == '=' && !state.mInQuotes;
    // A pending space inside a start tag first switches to attribute mode. After that it completes
    // an attribute only when the attribute is finished. So "a = b" still gives a=b: the '=' and
    // the 'b' after the spaces do not end the attribute early.
    if (state.mPendingSpace) {
        if (!state.mInAttribute) {
            state.mInAttribute = true;
            state.mAfterEquals = false;
        }
        // A name followed by a space and then something other than '=' is stored with an empty
        // value.
        if (!state.mAfterEquals && !state.mAttributeName.empty() && !isEquals)
            AddAttribute(element, state);
        else if (state.mAfterEquals && (!state.mAttributeValue.empty() || state.mQuotedValueClosed))
            AddAttribute(element, state);
        state.mPendingSpace = false;
    }

    if (!state.mInAttribute) {
        element.mValue += c;
    } else if (isEquals) {
        state.mAfterEquals = true;
        state.mQuotedValueClosed = false;
    } else if (state.mAfterEquals) {
        state.mAttributeValue += c;
        state.mLastValueCharQuoted = state.mInQuotes;
    } else {
        state.mAttributeName += c;
    }
}

void XMLParser::AddAttribute(XMLElement& element, ReadState& state)
{
    // A repeated name overwrites the earlier value.
    element.mAttributes[DecodeXmlEntities(state.mAttributeName)] = DecodeXmlEntities(state.mAttributeValue);
    state.mAttributeName.clear();
    state.mAttributeValue.clear();
    state.mAfterEquals = false;
    state.mLastValueCharQuoted = false;
}

// Three forms close themselves: a lone "/" attribute name as in <a x="1" />, an unquoted value
// ending in '/' as in <a x=b/>, and a name ending in '/' as in <a/>. <a x="dir/"> keeps its slash.
bool XMLParser::EndStartTag(XMLElement& element, ReadState& state)
{
    bool selfClosing = false;
    if (state.mAttributeName == "/") {
        selfClosing = true;
    } else if (!state.mAttributeName.empty()) {
        // A slash that ends a quoted value belongs to the value ("dir/"); only one written after
        // the closing quote, or in an unquoted value, closes the element.
        bool slashCloses = state.mAfterEquals && EndsWith(state.mAttributeValue, "/") && !state.mLastValueCharQuoted;
        if (slashCloses)
            state.mAttributeValue.pop_back();
        AddAttribute(element, state);
        selfClosing = slashCloses;
    } else if (EndsWith(element.mValue, "/")) {
        element.mValue.pop_back();
        selfClosing = true;
    }

    // The pushed-back end tag is read on the next call, so callers see a start and then an end,
    // and mSection is popped as usual.
    if (selfClosing)
        PushBack("</" + element.mValue + ">");
    if (!mSection.empty())
        mSection += '/';
    mSection += element.mValue;
    return true;
}

// The end tag must name the innermost open element. With mSection "a/b", </b> leaves "a", while
// </c> fails.
bool XMLParser::EndEndTag(XMLElement& element)
{
    if (mSection.empty())
        return Fail("Unexpected End");
    std::string::size_type slash = mSection.rfind('/');
    std::string open = slash == std::string::npos ? mSection : mSection.substr(slash + 1);
    if (open != element.mValue)
        return Fail("End '" + element.mValue + "' Doesn't Match Start '" + open + "'");
    mSection.erase(slash == std::string::npos ? 0 : slash);
    return true;
}

} // namespace Olvarn
