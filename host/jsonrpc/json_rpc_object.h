#ifndef HOST_JSONRPC_JSON_RPC_OBJECT_H
#define HOST_JSONRPC_JSON_RPC_OBJECT_H

// The JSON-RPC 2.0 messages handlers receive and send: notifications,
// requests, responses and error responses. They are plain records with
// public fields, shared through JSON_RPC_Object_var; type() tells which
// record an object is, and json_rpc_cast turns the base into it.

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

#include <string>

#include "host/json/value.h"

// The error codes of JSON-RPC 2.0 that this system sends.
enum JSON_RPC_Error_Code {
  JSON_RPC_PARSE_ERROR = -32700,
  JSON_RPC_INVALID_REQUEST = -32600,
  JSON_RPC_METHOD_NOT_FOUND = -32601,
  JSON_RPC_INVALID_PARAMS = -32602,
  JSON_RPC_INTERNAL_ERROR = -32603
};

// The standard message of a code, sent when a handler gives none; "Server
// error" for any other code.
const char* json_rpc_error_text(int code);

class JSON_RPC_Object {
public:
  enum Type {
    TYPE_NONE = 0,
    TYPE_NOTIFY = 1,
    TYPE_REQUEST = 2,
    TYPE_RESPONSE = 3,
    TYPE_RESPONSE_ERROR = 4
  };

  virtual ~JSON_RPC_Object();

  Type type() const { return type_; }

protected:
  explicit JSON_RPC_Object(Type type) : type_(type) {}

private:
  Type type_;
};

typedef ACE_Refcounted_Auto_Ptr<JSON_RPC_Object, ACE_Thread_Mutex> JSON_RPC_Object_var;

// A call that expects no answer.
class JSON_RPC_Notify : public JSON_RPC_Object {
public:
  JSON_RPC_Notify() : JSON_RPC_Object(TYPE_NOTIFY) {}

  std::string method;
  json_spirit::Value params;

protected:
  explicit JSON_RPC_Notify(Type type) : JSON_RPC_Object(type) {}
};

// A call answered by one response or error response carrying the same id.
class JSON_RPC_Request : public JSON_RPC_Notify {
public:
  JSON_RPC_Request() : JSON_RPC_Notify(TYPE_REQUEST) {}

  json_spirit::Value id;
};

class JSON_RPC_Response : public JSON_RPC_Object {
public:
  JSON_RPC_Response() : JSON_RPC_Object(TYPE_RESPONSE) {}
  // The response to `request`: its id, and a null result to fill.
  explicit JSON_RPC_Response(const JSON_RPC_Request& request)
    : JSON_RPC_Object(TYPE_RESPONSE), id(request.id)
  {
  }

  json_spirit::Value id;
  json_spirit::Value result;
};

class JSON_RPC_Response_Error : public JSON_RPC_Object {
public:
  JSON_RPC_Response_Error() : JSON_RPC_Object(TYPE_RESPONSE_ERROR) {}
  JSON_RPC_Response_Error(int c, const json_spirit::Value& request_id, std::string text,
                          const json_spirit::Value& error_data)
    : JSON_RPC_Object(TYPE_RESPONSE_ERROR), id(request_id), code(c), message(std::move(text)),
      data(error_data)
  {
  }

  json_spirit::Value id;
  int code = 0;
  std::string message;
  json_spirit::Value data;
};

template <typename T>
struct JSON_RPC_Type_Of;
template <>
struct JSON_RPC_Type_Of<JSON_RPC_Notify> {
  static const JSON_RPC_Object::Type value = JSON_RPC_Object::TYPE_NOTIFY;
};
template <>
struct JSON_RPC_Type_Of<JSON_RPC_Request> {
  static const JSON_RPC_Object::Type value = JSON_RPC_Object::TYPE_REQUEST;
};
template <>
struct JSON_RPC_Type_Of<JSON_RPC_Response> {
  static const JSON_RPC_Object::Type value = JSON_RPC_Object::TYPE_RESPONSE;
};
template <>
struct JSON_RPC_Type_Of<JSON_RPC_Response_Error> {
  static const JSON_RPC_Object::Type value = JSON_RPC_Object::TYPE_RESPONSE_ERROR;
};

// The object as the record its type names, or null when it is another one
// (or there is none).
template <typename T>
T* json_rpc_cast(const JSON_RPC_Object_var& obj)
{
  JSON_RPC_Object* p = obj.get();
  if (p == nullptr || p->type() != JSON_RPC_Type_Of<T>::value)
    return nullptr;
  return static_cast<T*>(p);
}

#endif
