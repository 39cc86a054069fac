/*
 * Drives an expat namespace parser over a file descriptor chunk by chunk and routes its callbacks,
 * through XmlCallbacks, to the XmlHandler while enforcing the reader's limits. Every callback
 * first calls Handle, which advances m_eventEnd and says whether reading has stopped. Read
 * compares m_eventEnd with the bytes fed so far to spot a token that expat is still holding. A
 * refusal (depth or entity) or a handler's false calls Stop, and Failure then picks what Read
 * reports: nothing after a handler stop, else the refusal, else expat's own error.
 */
#include "conversion/XmlReader.h"

#include "conversion/SingleByteCode.h"
#include "conversion/XmlErrorText.h"
#include "platform/FileIo.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

// The declarations of expat's protection against entity expansion come with XML_DTD, which the library is
// built with (Debian's, and ours for Windows).
#define XML_DTD
#include <expat.h>

namespace kalmo {
namespace {

// Between a namespace's URI and the local name in the names expat hands on: a character no URI may hold
// (expat refuses one that does) and no name either.
constexpr char NamespaceSeparator = '\n';

// Even where no entity is declared, expat's own limit on expansion stays on, and sharper than its default.
constexpr float MaxAmplification = 10.0F;
// 1 << 20 is 1 048 576 bytes: expat checks the amplification factor only once entity expansion has
// produced that much output.
constexpr unsigned long long AmplificationThreshold = 1 << 20;

// expat joins the URI and the local name with the separator, and rfind splits at the last one. A
// name without a separator has no namespace and gets an empty space: "a\nb" gives space "a" and
// local "b", while plain "b" gives space "" and local "b".
XmlName SplitName(const char* name) {
    const std::string_view full(name);
    const std::size_t separator = full.rfind(NamespaceSeparator);
    if (separator == std::string_view::npos) {
        return {{}, full};
    }
    return {full.substr(0, separator), full.substr(separator + 1)};
}

std::size_t LineOf(XML_Parser parser) {
    return static_cast<std::size_t>(XML_GetCurrentLineNumber(parser));
}

// Only the head of the first chunk is tested; a head shorter than four bytes never matches.
bool IsZip(std::string_view head) {
    return head.starts_with(std::string_view("PK\x03\x04", 4));
}

} // namespace

// Walks the name/value pairs until the null name and returns the first match. expat hands a
// namespaced attribute's name as URI, separator and local name, so such an attribute never matches
// a plain name.
std::optional<std::string_view> XmlAttributes::Find(std::string_view name) const {
    for (const char** pair = m_pairs; pair[0] != nullptr; pair += 2) {
        if (name == pair[0]) {
            return std::string_view(pair[1]);
        }
    }
    return std::nullopt;
}

struct XmlCallbacks {
    static XmlReader& Reader(void* data) { return *static_cast<XmlReader*>(data); }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        XmlReader& reader = Reader(data);
        if (!reader.Handle()) {
            return;
        }
        // The depth is counted before the handler sees the element, so element MaxDepth + 1 is
        // refused without reaching the handler. After the stop, Handle returns false, so OnEnd
        // never lowers m_depth again.
        if (++reader.m_depth > XmlReader::MaxDepth) {
            reader.Refuse("Die Elemente sind tiefer als " + std::to_string(XmlReader::MaxDepth) +
                          " Ebenen ineinander verschachtelt");
            return;
        }
        // A false from the handler sets m_handlerStopped, so Failure reports no problem of its
        // own; the handler has already told its reason.
        if (!reader.m_handler.StartElement(SplitName(name), XmlAttributes(attributes),
                                           LineOf(reader.m_parser))) {
            reader.m_handlerStopped = true;
            reader.Stop();
        }
    }

    static void XMLCALL OnEnd(void* data, const XML_Char* name) {
        XmlReader& reader = Reader(data);
        if (!reader.Handle()) {
            return;
        }
        --reader.m_depth;
        if (!reader.m_handler.EndElement(SplitName(name))) {
            reader.m_handlerStopped = true;
            reader.Stop();
        }
    }

