/*
 * Turns an expat error code into a message for the user: a German sentence chosen by the code,
 * followed in parentheses by expat's own description of that code when expat has one.
 */
#include "conversion/XmlErrorText.h"

#include <expat.h>

namespace kalmo {
namespace {

// Each listed expat error gets its own sentence, except the three reserved-namespace errors, which
// share one. Every code not listed falls back to the general "kein wohlgeformtes XML" sentence, so
// the result is never null.
const char* GermanText(XML_Error code) {
    switch (code) {
    case XML_ERROR_NO_MEMORY:
        return "Zu wenig Arbeitsspeicher";
    case XML_ERROR_SYNTAX:
        return "Syntaxfehler im XML";
    case XML_ERROR_NO_ELEMENTS:
        return "Die Datei ist leer oder endet, bevor das XML-Dokument vollständig ist";
    case XML_ERROR_INVALID_TOKEN:
        return "Ungültiges Zeichen oder Markup: die Datei ist kein wohlgeformtes XML";
    case XML_ERROR_UNCLOSED_TOKEN:
        return "Ein Tag ist nicht abgeschlossen";
    case XML_ERROR_PARTIAL_CHAR:
        return "Ein Zeichen ist unvollständig";
    case XML_ERROR_TAG_MISMATCH:
        return "Das Ende-Tag passt nicht zum offenen Element";
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return "Ein Attribut steht zweimal im selben Element";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return "Nach dem Ende des XML-Dokuments folgt weiterer Inhalt";
    case XML_ERROR_UNDEFINED_ENTITY:
        return "Verweis auf eine nicht deklarierte Entität";
    case XML_ERROR_RECURSIVE_ENTITY_REF:
        return "Eine Entität verweist auf sich selbst";
    case XML_ERROR_BAD_CHAR_REF:
        return "Verweis auf ein Zeichen, das XML nicht erlaubt";
    case XML_ERROR_MISPLACED_XML_PI:
        return "Die XML-Deklaration steht nicht am Anfang der Datei";
    case XML_ERROR_UNKNOWN_ENCODING:
        return "Unbekannte Zeichenkodierung";
    case XML_ERROR_INCORRECT_ENCODING:
        return "Die Zeichen passen nicht zur angegebenen Kodierung";
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return "Ein CDATA-Abschnitt ist nicht abgeschlossen";
    case XML_ERROR_UNBOUND_PREFIX:
        return "Ein Namensraum-Präfix ist nicht deklariert";
    case XML_ERROR_XML_DECL:
        return "Die XML-Deklaration ist fehlerhaft";
    case XML_ERROR_RESERVED_PREFIX_XML:
    case XML_ERROR_RESERVED_PREFIX_XMLNS:
    case XML_ERROR_RESERVED_NAMESPACE_URI:
        return "Ein reservierter Namensraum ist falsch verwendet";
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
        return "Entitäten vervielfachen den Text über jedes vernünftige Maß";
    default:
        return "Die Datei ist kein wohlgeformtes XML";
    }
}

} // namespace

// The header takes a plain int, so callers need not include expat.h. For XML_ERROR_SYNTAX, for
// instance, the result is "Syntaxfehler im XML", then " (", expat's text for that code and ")".
std::string XmlErrorText(int code) {
    const auto error = static_cast<XML_Error>(code);
    std::string text = GermanText(error);
    // The parenthesised part is added only when expat returns a string for the code; otherwise the
    // German sentence stands alone.
    if (const char* english = XML_ErrorString(error); english != nullptr) {
        text.append(" (").append(english).append(")");
    }
    return text;
}

} // namespace kalmo
