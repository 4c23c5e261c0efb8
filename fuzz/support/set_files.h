#ifndef FUZZ_SUPPORT_SET_FILES_H
#define FUZZ_SUPPORT_SET_FILES_H

// The one-channel backup set the set_reader harness restores, and the input
// form that carries it: the catalog's length (4 bytes, little endian), the
// catalog, then the data file. The seed tool writes sets in this form.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/mtf/event_handler.h"

namespace fuzz {

// The set writer's and reader's event handler: nothing to report to, never
// canceled.
class Quiet_Handler : public MTF::Event_Handler {
public:
  int handle_progress(int, std::uint64_t, std::uint64_t, std::uint64_t) override { return 0; }
  bool canceling() override { return false; }
  int notify_event(Event_Type, const char*) override { return 0; }
};

extern const char* const SET_POOL_UUID;
extern const char* const SET_BASE;        // the minor resource id
extern const char* const SET_URI_PREFIX;  // the set's directory in the pool
const std::uint32_t SET_SEQ = 1;

// Points the pool lookup at `pool` (a directory) for SET_POOL_UUID.
void use_pool(const std::string& pool);

// The set's directory in `pool`, made when missing; and its two files.
std::string set_dir(const std::string& pool);
std::string catalog_path(const std::string& pool);
std::string data_path(const std::string& pool);

// Input to files: false when the input is too short for its own length.
bool unpack_set(const std::uint8_t* data, std::size_t size, const std::string& pool);
// Files to input: false when a file cannot be read.
bool pack_set(const std::string& pool, std::string& out);

}  // namespace fuzz

#endif
