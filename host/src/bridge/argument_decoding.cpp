/*
 * Turns JSON arguments into typed values or a text saying why not. A ticket payload is taken as
 * object or array; both ways walk kPayloadFields and pass each value through assign_field, a store
 * overload and the decoder for that member's type. The first failure ends the work and the
 * half-filled payload is dropped. render and invalid_type word the reasons, which name neither
 * command nor argument, as decode_argument adds those.
 */
#include "bridge/argument_decoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <variant>

#include "common/quoted_text.h"

namespace turnora::bridge {
namespace {

using model::kPayloadFields;
using model::PayloadField;
using model::PrintTicketPayload;

std::string render_floating_point(double number) {
    // The shortest digits that read back to the same number, placed without an
    // exponent and always with a decimal point: 1e20 is
    // `100000000000000000000.0`, 2^64 is `18446744073709552000.0`.
    std::array<char, 64> buffer{};
    // The shortest scientific form of a double takes at most 24 characters, so the buffer leaves
    // ample room.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                            std::chars_format::scientific);
    if (error != std::errc()) {
        return "NaN";
    }
    const std::string scientific(buffer.data(), end);  // like -1.2345e+19
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    // Keeps the bare digits: -1.2345e+19 leaves "12345", with sign and exponent held apart.
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') {
            digits.push_back(scientific[i]);
        }
    }
    const int exponent = std::stoi(scientific.substr(e + 1));
    const auto count = static_cast<int>(digits.size());
    std::string out = negative ? "-" : "";
    // Below one, the zeros after the point number one less than the negated exponent: 2.5e-03 has
    // digits "25" and becomes "0.0025".
    if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= count) {
        // All digits lie before the point, filled up with zeros: 1e+20 has one digit and needs 20
        // zeros.
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0') + ".0";
    } else {
        // The point falls among the digits: 1.2345e+02 is cut after three of them, giving
        // "123.45".
        const int point = exponent + 1;
        out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
               digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

// A number where text is due reads "invalid type: integer `5`, expected a string".
std::string invalid_type(const Json& found, std::string_view expected) {
    return "invalid type: " + render(found) + ", expected " + std::string(expected);
}

// Leaves `target` untouched on failure. T is deduced from both parameters, so the decoder's result
// type must equal the member's type exactly.
template <typename T>
Status assign(T& target, Result<T> decoded) {
    if (!decoded) {
        return Status::fail(decoded.error());
    }
    target = std::move(decoded).value();
    return ok_status();
}

// One decoder for each kind of field, picked by the member it fills.
Status store(std::string& target, const Json& value) {
    return assign(target, decode_text(value));
}
// A plain std::string member cannot bind to this reference, so null is accepted for optional texts
// but refused for required ones.
Status store(std::optional<std::string>& target, const Json& value) {
    return assign(target, decode_optional_text(value));
}
Status store(std::uint64_t& target, const Json& value) {
    return assign(target, decode_u64(value));
}
Status store(std::optional<VisitorLanguage>& target, const Json& value) {
    return assign(target, decode_optional_language(value));
}

// `field.member` is a variant of member pointers. The visitor is compiled for each alternative, so
// a new member type in the table needs its own store overload before this builds.
Status assign_field(PrintTicketPayload& payload, const PayloadField& field, const Json& value) {
    return std::visit([&](auto member) { return store(payload.*member, value); }, field.member);
}

Result<PrintTicketPayload> decode_payload_object(const Json& object) {
    PrintTicketPayload payload;
    // Indexed like kPayloadFields, so that absent fields can be told from fields sent with a null
    // or empty value.
    std::array<bool, kPayloadFields.size()> seen{};
    for (const auto& [key, value] : object.items()) {
        for (std::size_t i = 0; i < kPayloadFields.size(); ++i) {
            if (key != kPayloadFields[i].name) {
                continue;
            }
            if (auto stored = assign_field(payload, kPayloadFields[i], value); !stored) {
                return Result<PrintTicketPayload>::fail(stored.error());
            }
            seen[i] = true;
            break;
        }
    }
    // Runs after all keys were decoded, so a bad value is reported ahead of a missing field.
    // Missing fields are reported one at a time, in table order.
    for (std::size_t i = 0; i < kPayloadFields.size(); ++i) {
        if (!seen[i] && !kPayloadFields[i].is_optional()) {
            return Result<PrintTicketPayload>::fail("missing field `" +
                                                    std::string(kPayloadFields[i].name) + "`");
        }
    }
    return Result<PrintTicketPayload>::ok(std::move(payload));
}

Result<PrintTicketPayload> decode_payload_array(const Json& array) {
    PrintTicketPayload payload;
    const std::size_t length = array.size();
    for (std::size_t i = 0; i < kPayloadFields.size(); ++i) {
        // An array may stop early only if every remaining field allows it. If just the last field
        // does, an array one short is accepted and one two short fails below.
        if (i == length && std::all_of(kPayloadFields.begin() + static_cast<std::ptrdiff_t>(i),
                                       kPayloadFields.end(),
                                       [](const PayloadField& f) { return f.may_end_array(); })) {
            break;
        }
        if (i == length) {
            return Result<PrintTicketPayload>::fail("invalid length " + std::to_string(length) +
                                                    ", expected struct PrintTicketPayload with " +
                                                    std::to_string(kPayloadFields.size()) +
                                                    " elements");
        }
        // The index is in range: `i` rises by one and both branches above leave the loop or the
        // function once it reaches `length`.
        if (auto stored = assign_field(payload, kPayloadFields[i], array[i]); !stored) {
            return Result<PrintTicketPayload>::fail(stored.error());
        }
    }
    // Checked last, so a wrong element is reported before surplus ones.
    if (length > kPayloadFields.size()) {
        return Result<PrintTicketPayload>::fail("invalid length " + std::to_string(length) +
                                                ", expected fewer elements in array");
    }
    return Result<PrintTicketPayload>::ok(std::move(payload));
}

}  // namespace

