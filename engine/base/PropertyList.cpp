/*
 * Turns property-list XML into a tree of values and answers typed queries on its top dictionary.
 * `parse()` finds that dictionary, then `readDict()` and `readValue()` call each other down the
 * tree, handing the first error back up through `error`. Once the tree is complete, `parse()`
 * indexes the top entries by key, and the getters look keys up there. A failed parse leaves both
 * tree and index empty, so queries then behave as if the key were missing.
 */
#include "engine/base/PropertyList.h"
#include "engine/platform/FloatChars.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>

namespace cocos2d {

namespace {

using Kind = PropertyList::Value::Kind;

// The first loop stops at the terminator and the second at `begin`, so text of nothing but blanks
// gives an empty string, which `parseNumber()` refuses.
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
    const auto [ptr, ec] = cocos2d::fromChars(first, last, *out);
    // The number must reach the end of the text: "12px" stops at the p and is refused.
    return ec == std::errc() && ptr == last;
}

// Skips comments and stray text between elements; a null node ends the loop and comes back as
// null.
pugi::xml_node nextElement(pugi::xml_node node) {
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

/// Reads the element `node` into `out`; false with the reason in `error`. `depth` counts the
/// containers around it.
bool readValue(pugi::xml_node node, int depth, PropertyList::Value* out, std::string* error,
               const std::string& key);

bool readDict(pugi::xml_node dict, int depth, PropertyList::Value* out, std::string* error) {
    out->kind = Kind::DICT;
    // Position in `out->entries` of each key met so far.
    std::unordered_map<std::string, size_t> seen;
    for (pugi::xml_node node = nextElement(dict.first_child()); node;
         node = nextElement(node.next_sibling())) {
        if (std::strcmp(node.name(), "key") != 0) {
            *error = "<" + std::string(node.name()) + "> where a <key> was expected";
            return false;
        }
        const std::string key = node.child_value();
        pugi::xml_node valueNode = nextElement(node.next_sibling());
        if (!valueNode || std::strcmp(valueNode.name(), "key") == 0) {
            *error = "key \"" + key + "\" has no value";
            return false;
        }
        // Moves the loop onto the value, so that its step continues at the next key rather than
        // taking the value for one.
        node = valueNode;
        PropertyList::Value value;
        if (!readValue(valueNode, depth + 1, &value, error, key)) return false;
        auto it = seen.find(key);
        if (it != seen.end()) {
            // The later value takes the earlier one's place: a=1, b=2, a=3 leaves a=3, b=2 in that
            // order.
            out->entries[it->second].second = std::move(value);
        } else {
            seen[key] = out->entries.size();
            out->entries.emplace_back(key, std::move(value));
        }
    }
    return true;
}

bool readValue(pugi::xml_node node, int depth, PropertyList::Value* out, std::string* error,
               const std::string& key) {
    const std::string kind = node.name();
    if (kind == "dict" || kind == "array") {
        // The top dictionary has depth 1, so 32 nested containers pass and the 33rd is refused,
        // which also bounds the recursion.
        if (depth > PropertyList::kMaxDepth) {
            *error = "containers nested more than " + std::to_string(PropertyList::kMaxDepth) + " deep";
            return false;
        }
        if (kind == "dict") return readDict(node, depth, out, error);
        out->kind = Kind::ARRAY;
        for (pugi::xml_node item = nextElement(node.first_child()); item;
             item = nextElement(item.next_sibling())) {
            // Filled in place: deeper calls grow only the new item's own lists, so the pointer to
            // it stays valid. Items have no key, so errors name the array's.
            out->items.emplace_back();
            if (!readValue(item, depth + 1, &out->items.back(), error, key)) return false;
        }
        return true;
    }
    if (kind == "real" || kind == "integer") {
        out->kind = Kind::NUMBER;
        out->text = trimmed(node.child_value());
        if (!parseNumber(out->text, &out->number)) {
            *error = "key \"" + key + "\" holds <" + kind + ">" + out->text + "</" + kind + ">, not a number";
            return false;
        }
    } else if (kind == "true" || kind == "false") {
        out->kind = Kind::BOOLEAN;
        out->text = kind;
        out->number = kind == "true" ? 1.0 : 0.0;
    } else {
        // string, date, data and anything unknown: kept as text.
        out->kind = Kind::STRING;
        // Blanks around the text are kept here; the numeric getters trim them on reading.
        out->text = node.child_value();
    }
    return true;
}

}  // namespace

// Linear search, unlike the indexed one for the top dictionary; the result points into this value
// and lives no longer than it.
const PropertyList::Value* PropertyList::Value::find(const std::string& key) const {
    if (kind != Kind::DICT) return nullptr;
    for (const auto& entry : entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

bool PropertyList::parse(const char* data, size_t size, std::string* error) {
    _root = Value();
    _index.clear();
    std::string why;
    // Clears what was read so far, so no half-built tree is left to query.
    auto fail = [error, this](const std::string& reason) {
        _root = Value();
        _index.clear();
        if (error) *error = reason;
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
        // Just the first element inside the plist counts; later ones are ignored.
        dict = nextElement(root.first_child());
        if (!dict || std::strcmp(dict.name(), "dict") != 0) return fail("the plist holds no dictionary");
    } else {
        return fail("the root element is <" + std::string(root.name()) + ">, not a plist dictionary");
    }
    if (!readDict(dict, 1, &_root, &why)) return fail(why);
    // Done last, when positions are final; positions, unlike pointers, stay right when the list is
    // copied.
    for (size_t i = 0; i < _root.entries.size(); ++i)
        _index[_root.entries[i].first] = i;
    return true;
}

const PropertyList::Value* PropertyList::top(const std::string& key) const {
    auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_root.entries[it->second].second;
}

bool PropertyList::toNumber(const Value& value, double* out) {
    double number = 0.0;
    switch (value.kind) {
        case Kind::NUMBER:
        case Kind::BOOLEAN:
            number = value.number;
            break;
        case Kind::STRING:
            if (!parseNumber(trimmed(value.text.c_str()), &number)) return false;
            break;
        default:
            return false;
    }
    // `out` is written only for a finite result; infinities stay in the tree, for
    // `isPositiveInfinity()` to find.
    if (!std::isfinite(number)) return false;
    *out = number;
    return true;
}

double PropertyList::getNumber(const std::string& key, double fallback) const {
    const Value* value = top(key);
    double number = 0.0;
    return value && toNumber(*value, &number) ? number : fallback;
}

// Reads the number itself, since `toNumber()` refuses infinities.
bool PropertyList::isPositiveInfinity(const std::string& key) const {
    const Value* value = top(key);
    if (!value) return false;
    double number = 0.0;
    if (value->kind == Kind::NUMBER) {
        number = value->number;
    } else if (value->kind != Kind::STRING || !parseNumber(trimmed(value->text.c_str()), &number)) {
        return false;
    }
    return std::isinf(number) && number > 0.0;
}

std::string PropertyList::getString(const std::string& key) const {
    const Value* value = top(key);
    if (!value || value->isDict() || value->isArray()) return std::string();
    return value->text;
}

}  // namespace cocos2d
