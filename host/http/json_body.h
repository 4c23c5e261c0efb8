#ifndef HOST_HTTP_JSON_BODY_H
#define HOST_HTTP_JSON_BODY_H

// JSON text of request and response bodies for the REST clients.

#include <string>

#include "host/json/value.h"

// Parses a whole body; false (out untouched) when it is not one JSON text.
bool json_body_parse(const std::string& text, json_spirit::Value& out);

// Compact JSON text of a value; secure strings are written as strings.
std::string json_body_text(const json_spirit::Value& value);

#endif
