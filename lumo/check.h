/*
 * Each check is one macro that expands to a do { ... } while (0) block, so it reads as a single
 * statement, even directly under an if, and takes a trailing semicolon. The guarded expression is
 * stringized with # into the log text, and the trailing arguments are pasted after return, so a
 * check only compiles in a function whose return type accepts them; an empty list gives a bare
 * return. Every failing branch logs through LUMO_CHECK_LOG_AT_, which reads errno before touching
 * the logger and hands that saved value to conditional_set together with the check's own file and
 * line. The two bound checks convert the bound to the expression's type before comparing and print
 * both through to_string_for_lumo_check_macro, while the JSON kind checks pass their line as a %d
 * argument.
 */
#ifndef LUMO_CHECK_H
#define LUMO_CHECK_H

// Internal checks: guard a pointer, text, container, flag or bound at the
// start of an operation. A failing check logs at LM_EMERGENCY with the file
// and line of the check itself and the guarded expression as written, then
// returns the enclosing function's failure value (the macro's trailing
// arguments; nothing for a void function). They never abort the process.

#include <ace/Log_Msg.h>
#include <ace/Log_Priority.h>

#include <cerrno>
#include <type_traits>

#include "host/util/multiline_log_scope.h"
#include "lumo/to_string.h"

// Points the process logger's %N and %l at the check's own spot; the
// entry's stack trace ("%?") keeps its lines in the text log.
#define LUMO_CHECK_LOG_AT_(...)                                                 \
  do {                                                                          \
    int const lumo_saved_errno_ = errno;                                        \
    ACE_Log_Msg* lumo_log_ = ACE_Log_Msg::instance();                           \
    lumo_log_->conditional_set(__FILE__, __LINE__, -1, lumo_saved_errno_);      \
    Multiline_Log_Scope const lumo_trace_lines_;                                \
    lumo_log_->log(__VA_ARGS__);                                                \
  } while (0)

// The expression is evaluated once, in the comparison, so anything comparable with nullptr can be
// guarded. For example, LUMO_CHECK_NOT_NULL(job, -1) with a null job logs "job is NULL" and makes
// the enclosing function return -1. With no trailing arguments, the enclosing function must return
// void.
#define LUMO_CHECK_NOT_NULL(expr, ...)                                          \
  do {                                                                          \
    if ((expr) == nullptr) {                                                    \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in %N:%l, " #expr " is NULL:\n%?\n");                 \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

// The expression is evaluated once into a const char* local, so a call inside it runs only one
// time before both tests read the result. A null pointer and a string whose first character is
// '\0' fail the same way. The expression must convert to const char*, so a std::string has to be
// passed through c_str(). For example, with name set to "",
// LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(name, false) logs and returns false.
#define LUMO_CHECK_NOT_NULL_OR_EMPTY_CSTR(expr, ...)                            \
  do {                                                                          \
    const char* lumo_s_ = (expr);                                               \
    if (lumo_s_ == nullptr || *lumo_s_ == '\0') {                               \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in %N:%l, " #expr " is NULL or \"\":\n%?\n");         \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

// The expression needs an empty() member, which covers std::string and the standard containers. It
// is evaluated once, in the condition. For example, LUMO_CHECK_NOT_EMPTY(hosts, false) on an empty
// vector logs "hosts is empty" and returns false.
#define LUMO_CHECK_NOT_EMPTY(expr, ...)                                         \
  do {                                                                          \
    if ((expr).empty()) {                                                       \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in %N:%l, " #expr " is empty:\n%?\n");                \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

// Fails when the expression is true.
#define LUMO_CHECK_FALSE(expr, ...)                                             \
  do {                                                                          \
    if (expr) {                                                                 \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in %N:%l, " #expr " is true:\n%?\n");                 \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

// Fails when the expression is false.
#define LUMO_CHECK_TRUE(expr, ...)                                              \
  do {                                                                          \
    if (!(expr)) {                                                              \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in %N:%l, " #expr " is false:\n%?\n");                \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

// Fails when expr < bound, showing both values: "n_worker_threads(0) < 1".
#define LUMO_CHECK_NOT_LESS(expr, bound, ...)                                   \
  do {                                                                          \
    auto const lumo_v_ = (expr);                                                \
    auto const lumo_b_ = static_cast<std::remove_const_t<decltype(lumo_v_)>>(bound);                                               \
    if (lumo_v_ < lumo_b_) {                                                    \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in %N:%l, " #expr "%s < " #bound "%s:\n%?\n",         \
        to_string_for_lumo_check_macro(lumo_v_, #expr).c_str(),                 \
        to_string_for_lumo_check_macro(lumo_b_, #bound).c_str());               \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

// Fails when expr <= bound: "size(0) <= 0".
#define LUMO_CHECK_GREATER(expr, bound, ...)                                    \
  do {                                                                          \
    auto const lumo_v_ = (expr);                                                \
    auto const lumo_b_ = static_cast<std::remove_const_t<decltype(lumo_v_)>>(bound);                                               \
    if (lumo_v_ <= lumo_b_) {                                                   \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in %N:%l, " #expr "%s <= " #bound "%s:\n%?\n",        \
        to_string_for_lumo_check_macro(lumo_v_, #expr).c_str(),                 \
        to_string_for_lumo_check_macro(lumo_b_, #bound).c_str());               \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

// The received JSON-RPC object is not a request.
#define LUMO_CHECK_JSON_RPC_REQUEST(is_request, ...)                            \
  do {                                                                          \
    if (!(is_request)) {                                                        \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in %N:%l, obj is not JSON-RPC request!\n");           \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

// JSON kind checks: the file path is the source's own, the line a %d argument.
#define LUMO_CHECK_JSON_OBJECT(val, ...)                                        \
  do {                                                                          \
    if ((val).type() != json_spirit::obj_type) {                                \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in " __FILE__ ":%d, " #val " is not object!\n",       \
        __LINE__);                                                              \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

// Only the kind is tested: an array value passes whatever it holds, including no elements. The %d
// receives the line where the macro is written. When this check is expanded inside another check,
// that line is the outer macro's.
#define LUMO_CHECK_JSON_ARRAY(val, ...)                                         \
  do {                                                                          \
    if ((val).type() != json_spirit::array_type) {                              \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in " __FILE__ ":%d, " #val " is not array!\n",        \
        __LINE__);                                                              \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

// The array check runs first with the same failure value, so get_array() is reached only for a
// value already known to be an array. The log therefore tells the two failures apart: "is not
// array" versus "is empty array". The value is evaluated twice, once for type() and once for
// get_array(), so it should be an expression without side effects.
#define LUMO_CHECK_JSON_NONEMPTY_ARRAY(val, ...)                                \
  do {                                                                          \
    LUMO_CHECK_JSON_ARRAY(val, __VA_ARGS__);                                    \
    if ((val).get_array().empty()) {                                            \
      LUMO_CHECK_LOG_AT_(LM_EMERGENCY,                                          \
        "Unexpected error in " __FILE__ ":%d, " #val " is empty array!\n",      \
        __LINE__);                                                              \
      return __VA_ARGS__;                                                       \
    }                                                                           \
  } while (0)

#endif
