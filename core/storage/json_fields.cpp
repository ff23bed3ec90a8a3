#include "core/storage/json_fields.h"

namespace Libraries::Json {

namespace {

// Measures nesting without building anything, so that a hostile document is refused cheaply.
class DepthCheck : public nlohmann::json_sax<Value> {
public:
    bool TooDeep = false;
    std::string Error;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return Leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        Error = ex.what();
        return false;
    }

private:
    bool Enter() {
        if (++_depth > MAX_DEPTH) {
            TooDeep = true;
            return false;
        }
        return true;
    }
    bool Leave() {
        --_depth;
        return true;
    }
    int _depth = 0;
};

}  // namespace

bool Parse(const std::string& text, Value& document, ReadContext& ctx) {
    DepthCheck check;
    bool ok = Value::sax_parse(text, &check);
    if (check.TooDeep) {
        ctx.Problem("nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
        return false;
    }
    if (!ok) {
        ctx.Problem("not JSON: " + (check.Error.empty() ? std::string("parse error") : check.Error));
        return false;
    }
    try {
        document = Value::parse(text);
    } catch (const std::exception& e) {
        ctx.Problem(std::string("not JSON: ") + e.what());
        return false;
    }
    return true;
}

std::string Dump(const Value& document, int indent) {
    return document.dump(indent, ' ', false, Value::error_handler_t::replace);
}

}  // namespace Libraries::Json
