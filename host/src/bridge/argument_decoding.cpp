#include "bridge/argument_decoding.h"

#include <array>
#include <charconv>
#include <string_view>

#include "bridge/quoted_text.h"

namespace turnora::bridge {
namespace {

std::string render_floating_point(double number) {
    // The shortest digits that read back to the same number, placed without an
    // exponent and always with a decimal point: 1e20 is
    // `100000000000000000000.0`, 2^64 is `18446744073709552000.0`.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                            std::chars_format::scientific);
    if (error != std::errc()) {
        return "NaN";
    }
    const std::string scientific(buffer.data(), end);  // like -1.2345e+19
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') {
            digits.push_back(scientific[i]);
        }
    }
    const int exponent = std::stoi(scientific.substr(e + 1));
    const auto count = static_cast<int>(digits.size());
    std::string out = negative ? "-" : "";
    if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= count) {
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0') + ".0";
    } else {
        const int point = exponent + 1;
        out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
               digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

std::string invalid_type(const Json& found, std::string_view expected) {
    return "invalid type: " + render(found) + ", expected " + std::string(expected);
}

enum class FieldKind { text, optional_text, u64 };

struct Field {
    std::string_view name;
    FieldKind kind;
};

// In field order: the order of the array form.
constexpr std::array<Field, 11> kFields{{
    {"printer_name", FieldKind::optional_text},
    {"ticket_id", FieldKind::u64},
    {"ticket_number", FieldKind::u64},
    {"ticket_label", FieldKind::text},
    {"service_name", FieldKind::text},
    {"service_color", FieldKind::optional_text},
    {"priority_name", FieldKind::text},
    {"unit_name", FieldKind::text},
    {"workspace_name", FieldKind::text},
    {"created_at", FieldKind::text},
    {"tracking_url", FieldKind::optional_text},
}};

// Decodes `value` under the rule of field `index` and stores it.
Status assign_field(PrintTicketPayload& payload, std::size_t index, const Json& value) {
    const auto store_text = [&value](std::string& target) -> Status {
        auto text = decode_text(value);
        if (!text) {
            return Status::fail(text.error());
        }
        target = std::move(text).value();
        return ok_status();
    };
    const auto store_optional = [&value](std::optional<std::string>& target) -> Status {
        auto text = decode_optional_text(value);
        if (!text) {
            return Status::fail(text.error());
        }
        target = std::move(text).value();
        return ok_status();
    };
    const auto store_u64 = [&value](std::uint64_t& target) -> Status {
        auto number = decode_u64(value);
        if (!number) {
            return Status::fail(number.error());
        }
        target = number.value();
        return ok_status();
    };
    switch (index) {
        case 0:
            return store_optional(payload.printer_name);
        case 1:
            return store_u64(payload.ticket_id);
        case 2:
            return store_u64(payload.ticket_number);
        case 3:
            return store_text(payload.ticket_label);
        case 4:
            return store_text(payload.service_name);
        case 5:
            return store_optional(payload.service_color);
        case 6:
            return store_text(payload.priority_name);
        case 7:
            return store_text(payload.unit_name);
        case 8:
            return store_text(payload.workspace_name);
        case 9:
            return store_text(payload.created_at);
        case 10:
            return store_optional(payload.tracking_url);
        default:
            return Status::fail("no field number " + std::to_string(index));
    }
}

Result<PrintTicketPayload> decode_payload_object(const Json& object) {
    PrintTicketPayload payload;
    std::array<bool, kFields.size()> seen{};
    for (const auto& [key, value] : object.items()) {
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            if (key != kFields[i].name) {
                continue;
            }
            if (auto stored = assign_field(payload, i, value); !stored) {
                return Result<PrintTicketPayload>::fail(stored.error());
            }
            seen[i] = true;
            break;
        }
    }
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (!seen[i] && kFields[i].kind != FieldKind::optional_text) {
            return Result<PrintTicketPayload>::fail("missing field `" +
                                                    std::string(kFields[i].name) + "`");
        }
    }
    return Result<PrintTicketPayload>::ok(std::move(payload));
}

Result<PrintTicketPayload> decode_payload_array(const Json& array) {
    PrintTicketPayload payload;
    const std::size_t length = array.size();
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (i == length) {
            return Result<PrintTicketPayload>::fail(
                "invalid length " + std::to_string(length) +
                ", expected struct PrintTicketPayload with 11 elements");
        }
        if (auto stored = assign_field(payload, i, array[i]); !stored) {
            return Result<PrintTicketPayload>::fail(stored.error());
        }
    }
    if (length > kFields.size()) {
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
    if (value.is_number_unsigned()) {
        return Result<std::uint64_t>::ok(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0) {
            return Result<std::uint64_t>::ok(static_cast<std::uint64_t>(number));
        }
        return Result<std::uint64_t>::fail("invalid value: " + render(value) + ", expected u64");
    }
    return Result<std::uint64_t>::fail(invalid_type(value, "u64"));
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

}  // namespace turnora::bridge
