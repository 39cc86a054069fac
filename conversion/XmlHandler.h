#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kalmo {

// An element's name: the URI of its namespace (empty when it has none) and its local name.
struct XmlName {
    std::string_view space;
    std::string_view local;

    bool Is(std::string_view nameSpace, std::string_view localName) const {
        return local == localName && space == nameSpace;
    }
};

// The attributes of a start tag, as the XML reader has them: name and value after each other, then a null.
class XmlAttributes {
public:
    explicit XmlAttributes(const char** pairs) : m_pairs(pairs) {}

    // The value of the attribute of that name in no namespace (as lat and lon are), if it is there.
    std::optional<std::string_view> Find(std::string_view name) const;

private:
    const char** m_pairs;
};

// What the XML reader hands a document to, as it reads. Texts are UTF-8 whatever the file's encoding.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;

    // Each returns false to stop reading; the handler has then told its reason where its caller looks for it.
    // line counts from 1.
    virtual bool StartElement(const XmlName& name, const XmlAttributes& attributes, std::size_t line) = 0;
    virtual bool EndElement(const XmlName& name) = 0;
    // Character data in parts, as they are read; line is where the part begins (a part may hold line breaks).
    virtual bool Text(std::string_view part, std::size_t line) = 0;

    // What a file packed with zip is told as, instead of an XML error in its first line.
    virtual std::string PackedFileMessage() const {
        return "Die Datei ist gepackt (ZIP) und wird so nicht gelesen; bitte entpacken";
    }
};

} // namespace kalmo
