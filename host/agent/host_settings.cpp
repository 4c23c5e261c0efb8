/*
 * Applies a parsed host-settings object to Host_Manager, WebSocket_Options and the default TLS
 * options, key by key in a fixed order, stopping at the first key of the wrong kind. text_setting
 * and bool_setting treat an absent key as success and leave the target alone.
 * load_host_settings_file refuses a file that is not private before reading it.
 */
#include "host/agent/host_settings.h"

#include <ace/Log_Msg.h>

#include "host/agent/host_manager.h"
#include "host/agent/websocket_options.h"
#include "host/http/tls_options.h"
#include "host/json/json_file.h"
#include "host/json/json_text.h"
#include "host/util/private_file.h"

namespace {

bool wrong_kind(const char* key)
{
  ACE_ERROR((LM_ERROR, "%N:%l Invalid host setting '%s'.\n", key));
  return false;
}

// A text setting, plain or secure. True when absent.
template <class APPLY>
bool text_setting(const json_spirit::Object& o, const char* key, APPLY apply)
{
  const json_spirit::Value* v = json_spirit::object_get_value(o, key);
  if (v == nullptr)
    return true;
  // Both plain and secure strings are accepted; any other kind logs the key and fails without
  // calling apply.
  if (v->type() == json_spirit::str_type)
    apply(v->get_str().c_str());
  else if (v->type() == json_spirit::secure_str_type)
    apply(v->get_secure_str().c_str());
  else
    return wrong_kind(key);
  return true;
}

bool bool_setting(const json_spirit::Object& o, const char* key, bool& out)
{
  const json_spirit::Value* v = json_spirit::object_get_value(o, key);
  if (v == nullptr)
    return true;
  if (v->type() != json_spirit::bool_type)
    return wrong_kind(key);
  // `out` is written only when the key is present, so callers preload it with the current value.
  out = v->get_bool();
  return true;
}

bool load_backupd(const json_spirit::Object& b)
{
  WebSocket_Options* ws = WebSocket_Options::instance();
  if (!text_setting(b, "host", [ws](const char* t) { ws->host(t); }))
    return false;
  // "host" is applied before the port is checked, so a bad port leaves the new host in place.
  if (const json_spirit::Value* v = json_spirit::object_get_value(b, "port")) {
    long long port = -1;
    if (v->type() == json_spirit::int_type)
      port = v->get_int64();
    // A non-integer leaves port at -1 and fails the same range check, e.g. "443" as a string is
    // refused just like 70000.
    if (port < 0 || port > 65535)
      return wrong_kind("backupd.port");
    ws->port(static_cast<ACE_UINT16>(port));
  }
  bool ssl = ws->ssl();
  if (!bool_setting(b, "ssl", ssl))
    return false;
  ws->ssl(ssl);
  return true;
}

bool load_tls(const json_spirit::Object& t)
{
  // Starts from the current defaults, so an absent ca key keeps its value; the copy is installed
  // only when both keys were accepted.
  HTTP_TLS_Options tls = HTTP_TLS_Options::defaults();
  if (!text_setting(t, "ca_file", [&tls](const char* s) { tls.ca_file = s; })
      || !text_setting(t, "ca_path", [&tls](const char* s) { tls.ca_path = s; }))
    return false;
  HTTP_TLS_Options::set_defaults(tls);
  return true;
}

}  // namespace

bool load_host_settings(const json_spirit::Object& settings)
{
  Host_Manager* host = Host_Manager::instance();
  if (!text_setting(settings, "name", [host](const char* t) { host->name(t); })
      || !text_setting(settings, "access_key", [host](const char* t) { host->access_key(t); })
      || !text_setting(settings, "node_access_key", [host](const char* t) { host->node_access_key(t); })
      || !text_setting(settings, "local_auth_file", [host](const char* t) { host->local_auth_file(t); }))
    return false;
  // text_setting reports only the kind check, so the load's own result is captured here; an absent
  // key leaves it true.
  bool key_read = true;
  if (!text_setting(settings, "rsa_private_key_file",
                    [host, &key_read](const char* t) { key_read = host->load_rsa_prvkey(t); }))
    return false;
  if (!key_read)
    return false;
  bool on_backupd = host->on_backupd();
  if (!bool_setting(settings, "on_backupd", on_backupd))
    return false;
  host->on_backupd(on_backupd);

  if (const json_spirit::Value* b = json_spirit::object_get_value(settings, "backupd")) {
    if (b->type() != json_spirit::obj_type)
      return wrong_kind("backupd");
    if (!load_backupd(b->get_obj()))
      return false;
  }
  if (const json_spirit::Value* t = json_spirit::object_get_value(settings, "tls")) {
    if (t->type() != json_spirit::obj_type)
      return wrong_kind("tls");
    if (!load_tls(t->get_obj()))
      return false;
  }
  return true;
}

bool load_host_settings_file(const std::string& path)
{
  // The permission check comes first, so a refused file is never read.
  if (!check_private_file(path, "host settings"))
    return false;
  std::string text;
  json_spirit::Value doc;
  if (!read_whole_file(path, text) || !loads_json(text, doc) || doc.type() != json_spirit::obj_type) {
    ACE_ERROR((LM_ERROR, "%N:%l Failed to read host settings '%s': not a JSON object.\n", path.c_str()));
    return false;
  }
  return load_host_settings(doc.get_obj());
}
