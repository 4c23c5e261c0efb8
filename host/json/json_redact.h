#ifndef HOST_JSON_JSON_REDACT_H
#define HOST_JSON_JSON_REDACT_H

// Requests, replies and records that go into log lines carry passwords and
// access keys as ordinary strings (that is how they arrive in JSON text).
// These helpers hide them before the text is written anywhere.

#include <string>

#include "host/json/value.h"

// What every hidden value becomes.
extern const char* const REDACTED_TEXT;

// True for a member name that holds a secret, in any letter case and with
// '-' for '_' (header names such as "X-Access-Key"): a name
// that contains "password", "passwd" or "secret", or that is or ends in
// "access_key", "private_key" or "token", or that is "key" or "iv" (the
// encryption options).
bool is_secret_key(const std::string& key);

// A copy of `value` in which the value of every member with a secret name,
// at any depth, is REDACTED_TEXT, whatever its kind; secure strings anywhere
// are masked too.
json_spirit::Value redact_secrets(const json_spirit::Value& value);

// The compact JSON text of the redacted value, for one log line.
std::string json_for_log(const json_spirit::Value& value);

#endif
