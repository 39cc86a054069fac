#pragma once

#include "conversion/RouteParser.h"
#include "conversion/XmlHandler.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct XML_ParserStruct;

namespace kalmo {

// Reads an XML document from a descriptor with expat, in chunks, and hands its elements and text to a handler
// as they come: it never holds the file. Made for files from anywhere:
// - no entity is ever expanded or fetched: a document that declares entities is refused as such, as is one
//   that refers to an entity it does not declare itself (its declaration would be in a file never read);
// - elements nested deeper than MaxDepth are refused, before the nesting costs anything;
// - a single token (a start tag with its attributes, a comment) is held whole by expat: past MaxPendingBytes
//   the file is refused instead of being held (text, however long, is handed on in parts);
// - a byte order mark and the encodings expat knows (UTF-8, UTF-16, ISO-8859-1, US-ASCII) are read, and
//   Windows-1252 and ISO-8859-15 besides; any other encoding is refused by name.
// Problems carry the line and a German text for the user, expat's own words after it in parentheses.
class XmlReader {
public:
    static constexpr std::size_t ChunkBytes = std::size_t{64} << 10;
    static constexpr std::size_t MaxDepth = 256;
    // Bytes read and not yet handed on. Since expat 2.5 as Debian patches it tries a token again only once
    // the bytes waiting have doubled, any token of up to half of this (less a chunk) is read.
    static constexpr std::size_t MaxPendingBytes = std::size_t{4} << 20;

    explicit XmlReader(XmlHandler& handler);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Reads the document open at fd (which stays the caller's) to its end. False with the problem when it
    // cannot be read or is no well-formed XML, or refused as above; false, with problem untouched, when the
    // handler stopped. One document per reader.
    bool Read(int fd, ParseProblem& problem);

private:
    // expat's callbacks, which hand each event to the reader.
    friend struct XmlCallbacks;

    // Notes where the event being handled ends; false once reading stops.
    bool Handle();
    void Stop();
    void Refuse(std::string what);
    bool Failure(ParseProblem& problem);

    XmlHandler& m_handler;
    XML_ParserStruct* m_parser;
    std::size_t m_depth = 0;
    std::int64_t m_eventEnd = 0; // where the last event handed on ends, in bytes from the start of the file
    bool m_stopped = false;
    bool m_handlerStopped = false;
    ParseProblem m_refusal;
    std::string m_unknownEncoding;
};

} // namespace kalmo
