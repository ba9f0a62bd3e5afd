/*
 * Parses the XML of a property list into a flat map from key to value, and answers typed lookups
 * from it. One parse call checks the root, walks the top-level dictionary as key and value pairs,
 * and stores each value with its kind, its text and, where it applies, its number. The const
 * getters then read that map without touching the XML again. Structural faults fail the parse with
 * a message, while a missing or unsuitable value only makes a getter return its fallback or an
 * empty string.
 */
#include "engine/particles/PropertyList.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>

namespace cocos2d {

namespace {

// Text that is all blanks moves begin to the terminator, so the result is an empty string.
std::string trimmed(const char* text) {
    const char* begin = text;
    while (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')
        ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r'))
        --end;
    return std::string(begin, end);
}

// The whole of `text` as a number, locale-independent ("1.5", "-3", "1e-2", "inf", "nan").
bool parseNumber(const std::string& text, double* out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+') ++first;  // from_chars takes no leading plus
    const auto [ptr, ec] = std::from_chars(first, last, *out);
    // Requiring ptr to reach the end refuses trailing characters: "12px" stops at the p and fails.
    // A value too large for a double fails through ec.
    return ec == std::errc() && ptr == last;
}

}  // namespace

// Entries read before a fault stay in the map, so a caller that gets false should discard the
// list.
bool PropertyList::parse(const char* data, size_t size, std::string* error) {
    _values.clear();
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(data, size);
    if (!parsed)
        return fail("not XML (" + std::string(parsed.description()) + " at byte " +
                    std::to_string(parsed.offset) + ")");

    pugi::xml_node root = doc.document_element();
    pugi::xml_node dict;
    if (std::strcmp(root.name(), "dict") == 0) {
        dict = root;
    } else if (std::strcmp(root.name(), "plist") == 0) {
        dict = root.first_child();
        while (dict && dict.type() != pugi::node_element)
            dict = dict.next_sibling();
        if (!dict || std::strcmp(dict.name(), "dict") != 0) return fail("the plist holds no dictionary");
    } else {
        return fail("the root element is <" + std::string(root.name()) + ">, not a plist dictionary");
    }

    for (pugi::xml_node node = dict.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        if (std::strcmp(node.name(), "key") != 0)
            return fail("<" + std::string(node.name()) + "> where a <key> was expected");
        const std::string key = node.child_value();
        pugi::xml_node valueNode = node.next_sibling();
        while (valueNode && valueNode.type() != pugi::node_element)
            valueNode = valueNode.next_sibling();
        if (!valueNode || std::strcmp(valueNode.name(), "key") == 0)
            return fail("key \"" + key + "\" has no value");
        // Step onto the value so that the loop's increment lands on the next key; otherwise the
        // value element would be rejected as a misplaced key.
        node = valueNode;

        const std::string kind = valueNode.name();
        Value value;
        if (kind == "real" || kind == "integer") {
            value.kind = Kind::NUMBER;
            value.text = trimmed(valueNode.child_value());
            // An empty number element fails the whole parse, but "inf" and "nan" pass and are
            // stored.
            if (!parseNumber(value.text, &value.number))
                return fail("key \"" + key + "\" holds <" + kind + ">" + value.text + "</" + kind +
                            ">, not a number");
        } else if (kind == "true" || kind == "false") {
            value.kind = Kind::BOOLEAN;
            value.text = kind;
            value.number = kind == "true" ? 1.0 : 0.0;
        } else if (kind == "string" || kind == "date" || kind == "data") {
            // Kept untrimmed: for " 2.5 " getString returns the blanks too, while getNumber trims
            // a copy and yields 2.5.
            value.kind = Kind::STRING;
            value.text = valueNode.child_value();
        } else {
            value.kind = Kind::OTHER;  // nested dict or array: kept as present, without a value
        }
        // A repeated key overwrites the earlier entry, so the last one wins.
        _values[key] = std::move(value);
    }
    return true;
}

double PropertyList::getNumber(const std::string& key, double fallback) const {
    auto it = _values.find(key);
    if (it == _values.end()) return fallback;
    const Value& value = it->second;
    double number = 0.0;
    switch (value.kind) {
        case Kind::NUMBER:
        case Kind::BOOLEAN:
            number = value.number;
            break;
        case Kind::STRING:
            if (!parseNumber(trimmed(value.text.c_str()), &number)) return fallback;
            break;
        case Kind::OTHER:
            return fallback;
    }
    // A stored infinity or NaN also gives the fallback; a caller that must recognise one has to
    // read the text through getString.
    return std::isfinite(number) ? number : fallback;
}

// Numbers come back as their trimmed source text and booleans as "true" or "false". An absent key,
// a nested container and an empty string all look the same here.
std::string PropertyList::getString(const std::string& key) const {
    auto it = _values.find(key);
    if (it == _values.end() || it->second.kind == Kind::OTHER) return std::string();
    return it->second.text;
}

}  // namespace cocos2d
