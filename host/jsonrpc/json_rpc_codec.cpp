/*
 * Converts JSON-RPC 2.0 message records to and from json_spirit values and JSON text. Reading
 * first checks "jsonrpc", then chooses the kind of message from the keys present. A "method" key
 * makes a call. Without one, a valid "id" is required, and "error" or "result" then chooses
 * between an error response and a success response. Each reader builds its record through make and
 * assigns it to obj only after all checks pass. Writing switches on type() and casts to the
 * matching record.
 */
#include "host/jsonrpc/json_rpc_codec.h"

#include <new>

#include "host/json/json_text.h"

using json_spirit::Object;
using json_spirit::Value;

namespace {

const char* const VERSION = "2.0";

// An object, array or boolean id is refused.
bool valid_id(const Value& id)
{
  switch (id.type()) {
    case json_spirit::str_type:
    case json_spirit::int_type:
    case json_spirit::real_type:
    case json_spirit::null_type:
      return true;
    default:
      return false;
  }
}

// Allocates without throwing and hands ownership to obj at once, so the record is freed along with
// obj if a later step fails; made keeps a typed pointer for filling in the fields.
template <typename T>
bool make(JSON_RPC_Object_var& obj, T*& made, std::string& why)
{
  made = new (std::nothrow) T();
  if (made == nullptr) {
    why = "out of memory";
    return false;
  }
  obj = JSON_RPC_Object_var(made);
  return true;
}

bool read_call(const Object& o, JSON_RPC_Object_var& obj, std::string& why)
{
  const std::string* method = json_spirit::object_get_str(o, "method");
  if (method == nullptr) {
    why = "\"method\" is not a string";
    return false;
  }
  const Value* params = json_spirit::object_get_value(o, "params");
  // A missing "params" leaves the call's params null; an explicit null is accepted as well.
  if (params != nullptr && params->type() != json_spirit::obj_type &&
      params->type() != json_spirit::array_type && !params->is_null()) {
    why = "\"params\" is neither an object nor an array";
    return false;
  }
  const Value* id = json_spirit::object_get_value(o, "id");
  if (id != nullptr && !valid_id(*id)) {
    why = "\"id\" is neither a string, a number nor null";
    return false;
  }
  JSON_RPC_Object_var made_var;
  JSON_RPC_Notify* call = nullptr;
  // The mere presence of "id", even with a null value, makes a request; only a missing id makes a
  // notification.
  if (id != nullptr) {
    JSON_RPC_Request* request = nullptr;
    if (!make(made_var, request, why))
      return false;
    request->id = *id;
    call = request;
  } else if (!make(made_var, call, why)) {
    return false;
  }
  call->method = *method;
  if (params != nullptr)
    call->params = *params;
  // The caller's obj changes only here, after every check and the allocation have succeeded.
  obj = made_var;
  return true;
}

bool read_error(const Object& o, const Value& id, JSON_RPC_Object_var& obj, std::string& why)
{
  const Object* error = json_spirit::object_get_object(o, "error");
  int code = 0;
  std::string message;
  // A non-object "error", a code that does not convert to int or a non-string message all end
  // here.
  if (error == nullptr || !json_spirit::object_get(*error, "code", code) ||
      !json_spirit::object_get(*error, "message", message)) {
    why = "\"error\" lacks an integer \"code\" or a string \"message\"";
    return false;
  }
  JSON_RPC_Object_var made_var;
  JSON_RPC_Response_Error* made = nullptr;
  if (!make(made_var, made, why))
    return false;
  made->id = id;
  made->code = code;
  made->message = std::move(message);
  if (const Value* data = json_spirit::object_get_value(*error, "data"))
    made->data = *data;
  obj = made_var;
  return true;
}

}  // namespace

Value json_rpc_to_value(const JSON_RPC_Object& obj)
{
  Object o;
  o["jsonrpc"] = VERSION;
  switch (obj.type()) {
    case JSON_RPC_Object::TYPE_REQUEST:
      // A request writes its id, then falls through to share the method and params output with a
      // notification.
      o["id"] = static_cast<const JSON_RPC_Request&>(obj).id;
      // fall through
    case JSON_RPC_Object::TYPE_NOTIFY: {
      const auto& call = static_cast<const JSON_RPC_Notify&>(obj);
      o["method"] = call.method;
      if (!call.params.is_null())
        o["params"] = call.params;
      break;
    }
    case JSON_RPC_Object::TYPE_RESPONSE: {
      const auto& response = static_cast<const JSON_RPC_Response&>(obj);
      o["id"] = response.id;
      // Written even when null, because json_rpc_from_value refuses a response that has neither
      // "result" nor "error".
      o["result"] = response.result;
      break;
    }
    case JSON_RPC_Object::TYPE_RESPONSE_ERROR: {
      const auto& response = static_cast<const JSON_RPC_Response_Error&>(obj);
      Object error;
      error["code"] = response.code;
      error["message"] = response.message;
      if (!response.data.is_null())
        error["data"] = response.data;
      o["id"] = response.id;
      o["error"] = std::move(error);
      break;
    }
    // TYPE_NONE or an unknown type gives null rather than a half-built message.
    default:
      return Value();
  }
  return Value(std::move(o));
}

bool json_rpc_from_value(const Value& value, JSON_RPC_Object_var& obj, std::string& why)
{
  if (value.type() != json_spirit::obj_type) {
    why = "not a JSON object";
    return false;
  }
  const Object& o = value.get_obj();
  const std::string* version = json_spirit::object_get_str(o, "jsonrpc");
  if (version == nullptr || *version != VERSION) {
    why = "\"jsonrpc\" is not \"2.0\"";
    return false;
  }
  // Any "method" key makes the object a call, whatever else it holds.
  if (o.count("method") != 0)
    return read_call(o, obj, why);
  const Value* id = json_spirit::object_get_value(o, "id");
  if (id == nullptr || !valid_id(*id)) {
    why = "a response without a valid \"id\"";
    return false;
  }
  // A message carrying both "error" and "result" is read as an error response.
  if (o.count("error") != 0)
    return read_error(o, *id, obj, why);
  const Value* result = json_spirit::object_get_value(o, "result");
  if (result == nullptr) {
    why = "neither \"method\", \"result\" nor \"error\"";
    return false;
  }
  JSON_RPC_Object_var made_var;
  JSON_RPC_Response* made = nullptr;
  if (!make(made_var, made, why))
    return false;
  made->id = *id;
  made->result = *result;
  obj = made_var;
  return true;
}

bool json_rpc_to_text(const JSON_RPC_Object& obj, std::string& text)
{
  // A TYPE_NONE object would only dump as null, so it is refused instead.
  if (obj.type() == JSON_RPC_Object::TYPE_NONE)
    return false;
  JSON_Dump dump(json_rpc_to_value(obj), false);
  if (!dump.ok())
    return false;
  text = dump.str();
  return true;
}

bool json_rpc_from_text(const std::string& text, JSON_RPC_Object_var& obj, std::string& why)
{
  Value value;
  if (!loads_json(text, value)) {
    why = "not well-formed JSON text";
    return false;
  }
  return json_rpc_from_value(value, obj, why);
}
