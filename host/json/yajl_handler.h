#ifndef HOST_JSON_YAJL_HANDLER_H
#define HOST_JSON_YAJL_HANDLER_H

// Event-driven JSON reading on yajl: one virtual operation per JSON event,
// each returning true to go on or false to stop the parse.
//
// Numbers arrive as their raw text through handle_number_i; the default
// handle_number_i hands an integer that fits a long long to
// handle_integer_i and any other number to handle_double_i. Every default
// accepts its event and ignores it.

#include <cstddef>
#include <string>

class YAJL_Handler {
public:
  YAJL_Handler() = default;
  virtual ~YAJL_Handler() = default;

  YAJL_Handler(const YAJL_Handler&) = delete;
  YAJL_Handler& operator=(const YAJL_Handler&) = delete;

  virtual bool handle_null_i();
  virtual bool handle_boolean_i(bool value);
  virtual bool handle_integer_i(long long value);
  virtual bool handle_double_i(double value);
  virtual bool handle_number_i(const char* text, std::size_t len);
  virtual bool handle_string_i(const char* text, std::size_t len);
  virtual bool handle_start_map_i();
  virtual bool handle_map_key_i(const char* text, std::size_t len);
  virtual bool handle_end_map_i();
  virtual bool handle_start_array_i();
  virtual bool handle_end_array_i();

  // Runs one complete JSON text through the handlers. True when the text is
  // well formed and no handler stopped the parse.
  bool parse(const char* text, std::size_t len);
  bool parse(const std::string& text) { return parse(text.data(), text.size()); }

  // After a failed parse: yajl's description of the fault (without the
  // input around it, which may hold secrets), or that a handler refused.
  const std::string& error() const { return error_; }
  // After a failed parse: a handler returned false (rather than bad text).
  bool refused() const { return refused_; }

protected:
  // Lets a handler that fails for its own reason say why.
  void set_error(const std::string& text) { error_ = text; }

private:
  friend struct YAJL_Handler_Callbacks;

  std::string error_;
  bool refused_ = false;
};

#endif