    // length is a byte count of UTF-8; one run of text may arrive in several calls.
    static void XMLCALL OnText(void* data, const XML_Char* text, int length) {
        XmlReader& reader = Reader(data);
        if (!reader.Handle()) {
            return;
        }
        if (!reader.m_handler.Text(std::string_view(text, static_cast<std::size_t>(length)),
                                   LineOf(reader.m_parser))) {
            reader.m_handlerStopped = true;
            reader.Stop();
        }
    }

    // Everything no other callback takes (white space outside the root, comments, declarations): only noted,
    // so that the bytes waiting are always those of the token being read.
    static void XMLCALL OnOther(void* data, const XML_Char*, int) { Reader(data).Handle(); }

    // The first entity declaration of any kind refuses the file, naming that entity.
    static void XMLCALL OnEntityDeclaration(void* data, const XML_Char* entityName, int, const XML_Char*, int,
                                            const XML_Char*, const XML_Char*, const XML_Char*,
                                            const XML_Char*) {
        XmlReader& reader = Reader(data);
        if (reader.Handle()) {
            reader.Refuse(std::string("Die Datei deklariert die Entität „") + entityName +
                          "“; Dateien mit eigenen Entitäten werden nicht gelesen");
        }
    }

    static void XMLCALL OnSkippedEntity(void* data, const XML_Char* entityName, int) {
        XmlReader& reader = Reader(data);
        if (reader.Handle()) {
            reader.Refuse(std::string("Die Datei verweist auf die Entität „") + entityName +
                          "“, die sie nicht selbst deklariert; andere Dateien werden nie gelesen");
        }
    }

    // expat calls this for an encoding name it does not know itself. A known single-byte code
    // fills all 256 entries of the byte map, and with one byte per character no convert function
    // is needed. An unknown name is kept, cut to 64 bytes, for Failure's message, and returning an
    // error makes expat fail with XML_ERROR_UNKNOWN_ENCODING.
    static int XMLCALL OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
        const std::optional<SingleByteCode> code = SingleByteCodeNamed(name);
        if (!code) {
            Reader(data).m_unknownEncoding.assign(name, std::min<std::size_t>(std::strlen(name), 64));
            return XML_STATUS_ERROR;
        }
        for (int byte = 0; byte < 256; ++byte) {
            info->map[byte] = static_cast<int>(CharacterOf(*code, static_cast<unsigned char>(byte)));
        }
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }
};

// A null parser means expat could not allocate one. Throwing means no reader ever exists without a
// parser.
XmlReader::XmlReader(XmlHandler& handler)
    : m_handler(handler), m_parser(XML_ParserCreateNS(nullptr, NamespaceSeparator)) {
    if (m_parser == nullptr) {
        throw std::bad_alloc();
    }
    // Passing this as user data lets every callback reach the reader through Reader(data).
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, XmlCallbacks::OnStart, XmlCallbacks::OnEnd);
    XML_SetCharacterDataHandler(m_parser, XmlCallbacks::OnText);
    // The default handler that leaves expat's handling of entities as it is.
    XML_SetDefaultHandlerExpand(m_parser, XmlCallbacks::OnOther);
    XML_SetEntityDeclHandler(m_parser, XmlCallbacks::OnEntityDeclaration);
    XML_SetSkippedEntityHandler(m_parser, XmlCallbacks::OnSkippedEntity);
    XML_SetUnknownEncodingHandler(m_parser, XmlCallbacks::OnUnknownEncoding, this);
    // No parameter entity and no external DTD is ever read: there is no handler that could fetch one either.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // With a factor of 10, once past the threshold, expanded output may be at most ten times the
    // input that produced it.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(m_parser, MaxAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(m_parser, AmplificationThreshold);
}

XmlReader::~XmlReader() {
    XML_ParserFree(m_parser);
}

