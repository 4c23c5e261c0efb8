/*
 * Checks a job definition document and reads it into a Job_Definition. The plain fields are read
 * first, then the subtype, scripts and schedules; each helper sets `why` and returns false when it
 * refuses. Only after that is def.type() known, so the module's parser creators for that type can
 * be fetched. The "source" and "options" objects are then streamed through those parsers. A
 * refusal in a later step leaves def holding whatever the earlier steps already set.
 */
#include "host/job/job_definition_reader.h"

#include <cstdint>
#include <functional>
#include <memory>

#include "host/job/job_definition_subtype.h"
#include "host/json/json_text.h"
#include "host/json/yajl_parser.h"
#include "lumo/rate_limits.h"

namespace {

// Reads an optional key of kind T; false when present with another kind.
template <typename T>
bool optional(const json_spirit::Object& obj, const char* key, T& out, std::string& why)
{
  // An absent key leaves `out` untouched, so the caller's default stands. A present key must be
  // readable as T, so "retry_count": "3" is refused and `why` names the key.
  if (obj.find(key) == obj.end() || json_spirit::object_get(obj, key, out))
    return true;
  why = std::string("\"") + key + "\" has the wrong kind";
  return false;
}

bool read_subtype(const json_spirit::Object& obj, Job_Definition& def, std::string& why)
{
  const json_spirit::Value* v = json_spirit::object_get_value(obj, "subtype");
  if (v == nullptr)
    return true;
  int subtype = 0;
  // A string goes through the name table with -1 for unknown, so "full" is accepted and "weekly"
  // is refused. A number must read as an int, and any negative result, such as -2, is refused like
  // an unknown name.
  if (v->type() == json_spirit::str_type)
    subtype = job_def_subtype_from_string(v->get_str().c_str(), -1);
  else if (!json_spirit::object_get(obj, "subtype", subtype))
    subtype = -1;
  if (subtype < 0) {
    why = "\"subtype\" is not a subtype";
    return false;
  }
  def.subtype(subtype);
  return true;
}

bool read_scripts(const json_spirit::Object& obj, Job_Definition& def, std::string& why)
{
  // An absent "scripts" leaves an empty object, so each inner key falls back to its empty or false
  // default.
  json_spirit::Object scripts;
  if (!optional(obj, "scripts", scripts, why))
    return false;
  std::string pre, post, precondition;
  bool ignore_pre = false, post_always = false, ignore_post = false;
  if (!optional(scripts, "precondition", precondition, why) || !optional(scripts, "pre_action", pre, why) ||
      !optional(scripts, "post_action", post, why) ||
      !optional(scripts, "ignore_pre_action_failure", ignore_pre, why) ||
      !optional(scripts, "run_post_action_always", post_always, why) ||
      !optional(scripts, "ignore_post_action_failure", ignore_post, why))
    return false;
  // Every inner key is checked before any setter runs, so a refused key leaves def's scripts as
  // they were. On success, absent keys still overwrite them with empty strings or false.
  def.precondition(precondition);
  def.pre_action(pre);
  def.post_action(post);
  def.ignore_pre_action_failure(ignore_pre);
  def.run_post_action_always(post_always);
  def.ignore_post_action_failure(ignore_post);
  return true;
}

bool read_schedules(const json_spirit::Object& obj, Job_Definition& def, std::string& why)
{
  json_spirit::Array schedules;
  if (!optional(obj, "schedules", schedules, why))
    return false;
  // Each entry must be an object with an integer "type". The integer is stored as given, and
  // entries are appended to whatever schedules def already holds.
  for (const json_spirit::Value& s : schedules) {
    int type = 0;
    if (s.type() != json_spirit::obj_type || !json_spirit::object_get(s.get_obj(), "type", type)) {
      why = "a schedule has no integer \"type\"";
      return false;
    }
    auto schedule = std::make_shared<Job_Schedule>();
    schedule->type = static_cast<Job_Schedule::Type>(type);
    def.schedules().push_back(schedule);
  }
  return true;
}

bool read_plain_fields(const json_spirit::Object& obj, Job_Definition& def, std::string& why)
{
  std::string id, uid, name, agent, host_id, target_id, device_id;
  // The retry, buffer and dedup locals start from def's current values, so absent keys keep them
  // (600, 3, 10485760 and false on a fresh definition). The string fields instead become empty.
  int type = 0, max_seconds_retry = def.max_seconds_retry(), retry_count = def.retry_count();
  std::uint64_t resumption_buffer_size = def.resumption_buffer_size();
  bool server_side_dedup = def.server_side_dedup();
  json_spirit::Array dest_rate_limits, src_rate_limits;
  secure_string password;
  json_spirit::Object target;
  if (!json_spirit::object_get(obj, "id", id) || id.empty()) {
    why = "\"id\" is missing or not a non-empty string";
    return false;
  }
  if (!json_spirit::object_get(obj, "type", type)) {
    why = "\"type\" is missing or not an integer";
    return false;
  }
  // A missing "target" leaves `target` an empty object, so its "id" and "device_id" lookups pass
  // and both stay empty.
  if (!optional(obj, "uid", uid, why) || !optional(obj, "name", name, why) ||
      !optional(obj, "agent", agent, why) || !optional(obj, "host_id", host_id, why) ||
      !optional(obj, "target", target, why) || !optional(target, "id", target_id, why) ||
      !optional(target, "device_id", device_id, why) ||
      !optional(obj, "max_seconds_retry", max_seconds_retry, why) ||
      !optional(obj, "retry_count", retry_count, why) ||
      !optional(obj, "resumption_buffer_size", resumption_buffer_size, why) ||
      !optional(obj, "server_side_dedup", server_side_dedup, why) ||
      !optional(obj, Rate_Limits::dest_key, dest_rate_limits, why) ||
      !optional(obj, Rate_Limits::src_key, src_rate_limits, why) ||
      !optional(obj, "backup_protection_password", password, why))
    return false;
  def.id(id);
  def.type(type);
  def.uid(uid);
  def.name(name);
  def.agent(agent);
  def.host_id(host_id);
  def.target().id(target_id);
  def.target().device_id(device_id);
  def.max_seconds_retry(max_seconds_retry);
  def.retry_count(retry_count);
  def.resumption_buffer_size(static_cast<std::size_t>(resumption_buffer_size));
  def.server_side_dedup(server_side_dedup);
  // Each rate limit entry is written only when its key was present, so an absent key neither adds
  // nor clears an entry.
  if (obj.count(Rate_Limits::dest_key) != 0)
    def.rate_limits()[Rate_Limits::dest_key] = dest_rate_limits;
  if (obj.count(Rate_Limits::src_key) != 0)
    def.rate_limits()[Rate_Limits::src_key] = src_rate_limits;
  def.backup_protection_password(password);
  return true;
}

// Streams one document through a parser of `creator`; the parser's record,
// or an empty one when the parser refused it.
template <typename T>
typename YAJL_Parser<T>::Result parse_document(const json_spirit::Value& doc, Job_Module::Parser_Creator& creator,
                                               const char* what, std::string& why)
{
  typedef typename YAJL_Parser<T>::Result Result;
  // The parsers take text, so the already parsed value is turned into text with JSON_Dump first.
  JSON_Dump text(doc, false);
  // The custom deleter hands the parser back to its creator on every return path below.
  std::unique_ptr<YAJL_Handler, std::function<void(YAJL_Handler*)>> parser(
    creator.create(), [&creator](YAJL_Handler* p) { creator.destroy(p); });
  if (parser == nullptr) {
    why = std::string("no parser for the ") + what + " document";
    return Result();
  }
  if (!text.ok() || !parser->parse(text.str())) {
    why = std::string("the ") + what + " document was refused";
    return Result();
  }
  // The creators of the source (options) kind make parsers of that kind.
  Result record = static_cast<YAJL_Parser<T>*>(parser.get())->result();
  // Here `why` is set but the empty record is still returned; callers test get() for failure.
  if (record.get() == nullptr)
    why = std::string("the ") + what + " record could not be made";
  return record;
}

}  // namespace

