#include "text/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan::text {

std::string format_double(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Shortest round-trip digits in scientific form, e.g. "1.2345e+02".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const auto epos = sci.find('e');
    const int exp = std::atoi(sci.c_str() + epos + 1);
    std::string mantissa = sci.substr(0, epos);
    std::string sign;
    if (mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits.push_back(c);

    if (exp < -4 || exp >= 16) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        return out + e;
    }
    std::string out = sign;
    if (exp < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    } else {
        const auto int_len = static_cast<std::size_t>(exp) + 1;
        if (digits.size() <= int_len) {
            out += digits + std::string(int_len - digits.size(), '0') + ".0";
        } else {
            out += digits.substr(0, int_len) + "." + digits.substr(int_len);
        }
    }
    return out;
}

std::string json_quote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

namespace {

void write(std::string& out, const Json& v, int indent, int depth) {
    const std::string pad(static_cast<std::size_t>(indent * (depth + 1)), ' ');
    const std::string close_pad(static_cast<std::size_t>(indent * depth), ' ');
    switch (v.type()) {
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            bool first = true;
            for (const auto& [key, item] : v.items()) {
                if (!first) out += ",\n";
                first = false;
                out += pad + json_quote(key) + ": ";
                write(out, item, indent, depth + 1);
            }
            out += "\n" + close_pad + "}";
            return;
        }
        case Json::value_t::array: {
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += ",\n";
                first = false;
                out += pad;
                write(out, item, indent, depth + 1);
            }
            out += "\n" + close_pad + "]";
            return;
        }
        case Json::value_t::string:
            out += json_quote(v.get_ref<const std::string&>());
            return;
        case Json::value_t::number_float:
            out += format_double(v.get<double>());
            return;
        case Json::value_t::number_integer:
            out += std::to_string(v.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            out += std::to_string(v.get<std::uint64_t>());
            return;
        case Json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        default:
            out += "null";
            return;
    }
}

}  // namespace

std::string json_text(const Json& value, int indent) {
    std::string out;
    write(out, value, indent, 0);
    return out;
}

namespace {

// Builds the document from parser events. Each open object keeps an index of
// its keys, so a document of many keys is not quadratic.
class OutsideBuilder {
public:
    using Entries = std::vector<std::pair<const std::string, Json>>;

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool v) { return place(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return place(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string& raw) {
        // 1e999 reads as infinity, which no JSON can hold: written back it
        // would make the document unreadable.
        if (!std::isfinite(v)) {
            error_ = "Zahl außerhalb des Wertebereichs: " + shown(raw, 40);
            return false;
        }
        return place(Json(v));
    }
    bool string(std::string& v) { return place(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return place(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& k) {
        Frame& f = stack_.back();
        auto& entries = static_cast<Entries&>(f.node->get_ref<Json::object_t&>());
        const auto [it, added] = f.keys.try_emplace(k, entries.size());
        if (added) entries.emplace_back(std::move(k), Json());
        f.slot = &entries[it->second].second;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    Json take() { return std::move(root_); }
    const std::string& error() const { return error_; }

private:
    struct Frame {
        Json* node;
        std::unordered_map<std::string, std::size_t> keys;
        Json* slot = nullptr;
    };

    // The node is put where the parser stands; a pointer to it stays valid
    // while it is open, since its parent grows only after it is closed.
    Json* put(Json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& f = stack_.back();
        if (f.node->is_array()) {
            auto& items = f.node->get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *f.slot = std::move(v);
        return f.slot;
    }
    bool place(Json&& v) {
        put(std::move(v));
        return true;
    }
    bool open(Json&& container) {
        if (stack_.size() >= MAX_JSON_DEPTH) {
            error_ = "mehr als " + std::to_string(MAX_JSON_DEPTH) + " Ebenen verschachtelt";
            return false;
        }
        stack_.push_back({put(std::move(container)), {}, nullptr});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    Json root_;
    std::vector<Frame> stack_;
    std::string error_;
};

}  // namespace

Json parse_outside_json(std::string_view text) {
    OutsideBuilder builder;
    if (!Json::sax_parse(text, &builder)) throw JsonSyntaxError(shown(builder.error(), 200));
    return builder.take();
}

std::optional<Json> try_parse_outside_json(std::string_view text) {
    try {
        return parse_outside_json(text);
    } catch (const JsonSyntaxError&) {
        return std::nullopt;
    }
}

Json read_outside_json(std::string_view bytes, std::string_view what) {
    const std::string_view body = skip_bom(bytes);
    require_utf8(body, what);
    try {
        return parse_outside_json(body);
    } catch (const JsonSyntaxError& e) {
        throw Error(std::string(what) + " ist kein gültiges JSON: " + e.what());
    }
}

std::optional<Json> try_read_outside_json(std::string_view bytes, std::string_view what) {
    const std::string_view body = skip_bom(bytes);
    require_utf8(body, what);
    return try_parse_outside_json(body);
}

bool truthy(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::boolean: return v.get<bool>();
        case Json::value_t::number_integer: return v.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned: return v.get<std::uint64_t>() != 0;
        case Json::value_t::number_float: return v.get<double>() != 0.0;
        case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object: return !v.empty();
        default: return true;
    }
}

}  // namespace larkspan::text
