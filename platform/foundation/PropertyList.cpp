#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace PropertyList {
namespace {

// libplist nests without limit; property lists from outside may not.
constexpr int kMaxDepth = 512;

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

bool toValue(plist_t node, Value& out, int depth, std::string* error) {
    if (depth > kMaxDepth) {
        if (error) *error = "property list nested too deeply";
        return false;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_STRING:
        case PLIST_KEY: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            out = Value(std::string(s ? s : ""));
            free(s);
            return true;
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            out = Value(int64_t(u));  // libplist keeps signed integers in the same 64 bits
            return true;
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            out = Value(d);
            return true;
        }
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            out = Value(b != 0);
            return true;
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            out = Value(Value::Date{double(sec) + double(usec) / 1e6});
            return true;
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t len = 0;
            plist_get_data_val(node, &bytes, &len);
            Value::Data data(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + len);
            free(bytes);
            out = Value(std::move(data));
            return true;
        }
        case PLIST_ARRAY: {
            Value::Array array;
            uint32_t n = plist_array_get_size(node);
            array.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                Value element;
                if (!toValue(plist_array_get_item(node, i), element, depth + 1, error)) return false;
                array.push_back(std::move(element));
            }
            out = Value(std::move(array));
            return true;
        }
        case PLIST_DICT: {
            Value::Dictionary dict;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    free(key);
                    break;
                }
                Value element;
                bool ok = toValue(item, element, depth + 1, error);
                std::string k = key ? key : "";
                free(key);
                if (!ok) {
                    free(it);
                    return false;
                }
                dict.insert_or_assign(std::move(k), std::move(element));
            }
            free(it);
            out = Value(std::move(dict));
            return true;
        }
        default:
            if (error) *error = "unsupported property-list node";
            return false;
    }
}

plist_t fromValue(const Value& v) {
    switch (v.type()) {
        case Value::Type::String: return plist_new_string(v.asString()->c_str());
        case Value::Type::Integer: return plist_new_uint(uint64_t(*v.asInteger()));
        case Value::Type::Real: return plist_new_real(*v.asReal());
        case Value::Type::Boolean: return plist_new_bool(*v.asBoolean());
        case Value::Type::Date: {
            double t = v.asDate()->secondsSinceReferenceDate;
            if (!std::isfinite(t) || t > 2147483647.0 || t < -2147483648.0) t = 0;
            double whole = std::floor(t);
            return plist_new_date(int32_t(whole), int32_t((t - whole) * 1e6));
        }
        case Value::Type::Data: {
            auto& d = *v.asData();
            return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
        }
        case Value::Type::Array: {
            plist_t a = plist_new_array();
            for (auto& e : *v.asArray()) plist_array_append_item(a, fromValue(e));
            return a;
        }
        case Value::Type::Dictionary: {
            plist_t d = plist_new_dict();
            for (auto& [k, e] : *v.asDictionary()) plist_dict_set_item(d, k.c_str(), fromValue(e));
            return d;
        }
    }
    return plist_new_string("");
}

}  // namespace

std::optional<Value> parse(std::string_view bytes, std::string* error) {
    if (bytes.empty() || bytes.size() > UINT32_MAX) {
        if (error) *error = bytes.empty() ? "empty property list" : "property list too large";
        return std::nullopt;
    }
    plist_t root = nullptr;
    if (bytes.size() >= 8 && bytes.substr(0, 8) == "bplist00")
        plist_from_bin(bytes.data(), uint32_t(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), uint32_t(bytes.size()), &root);
    if (!root) {
        if (error) *error = "not a property list";
        return std::nullopt;
    }
    PlistPtr owner(root);
    Value value;
    if (!toValue(root, value, 0, error)) return std::nullopt;
    return value;
}

std::string serialize(const Value& value, Format format) {
    PlistPtr root(fromValue(value));
    char* out = nullptr;
    uint32_t len = 0;
    if (format == Format::Binary) {
        plist_to_bin(root.get(), &out, &len);
    } else {
        plist_to_xml(root.get(), &out, &len);
    }
    std::string result(out ? out : "", out ? len : 0);
    free(out);
    return result;
}

std::optional<Value> readFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return parse(buffer.str(), error);
}

}  // namespace PropertyList
