#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cocos2d {

/// An XML property list (`<plist><dict><key>..</key><real>..</real>...`), as particle editors write
/// emitter files and texture packers write atlases.
///
/// Scope: the whole tree, read with pugixml: dictionaries (keys in file order, a later duplicate
/// replacing the earlier value), arrays and the scalars `real`, `integer`, `string`, `true`, `false`
/// (also `date` and `data` as text); a bare `<dict>` root is accepted too. The getters on the list
/// itself read the top dictionary's scalars, as emitter files need. Nesting deeper than kMaxDepth is
/// refused. Not covered: binary property lists, writing.
class PropertyList {
public:
    /// Containers nested deeper than this make the file invalid (no reader needs more than a few).
    static constexpr int kMaxDepth = 32;

    /// One value of the tree.
    struct Value {
        enum class Kind { NUMBER, STRING, BOOLEAN, DICT, ARRAY };
        Kind kind = Kind::STRING;
        /// The text of a scalar (trimmed for numbers; "true"/"false" for booleans).
        std::string text;
        /// Valid for NUMBER (possibly infinite) and BOOLEAN (1 or 0).
        double number = 0.0;
        /// A dictionary's entries in file order, each key once.
        std::vector<std::pair<std::string, Value>> entries;
        /// An array's items.
        std::vector<Value> items;

        bool isDict() const { return kind == Kind::DICT; }
        bool isArray() const { return kind == Kind::ARRAY; }
        /// The entry `key` of a dictionary; null when absent or this is no dictionary.
        const Value* find(const std::string& key) const;
    };

    /// Parses the XML in `data`. Returns false, with a short reason in `error` (no file name), when it is
    /// not XML, has no top dictionary, a key without a value, a number that is not a number or
    /// containers nested too deep.
    bool parse(const char* data, size_t size, std::string* error);

    /// The top dictionary.
    const Value& root() const { return _root; }

    bool has(const std::string& key) const { return _index.count(key) != 0; }
    /// The value under `key` as a number: `real` and `integer` values, strings holding a number, `true`
    /// as 1 and `false` as 0. `fallback` when the key is missing, holds no number or a non-finite one.
    double getNumber(const std::string& key, double fallback) const;
    /// Whether the value under `key` is a number that is plus infinity (an "infinite" emission rate).
    bool isPositiveInfinity(const std::string& key) const;
    /// The text of the value under `key` (trimmed for numbers); empty when missing or not scalar.
    std::string getString(const std::string& key) const;
    /// Number of keys of the top dictionary.
    size_t size() const { return _root.entries.size(); }

    /// A scalar `value` as a number (as getNumber does); false when it holds none or a non-finite one.
    static bool toNumber(const Value& value, double* out);

private:
    const Value* top(const std::string& key) const;

    Value _root;
    /// The top dictionary's entries by key.
    std::unordered_map<std::string, size_t> _index;
};

}  // namespace cocos2d
