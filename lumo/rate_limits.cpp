/*
 * Converts Rate_Limits schedules to and from JSON arrays of window objects. Writing maps each
 * Rate_Control_Entry through window_to_value inside a transformed range. Reading goes through one
 * of the two reader functions: from_array_in_object picks it and from_object calls it only for
 * keys that are present. Both readers pass each parsed window to append_window, which splits a
 * window that wraps past midnight into two entries.
 */
#include "lumo/rate_limits.h"

#include <ace/Log_Msg.h>

#include <cstdint>
#include <exception>
#include <string>

#include <boost/range/adaptor/transformed.hpp>

#include "host/util/relative_time.h"
#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "lumo/push_back.h"

namespace {

// The last second of the day: a window that ends before it starts runs to
// here and continues from midnight.
std::uint32_t const kLastSecondOfDay = 86399;

// Stores one window, or two when it wraps past midnight; start equal to end stays a single entry.
void append_window(Rate_Limits::Entries_Type& entries, std::uint32_t start, std::uint32_t end,
                   std::size_t max_bps)
{
  // Example: start 79200 and end 21600 give the entries [79200, 86399] and [0, 21600], both with
  // the same max_bps.
  if (end < start) {
    entries.emplace_back(start, kLastSecondOfDay, max_bps);
    start = 0;
  }
  entries.emplace_back(start, end, max_bps);
}

json_spirit::Value window_to_value(const Rate_Control_Entry& e)
{
  json_spirit::Object o;
  // Every field is cast to long before insertion, whatever its width in the entry.
  json_spirit::insert(o)("start_time", static_cast<long>(e.start_time))(
    "end_time", static_cast<long>(e.end_time))("max_bytes_per_second",
                                               static_cast<long>(e.max_bytes_per_second));
  return json_spirit::Value(std::move(o));
}

void log_parse_failure(const std::exception& e)
{
  ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to parse rate control entries: %s.\n"), e.what()));
}

}  // namespace

json_spirit::Array rate_entries_to_array(const Rate_Limits::Entries_Type& entries)
{
  json_spirit::Array arr;
  // transformed keeps every element, so entries.size() is the exact output count and the array is
  // reserved once.
  push_back(arr, entries | boost::adaptors::transformed(window_to_value), entries.size());
  return arr;
}

void Rate_Limits::to_array_in_object(json_spirit::Object& obj, bool skip_empty) const
{
  json_spirit::Array dest = rate_entries_to_array(dest_rate_limits);
  json_spirit::Array src = rate_entries_to_array(src_rate_limits);
  bool const skip_dest = skip_empty && dest.empty();
  bool const skip_src = skip_empty && src.empty();
  json_spirit::insert(obj)(dest_key, json_spirit::skip_if(std::move(dest), skip_dest))(
    src_key, json_spirit::skip_if(std::move(src), skip_src));
}

void Rate_Limits::from_object(const json_spirit::Object& obj, Reader reader)
{
  // A null result, for an absent key, skips the reader and leaves the schedule untouched.
  if (const json_spirit::Array* dest = json_spirit::object_get_any_ptr<const json_spirit::Array>(obj, dest_key))
    reader(*dest, dest_rate_limits);
  if (const json_spirit::Array* src = json_spirit::object_get_any_ptr<const json_spirit::Array>(obj, src_key))
    reader(*src, src_rate_limits);
}

void Rate_Limits::from_array_in_object(const json_spirit::Object& obj, bool lexical)
{
  from_object(obj, lexical ? lexical_time_array_to_rate_entries : array_to_rate_entries);
}

const Rate_Limits::Entries_Type& Rate_Limits::select(bool prefer_dest) const
{
  const Entries_Type& preferred = prefer_dest ? dest_rate_limits : src_rate_limits;
  const Entries_Type& other = prefer_dest ? src_rate_limits : dest_rate_limits;
  // Falls back to the other schedule even when that one is empty too, so the result may be empty.
  return preferred.empty() ? other : preferred;
}

bool array_to_rate_entries(const json_spirit::Array& arr, Rate_Limits::Entries_Type& entries)
{
  // Clearing first makes the array replace the schedule; a throw mid-way then leaves only this
  // array's earlier windows.
  entries.clear();
  try {
    for (const json_spirit::Value& v : arr) {
      std::uint32_t start = 0;
      std::uint32_t end = 0;
      std::uint64_t max_bps = 0;
      // A non-object element or a missing or mistyped field throws, which the catch below turns
      // into false.
      json_spirit::extract_or_throw(v.get_obj())("start_time", start)("end_time", end)(
        "max_bytes_per_second", max_bps);
      append_window(entries, start, end, max_bps);
    }
  } catch (const std::exception& e) {
    log_parse_failure(e);
    return false;
  }
  return true;
}

bool lexical_time_array_to_rate_entries(const json_spirit::Array& arr,
                                        Rate_Limits::Entries_Type& entries)
{
  // No clear here, so windows are added after any already in `entries`.
  try {
    for (const json_spirit::Value& v : arr) {
      std::uint64_t max_bps = 0;
      std::string start_text;
      std::string end_text;
      json_spirit::extract_or_throw(v.get_obj())("max_bytes_per_second", max_bps)(
        "start_time", start_text)("end_time", end_text);
      std::uint32_t start = 0;
      std::uint32_t end = 0;
      // Example: an unconvertible start with end 3600 gives [0, 3600]; start 3600 with an
      // unconvertible end gives end 0 < start and so the split [3600, 86399] and [0, 0].
      if (!relative_time_to_seconds(start_text.data(), start_text.size(), start))
        start = 0;
      if (!relative_time_to_seconds(end_text.data(), end_text.size(), end))
        end = 0;
      append_window(entries, start, end, max_bps);
    }
  } catch (const std::exception& e) {
    // This also drops windows that were in `entries` before the call.
    entries.clear();
    log_parse_failure(e);
    return false;
  }
  return true;
}