// Each pass takes expat's own buffer, fills it and parses it. A read of 0 bytes is fed as the
// final, empty buffer, after which Read returns true if expat accepted the document. fed counts
// all bytes given to expat so far.
bool XmlReader::Read(int fd, ParseProblem& problem) {
    std::int64_t fed = 0;
    for (bool first = true;; first = false) {
        auto* const buffer = static_cast<char*>(XML_GetBuffer(m_parser, static_cast<int>(ChunkBytes)));
        if (buffer == nullptr) {
            problem = {0, XmlErrorText(XML_ERROR_NO_MEMORY), 0};
            return false;
        }
        // The first chunk holds at least the four bytes that tell a zip file, unless the file is shorter.
        std::size_t count = 0;
        // Only the first chunk keeps reading until it has 4 bytes; later chunks take whatever a
        // single read returns.
        do {
            const ssize_t read = ReadSome(fd, buffer + count, ChunkBytes - count);
            if (read < 0) {
                const int error = errno;
                problem = {0, "Die Datei kann nicht gelesen werden. " + SystemErrorText(error), error};
                return false;
            }
            if (read == 0) {
                break;
            }
            count += static_cast<std::size_t>(read);
        } while (first && count < 4);
        if (first && IsZip(std::string_view(buffer, count))) {
            problem = {0, m_handler.PackedFileMessage(), 0};
            return false;
        }
        fed += static_cast<std::int64_t>(count);
        // isFinal is true only for the empty buffer, so errors that show only at the end (an empty
        // or unfinished file) surface here.
        if (XML_ParseBuffer(m_parser, static_cast<int>(count), count == 0) != XML_STATUS_OK) {
            return Failure(problem);
        }
        if (count == 0) {
            return true;
        }
        // fed - m_eventEnd is the number of bytes expat has taken but not yet turned into any
        // event. Take a comment that begins at byte 100 and runs on: after 65 chunks of 64 KiB,
        // fed is 4 259 840, and the difference of 4 259 740 exceeds 4 194 304, so the file is
        // refused. The message shows MaxPendingBytes >> 20, which is 4.
        if (fed - m_eventEnd > static_cast<std::int64_t>(MaxPendingBytes)) {
            problem = {LineOf(m_parser),
                       "Ein einzelnes Tag (oder ein Kommentar) ist länger als " +
                           std::to_string(MaxPendingBytes >> 20) + " MB; die Datei wird nicht gelesen",
                       0};
            return false;
        }
    }
}

bool XmlReader::Handle() {
    if (m_stopped) {
        return false;
    }
    // The byte index is negative outside an event, and taking the max keeps m_eventEnd from moving
    // backwards.
    if (const XML_Index at = XML_GetCurrentByteIndex(m_parser); at >= 0) {
        m_eventEnd = std::max<std::int64_t>(m_eventEnd, at + XML_GetCurrentByteCount(m_parser));
    }
    return true;
}

// The stop cannot be resumed, so the XML_ParseBuffer call in progress returns an error and Read
// goes on to Failure.
void XmlReader::Stop() {
    m_stopped = true;
    XML_StopParser(m_parser, XML_FALSE);
}

void XmlReader::Refuse(std::string what) {
    // The line is that of the event being refused, read while expat is still inside its callback.
    m_refusal = {LineOf(m_parser), std::move(what), 0};
    Stop();
}

// The order matters. A handler stop reports nothing, and a refusal wins over the error that expat
// records for the stop itself. Only then is expat's own error code turned into a message.
bool XmlReader::Failure(ParseProblem& problem) {
    if (m_handlerStopped) {
        return false;
    }
    if (!m_refusal.what.empty()) {
        problem = m_refusal;
        return false;
    }
    const XML_Error error = XML_GetErrorCode(m_parser);
    problem.line = LineOf(m_parser);
    problem.error = 0;
    // The encoding name kept by OnUnknownEncoding gives a message naming the encodings that are
    // read. An unknown encoding without a kept name gets expat's generic text.
    if (error == XML_ERROR_UNKNOWN_ENCODING && !m_unknownEncoding.empty()) {
        problem.what =
            "Die Zeichenkodierung „" + m_unknownEncoding +
            "“ wird nicht unterstützt (nur UTF-8, UTF-16, ISO-8859-1, ISO-8859-15, Windows-1252 und "
            "US-ASCII)";
    } else {
        problem.what = XmlErrorText(error);
    }
    return false;
}

} // namespace kalmo
