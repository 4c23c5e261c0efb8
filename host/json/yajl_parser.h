#ifndef HOST_JSON_YAJL_PARSER_H
#define HOST_JSON_YAJL_PARSER_H

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>

#include "host/json/yajl_handler.h"

// A streaming parser that builds one record of type T; the record is
// shared with whoever asks for the result, so it outlives the parser.
template <typename T>
class YAJL_Parser : public YAJL_Handler {
public:
  typedef ACE_Refcounted_Auto_Ptr<T, ACE_Thread_Mutex> Result;

  YAJL_Parser() {}
  ~YAJL_Parser() override {}

  // The record built so far; empty when it could not be allocated.
  virtual Result result() = 0;
};

#endif
