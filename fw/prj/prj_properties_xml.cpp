// The XML and query-string forms of Properties. There is no XML reader; the XML writer is
// part of the developer configuration only.
#include <ostream>

#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_properties_text.h"
#include "fw/prj/prj_string.h"

#if KOVRA_OPTIMIZED

namespace {

// The system identifier of the properties document type.
constexpr const char kPropertiesDtd[] = "http://www.kovra.example/dtd/properties.dtd";

// The four markup characters as XML's predefined entities; every other byte unchanged.
void append_xml_text(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        default: out.push_back(c); break;
        }
    }
}

}  // namespace

std::ostream& Properties::store_to_xml(std::ostream& out, std::string_view comment)
{
    std::string text;
    text.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    text.append("<!DOCTYPE properties SYSTEM \"");
    text.append(kPropertiesDtd);
    text.append("\">\n<properties>\n<comments>");
    append_xml_text(text, comment);
    text.append("</comments>\n");
    for (const auto& [key, value] : map_) {
        text.append("<entry key=\"");
        append_xml_text(text, prj::escape_key(key));
        text.append("\">");
        append_xml_text(text, prj::escape_value(value));
        text.append("</entry>\n");
    }
    text.append("</properties>\n");
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return out;
}

#endif

void Properties::to_query(std::string& out)
{
    out.clear();
    bool first = true;
    for (const auto& [key, value] : map_) {
        if (!first) out.push_back('&');
        first = false;
        out.append(prj::url_encode(key));
        out.push_back('=');
        out.append(prj::url_encode(value));
    }
}

void Properties::load_from_query(std::string_view query)
{
    map_.clear();
    std::vector<std::string> pieces;
    prj::split_any_of(pieces, std::string(query), "&");
    std::vector<std::string> parts;
    for (const std::string& piece : pieces) {
        // The piece splits at every "=", empty parts dropped: "=x" is the key x, "a==b" is
        // a = b, a piece of "=" signs alone gives nothing, and parts after the second are
        // ignored. A key that decodes to nothing is dropped.
        parts.clear();
        prj::split_any_of(parts, piece, "=");
        if (parts.empty()) continue;
        const std::string key = prj::url_decode(parts[0]);
        if (key.empty()) continue;
        set_property(key, parts.size() > 1 ? prj::url_decode(parts[1]) : std::string());
    }
}
