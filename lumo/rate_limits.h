#ifndef LUMO_RATE_LIMITS_H
#define LUMO_RATE_LIMITS_H

// Bandwidth schedules of a backup or restore: daily windows toward the
// destination and toward the source. They travel inside request objects as
// two arrays of {"start_time", "end_time", "max_bytes_per_second"} under
// dest_key and src_key.

#include <vector>

#include "host/json/value.h"
#include "host/util/rate_control_entry.h"

struct Rate_Limits {
  typedef std::vector<Rate_Control_Entry> Entries_Type;
  // Reads an array of windows into a schedule.
  typedef bool (*Reader)(const json_spirit::Array& arr, Entries_Type& entries);

  // The JSON keys of the two schedules, shared by writer and reader.
  static const char* const dest_key;
  static const char* const src_key;

  Entries_Type dest_rate_limits;
  Entries_Type src_rate_limits;

  // Writes both schedules, replacing existing members; with `skip_empty` an
  // empty schedule is left out instead of written as an empty array.
  void to_array_in_object(json_spirit::Object& obj, bool skip_empty) const;

  // Fills each schedule whose key is present with `reader`; a schedule
  // whose key is absent stays as it was.
  void from_object(const json_spirit::Object& obj, Reader reader);
  // from_object with the time-of-day text reader, or the numeric one.
  void from_array_in_object(const json_spirit::Object& obj, bool lexical);

  // The schedule to apply: the preferred one unless it is empty.
  const Entries_Type& select(bool prefer_dest) const;
};

// One window object per entry, in order; all numbers signed 64-bit.
json_spirit::Array rate_entries_to_array(const Rate_Limits::Entries_Type& entries);

// Numeric windows (seconds of the day). Clears `entries` first; a window
// ending before it starts is split at midnight. On a malformed element logs
// and returns false, keeping the windows read before it.
bool array_to_rate_entries(const json_spirit::Array& arr, Rate_Limits::Entries_Type& entries);

// Windows with time-of-day texts, appended to `entries`; a text that does
// not convert counts as midnight. On a malformed element logs, empties
// `entries` and returns false.
bool lexical_time_array_to_rate_entries(const json_spirit::Array& arr,
                                        Rate_Limits::Entries_Type& entries);

#endif
