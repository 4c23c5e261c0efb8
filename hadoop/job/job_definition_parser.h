#ifndef HADOOP_JOB_JOB_DEFINITION_PARSER_H
#define HADOOP_JOB_JOB_DEFINITION_PARSER_H

// The scheme the four job definition parsers share: a stack of JSON_State,
// one per open container (depth = the stack's size, 1 inside the
// document's map), key tables of bits, and a refusal code in err_:
//   3  a key or end of container with nothing open,
//   7  a required key is missing (sources),
//   9  a value of the wrong kind, under the wrong key or at a depth the
//      parser does not take.
// Each parser adds its rules per event, depth and key bit.

#include <ace/Log_Msg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumo/check.h"
#include "lumo/json_ctx.h"
#include "lumo/key_value.h"
#include "lumo/yajl_parser.h"

enum Job_Definition_Parse_Error {
  JOB_PARSE_UNBALANCED = 3,
  JOB_PARSE_MISSING_KEY = 7,
  JOB_PARSE_INVALID_VALUE = 9
};

template <typename T>
class Job_Definition_Parser_T : public YAJL_Parser<T> {
public:
  typedef typename YAJL_Parser<T>::Result Result;
  typedef Key2_Value_T<unsigned int> Key_Row;

  // 0, or the code of the refusal that stopped the parse.
  int error_code() const { return err_; }

  typename YAJL_Parser<T>::Result result() override { return result_; }

protected:
  // A fresh record of type R (a T); empty, with errno ENOMEM, when memory
  // runs out.
  template <typename R>
  static Result make_record()
  {
    R* record = nullptr;
    try {
      record = new (std::nothrow) R();
    } catch (const std::bad_alloc&) {
      record = nullptr;
    }
    if (record == nullptr)
      errno = ENOMEM;
    return Result(record);
  }

  // False, with the check message, when the record could not be made.
  bool has_record()
  {
    if (result_.get() != nullptr)
      return true;
    LUMO_CHECK_LOG_AT_(LM_EMERGENCY, "Unexpected error in %N:%l, result_ is NULL:\n%?\n");
    return false;
  }

  std::size_t depth() const { return states_.size(); }
  // The state at `level` (1 is the document's map); the level exists.
  JSON_State& at(std::size_t level) { return states_[level - 1]; }
  JSON_State& top() { return states_.back(); }

  bool refuse(int code)
  {
    err_ = code;
    return false;
  }

  bool push(bool obj)
  {
    states_.emplace_back(obj, 0, 0);
    return true;
  }

  bool pop()
  {
    if (states_.empty())
      return refuse(JOB_PARSE_UNBALANCED);
    states_.pop_back();
    return true;
  }

  // Records the bit of the key in the top state (0 for a key not in the
  // table). An empty stack refuses.
  bool record_key(const Key_Row* table, const char* text, std::size_t len)
  {
    if (states_.empty())
      return refuse(JOB_PARSE_UNBALANCED);
    top().key = get_key_value_entry(table, text, len)->value;
    return true;
  }

  // Logs every required key the top state has not accepted, lowest bit
  // first, and refuses with 7 if there is one.
  bool check_required(const Key_Row* table, std::uint64_t required)
  {
    std::uint64_t const missing = ~top().masks & required;
    if (missing == 0)
      return true;
    for (std::uint64_t bit = 1; bit != 0 && bit <= missing; bit <<= 1) {
      if ((missing & bit) == 0)
        continue;
      const Key_Row* row = get_key_value_entry(table, static_cast<unsigned int>(bit));
      ACE_ERROR((LM_ERROR, "Failed to parse job definition source, lack of '%s'.\n",
                 row->key != nullptr ? row->key : "?"));
    }
    return refuse(JOB_PARSE_MISSING_KEY);
  }

  int err_ = 0;
  Result result_;
  std::vector<JSON_State> states_;
};

#endif
