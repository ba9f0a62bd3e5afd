#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace cocos2d {

/// The top-level dictionary of an XML property list (`<plist><dict><key>..</key><real>..</real>...`), as
/// particle editors write emitter files.
///
/// Scope: the scalar values of the top dictionary (`real`, `integer`, `string`, `true`, `false`, also
/// `date` and `data` as text), read with pugixml; a bare `<dict>` root is accepted too. Nested
/// dictionaries and arrays are skipped, later duplicates of a key replace earlier ones. Not covered:
/// binary property lists, writing.
class PropertyList {
public:
    /// Parses the XML in `data`. Returns false, with a short reason in `error` (no file name), when it is
    /// not XML, has no top dictionary, a key without a value, or a number that is not a number.
    bool parse(const char* data, size_t size, std::string* error);

    bool has(const std::string& key) const { return _values.count(key) != 0; }
    /// The value under `key` as a number: `real` and `integer` values, strings holding a number, `true`
    /// as 1 and `false` as 0. `fallback` when the key is missing, holds no number or a non-finite one.
    double getNumber(const std::string& key, double fallback) const;
    /// The text of the value under `key` (trimmed for numbers); empty when missing or not scalar.
    std::string getString(const std::string& key) const;
    /// Number of keys read.
    size_t size() const { return _values.size(); }

private:
    enum class Kind { NUMBER, STRING, BOOLEAN, OTHER };
    struct Value {
        Kind kind = Kind::OTHER;
        std::string text;
        double number = 0.0;  ///< valid for NUMBER and BOOLEAN
    };
    std::unordered_map<std::string, Value> _values;
};

}  // namespace cocos2d
