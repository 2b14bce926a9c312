#pragma once

#include <QByteArray>

#include <simdjson.h>

#include <string_view>

inline simdjson::error_code simdjsonWalk(simdjson::ondemand::value value);

// Every key (the decoders read each, the fleet's ids among them) and every
// value through simdjsonWalk().
inline simdjson::error_code simdjsonWalkObject(simdjson::ondemand::object object)
{
    for (auto field : object) {
        std::string_view key;
        SIMDJSON_TRY(field.unescaped_key().get(key));
        simdjson::ondemand::value member;
        SIMDJSON_TRY(field.value().get(member));
        SIMDJSON_TRY(simdjsonWalk(member));
    }
    return simdjson::SUCCESS;
}

// The reference: simdjson's own On-Demand walk of every value, building
// nothing.
inline simdjson::error_code simdjsonWalk(simdjson::ondemand::value value)
{
    simdjson::ondemand::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    switch (type) {
    case simdjson::ondemand::json_type::object: {
        simdjson::ondemand::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        return simdjsonWalkObject(object);
    }
    case simdjson::ondemand::json_type::array: {
        simdjson::ondemand::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        for (auto element : array) {
            simdjson::ondemand::value item;
            SIMDJSON_TRY(element.get(item));
            SIMDJSON_TRY(simdjsonWalk(item));
        }
        return simdjson::SUCCESS;
    }
    case simdjson::ondemand::json_type::string: {
        std::string_view text;
        return value.get_string().get(text);
    }
    case simdjson::ondemand::json_type::number: {
        simdjson::ondemand::number number;
        return value.get_number().get(number);
    }
    case simdjson::ondemand::json_type::boolean: {
        bool truth = false;
        return value.get_bool().get(truth);
    }
    case simdjson::ondemand::json_type::null:
        return value.is_null().error();
    }
    return simdjson::SUCCESS;
}

// The walk of one reply whose top level is an object. `body` has room behind it for simdjson, as
// the request frame reads replies.
inline simdjson::error_code simdjsonWalkDocument(simdjson::ondemand::parser &parser,
                                                 const QByteArray &body)
{
    simdjson::ondemand::document document;
    SIMDJSON_TRY(
        parser.iterate(body.constData(), std::size_t(body.size()), std::size_t(body.capacity()))
            .get(document));
    simdjson::ondemand::object object;
    SIMDJSON_TRY(document.get_object().get(object));
    return simdjsonWalkObject(object);
}