bool read_job_definition(const json_spirit::Value& doc, const Job_Module& module, Job_Definition& def,
                         std::string& why)
{
  if (doc.type() != json_spirit::obj_type) {
    why = "the definition is not a JSON object";
    return false;
  }
  const json_spirit::Object& obj = doc.get_obj();
  if (!read_plain_fields(obj, def, why) || !read_subtype(obj, def, why) || !read_scripts(obj, def, why) ||
      !read_schedules(obj, def, why))
    return false;

  // Both creators are required even when the document has no "options", so a module lacking either
  // refuses every definition of that type.
  Job_Module::Parser_Creator* source_creator = module.parser_creator(def.type(), true);
  Job_Module::Parser_Creator* options_creator = module.parser_creator(def.type(), false);
  if (source_creator == nullptr || options_creator == nullptr) {
    why = "the module runs no job of type " + std::to_string(def.type());
    return false;
  }
  const json_spirit::Value* source = json_spirit::object_get_value(obj, "source");
  if (source == nullptr || source->type() != json_spirit::obj_type) {
    why = "\"source\" is missing or not an object";
    return false;
  }
  Job_Source_var src = parse_document<Job_Source>(*source, *source_creator, "source", why);
  if (src.get() == nullptr)
    return false;
  def.source(src);

  const json_spirit::Value* options = json_spirit::object_get_value(obj, "options");
  // With no "options" key, def's options record stays as it was and the read still succeeds.
  if (options == nullptr)
    return true;
  if (options->type() != json_spirit::obj_type) {
    why = "\"options\" is not an object";
    return false;
  }
  Job_Options_var opts = parse_document<Job_Options>(*options, *options_creator, "options", why);
  if (opts.get() == nullptr)
    return false;
  def.options(opts);
  return true;
}
