/*
 * Connects yajl's C callback interface to the virtual event methods of YAJL_Handler. parse
 * allocates a yajl handle with a static callback table and passes the handler itself as context.
 * Each callback runs the matching virtual method inside call, which turns true or false into
 * continue or cancel for yajl, and turns an escaping exception into a stored message and a cancel.
 * After the parse, the final status decides what error_ and refused_ hold: a cancel counts as a
 * refusal, and any other failure takes yajl's own message.
 */
#include "host/json/yajl_handler.h"

#include <yajl/yajl_parse.h>

#include <charconv>
#include <exception>
#include <memory>

#include "host/json/yajl_alloc.h"

// The C callbacks: each forwards to the handler given as context. An
// exception must not cross yajl's C frames; it ends the parse as a refusal.
struct YAJL_Handler_Callbacks {
  // Returns 1 to let yajl go on and 0 to cancel it; yajl then reports yajl_status_client_canceled,
  // which parse records as a refusal.
  template <typename F>
  static int call(void* ctx, F f)
  {
    YAJL_Handler* h = static_cast<YAJL_Handler*>(ctx);
    try {
      return f(h) ? 1 : 0;
    } catch (const std::exception& e) {
      // Written straight into error_, so parse keeps this message rather than its generic refusal
      // text.
      h->error_ = e.what();
      return 0;
    } catch (...) {
      h->error_ = "unknown exception in JSON handler";
      return 0;
    }
  }

  static int on_null(void* ctx)
  {
    return call(ctx, [](YAJL_Handler* h) { return h->handle_null_i(); });
  }
  static int on_boolean(void* ctx, int b)
  {
    return call(ctx, [b](YAJL_Handler* h) { return h->handle_boolean_i(b != 0); });
  }
  static int on_number(void* ctx, const char* s, size_t len)
  {
    return call(ctx, [=](YAJL_Handler* h) { return h->handle_number_i(s, len); });
  }
  static int on_string(void* ctx, const unsigned char* s, size_t len)
  {
    return call(ctx, [=](YAJL_Handler* h) { return h->handle_string_i(reinterpret_cast<const char*>(s), len); });
  }
  static int on_start_map(void* ctx)
  {
    return call(ctx, [](YAJL_Handler* h) { return h->handle_start_map_i(); });
  }
  static int on_map_key(void* ctx, const unsigned char* s, size_t len)
  {
    return call(ctx, [=](YAJL_Handler* h) { return h->handle_map_key_i(reinterpret_cast<const char*>(s), len); });
  }
  static int on_end_map(void* ctx)
  {
    return call(ctx, [](YAJL_Handler* h) { return h->handle_end_map_i(); });
  }
  static int on_start_array(void* ctx)
  {
    return call(ctx, [](YAJL_Handler* h) { return h->handle_start_array_i(); });
  }
  static int on_end_array(void* ctx)
  {
    return call(ctx, [](YAJL_Handler* h) { return h->handle_end_array_i(); });
  }

  // Integer and double callbacks stay unset: with a number callback yajl
  // hands every number over as text.
  static constexpr yajl_callbacks table = {on_null,      on_boolean, nullptr,    nullptr,        on_number,
                                           on_string,    on_start_map, on_map_key, on_end_map, on_start_array,
                                           on_end_array};
};

constexpr yajl_callbacks YAJL_Handler_Callbacks::table;

// The defaults accept every event and ignore it, so a derived handler overrides only the events it
// needs.
bool YAJL_Handler::handle_null_i() { return true; }
bool YAJL_Handler::handle_boolean_i(bool) { return true; }
bool YAJL_Handler::handle_integer_i(long long) { return true; }
bool YAJL_Handler::handle_double_i(double) { return true; }
bool YAJL_Handler::handle_string_i(const char*, std::size_t) { return true; }
bool YAJL_Handler::handle_start_map_i() { return true; }
bool YAJL_Handler::handle_map_key_i(const char*, std::size_t) { return true; }
bool YAJL_Handler::handle_end_map_i() { return true; }
bool YAJL_Handler::handle_start_array_i() { return true; }
bool YAJL_Handler::handle_end_array_i() { return true; }

bool YAJL_Handler::handle_number_i(const char* text, std::size_t len)
{
  // Tries a long long first and falls back to a double when that fails or leaves characters
  // unread: "42" goes to handle_integer_i(42); "1.5" stops at '.' and goes to
  // handle_double_i(1.5); "99999999999999999999" overflows long long and becomes the double 1e20.
  long long n = 0;
  auto r = std::from_chars(text, text + len, n);
  if (r.ec == std::errc() && r.ptr == text + len)
    return handle_integer_i(n);
  double d = 0;
  auto rd = std::from_chars(text, text + len, d);
  // Only text that a double cannot hold either, such as "1e400", ends the parse; the set_error
  // message then stands as the refusal text.
  if (rd.ec != std::errc() || rd.ptr != text + len) {
    set_error("number " + std::string(text, len) + " is out of range");
    return false;
  }
  return handle_double_i(d);
}

bool YAJL_Handler::parse(const char* text, std::size_t len)
{
  // Reset on each call so one handler can parse again; error() and refused() describe only the
  // latest parse.
  error_.clear();
  refused_ = false;
  // The unique_ptr frees the yajl handle on every return path below.
  std::unique_ptr<yajl_handle_t, void (*)(yajl_handle)> h(
    yajl_alloc(&YAJL_Handler_Callbacks::table, wiping_yajl_alloc_funcs(), this), yajl_free);
  if (!h) {
    error_ = "out of memory";
    return false;
  }
  yajl_status st = yajl_parse(h.get(), reinterpret_cast<const unsigned char*>(text), len);
  // yajl_complete_parse finishes a value whose end yajl cannot see, such as a bare top-level
  // number, and reports text that stops too early.
  if (st == yajl_status_ok)
    st = yajl_complete_parse(h.get());
  if (st == yajl_status_ok)
    return true;
  if (st == yajl_status_client_canceled) {
    refused_ = true;
    // A message the handler gave through set_error or an exception wins over the generic text.
    if (error_.empty())
      error_ = "refused by the JSON handler";
    return false;
  }
  // The 0 asks for the short form of the message, without the input text around the fault.
  unsigned char* msg = yajl_get_error(h.get(), 0, reinterpret_cast<const unsigned char*>(text), len);
  error_ = msg != nullptr ? reinterpret_cast<const char*>(msg) : "malformed JSON text";
  if (msg != nullptr)
    yajl_free_error(h.get(), msg);
  // yajl ends its message with a newline; log lines add their own.
  while (!error_.empty() && (error_.back() == '\n' || error_.back() == ' '))
    error_.pop_back();
  return false;
}
