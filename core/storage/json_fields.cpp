#include "core/storage/json_fields.h"

#include <string_view>
#include <unordered_map>

namespace Libraries::Json {

namespace {

// Builds the document in one pass, refusing a hostile one as soon as it shows: nesting deeper than
// MAX_DEPTH, or an object with more keys than the caller takes. Keys are appended without looking
// for an earlier one (the insertion-ordered object would search its keys one by one, which makes a
// large object quadratic); an object that repeats a key is put right once it is complete, with the
// key at its first place and its last value, as the library's own parser does.
class Builder : public nlohmann::json_sax<Value> {
public:
    explicit Builder(const ParseLimits& limits) : _limits(limits) {}

    Value Root;
    std::string Refused;
    std::string Error;

    bool null() override { return Add(Value(nullptr)) != nullptr; }
    bool boolean(bool v) override { return Add(Value(v)) != nullptr; }
    bool number_integer(number_integer_t v) override { return Add(Value(v)) != nullptr; }
    bool number_unsigned(number_unsigned_t v) override { return Add(Value(v)) != nullptr; }
    bool number_float(number_float_t v, const string_t&) override { return Add(Value(v)) != nullptr; }
    bool string(string_t& v) override { return Add(Value(std::move(v))) != nullptr; }
    bool binary(binary_t&) override {
        Error = "binary values are not JSON text";
        return false;
    }
    bool start_object(std::size_t) override { return Enter(Value::object()); }
    bool key(string_t& k) override {
        auto& object = _stack.back()->get_ref<Value::object_t&>();
        if (object.size() >= _limits.MaxObjectKeys) {
            Refused = "an object with more than " + std::to_string(_limits.MaxObjectKeys) + " keys";
            return false;
        }
        _key = std::move(k);
        return true;
    }
    bool end_object() override {
        RemoveRepeatedKeys(_stack.back()->get_ref<Value::object_t&>());
        _stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return Enter(Value::array()); }
    bool end_array() override {
        _stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        Error = ex.what();
        return false;
    }

private:
    Value* Add(Value&& v) {
        if (_stack.empty()) {
            Root = std::move(v);
            return &Root;
        }
        Value& parent = *_stack.back();
        if (parent.is_array()) {
            auto& array = parent.get_ref<Value::array_t&>();
            array.push_back(std::move(v));
            return &array.back();
        }
        auto& object = parent.get_ref<Value::object_t&>();
        object.emplace_back(std::move(_key), std::move(v));
        return &object.back().second;
    }
    bool Enter(Value&& container) {
        if (_stack.size() >= static_cast<size_t>(MAX_DEPTH)) {
            Refused = "nested deeper than " + std::to_string(MAX_DEPTH) + " levels";
            return false;
        }
        _stack.push_back(Add(std::move(container)));
        return true;
    }
    static void RemoveRepeatedKeys(Value::object_t& object) {
        if (object.size() < 2) return;
        std::unordered_map<std::string_view, size_t> firstPlace;
        firstPlace.reserve(object.size());
        bool repeated = false;
        size_t place = 0;
        for (auto it = object.begin(); it != object.end() && !repeated; ++it) {
            repeated = !firstPlace.emplace(it->first, place++).second;
        }
        if (!repeated) return;
        // The views point into this object's keys, which stay in place until the swap.
        Value::object_t unique;
        unique.reserve(object.size());
        firstPlace.clear();
        for (auto& [k, v] : object) {
            auto [it, fresh] = firstPlace.emplace(k, unique.size());
            if (fresh) {
                unique.emplace_back(k, std::move(v));
            } else {
                (unique.begin() + static_cast<std::ptrdiff_t>(it->second))->second = std::move(v);
            }
        }
        object.swap(unique);
    }

    const ParseLimits& _limits;
    std::vector<Value*> _stack;
    std::string _key;
};

}  // namespace

bool Parse(const std::string& text, Value& document, ReadContext& ctx, const ParseLimits& limits) {
    Builder builder(limits);
    const bool ok = Value::sax_parse(text, &builder);
    if (!builder.Refused.empty()) {
        ctx.Problem(builder.Refused);
        return false;
    }
    if (!ok) {
        ctx.Problem("not JSON: " + (builder.Error.empty() ? std::string("parse error") : builder.Error));
        return false;
    }
    document = std::move(builder.Root);
    return true;
}

std::string Dump(const Value& document, int indent) {
    return document.dump(indent, ' ', false, Value::error_handler_t::replace);
}

}  // namespace Libraries::Json