std::string render(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        // Unsigned and signed integers are read through their own types, because values above
        // 2^63-1 do not fit a signed one.
        case Json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case Json::value_t::number_float:
            return "floating point `" + render_floating_point(value.get<double>()) + "`";
        case Json::value_t::string:
            return "string " + quote_text(value.get_ref<const std::string&>());
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        case Json::value_t::binary:
            return "byte array";
        case Json::value_t::discarded:
            break;
    }
    return "unit value";
}

Result<std::string> decode_text(const Json& value) {
    if (!value.is_string()) {
        return Result<std::string>::fail(invalid_type(value, "a string"));
    }
    return Result<std::string>::ok(value.get<std::string>());
}

Result<std::optional<std::string>> decode_optional_text(const Json& value) {
    // Must come before decode_text, which would refuse null as not being a string.
    if (value.is_null()) {
        return Result<std::optional<std::string>>::ok(std::nullopt);
    }
    auto text = decode_text(value);
    if (!text) {
        return Result<std::optional<std::string>>::fail(text.error());
    }
    return Result<std::optional<std::string>>::ok(std::move(text).value());
}

Result<std::uint64_t> decode_u64(const Json& value) {
    // Tested first because is_number_integer is also true for unsigned values, and reading a large
    // one as signed would change it.
    if (value.is_number_unsigned()) {
        return Result<std::uint64_t>::ok(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        // A signed number can still be non-negative, as when the JSON value was built from an int
        // in code rather than parsed.
        if (number >= 0) {
            return Result<std::uint64_t>::ok(static_cast<std::uint64_t>(number));
        }
        // The type is right but the range is not, hence "invalid value" for -1, while 1.0 gets
        // "invalid type" below.
        return Result<std::uint64_t>::fail("invalid value: " + render(value) + ", expected u64");
    }
    return Result<std::uint64_t>::fail(invalid_type(value, "u64"));
}

Result<std::optional<VisitorLanguage>> decode_optional_language(const Json& value) {
    using Decoded = Result<std::optional<VisitorLanguage>>;
    if (value.is_null()) {
        return Decoded::ok(std::nullopt);
    }
    if (!value.is_string()) {
        return Decoded::fail(invalid_type(value, "a language code"));
    }
    const auto& code = value.get_ref<const std::string&>();
    if (const auto language = visitor_language(code)) {
        return Decoded::ok(*language);
    }
    // Listed from the table of known languages, so the message follows when a language is added
    // there.
    std::string expected;
    for (const VisitorLanguageCode& known : kVisitorLanguages) {
        expected += (expected.empty() ? "`" : ", `") + std::string(known.code) + "`";
    }
    return Decoded::fail("unknown variant `" + unquoted_text(logged_part(code)) + "`" +
                         truncation_note(code) + ", expected one of " + expected);
}

Result<PrintTicketPayload> decode_print_ticket_payload(const Json& value) {
    if (value.is_object()) {
        return decode_payload_object(value);
    }
    if (value.is_array()) {
        return decode_payload_array(value);
    }
    return Result<PrintTicketPayload>::fail(invalid_type(value, "struct PrintTicketPayload"));
}

Result<std::optional<std::string>> decode_optional_argument(std::string_view command,
                                                            const Json& args,
                                                            std::string_view key) {
    // Absence is settled here because decode_argument treats a missing key as a failure. A key
    // that is present goes through it, to get the usual prefix on errors.
    if (!args.is_object() || !args.contains(key)) {
        return Result<std::optional<std::string>>::ok(std::nullopt);
    }
    return decode_argument<std::optional<std::string>>(command, args, key, decode_optional_text);
}

}  // namespace turnora::bridge
