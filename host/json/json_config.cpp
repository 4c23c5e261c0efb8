/*
 * Reads record configuration files from the stream parser's events, collecting each record's
 * string members and calling handle_record when the record's map closes. open_ holds one character
 * per open container ('m' for a map, 'a' for an array). record_depth_ holds open_'s size while a
 * record's map is open, so members of nested containers can be told apart and ignored.
 * load_json_config resets all of this through start before each parse.
 */
#include "host/json/json_config.h"

#include <ace/Log_Msg.h>

#include "host/json/json_file.h"
#include "host/util/product_root.h"

namespace {

const char* const dll_key = "dll";

}  // namespace

JSON_Base_Conf::JSON_Base_Conf(const char* record_key, std::size_t record_key_len)
  : record_key_(record_key != nullptr ? std::string(record_key, record_key_len) : std::string())
{
}

void JSON_Base_Conf::start()
{
  key_.clear();
  open_.clear();
  record_depth_ = 0;
  records_ = 0;
  failed_ = 0;
}

// A string belongs to the record when it is a direct member of the open
// record's map.
bool JSON_Base_Conf::in_record_member() const { return record_depth_ != 0 && open_.size() == record_depth_; }

bool JSON_Base_Conf::handle_string_i(const char* text, std::size_t len)
{
  if (!in_record_member())
    return true;
  std::string value(text, len);
  // The values of the record key and of "dll" also go into params_ below.
  if (key_ == record_key_) {
    name_ = value;
    has_name_ = true;
  } else if (key_ == dll_key) {
    dll_ = value;
  }
  params_[key_] = std::move(value);
  return true;
}

bool JSON_Base_Conf::handle_start_map_i()
{
  // A record is the document's map or a map directly inside its array.
  bool record = record_depth_ == 0 && (open_.empty() || (open_.size() == 1 && open_[0] == 'a'));
  // Example: for [{"name":"a"}] the array makes open_ "a" and the map makes it "am", so
  // record_depth_ becomes 2. A map inside that record makes open_ "amm" and is not a record.
  open_.push_back('m');
  if (record) {
    record_depth_ = open_.size();
    name_.clear();
    dll_.clear();
    params_.clear();
    has_name_ = false;
  }
  return true;
}

bool JSON_Base_Conf::handle_map_key_i(const char* text, std::size_t len)
{
  if (in_record_member())
    key_.assign(text, len);
  return true;
}

bool JSON_Base_Conf::handle_end_map_i()
{
  // Compared before the pop. With no record open the depth is 0, and open_ always holds at least
  // this map, so the two never match.
  bool record_done = open_.size() == record_depth_;
  open_.pop_back();
  if (!record_done)
    return true;
  record_depth_ = 0;
  // A record without its record key counts as failed but is not counted in records_.
  if (!has_name_) {
    ACE_ERROR((LM_ERROR, "Configuration record without \"%C\" ignored.\n", record_key_.c_str()));
    ++failed_;
    return true;
  }
  ++records_;
  if (!handle_record())
    ++failed_;
  return true;
}

bool JSON_Base_Conf::handle_start_array_i()
{
  open_.push_back('a');
  return true;
}

bool JSON_Base_Conf::handle_end_array_i()
{
  open_.pop_back();
  return true;
}

bool load_json_config(const std::string& given_path, JSON_Base_Conf& conf)
{
  const std::string path = map_product_root(given_path);
  std::string text;
  if (!read_whole_file(path, text)) {
    ACE_ERROR((LM_ERROR, "Failed to read configuration %C: %m\n", path.c_str()));
    return false;
  }
  conf.start();
  if (!conf.parse(text)) {
    ACE_ERROR((LM_ERROR, "Failed to parse configuration %C: %C\n", path.c_str(), conf.error().c_str()));
    return false;
  }
  // A file that parses but has a failed record still gives false, after every record has been
  // handled.
  return conf.failed_records() == 0;
}
